#include "device/usb_sysfs.h"
#include "device/legacy_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hlv {
namespace {

namespace fs = std::filesystem;

// A throw-away sysfs tree: <root>/bus/usb/devices/<name>/{idVendor,idProduct,bcdDevice}.
class FakeSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "usb_sysfs_XXXXXX").string();
    // mkdtemp creates the directory and overwrites the six X characters in place, so it needs a
    // writable buffer, and the final name is known only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(Devices());
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path Devices() const { return root / "bus" / "usb" / "devices"; }

  void WriteFile(const fs::path& file, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a test reads it.
    std::ofstream(file) << text;
  }

  // Files as the kernel writes them: four hex digits and a newline.
  void AddDevice(const std::string& name, const std::string& vendor,
                 const std::string& product, const std::string& release) {
    const fs::path dir = Devices() / name;
    fs::create_directories(dir);
    WriteFile(dir / "idVendor", vendor + "\n");
    WriteFile(dir / "idProduct", product + "\n");
    WriteFile(dir / "bcdDevice", release + "\n");
  }

  fs::path root;
};

bool operator==(const UsbDeviceId& a, const UsbDeviceId& b) {
  return a.vendorId == b.vendorId && a.productId == b.productId && a.release == b.release;
}

TEST_F(FakeSysfs, ListsEveryDeviceWithReadableIdsInNameOrder) {
  AddDevice("usb1", "1d6b", "0002", "0601");   // a root hub counts too
  AddDevice("1-2", "04d8", "f760", "0100");
  AddDevice("1-1", "2b06", "0015", "0400");
  AddDevice("1-3", "2B06", "0016", "0500");    // upper-case hex is accepted
  fs::create_directories(Devices() / "1-1:1.0");  // an interface: no id files
  AddDevice("1-4", "zz", "0016", "0500");      // malformed vendor
  AddDevice("1-5", "12345", "0016", "0500");   // more than four digits
  AddDevice("1-6", "2b06", "0016", "0500");
  // AddDevice writes all three files, so one is taken away again; a device with an incomplete set
  // is skipped as a whole.
  fs::remove(Devices() / "1-6" / "bcdDevice");  // release missing

  // The order follows the directory names 1-1, 1-2, 1-3, usb1 and not the order of creation. The
  // interface and the entries 1-4, 1-5 and 1-6 yield nothing, and they do not stop the listing
  // either.
  const std::vector<UsbDeviceId> expected = {
      {0x2B06, 0x0015, 0x0400}, {0x04D8, 0xF760, 0x0100}, {0x2B06, 0x0016, 0x0500},
      {0x1D6B, 0x0002, 0x0601}};
  const auto devices = ListUsbDevices(root.string());
  ASSERT_EQ(devices.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(devices[i] == expected[i]) << "entry " << i;
  }
}

TEST_F(FakeSysfs, FindsLegacyControllers) {
  struct Case {
    const char* vendor;
    const char* product;
    const char* release;
    bool legacy;
  };
  const Case cases[] = {
      {"2b06", "0015", "0400", true},
      {"04d8", "f760", "0100", true},
      {"2b06", "0015", "0500", false},  // current firmware
      {"2b06", "0018", "0100", false},  // product 0x18 is never legacy
      {"1d6b", "0002", "0100", false},
  };
  for (const Case& c : cases) {
    // Clears the previous row's devices. The hub added below is never legacy, so the result
    // depends on the row's own device.
    fs::remove_all(Devices());
    fs::create_directories(Devices());
    AddDevice("usb1", "1d6b", "0002", "0601");
    AddDevice("1-1", c.vendor, c.product, c.release);
    EXPECT_EQ(AnyLegacyControllerPresent(root.string()), c.legacy)
        << c.vendor << ":" << c.product << " release " << c.release;
  }
}

