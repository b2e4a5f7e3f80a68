/*
 * Builds the udev instructions around UDEV_RULE_FILE, used twice so that the rule named and the
 * file copied stay the same.
 */
#include "device/permission_hint.h"

namespace hlv {

std::string UdevRuleHint() {
  return std::string("Linux lets only root open the controller until the udev rule ") + UDEV_RULE_FILE +
         " is installed (the package installs it; from the source folder: sudo cp packaging/udev/" + UDEV_RULE_FILE +
         " /etc/udev/rules.d/ && sudo udevadm control --reload && sudo udevadm trigger), then plug the controller "
         "in again.";
}

}  // namespace hlv
