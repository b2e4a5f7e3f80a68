// One copy per user: a second start hands its preset path to the running copy
// over the toolkit's IPC and ends.
#pragma once

#include <memory>

#include <wx/ipc.h>

#include "app/hand_off.h"

// Whether a modal dialog of this copy is open: a hand-off is refused then.
bool ModalDialogOpen();

class MidiServer : public wxServer {
 public:
  wxConnectionBase* OnAcceptConnection(const wxString& topic) override;
};

class MidiClient : public wxClient {
 public:
  wxConnectionBase* OnMakeConnection() override;
};

class MidiConnection : public wxConnection {
 public:
  bool OnExecute(const wxString& topic, const void* data, size_t size, wxIPCFormat format) override;
  // Answers whether this conversation's path was taken.
  const void* OnRequest(const wxString& topic, const wxString& item, size_t* size, wxIPCFormat format) override;

 private:
  bool refusedForDialog = false;
};

// Registers the server of the first copy; null when that fails or when there
// is no private folder for it.
std::unique_ptr<MidiServer> StartHandOffServer(const wxString& instanceName, const wxString& folder);

// A window start: true when this copy holds the window's lock into `lock`
// and opens the window, having waited for hlvctl if it held it. Otherwise
// the path (or an empty text) goes to the running copy; `delivered` says
// whether it took it, and when it did not the user is told why (in a box and
// on stderr).
bool TakeLockOrHandOffToRunningCopy(const wxString& instanceName, const wxString& folder, const wxString& fileName,
                                    std::unique_ptr<wxSingleInstanceChecker>& lock, bool& delivered);
