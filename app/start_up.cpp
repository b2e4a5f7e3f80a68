#include "app/start_up.h"

#include <cerrno>

#include <wx/filename.h>

#ifndef __WXMSW__
#include <unistd.h>
#endif

namespace hlv {

wxString PresetPathFromArguments(const std::vector<std::string>& arguments, const wxMBConv& fileNames) {
  size_t first = 0;
  // "--" ends the switches and is no parameter itself.
  if (!arguments.empty() && arguments[0] == "--") first = 1;
  if (arguments.size() != first + 1) return wxString();
  const std::string& bytes = arguments[first];
  return wxString(bytes.data(), fileNames, bytes.size());
}

wxString AbsolutePath(const wxString& path, const wxString& workingFolder) {
  if (path.empty() || workingFolder.empty() || wxFileName(path).IsAbsolute()) return path;
  // Joined, not normalised: "a/../b" must go through a as the system would.
  return workingFolder.EndsWith(wxFILE_SEP_PATH) ? workingFolder + path : workingFolder + wxFILE_SEP_PATH + path;
}

wxString WorkingFolder(const wxMBConv& fileNames) {
#ifdef __WXMSW__
  (void)fileNames;
  return wxGetCwd();
#else
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return wxString();
    buffer.resize(buffer.size() * 2);
  }
  return wxString(buffer.data(), fileNames);
#endif
}

LockParent ChooseLockParent(const FolderFacts& runtimeVariable, const FolderFacts& systemRuntime) {
  if (runtimeVariable.isPrivate) return LockParent::RuntimeVariable;
  // Without a usable variable, the system's folder is where a start with the
  // variable would have gone; one that is not private is someone's doing.
  if (systemRuntime.exists) return systemRuntime.isPrivate ? LockParent::SystemRuntime : LockParent::None;
  return LockParent::Cache;
}

}  // namespace hlv
