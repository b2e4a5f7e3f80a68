// What every program of the package agrees on to keep one talker per user:
// the single-instance lock of the window and the address of its hand-off
// service. Needs no window, so the command line uses it too.
#pragma once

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

// Sends the path (or an empty text) to the running copy's service as one
// execute request. False when no conversation could be had: no service, or
// the running copy refused it (it does while a modal dialog shows).
bool SendHandOff(wxClient& client, const wxString& service, const wxString& path);
