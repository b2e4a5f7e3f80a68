// main() of benchmark programs that need windows: starts a bare wx
// application, then runs the registered benchmarks inside it.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <wx/app.h>
#include <wx/init.h>

namespace {
class GuiBenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }  // the benchmark library owns the command line
};
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  wxApp::SetInstance(new GuiBenchApp);
  int wxArgc = 1;
  if (!wxEntryStart(wxArgc, argv)) {
    fprintf(stderr, "cannot initialise wxWidgets (is DISPLAY set?)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
