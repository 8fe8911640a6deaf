#pragma once
// The words for a request the backend refused. The Java side names the request by its reason
// ("hint", "room", "referrer", ...) and passes the server's stable code and English sentence;
// the player reads the game's own text for the code, in the interface language (the price in
// force filled in where a balance fell short). A code the game has no text for shows the
// server's sentence to an English player and a general sentence in Arabic.
#include <string>

std::string refusalText(const std::string& request, const std::string& code,
                        const std::string& error);
