#include "app/midi_ipc.h"

#include <cstring>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/intl.h>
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

bool ModalDialogOpen() {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = wxDynamicCast(window, wxDialog);
    if (dialog && dialog->IsModal()) return true;
  }
  return modalDialogs.open > 0;
}

namespace {

const char* const BUSY_MESSAGE =
    wxTRANSLATE("Sorry, the existing instance may be too busy to respond.\nPlease close any open dialogs and retry.");
const char* const NO_ANSWER_MESSAGE =
    wxTRANSLATE("Sorry, the existing instance does not answer.\nPlease retry in a moment.");
const char* const HLVCTL_BUSY_MESSAGE =
    wxTRANSLATE("Sorry, hlvctl is still talking to the controller.\nPlease retry when it has finished.");
const char* const WAITING_FOR_HLVCTL =
    wxTRANSLATE("HLVMidiBreathCtrl: hlvctl is talking to the controller; the window opens when it has finished");
}  // namespace

wxConnectionBase* MidiServer::OnAcceptConnection(const wxString& topic) {
  if (topic.Lower() != "hlvmidibreathctrl") return nullptr;
  // A modal dialog's refusal comes with the path, so that the second copy
  // can tell it from a copy that does not answer.
  return new MidiConnection;
}

wxConnectionBase* MidiClient::OnMakeConnection() { return new MidiConnection; }

bool MidiConnection::OnExecute(const wxString&, const void* data, size_t size, wxIPCFormat format) {
  // A request that arrives inside a modal dialog's loop would load a preset
  // under the dialog's feet; the second copy tells the user to retry instead.
  // The refusal is told by the answer to the request that follows: on
  // Windows a false here would look like no answer at all.
  refusedForDialog = ModalDialogOpen();
  if (refusedForDialog) return true;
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

const void* MidiConnection::OnRequest(const wxString&, const wxString& item, size_t* size, wxIPCFormat) {
  if (item != HAND_OFF_QUERY) return nullptr;
  const char* const answer = refusedForDialog ? HAND_OFF_DIALOG_OPEN : HAND_OFF_TAKEN;
  if (size) *size = strlen(answer) + 1;
  return answer;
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

bool TakeLockOrHandOffToRunningCopy(const wxString& instanceName, const wxString& folder, const wxString& fileName,
                                    std::unique_ptr<wxSingleInstanceChecker>& lock, bool& delivered) {
  delivered = false;
  const char* refusal = nullptr;
  {
    wxLogNull noLog;
    MidiClient client;
    // Also for whoever started this copy from a shell or a script.
    const auto sayWaiting = [] { wxMessageOutputStderr().Output(wxGetTranslation(WAITING_FOR_HLVCTL)); };
    switch (TakeLockOrHandOff(instanceName, folder, fileName, client, lock, sayWaiting)) {
      case WindowStart::FirstCopy:
        return true;
      case WindowStart::Delivered:
        delivered = true;
        return false;
      case WindowStart::DialogOpen:
        refusal = BUSY_MESSAGE;
        break;
      case WindowStart::NoAnswer:
        refusal = NO_ANSWER_MESSAGE;
        break;
      case WindowStart::HlvctlBusy:
        refusal = HLVCTL_BUSY_MESSAGE;
        break;
    }
  }
  const wxString shown = wxGetTranslation(refusal);
  wxMessageOutputStderr().Output(shown);
  wxMessageBox(shown, MAIN_TITLE, wxOK | wxICON_INFORMATION, nullptr);
  return false;
}
