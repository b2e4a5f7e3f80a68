// What every program of the package agrees on to keep one talker per user:
// the single-instance lock of the window and the address of its hand-off
// service. Needs no window, so the command line uses it too.
#pragma once

#include <functional>
#include <memory>

#include <wx/ipc.h>
#include <wx/snglinst.h>
#include <wx/string.h>

// "HLVMidiBreathCtrl-" and the login name: names the lock and the service.
wxString InstanceName();

// A folder for the lock and the IPC socket that only this user can enter, or
// empty when none can be had safely.
wxString PrivateRuntimeFolder();

// The IPC service name: the socket path inside the private folder on Unix, the
// instance name itself on Windows.
wxString HandOffServiceName(const wxString& instanceName, const wxString& folder);

// The window's single-instance lock, in the private folder when there is one.
// Whoever creates it holds it (unless another process already does) until it
// is destroyed.
std::unique_ptr<wxSingleInstanceChecker> MakeInstanceLock(const wxString& instanceName, const wxString& folder);

// hlvctl holds this mark beside the window's lock while it talks to the
// controller, so that a start that finds the window's lock taken can tell
// hlvctl from a running window. Looking at the mark never takes it, so any
// number of starts may look at once.
class HlvctlMark {
 public:
  ~HlvctlMark();
  HlvctlMark(const HlvctlMark&) = delete;
  HlvctlMark& operator=(const HlvctlMark&) = delete;

  // The mark, or null when another hlvctl (or, for a moment, a look) has it
  // or it cannot be made.
  static std::unique_ptr<HlvctlMark> Take(const wxString& instanceName, const wxString& folder);

 private:
  HlvctlMark() = default;
#ifdef __WXMSW__
  void* mutex = nullptr;
#else
  int fd = -1;
#endif
};

// Whether an hlvctl command holds its mark now.
bool HlvctlHoldsItsMark(const wxString& instanceName, const wxString& folder);

// How a hand-off ended.
enum class HandOffResult {
  Delivered,   // the running copy took the path
  DialogOpen,  // it refused: a modal dialog of it is open
  NoAnswer,    // no service, or it did not answer in time
};

// The answers of the running copy's service to the request that follows
// the path: whether it took the path.
extern const char* const HAND_OFF_QUERY;
extern const char* const HAND_OFF_TAKEN;
extern const char* const HAND_OFF_DIALOG_OPEN;

// Sends the path (or an empty text) to the running copy's service as one
// execute request, then asks whether it was taken. One attempt.
HandOffResult SendHandOff(wxClient& client, const wxString& service, const wxString& path);

// How long a hand-off keeps trying while the running copy does not answer
// (it may be starting, or busy with twenty other starts), and the pause
// between tries.
constexpr int HAND_OFF_PATIENCE_MS = 8000;
constexpr int HAND_OFF_RETRY_MS = 100;
// How long a window start waits for hlvctl to finish with the controller.
constexpr int HLVCTL_PATIENCE_MS = 60000;

// SendHandOff, tried again while there is no answer, for up to
// HAND_OFF_PATIENCE_MS.
HandOffResult SendHandOffPatiently(wxClient& client, const wxString& service, const wxString& path);

// What a window start found.
enum class WindowStart {
  FirstCopy,   // it holds the window's lock now: it opens the window
  Delivered,   // the running window took the path
  DialogOpen,  // the running window refused it: a modal dialog is open
  NoAnswer,    // the running window did not answer in time
  HlvctlBusy,  // hlvctl did not let go of the controller in time
};

// A window start: takes the window's lock into `lock`, or hands the path to
// the running window. While hlvctl holds the lock (its commands take a
// second or two) it waits, up to HLVCTL_PATIENCE_MS, and calls
// `waitingForHlvctl` once when it begins to; a window that does not answer
// is asked again for up to HAND_OFF_PATIENCE_MS.
WindowStart TakeLockOrHandOff(const wxString& instanceName, const wxString& folder, const wxString& path,
                              wxClient& client, std::unique_ptr<wxSingleInstanceChecker>& lock,
                              const std::function<void()>& waitingForHlvctl);
