// The USB devices present on a Linux machine, read from sysfs, and the rule
// that picks out controllers still running legacy firmware. Linux has no
// device-setup interface to ask, but sysfs lists every device of any class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hlv {

constexpr const char* DEFAULT_SYSFS_ROOT = "/sys";

struct UsbDeviceId {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t release = 0;  // bcdDevice
};

// Every USB device under <sysfsRoot>/bus/usb/devices that has readable
// idVendor, idProduct and bcdDevice files (hex text of at most four digits),
// ordered by the device's sysfs name. Interfaces and entries with unreadable
// or malformed ids are skipped; a missing folder gives an empty list.
std::vector<UsbDeviceId> ListUsbDevices(const std::string& sysfsRoot = DEFAULT_SYSFS_ROOT);

// The USB port of the device behind a hidraw node such as "/dev/hidraw3", as
// Linux names it: the bus, a dash and the port numbers from the root hub
// down ("1-2", "3-1.4"). Read from <sysfsRoot>/class/hidraw/<node>/device;
// empty for any other path, or where sysfs does not lead to a USB device.
std::string UsbPortOfHidrawNode(const std::string& devicePath, const std::string& sysfsRoot = DEFAULT_SYSFS_ROOT);

// 0x2B06 with product 0x15..0x17, or 0x04D8:0xF760, in both cases with a
// release below 0x500. Product 0x18 is never legacy.
bool IsLegacyControllerId(uint16_t vendor, uint16_t product, uint16_t release);

}  // namespace hlv
