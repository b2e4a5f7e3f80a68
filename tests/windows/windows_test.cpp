// The Windows branches that need no window, run under wine: the device-setup
// probe for legacy controllers and the registry configuration store.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/msw/registry.h>

#include "device/legacy_probe.h"

namespace {

// wine lists no USB devices; the probe must walk the empty set and say so.
TEST(WindowsProbe, AnEmptyDeviceSetMeansNoLegacyController) { EXPECT_FALSE(hlv::AnyLegacyControllerPresent()); }

// The store the main window opens: the program's name, no vendor, per user.
TEST(WindowsConfig, LastPresetLivesUnderTheProgramsKeyAndSurvivesAReopen) {
  const wxString value = wxString::FromUTF8("Sm\xc3\xb8rrebr\xc3\xb8" "d preset.hlv");
  {
    wxConfig config("HLVMidiBreathCtrl", wxEmptyString, wxEmptyString, wxEmptyString,
                    wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    ASSERT_TRUE(config.Write("LastPreset", value));
    ASSERT_TRUE(config.Flush());
  }
  wxRegKey key(wxRegKey::HKCU, "Software\\HLVMidiBreathCtrl");
  ASSERT_TRUE(key.Exists());
  wxString stored;
  ASSERT_TRUE(key.QueryValue("LastPreset", stored));
  EXPECT_EQ(stored, value);

  wxConfig reopened("HLVMidiBreathCtrl", wxEmptyString, wxEmptyString, wxEmptyString,
                    wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
  EXPECT_EQ(reopened.Read("LastPreset", "(none)"), value);
  EXPECT_TRUE(key.DeleteValue("LastPreset"));
}

}  // namespace
