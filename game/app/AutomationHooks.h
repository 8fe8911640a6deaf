#pragma once
// The game's automation commands: `shared` (the shared state) and `match` (the match on show).
#include "engine/automation/Automation.h"

void registerGameAutomation(qe::AutomationDriver& driver);

// Set by the gameplay scene while a match is on show: writes the `match` reply's fields.
using MatchReporter = bool (*)(qe::JsonWriter& out, std::string& error);
void setMatchReporter(MatchReporter reporter);
