/*
 * Builds a one-line translated hint, filling both %1$s places with one file name so that the
 * sentence and the copy command name the same rule.
 */
#include "device/permission_hint.h"

#include "app/translations.h"

namespace hlv {

std::string UdevRuleHint() {
  return FillIn(Tr("Linux lets only root open the controller until the udev rule %1$s is installed (the package "
                   "installs it; from the source folder: sudo cp packaging/udev/%1$s /etc/udev/rules.d/ && sudo "
                   "udevadm control --reload && sudo udevadm trigger), then plug the controller in again."),
                {UDEV_RULE_FILE});
}

}  // namespace hlv
