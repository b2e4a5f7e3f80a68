// Window-free decisions of the start-up: which preset path the command line
// names, and where the single-instance lock and the hand-off socket live.
#pragma once

#include <string>
#include <vector>

#include <wx/strconv.h>
#include <wx/string.h>

namespace hlv {

// The one preset path among the program's arguments (argv without the
// program name), converted from the bytes the system gave with its file-name
// encoding, so that names that are not valid text still open. Empty when
// there is none.
wxString PresetPathFromArguments(const std::vector<std::string>& arguments, const wxMBConv& fileNames);

// The path made absolute against `workingFolder`, so that a running copy
// with another working folder finds the same file. Empty stays empty.
wxString AbsolutePath(const wxString& path, const wxString& workingFolder);

// The process's working folder in the same encoding; empty if it has none.
wxString WorkingFolder(const wxMBConv& fileNames);

// What a start knows about a candidate parent folder of the lock.
struct FolderFacts {
  bool exists = false;
  bool isPrivate = false;  // a real folder of this user, closed to everyone else
};

enum class LockParent {
  RuntimeVariable,  // the folder XDG_RUNTIME_DIR names
  SystemRuntime,    // /run/user/<uid>
  Cache,            // the user's cache folder
  None,             // nowhere safe: no hand-off service
};

// Every start of one user must pick the same place, with or without
// XDG_RUNTIME_DIR: the variable's folder (which normally is the system's
// runtime folder), else the system's runtime folder, and the cache folder
// only where neither exists.
LockParent ChooseLockParent(const FolderFacts& runtimeVariable, const FolderFacts& systemRuntime);

}  // namespace hlv
