// The program's texts in the user's language on the desktop: which language
// the desktop asks for and where its catalogues are. Loading a language hands
// the toolkit's catalogue to the window-free code's Tr (app/text.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/intl.h>
#include <wx/string.h>

#include "app/text.h"

namespace hlv {

// The name of the program's catalogues (hlvmidibreathctrl.mo).
extern const char* const TEXT_DOMAIN;

// The languages the user asks for, most wanted first, as gettext reads the
// environment: LANGUAGE (a colon-separated list) unless the locale is C or
// POSIX, then the first of LC_ALL, LC_MESSAGES and LANG that is set.
// Encodings and modifiers are left off ("de_DE.UTF-8@euro" is "de_DE").
std::vector<std::string> PreferredLanguagesFromEnvironment(const std::function<std::string(const char*)>& variable);

// The catalogue to load: the first preferred language that has one (the
// language itself, "de_AT", or its base, "de"), or empty for the program's
// own English when English or C comes first or none has a catalogue.
std::string ChooseLanguage(const std::vector<std::string>& preferred, const std::vector<std::string>& available);

// Sets the C library's and the toolkit's locale from the environment and
// loads the catalogues of the language the user asks for: on Linux from the
// installed share/locale beside the program's bin/ folder, or from locale/
// beside it in the build folder; on Windows from the program's resources.
// Returns the language loaded, empty for English.
std::string UseDesktopLanguage();

// Loads the catalogues of one language, as UseDesktopLanguage finds them or,
// on Linux, from `folder` when it is given; false when there is none. The
// texts stay in that language until another call.
bool UseLanguage(const std::string& language, const wxString& folder = wxString());

}  // namespace hlv
