// The program's entry point; kept apart so tests can build the window with an
// application object of their own.
#include "app/midi_app.h"
#include "preset/safe_file.h"

#ifdef __WXMSW__
wxIMPLEMENT_APP(MidiApp);
#else
wxIMPLEMENT_APP_NO_MAIN(MidiApp);

int main(int argc, char** argv) {
  // Kept before the toolkit converts them: a file name need not be valid
  // text in the locale.
  if (argc > 1) MidiApp::argumentBytes.assign(argv + 1, argv + argc);
  hlv::MakeFileSizeLimitAnError();
  wxDISABLE_DEBUG_SUPPORT();
  return wxEntry(argc, argv);
}
#endif
