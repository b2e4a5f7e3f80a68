// Windows: the legacy probe asks the device-setup interface (SetupAPI).
#include "device/legacy_probe.h"

#include <windows.h>
#include <setupapi.h>

#include "device/hardware_id.h"
#include "device/usb_sysfs.h"  // IsLegacyControllerId

namespace hlv {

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

}  // namespace hlv
