// The settings part of the user guide, written from the program's own
// description of each setting, so that the guide says what the window says.
#pragma once

#include <string>

namespace hlv::guide {

// Text made safe to stand in HTML: & < > " as entities.
std::string Escaped(const std::string& text);

// One entry per setting of a sensor page, in the page's order: its name as
// the window labels it, the numbers it takes and what it does.
std::string SettingsSection();

}  // namespace hlv::guide
