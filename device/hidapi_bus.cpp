// The controller bus backed by hidapi: the one place in the program that
// includes hidapi.
#include <cerrno>
#include <cwchar>

#include <hidapi/hidapi.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "device/transport.h"
#include "device/usb_sysfs.h"

namespace hlv {

namespace {

std::string WideToUtf8(const wchar_t* text) {
  std::string result;
  if (!text) return result;
  for (; *text; ++text) {
    const uint32_t c = static_cast<uint32_t>(*text);
    if (c < 0x80) {
      result += static_cast<char>(c);
    } else if (c < 0x800) {
      result += static_cast<char>(0xC0 | (c >> 6));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      result += static_cast<char>(0xE0 | (c >> 12));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      result += static_cast<char>(0xF0 | (c >> 18));
      result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return result;
}

class HidapiTransport : public ControllerTransport {
 public:
  explicit HidapiTransport(hid_device* handle) : handle(handle) {}
  ~HidapiTransport() override { hid_close(handle); }

  int Write(const uint8_t* data, std::size_t length) override { return hid_write(handle, data, length); }

  int Read(uint8_t* data, std::size_t length, int timeoutMs) override {
    return hid_read_timeout(handle, data, length, timeoutMs);
  }

  // hid_error may give a null text, and the hidraw backend says "Success"
  // when it recorded no error (as after a bare time-out); both mean no text,
  // which keeps "Error communicating with controller: Success" off the screen.
  std::string ErrorText() override {
    const wchar_t* text = hid_error(handle);
    if (!text || wcscmp(text, L"Success") == 0) return std::string();
    return WideToUtf8(text);
  }

 private:
  hid_device* handle;
};

class HidapiBus : public ControllerBus {
 public:
  std::vector<HidDeviceEntry> Enumerate(uint16_t vendorId, uint16_t productId) override {
    std::vector<HidDeviceEntry> entries;
    hid_device_info* list = hid_enumerate(vendorId, productId);
    for (hid_device_info* info = list; info; info = info->next) {
      HidDeviceEntry entry;
      entry.path = info->path ? info->path : "";
      entry.vendorId = info->vendor_id;
      entry.productId = info->product_id;
      entry.releaseNumber = info->release_number;
      entry.productString = WideToUtf8(info->product_string);
      entry.serialNumber = WideToUtf8(info->serial_number);
      entry.usbPort = UsbPortOfHidrawNode(entry.path);
      entries.push_back(std::move(entry));
    }
    hid_free_enumeration(list);
    return entries;
  }

  std::unique_ptr<ControllerTransport> Open(const std::string& path, OpenFailure* why) override {
    hid_device* handle = hid_open_path(path.c_str());
    if (handle) {
      if (why) *why = OpenFailure::None;
      return std::make_unique<HidapiTransport>(handle);
    }
    if (why) {
      *why = OpenFailure::Other;
#ifndef _WIN32
      // On Linux the path names the device node: without the udev rule it
      // belongs to root, and that is worth telling the user apart.
      if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
        *why = OpenFailure::PermissionDenied;
      }
#endif
    }
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<ControllerBus> MakeHidapiBus() { return std::make_unique<HidapiBus>(); }

}  // namespace hlv
