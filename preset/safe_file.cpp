// What both systems share; each system's reading and replacing is in
// safe_file_posix.cpp or safe_file_windows.cpp, chosen in CMake.
#include "preset/safe_file.h"

#include <cstring>

namespace hlv {

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace hlv
