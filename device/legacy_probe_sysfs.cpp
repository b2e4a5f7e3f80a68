// Linux: the legacy probe reads the USB devices from sysfs.
#include "device/legacy_probe.h"

#include <algorithm>
#include <vector>

#include "device/hardware_id.h"
#include "device/usb_sysfs.h"

namespace hlv {

// Linux lists every present USB device in sysfs.
bool AnyLegacyControllerPresent(const std::string& sysfsRoot) {
  const std::vector<UsbDeviceId> devices = ListUsbDevices(sysfsRoot);
  return std::any_of(devices.begin(), devices.end(), [](const UsbDeviceId& d) {
    return IsLegacyControllerId(d.vendorId, d.productId, d.release);
  });
}

}  // namespace hlv
