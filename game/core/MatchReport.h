#pragma once
// The match on the automation surface: the `match` reply, and the command that starts an
// offline match the way the main menu's "play against the computer" does.
#include <string>

#include "engine/automation/Automation.h"

// Writes the `match` fields of the match on show (and `computerHandSize`, the number of cards the
// computer holds); false with `error` set when there is none.
bool writeMatchReport(qe::JsonWriter& out, std::string& error);

// Registers "debug.startOfflineMatch": {"seed": N?, "opponentName": text?, "autoPilot": bool?,
// "zoomType": text?, "computerLevel": "EASY" | "MEDIUM" | "HARD"?}. The level defaults to Easy,
// or Medium for an auto-pilot match. Sets the shared state as the main menu does for a match
// against the computer (seeding the random source first when "seed" is given), puts a new gameplay
// scene on show at once and replies {"scene": "KXGameplay"}.
void registerMatchAutomation(qe::AutomationDriver& driver);
