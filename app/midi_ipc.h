// One copy per user: a second start hands its preset path to the running copy
// over the toolkit's IPC and ends.
#pragma once

#include <memory>

#include <wx/ipc.h>

#include "app/hand_off.h"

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
};

// Registers the server of the first copy; null when that fails or when there
// is no private folder for it.
std::unique_ptr<MidiServer> StartHandOffServer(const wxString& instanceName, const wxString& folder);

// The second copy's side: sends the path (or an empty text) to the running
// copy and returns true, or tells the user (in a box and on stderr) that it is
// busy and returns false.
bool HandOffToRunningCopy(const wxString& instanceName, const wxString& folder, const wxString& fileName);
