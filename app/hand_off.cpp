#include "app/hand_off.h"

#include <cerrno>
#include <cstring>

#include <wx/filename.h>
#include <wx/utils.h>

#include "app/start_up.h"

#ifndef __WXMSW__
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {
const char* const IPC_HOST = "localhost";
const char* const IPC_TOPIC = "HLVMidiBreathCtrl";
const char* const FOLDER_NAME = "HLVMidiBreathCtrl";
}  // namespace

wxString InstanceName() { return wxString::Format("HLVMidiBreathCtrl-%s", wxGetUserId()); }

#ifdef __WXMSW__

wxString PrivateRuntimeFolder() { return wxString(); }

wxString HandOffServiceName(const wxString& instanceName, const wxString&) { return instanceName; }

#else

namespace {

// A folder is private when it is a real folder (not a link), owned by this
// user, and closed to group and others.
bool IsPrivateFolder(const wxString& path) {
  struct stat info;
  if (lstat(path.fn_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// Makes (if needed) and checks <parent>/HLVMidiBreathCtrl.
wxString PrivateSubfolder(const wxString& parent) {
  const wxString folder = parent + "/" + FOLDER_NAME;
  if (mkdir(folder.fn_str(), 0700) != 0 && errno != EEXIST) return wxString();
  return IsPrivateFolder(folder) ? folder : wxString();
}

hlv::FolderFacts FactsOf(const wxString& path) {
  struct stat info;
  return {!path.empty() && lstat(path.fn_str(), &info) == 0, !path.empty() && IsPrivateFolder(path)};
}

}  // namespace

wxString PrivateRuntimeFolder() {
  wxString runtime;
  if (!wxGetEnv("XDG_RUNTIME_DIR", &runtime) || !wxIsAbsolutePath(runtime)) runtime.clear();
  const wxString systemRuntime = wxString::Format("/run/user/%lu", static_cast<unsigned long>(geteuid()));
  switch (hlv::ChooseLockParent(FactsOf(runtime), FactsOf(systemRuntime))) {
    // The runtime folder was fine, so a bad subfolder there is someone's
    // doing: refuse rather than fall back.
    case hlv::LockParent::RuntimeVariable:
      return PrivateSubfolder(runtime);
    case hlv::LockParent::SystemRuntime:
      return PrivateSubfolder(systemRuntime);
    case hlv::LockParent::None:
      return wxString();
    case hlv::LockParent::Cache:
      break;
  }
  wxString cache;
  if (!wxGetEnv("XDG_CACHE_HOME", &cache) || cache.empty() || !wxIsAbsolutePath(cache)) {
    cache = wxGetHomeDir() + "/.cache";
  }
  if (!wxFileName::Mkdir(cache, 0700, wxPATH_MKDIR_FULL)) return wxString();
  return PrivateSubfolder(cache);
}

wxString HandOffServiceName(const wxString&, const wxString& folder) {
  const wxString path = folder + "/ipc";
  // Socket addresses hold at most sizeof(sun_path) bytes with the final zero.
  if (folder.empty() || strlen(path.fn_str()) >= sizeof(sockaddr_un{}.sun_path)) return wxString();
  return path;
}

#endif

std::unique_ptr<wxSingleInstanceChecker> MakeInstanceLock(const wxString& instanceName, const wxString& folder) {
  // Without a private folder the toolkit's default place still keeps one
  // copy per user; only the hand-off service needs the private folder.
  if (folder.empty()) return std::make_unique<wxSingleInstanceChecker>(instanceName);
  return std::make_unique<wxSingleInstanceChecker>(instanceName, folder);
}

bool SendHandOff(wxClient& client, const wxString& service, const wxString& path) {
  if (service.empty()) return false;
  std::unique_ptr<wxConnectionBase> connection(client.MakeConnection(IPC_HOST, service, IPC_TOPIC));
  if (!connection) return false;
  // Whether the running copy could load the file is its own affair; it
  // reports that in its window.
  const bool delivered = connection->Execute(path);
  connection->Disconnect();
  return delivered;
}
