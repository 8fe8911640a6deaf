#pragma once
// libpq is opened on first use: a server on SQLite, and the game's embedded server, never load
// it and the twenty libraries it pulls in (Kerberos, LDAP, TLS). The libpq functions this
// backend calls are defined in LibpqOnDemand.cpp as forwarders to the library's own.
#include <string>

namespace quintara::server {

// Opens libpq once; false with the loader's reason when it is missing or lacks a function.
bool libpqAvailable(std::string& why);

}  // namespace quintara::server
