#pragma once

#include <string>

namespace hlv {

constexpr const char* UDEV_RULE_FILE = "70-halvane-breath-controller.rules";

// What to tell a Linux user whose account may not open the controller: the
// udev rule and how to install it. One line.
std::string UdevRuleHint();

}  // namespace hlv
