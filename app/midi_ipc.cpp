#include "app/midi_ipc.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/msgout.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include "settings/setting_request.h"
#include "ui/main_frame.h"

namespace {
// GTK's native message boxes (the About box among them) are not in the
// top-level list and never report IsModal(), but every modal dialog passes
// through this hook.
class ModalDialogCounter : public wxModalDialogHook {
 public:
  ModalDialogCounter() { Register(); }
  int open = 0;

 protected:
  int Enter(wxDialog*) override {
    ++open;
    return wxID_NONE;
  }
  // Another hook may answer a dialog before this one sees it enter; its exit
  // still comes here.
  void Exit(wxDialog*) override {
    if (open > 0) --open;
  }
};

ModalDialogCounter modalDialogs;
}  // namespace

wxConnectionBase* MidiServer::OnAcceptConnection(const wxString& topic) {
  if (topic.Lower() != "hlvmidibreathctrl") return nullptr;
  // A request that arrives inside a modal dialog's loop would load a preset
  // under the dialog's feet; the second copy tells the user to retry instead.
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = wxDynamicCast(window, wxDialog);
    if (dialog && dialog->IsModal()) return nullptr;
  }
  if (modalDialogs.open > 0) return nullptr;
  return new MidiConnection;
}

wxConnectionBase* MidiClient::OnMakeConnection() { return new MidiConnection; }

bool MidiConnection::OnExecute(const wxString&, const void* data, size_t size, wxIPCFormat format) {
  auto* frame = wxDynamicCast(wxTheApp->GetTopWindow(), MidiMainFrame);
  const wxString path = GetTextFromData(data, size, format).BeforeFirst('\0');
  if (path.empty()) {
    if (frame) frame->Raise();
  } else if (frame && hlv::IsHandedRequest(path.utf8_string())) {
    frame->ApplyHandedRequest(path.utf8_string());
  } else if (frame) {
    frame->LoadPresetFile(path);
  }
  return true;
}

std::unique_ptr<MidiServer> StartHandOffServer(const wxString& instanceName, const wxString& folder) {
  auto server = std::make_unique<MidiServer>();
  const wxString service = HandOffServiceName(instanceName, folder);
  if (service.empty() || !server->Create(service)) {
    wxLogDebug("Failed to create an IPC service.");
    return nullptr;
  }
  return server;
}

bool HandOffToRunningCopy(const wxString& instanceName, const wxString& folder, const wxString& fileName) {
  wxLogNull noLog;
  MidiClient client;
  const bool delivered = SendHandOff(client, HandOffServiceName(instanceName, folder), fileName);
  if (!delivered) {
    const char* const busy =
        "Sorry, the existing instance may be too busy to respond.\nPlease close any open dialogs and retry.";
    // Also for whoever started this copy from a shell or a script.
    wxMessageOutputStderr().Output(busy);
    wxMessageBox(busy, "Halvane MIDI Breath Controller", wxOK | wxICON_INFORMATION, nullptr);
  }
  return delivered;
}
