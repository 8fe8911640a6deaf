#pragma once
// Opens a secondary screen on top of whatever scene is running, the way its opener would, by
// name: for automation (the "debug.open" command), QA scripts and tests, before and besides
// the buttons that open them.
//
//   {"cmd":"debug.open","screen":"settings"}   -> {"ok":true,"class":"SettingScene"}
//
// Names: settings, rules, about, referrer (the last three inside a new settings layer, as
// its buttons open them), help, achievements, leaderboard, store, soundshop, purchased.
#include <string>
#include <vector>

#include "engine/automation/Automation.h"

namespace qe {
class Node;
}

// The layer opened, or nullptr for an unknown name.
qe::Node* openSecondaryScreen(const std::string& name);
const std::vector<std::string>& secondaryScreenNames();
void registerScreenAutomation(qe::AutomationDriver& driver);
