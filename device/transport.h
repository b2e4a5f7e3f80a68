// What the controller code needs of a USB HID device. The program's device
// code takes these as arguments, so tests can script the device's answers and
// the hidapi backend (hidapi_bus.cpp) is the only place that knows hidapi.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hlv {

// One open controller. The return values follow hidapi's.
class ControllerTransport {
 public:
  virtual ~ControllerTransport() = default;

  // Writes one output report (report id first). Returns the number of bytes
  // written, or -1 on error.
  virtual int Write(const uint8_t* data, std::size_t length) = 0;

  // Waits at most timeoutMs for one input report and copies at most length
  // bytes of it. Returns the number of bytes copied, 0 when the time ran out,
  // -1 on error.
  virtual int Read(uint8_t* data, std::size_t length, int timeoutMs) = 0;

  // The last error text recorded for this device; empty when none was
  // recorded (never a null text).
  virtual std::string ErrorText() = 0;
};

// One entry of an enumeration, as hidapi reports it.
struct HidDeviceEntry {
  std::string path;           // opaque; handed back to Open
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t releaseNumber = 0;
  std::string productString;  // UTF-8; empty when the device has none
  std::string serialNumber;   // UTF-8; empty when the device reports none
  std::string usbPort;        // as "1-2"; empty where the system does not say
};

enum class OpenFailure {
  None,
  PermissionDenied,  // the device node exists but this user may not open it
  Other,
};

// Finding and opening controllers.
class ControllerBus {
 public:
  virtual ~ControllerBus() = default;

  // The HID devices with this vendor and product id, in the library's order.
  virtual std::vector<HidDeviceEntry> Enumerate(uint16_t vendorId, uint16_t productId) = 0;

  // Opens a device by path. Returns null on failure and says why in *why
  // when why is not null.
  virtual std::unique_ptr<ControllerTransport> Open(const std::string& path, OpenFailure* why) = 0;
};

// The bus backed by hidapi (hidapi_bus.cpp).
std::unique_ptr<ControllerBus> MakeHidapiBus();

}  // namespace hlv
