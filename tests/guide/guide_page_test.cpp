// The guide's page, as the build wrote it, explains every setting in the
// words the window uses for it, and leaves nothing of its template unfilled.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "settings/slot_description.h"

namespace hlv::test {
namespace {

std::string GuidePage() {
  std::ifstream in(std::string(HLV_USER_GUIDE_DIR) + "/index.html");
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(GuidePage, ExplainsEachSettingAsTheWindowDoes) {
  const std::string page = GuidePage();
  ASSERT_FALSE(page.empty());
  for (const SlotSettingDescription& d : slotSettings) {
    SCOPED_TRACE(d.label);
    const bool shown = d.setting != SETTING_DEVICE_OPTION;
    EXPECT_EQ(page.find("<dt>" + std::string(d.label)) != std::string::npos, shown);
    EXPECT_EQ(page.find(d.explanation) != std::string::npos, shown);
  }
  // A slider's entry names its numbers as the window shows them.
  EXPECT_NE(page.find("<dt>Bending <span class=\"numbers\">(-127..127, reset to 0)</span>"), std::string::npos);
  EXPECT_NE(page.find("<dt>Symmetry <span class=\"numbers\">(0..100%, reset to 50%)</span>"), std::string::npos);
  // The pictured shapes' captions, in those numbers too.
  EXPECT_NE(page.find("(Sensor Min 32)"), std::string::npos);
  EXPECT_NE(page.find("(MIDI Max 95)"), std::string::npos);

  std::smatch unfilled;
  EXPECT_FALSE(std::regex_search(page, unfilled, std::regex("@[A-Z_]+[:@]"))) << unfilled.str();
}

}  // namespace
}  // namespace hlv::test
