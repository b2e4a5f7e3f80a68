/*
 * Reads USB details from a sysfs tree whose root the caller passes in: the port behind a hidraw
 * node, and the ids of the USB devices listed there. Whatever cannot be read gives an empty string
 * or is left out of the list, so callers get no error to handle. The legacy check works on ids
 * alone, such as those ListUsbDevices returns.
 */
#include "device/usb_sysfs.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>

#include "device/protocol.h"

namespace hlv {
namespace {

namespace fs = std::filesystem;

// The sysfs id files hold hex text such as "2b06\n".
std::optional<uint16_t> ReadHexId(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!in || !std::getline(in, text)) return std::nullopt;
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  const auto last = text.find_last_not_of(" \t\r\n");
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  // Four hex digits are the most a 16-bit id can hold, so the cast at the end loses nothing.
  if (end - begin > 4) return std::nullopt;
  unsigned value = 0;
  const auto result = std::from_chars(begin, end, value, 16);
  // The parser stops at the first character that is not hex; "2bx6" would otherwise pass as 0x2b.
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// A USB device's sysfs name: bus number, '-', port numbers joined by '.'.
// Interfaces ("1-2:1.0") and root hubs ("usb1") are not.
bool IsUsbPortName(const std::string& name) {
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == name.size()) return false;
  // Each separator needs a digit before it, and so does the end of the name: "1-2.4" passes, while
  // "1-.2", "1-2." and "1-2:1.0" fail.
  bool digitBefore = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c >= '0' && c <= '9') {
      digitBefore = true;
    } else if ((i == dash || (c == '.' && i > dash)) && digitBefore) {
      digitBefore = false;
    } else {
      return false;
    }
  }
  return digitBefore;
}

}  // namespace

std::string UsbPortOfHidrawNode(const std::string& devicePath, const std::string& sysfsRoot) {
  const std::string nodes = "/dev/";
  if (devicePath.rfind(nodes + "hidraw", 0) != 0) return std::string();
  const std::string node = devicePath.substr(nodes.size());
  // A further slash would let the path lead to something other than a direct entry of the hidraw
  // class directory.
  if (node.find('/') != std::string::npos) return std::string();
  std::error_code ec;
  // The link leads to the HID device; the USB device is one of its parents.
  fs::path dir = fs::canonical(fs::path(sysfsRoot) / "class" / "hidraw" / node / "device", ec);
  if (ec) return std::string();
  // Climbs from the device towards the root, so the nearest port wins: below a hub, "1-2.4" is
  // found before the hub's own "1-2". The condition ends the climb at "/", whose parent is itself.
  for (; dir.has_relative_path(); dir = dir.parent_path()) {
    const std::string name = dir.filename().string();
    if (IsUsbPortName(name)) return name;
  }
  return std::string();
}

std::vector<UsbDeviceId> ListUsbDevices(const std::string& sysfsRoot) {
  std::vector<std::pair<std::string, UsbDeviceId>> found;
  std::error_code ec;
  fs::directory_iterator it(fs::path(sysfsRoot) / "bus" / "usb" / "devices", ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path dir = it->path();
    const auto vendor = ReadHexId(dir / "idVendor");
    const auto product = ReadHexId(dir / "idProduct");
    const auto release = ReadHexId(dir / "bcdDevice");
    // Interfaces are listed in the same directory but have no such id files, so they drop out
    // here.
    if (!vendor || !product || !release) continue;
    // The name is kept only for sorting, which goes by text: "1-10" comes before "1-2".
    found.push_back({dir.filename().string(), UsbDeviceId{*vendor, *product, *release}});
  }
  // The directory's order is arbitrary; sorting keeps results repeatable.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<UsbDeviceId> devices;
  devices.reserve(found.size());
  for (const auto& entry : found) devices.push_back(entry.second);
  return devices;
}

bool IsLegacyControllerId(uint16_t vendor, uint16_t product, uint16_t release) {
  if (release >= CONTROLLER_MIN_RELEASE) return false;
  // Product 0x18 is not counted as legacy, whatever its release.
  if (vendor == CONTROLLER_VENDOR_ID) return product >= 0x15 && product <= 0x17;
  return vendor == LEGACY_VENDOR_ID && product == LEGACY_PRODUCT_ID;
}

}  // namespace hlv
