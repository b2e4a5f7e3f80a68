// main() of the GUI test programs: a bare wx application around GoogleTest,
// so tests can build real windows and run their event handlers.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {
class GuiTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }  // no command line of our own
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new GuiTestApp);
  int wxArgc = 1;
  if (!wxEntryStart(wxArgc, argv)) {
    fprintf(stderr, "cannot initialise wxWidgets (is DISPLAY set?)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
