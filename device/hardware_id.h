// Windows names each USB device by hardware-identifier strings such as
// "USB\VID_2B06&PID_0015&REV_0400"; the legacy probe reads the ids from the
// first of them.
#pragma once

#include <string>

#include "device/usb_sysfs.h"

namespace hlv {

// Takes "USB\VID_x&PID_x&REV_x" (letters in either case, each number one to
// four hexadecimal digits); text after the revision's digits is allowed, as
// the property may hold more. False for anything else.
bool ParseHardwareId(const std::string& text, UsbDeviceId& id);

}  // namespace hlv
