#include "app/hand_off.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <wx/filename.h>
#include <wx/utils.h>

#include "app/start_up.h"

#ifdef __WXMSW__
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {
const char* const IPC_HOST = "localhost";
const char* const IPC_TOPIC = "HLVMidiBreathCtrl";
const char* const FOLDER_NAME = "HLVMidiBreathCtrl";

using Clock = std::chrono::steady_clock;

Clock::time_point After(int milliseconds) { return Clock::now() + std::chrono::milliseconds(milliseconds); }
}  // namespace

const char* const HAND_OFF_QUERY = "hand-off";
const char* const HAND_OFF_TAKEN = "taken";
const char* const HAND_OFF_DIALOG_OPEN = "dialog open";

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

#ifdef __WXMSW__

// A named mutex: it exists while hlvctl holds it, and opening it to look
// does not make it.
std::unique_ptr<HlvctlMark> HlvctlMark::Take(const wxString& instanceName, const wxString&) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, (instanceName + "-hlvctl").wc_str());
  if (!mutex) return nullptr;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return nullptr;
  }
  std::unique_ptr<HlvctlMark> mark(new HlvctlMark);
  mark->mutex = mutex;
  return mark;
}

HlvctlMark::~HlvctlMark() {
  if (mutex) CloseHandle(static_cast<HANDLE>(mutex));
}

bool HlvctlHoldsItsMark(const wxString& instanceName, const wxString&) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, (instanceName + "-hlvctl").wc_str());
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

#else

namespace {
// The file stays: removing it could race with a look or a later hlvctl.
// hlvctl locks it exclusively, a look shares it, so looks never meet each
// other.
wxString HlvctlMarkPath(const wxString& folder) { return folder + "/hlvctl"; }
}  // namespace

std::unique_ptr<HlvctlMark> HlvctlMark::Take(const wxString&, const wxString& folder) {
  if (folder.empty()) return nullptr;
  const int fd = open(HlvctlMarkPath(folder).fn_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<HlvctlMark> mark(new HlvctlMark);
  mark->fd = fd;
  return mark;
}

HlvctlMark::~HlvctlMark() {
  if (fd >= 0) close(fd);
}

bool HlvctlHoldsItsMark(const wxString&, const wxString& folder) {
  if (folder.empty()) return false;
  const int fd = open(HlvctlMarkPath(folder).fn_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

#endif

HandOffResult SendHandOff(wxClient& client, const wxString& service, const wxString& path) {
  if (service.empty()) return HandOffResult::NoAnswer;
  std::unique_ptr<wxConnectionBase> connection(client.MakeConnection(IPC_HOST, service, IPC_TOPIC));
  if (!connection) return HandOffResult::NoAnswer;
  if (!connection->Execute(path)) {
    connection->Disconnect();
    return HandOffResult::NoAnswer;
  }
  // Whether the running copy could load the file is its own affair; it
  // reports that in its window. Whether it took the path is asked after it,
  // in the same conversation, so the answer is about this path. No answer
  // after a sent path counts as taken: asking again could load it twice.
  size_t size = 0;
  const void* answer = connection->Request(HAND_OFF_QUERY, &size, wxIPC_TEXT);
  const bool dialogOpen =
      answer && wxString(static_cast<const char*>(answer), wxConvUTF8, size).BeforeFirst('\0') == HAND_OFF_DIALOG_OPEN;
  connection->Disconnect();
  return dialogOpen ? HandOffResult::DialogOpen : HandOffResult::Delivered;
}

HandOffResult SendHandOffPatiently(wxClient& client, const wxString& service, const wxString& path) {
  const Clock::time_point giveUp = After(HAND_OFF_PATIENCE_MS);
  for (;;) {
    const HandOffResult result = SendHandOff(client, service, path);
    if (result != HandOffResult::NoAnswer || service.empty() || Clock::now() >= giveUp) return result;
    wxMilliSleep(HAND_OFF_RETRY_MS);
  }
}

WindowStart TakeLockOrHandOff(const wxString& instanceName, const wxString& folder, const wxString& path,
                              wxClient& client, std::unique_ptr<wxSingleInstanceChecker>& lock,
                              const std::function<void()>& waitingForHlvctl) {
  const wxString service = HandOffServiceName(instanceName, folder);
  Clock::time_point giveUpAnswer = After(HAND_OFF_PATIENCE_MS);
  Clock::time_point giveUpHlvctl;
  bool waiting = false;
  for (;;) {
    lock = MakeInstanceLock(instanceName, folder);
    if (!lock->IsAnotherRunning()) return WindowStart::FirstCopy;
    lock.reset();
    if (HlvctlHoldsItsMark(instanceName, folder)) {
      if (!waiting) {
        waiting = true;
        giveUpHlvctl = After(HLVCTL_PATIENCE_MS);
        waitingForHlvctl();
      }
      if (Clock::now() >= giveUpHlvctl) return WindowStart::HlvctlBusy;
      // The window that may follow hlvctl gets the whole patience to answer.
      giveUpAnswer = After(HAND_OFF_PATIENCE_MS);
    } else {
      switch (SendHandOff(client, service, path)) {
        case HandOffResult::Delivered:
          return WindowStart::Delivered;
        case HandOffResult::DialogOpen:
          return WindowStart::DialogOpen;
        case HandOffResult::NoAnswer:
          // Without a service name nothing will ever answer.
          if (service.empty() || Clock::now() >= giveUpAnswer) return WindowStart::NoAnswer;
          break;
      }
    }
    wxMilliSleep(HAND_OFF_RETRY_MS);
  }
}
