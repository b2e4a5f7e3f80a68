// Help > User Guide and F1: the guide beside the program, handed to the web
// browser by its address, or a message saying what is missing or failed.
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include "main_window_fixture.h"

namespace uitest {
namespace {

class UserGuideTest : public MainWindowTest {
 protected:
  // A program folder of the test's own, with or without a guide in it.
  std::string ProgramFolder(bool withGuide) {
    const wxString folder = wxString::FromUTF8(home) + "/bin";
    EXPECT_TRUE(wxFileName::Mkdir(folder + "/guide", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    if (withGuide) {
      EXPECT_TRUE(wxFFile(folder + "/guide/index.html", "w").Write("<html></html>"));
    }
    return folder.utf8_string();
  }
};

TEST_F(UserGuideTest, F1IsTheHelpMenusFirstItemBesideAbout) {
  Open();
  wxMenuBar* bar = frame->GetMenuBar();
  wxMenu* help = bar->GetMenu(bar->FindMenu("Help"));
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(help->GetMenuItemCount(), 2u);
  EXPECT_EQ(help->FindItemByPosition(0)->GetId(), wxID_HELP);
  EXPECT_EQ(help->FindItemByPosition(0)->GetItemLabelText(), "User Guide");
  EXPECT_EQ(help->FindItemByPosition(1)->GetId(), wxID_ABOUT);
  std::unique_ptr<wxAcceleratorEntry> key(help->FindItemByPosition(0)->GetAccel());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetFlags(), wxACCEL_NORMAL);
  EXPECT_EQ(key->GetKeyCode(), WXK_F1);
}

TEST_F(UserGuideTest, TheCommandShowsTheGuideOrSaysWhatWentWrong) {
  struct Case {
    const char* what;
    bool guideThere;
    bool browserStarts;
    bool browserAsked;
    std::string message;  // after the program folder; empty for none
  } cases[] = {
      {"shown", true, true, true, ""},
      {"no browser", true, false, true, "No web browser could be started to show the user guide "},
      {"not installed", false, true, false, "The user guide could not be found: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    const std::string folder = ProgramFolder(c.guideThere);
    const std::string page = wxFileName(wxString::FromUTF8(folder + "/guide/index.html")).GetFullPath().utf8_string();
    frame->programFolder = folder;
    std::vector<wxString> asked;
    frame->openInBrowser = [&](const wxString& address) {
      asked.push_back(address);
      return c.browserStarts;
    };
    const size_t before = MessageCount();

    Menu(wxID_HELP);

    if (c.browserAsked) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_TRUE(asked[0].StartsWith("file:")) << asked[0];
      EXPECT_EQ(wxFileName::URLToFileName(asked[0]).GetFullPath(), wxString::FromUTF8(page));
    } else {
      EXPECT_TRUE(asked.empty());
    }
    const std::vector<std::string> said = Messages(before);
    if (c.message.empty()) {
      EXPECT_TRUE(said.empty()) << said.front();
    } else {
      // A missing guide is missed where the installation puts it.
#ifdef __WXMSW__
      const std::string missed = page;
#else
      const std::string missed = home + "/share/hlvmidibreathctrl/guide/index.html";
#endif
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said[0], c.guideThere ? c.message + page + "." : c.message + missed + " is missing.");
    }
    Close();
    if (c.guideThere) wxRemoveFile(wxString::FromUTF8(page));
  }
}

}  // namespace
}  // namespace uitest
