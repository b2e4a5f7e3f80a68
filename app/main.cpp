// The program's entry point; kept apart so tests can build the window with an
// application object of their own.
#include "app/midi_app.h"

wxIMPLEMENT_APP(MidiApp);
