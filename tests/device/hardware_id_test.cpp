// The legacy probe's reading of Windows hardware-identifier strings, and the
// verdict it reaches for each.
#include <gtest/gtest.h>

#include "device/hardware_id.h"

namespace hlv {
namespace {

// Each row runs the parser and, if that succeeds, the legacy rule on the parsed numbers. Products
// 0x15 to 0x17 of vendor 0x2B06 are legacy below release 0x0500, so 0x04FF is and 0x0500 is not;
// product 0x18 is not legacy even at 0x0100.
TEST(HardwareId, ParsesTheIdsAndJudgesLegacyFirmware) {
  struct Case {
    const char* text;
    bool parsed;
    uint16_t vendor, product, release;
    bool legacy;
  };
  // The numbers are hexadecimal, so PID_15 gives 0x15. A surplus digit is tolerated only at the
  // end: REV_04001 reads as 0x0400, but in PID_00150 the extra digit stands before &REV_ and the
  // parse fails.
  const Case cases[] = {
      {"USB\\VID_2B06&PID_0015&REV_0400", true, 0x2B06, 0x15, 0x0400, true},
      {"usb\\vid_2b06&pid_0017&rev_04ff", true, 0x2B06, 0x17, 0x04FF, true},
      {"USB\\VID_2B06&PID_0016&REV_0500", true, 0x2B06, 0x16, 0x0500, false},
      {"USB\\VID_2B06&PID_0018&REV_0100", true, 0x2B06, 0x18, 0x0100, false},
      {"USB\\VID_04D8&PID_F760&REV_0001", true, 0x04D8, 0xF760, 0x0001, true},
      {"USB\\VID_04D8&PID_F760&REV_0500", true, 0x04D8, 0xF760, 0x0500, false},
      {"USB\\VID_8086&PID_1E31&REV_0004", true, 0x8086, 0x1E31, 0x0004, false},
      // Short numbers are numbers; a fifth digit is left unread.
      {"USB\\VID_2B06&PID_15&REV_400", true, 0x2B06, 0x15, 0x0400, true},
      {"USB\\VID_2B06&PID_0015&REV_04001", true, 0x2B06, 0x15, 0x0400, true},
      {"USB\\VID_2B06&PID_0015&REV_0400&MI_00", true, 0x2B06, 0x15, 0x0400, true},
      // Not a full USB identifier: no verdict at all.
      {"USB\\VID_2B06&PID_0015", false, 0, 0, 0, false},
      {"USB\\ROOT_HUB30&VID8086&PID1E31&REV0004", false, 0, 0, 0, false},
      {"HID\\VID_2B06&PID_0015&REV_0400", false, 0, 0, 0, false},
      {"USB\\VID_2B06&PID_00150&REV_0400", false, 0, 0, 0, false},
      {"USB\\VID_&PID_0015&REV_0400", false, 0, 0, 0, false},
      {"USB\\VID_ 2B06&PID_0015&REV_0400", false, 0, 0, 0, false},
      {"USB\\VID_-1&PID_0015&REV_0400", false, 0, 0, 0, false},
      {"", false, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    UsbDeviceId id;
    // No row uses this value as a vendor, so a parser that wrote the vendor before failing would
    // be noticed.
    id.vendorId = 0xAAAA;
    ASSERT_EQ(ParseHardwareId(c.text, id), c.parsed) << c.text;
    if (!c.parsed) {
      EXPECT_EQ(id.vendorId, 0xAAAA) << "untouched after a failure: " << c.text;
      continue;
    }
    EXPECT_EQ(id.vendorId, c.vendor) << c.text;
    EXPECT_EQ(id.productId, c.product) << c.text;
    EXPECT_EQ(id.release, c.release) << c.text;
    EXPECT_EQ(IsLegacyControllerId(id.vendorId, id.productId, id.release), c.legacy) << c.text;
  }
}

}  // namespace
}  // namespace hlv
