#include "app/midi_ipc.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgout.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#ifndef __WXMSW__
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "app/start_up.h"
#include "ui/main_frame.h"

namespace {
const char* const IPC_HOST = "localhost";
const char* const IPC_TOPIC = "HLVMidiBreathCtrl";
const char* const FOLDER_NAME = "HLVMidiBreathCtrl";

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
  } else if (frame) {
    frame->LoadPresetFile(path);
  }
  return true;
}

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
  const wxString service = HandOffServiceName(instanceName, folder);
  wxConnectionBase* connection = service.empty() ? nullptr : client.MakeConnection(IPC_HOST, service, IPC_TOPIC);
  bool delivered = false;
  if (connection) {
    delivered = connection->Execute(fileName);
    connection->Disconnect();
    delete connection;
  }
  if (!delivered) {
    const char* const busy =
        "Sorry, the existing instance may be too busy to respond.\nPlease close any open dialogs and retry.";
    // Also for whoever started this copy from a shell or a script.
    wxMessageOutputStderr().Output(busy);
    wxMessageBox(busy, "Halvane MIDI Breath Controller", wxOK | wxICON_INFORMATION, nullptr);
  }
  return delivered;
}
