// main() of the GUI test programs: a bare wx application around GoogleTest,
// so tests can build real windows and run their event handlers.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <string>

namespace {
class GuiTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }  // no command line of our own
};

// The toolkit's own handler opens a modal dialog (under wine: stops in the
// debugger), which hangs the run; a failed assertion fails the test instead.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  const std::string where = file.utf8_string();
  ADD_FAILURE_AT(where.c_str(), line) << "toolkit assertion failed in " << func.utf8_string() << ": "
                                      << cond.utf8_string() << " " << msg.utf8_string();
}
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new GuiTestApp);
  int wxArgc = 1;
  if (!wxEntryStart(wxArgc, argv)) {
    fprintf(stderr, "cannot initialise wxWidgets (is DISPLAY set?)\n");
    return 1;
  }
  wxSetAssertHandler(FailOnAssert);
  wxTheApp->CallOnInit();
  int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
