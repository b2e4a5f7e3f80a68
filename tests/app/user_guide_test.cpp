// The guide is found where the installation and the build folder put it.
#include "app/user_guide.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/ffile.h>

namespace hlv::test {
namespace {

// Each test gets its own temporary root with an empty bin folder standing for the program's
// folder.
class UserGuideLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    root = wxFileName::CreateTempFileName("hlv-guide");
    // CreateTempFileName leaves an empty file to reserve the name. It has to go before a folder
    // can take that name.
    wxRemoveFile(root);
    ASSERT_TRUE(wxFileName::Mkdir(root + "/bin", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  }
  void TearDown() override { wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE); }

  std::string Folder(const char* relative) const { return (root + "/" + relative).utf8_string(); }
  // Makes the parent folders too. A failed ASSERT here leaves just this helper, and the test goes
  // on.
  void Put(const char* relative) const {
    const wxFileName file(root + "/" + relative);
    ASSERT_TRUE(wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFFile(file.GetFullPath(), "w").Write("<html></html>"));
  }

  wxString root;
};

TEST_F(UserGuideLookup, FindsTheGuideBesideTheProgramAndPrefersTheInstalledOne) {
  EXPECT_EQ(FindUserGuide(Folder("bin")), "") << "nothing is there yet";

  Put("bin/guide/index.html");
  // Compared as wxFileName, so that another spelling of the same path, such as other separators,
  // still matches.
  EXPECT_EQ(wxFileName(FindUserGuide(Folder("bin"))), wxFileName(Folder("bin/guide/index.html")));

#ifndef _WIN32
  // The copy under bin is still there, so finding this one shows the preference.
  Put("share/hlvmidibreathctrl/guide/index.html");
  // Without the "bin/.." detour, so that the browser's address reads plainly.
  EXPECT_EQ(FindUserGuide(Folder("bin")), Folder("share/hlvmidibreathctrl/guide/index.html"));
#endif
}

TEST_F(UserGuideLookup, AFolderOfThePageNameIsNoGuide) {
  ASSERT_TRUE(wxFileName::Mkdir(root + "/bin/guide/index.html", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  EXPECT_EQ(FindUserGuide(Folder("bin")), "");
  // The index.html folder remains. Another page beside it makes no guide either.
  Put("bin/guide/other.html");
  EXPECT_EQ(FindUserGuide(Folder("bin")), "");
}

}  // namespace
}  // namespace hlv::test
