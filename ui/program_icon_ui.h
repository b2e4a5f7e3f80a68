#pragma once

#include <wx/iconbndl.h>

// The program icon "HLV" at all its sizes.
wxIconBundle ProgramIcons();
