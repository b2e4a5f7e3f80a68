// Where the user guide lies: a folder of HTML and pictures installed with
// the program, found from the program's own place as the translations are.
#pragma once

#include <string>
#include <vector>

namespace hlv {

// The guide's page inside its folder.
extern const char* const USER_GUIDE_PAGE;

// The places to look, best first, for a program in `programFolder`: on Linux
// the installed share/hlvmidibreathctrl/guide beside the bin/ folder, then
// guide/ beside the program in the build folder; on Windows guide/ beside
// the program.
std::vector<std::string> UserGuideCandidates(const std::string& programFolder);

// The first candidate page that exists as a file; empty when none does.
std::string FindUserGuide(const std::string& programFolder);

}  // namespace hlv
