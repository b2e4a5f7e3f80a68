#pragma once

#include <string>

#include "device/usb_sysfs.h"

namespace hlv {

// Whether any USB device present on this machine is a controller that still
// runs legacy firmware (see IsLegacyControllerId). On Linux the devices are
// read from sysfs mounted at sysfsRoot (tests pass a fake tree); Windows asks
// its device-setup interface and ignores sysfsRoot.
bool AnyLegacyControllerPresent(const std::string& sysfsRoot = DEFAULT_SYSFS_ROOT);

}  // namespace hlv