// Linux lists the devices as links into the device tree; the probe the
// window uses takes the sysfs root, as "/sys".
TEST_F(FakeSysfs, ProbeFollowsTheLinksOfARealLayout) {
  // The device directory lies outside bus/usb/devices, so the first probe finds nothing; only the
  // link makes it visible.
  const fs::path real = root / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / "1-2";
  fs::create_directories(real);
  WriteFile(real / "idVendor", "2b06\n");
  WriteFile(real / "idProduct", "0016\n");
  WriteFile(real / "bcdDevice", "0421\n");
  EXPECT_FALSE(AnyLegacyControllerPresent(root.string()));
  // A relative link is resolved from the directory that holds it: three steps up from
  // bus/usb/devices lead back to the root. Release 0x0421 is below 0x0500 and product 0x0016 is in
  // the range, so the device counts as legacy.
  fs::create_directory_symlink(fs::path("../../../devices/pci0000:00/0000:00:14.0/usb1/1-2"), Devices() / "1-2");
  EXPECT_TRUE(AnyLegacyControllerPresent(root.string()));
}

// The USB port of a hidraw node, through the links Linux makes: the node's
// class entry leads into the device tree, its "device" link to the HID
// device, whose parents are the interface and the USB device.
TEST_F(FakeSysfs, AHidrawNodeLeadsToItsUsbPort) {
  auto addNode = [&](const std::string& node, const fs::path& usbDevice) {
    const fs::path hid = usbDevice / (usbDevice.filename().string() + ":1.0") / "0003:2B06:0016.0007";
    fs::create_directories(hid / "hidraw" / node);
    fs::create_directories(root / "class" / "hidraw");
    fs::create_directory_symlink(hid / "hidraw" / node, root / "class" / "hidraw" / node);
    fs::create_directory_symlink(fs::path("../../../0003:2B06:0016.0007"), hid / "hidraw" / node / "device");
  };
  const fs::path bus = root / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1";
  addNode("hidraw3", bus / "1-2");
  addNode("hidraw4", bus / "1-3" / "1-3.4");  // behind a hub
  fs::create_directories(root / "class" / "hidraw" / "hidraw5");  // leads nowhere

  const std::pair<std::string, std::string> cases[] = {
      {"/dev/hidraw3", "1-2"},
      {"/dev/hidraw4", "1-3.4"},
      {"/dev/hidraw5", ""},
      {"/dev/hidraw9", ""},          // no such node
      {"/dev/hidraw3/../x", ""},     // not a node name
      {"breath-emulator:0", ""},     // another library's path
      {"0001:0004:00", ""},
  };
  for (const auto& [path, port] : cases) EXPECT_EQ(UsbPortOfHidrawNode(path, root.string()), port) << path;
}

TEST_F(FakeSysfs, MissingTreeHasNoDevices) {
  // A missing directory gives an empty list and not an exception, so the probe can simply answer
  // no.
  EXPECT_TRUE(ListUsbDevices((root / "nowhere").string()).empty());
  EXPECT_FALSE(AnyLegacyControllerPresent((root / "nowhere").string()));
}

TEST(LegacyRule, BoundariesOfTheIdRanges) {
  struct Case {
    uint16_t vendor, product, release;
    bool legacy;
  };
  // For vendor 0x2B06 the products 0x0015 to 0x0017 match, with 0x0014 and 0x0018 just outside.
  // Vendor 0x04D8 matches only with product 0xF760; product 0x0015 does not carry over to it. For
  // both vendors the release has to be below 0x0500, and 0 is accepted.
  const Case cases[] = {
      {0x2B06, 0x0014, 0x0100, false}, {0x2B06, 0x0015, 0x04FF, true},
      {0x2B06, 0x0017, 0x0000, true},  {0x2B06, 0x0018, 0x0100, false},
      {0x2B06, 0x0016, 0x0500, false}, {0x04D8, 0xF760, 0x04FF, true},
      {0x04D8, 0xF760, 0x0500, false}, {0x04D8, 0xF761, 0x0100, false},
      {0x04D8, 0x0015, 0x0100, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLegacyControllerId(c.vendor, c.product, c.release), c.legacy)
        << std::hex << c.vendor << ":" << c.product << " release " << c.release;
  }
}

}  // namespace
}  // namespace hlv
