// The Windows branches that need no window, run under wine: the device-setup
// probe for legacy controllers and the registry configuration store; and the
// built programs' resources as Windows reads them.
#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/msw/registry.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "device/legacy_probe.h"
#include "hlv_version.h"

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

// What Explorer shows of each program: its version information and its icon
// (the program also carries the icon of its preset files, resource 2).
TEST(WindowsResources, EachProgramCarriesItsVersionAndIcons) {
  const struct {
    const wchar_t* file;
    const wchar_t* originalName;
    int iconResource;  // besides the first icon, or 0
  } programs[] = {
      {HLV_PROGRAM_EXE, L"HLVMidiBreathCtrl.exe", 2},
      {HLV_CLI_EXE, L"hlvctl.exe", 0},
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(wxString(program.file));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.file, &ignored);
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.file, 0, size, info.data()));
    auto text = [&](const wchar_t* name) {
      void* value = nullptr;
      UINT length = 0;
      const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
      if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return std::wstring();
      return std::wstring(static_cast<const wchar_t*>(value));
    };
    EXPECT_EQ(text(L"FileVersion"), wxString(HLV_VERSION).ToStdWstring());
    EXPECT_EQ(text(L"ProductVersion"), wxString(HLV_VERSION).ToStdWstring());
    EXPECT_EQ(text(L"OriginalFilename"), program.originalName);
    EXPECT_EQ(text(L"ProductName"), L"Halvane MIDI Breath Controller");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const wxString numbers = wxString::Format("%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                                              LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, HLV_VERSION);

    HICON icon = nullptr;
    EXPECT_EQ(ExtractIconExW(program.file, 0, &icon, nullptr, 1), 1u) << "no icon";
    if (icon) DestroyIcon(icon);
    if (program.iconResource) {
      icon = nullptr;
      EXPECT_EQ(ExtractIconExW(program.file, -program.iconResource, &icon, nullptr, 1), 1u)
          << "no icon resource " << program.iconResource;
      if (icon) DestroyIcon(icon);
    }
  }
}

}  // namespace
