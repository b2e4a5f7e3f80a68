#include "device/legacy_probe.h"

#include <algorithm>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <setupapi.h>
#endif

#include "device/hardware_id.h"
#include "device/usb_sysfs.h"

namespace hlv {

#ifdef _WIN32

// Windows keeps the identifiers of every present USB device in the device-setup
// interface, as hardware-identifier strings "USB\VID_xxxx&PID_xxxx&REV_xxxx".
bool AnyLegacyControllerPresent(const std::string&) {
  HDEVINFO set = SetupDiGetClassDevsA(nullptr, "USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (set == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  SP_DEVINFO_DATA info;
  info.cbSize = sizeof(info);
  for (DWORD index = 0; !found && SetupDiEnumDeviceInfo(set, index, &info); ++index) {
    char text[256] = {0};
    // One byte short of the buffer, so the text always ends in a zero.
    if (!SetupDiGetDeviceRegistryPropertyA(set, &info, SPDRP_HARDWAREID, nullptr, reinterpret_cast<PBYTE>(text),
                                           sizeof(text) - 1, nullptr)) {
      continue;
    }
    UsbDeviceId id;
    if (ParseHardwareId(text, id)) found = IsLegacyControllerId(id.vendorId, id.productId, id.release);
  }
  SetupDiDestroyDeviceInfoList(set);
  return found;
}

#else

// Linux lists every present USB device in sysfs.
bool AnyLegacyControllerPresent(const std::string& sysfsRoot) {
  const std::vector<UsbDeviceId> devices = ListUsbDevices(sysfsRoot);
  return std::any_of(devices.begin(), devices.end(), [](const UsbDeviceId& d) {
    return IsLegacyControllerId(d.vendorId, d.productId, d.release);
  });
}

#endif

}  // namespace hlv
