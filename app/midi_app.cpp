#include "app/midi_app.h"

#include <cstdlib>
#include <ctime>

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgout.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "app/midi_ipc.h"
#include "app/translations.h"
#include "app/start_up.h"
#include "ui/main_frame.h"

std::vector<std::string> MidiApp::argumentBytes;

namespace {

#ifdef __WXMSW__
// The Windows program has no console. What the parser says about a bad
// command line is kept here and shown with the usage text in one dialog box.
class KeptOutput : public wxMessageOutput {
 public:
  void Output(const wxString& text) override { kept += text; }
  wxString kept;
};
#endif

}  // namespace

MidiApp::MidiApp() = default;
MidiApp::~MidiApp() = default;

void MidiApp::OnInitCmdLine(wxCmdLineParser& parser) {
  parser.AddParam(_("file name"), wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
}

bool MidiApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  if (parser.GetParamCount() > 0) fileName = parser.GetParam(0);
  const wxString fromBytes = hlv::PresetPathFromArguments(argumentBytes, *wxConvFileName);
  if (!fromBytes.empty()) fileName = fromBytes;
  // A running copy may have another working folder than this one.
  fileName = hlv::AbsolutePath(fileName, hlv::WorkingFolder(*wxConvFileName));
  return true;
}

bool MidiApp::OnCmdLineError(wxCmdLineParser& parser) {
  parser.Usage();
#ifdef __WXMSW__
  if (auto* output = dynamic_cast<KeptOutput*>(wxMessageOutput::Get())) {
    wxMessageOutputBest(wxMSGOUT_PREFER_MSGBOX).Output(output->kept);
  }
#endif
  return false;
}

bool MidiApp::OnInit() {
  // Before the command line is parsed: its usage text is in the user's
  // language too.
  hlv::UseDesktopLanguage();
#ifdef __WXMSW__
  delete wxMessageOutput::Set(new KeptOutput);
  const bool parsed = wxApp::OnInit();
  delete wxMessageOutput::Set(nullptr);  // the toolkit's own again, from here on
  if (!parsed) return false;
#else
  // The parser's complaint and the usage text go to stderr, where a shell
  // or a script that started this copy sees them.
  delete wxMessageOutput::Set(new wxMessageOutputStderr);
  if (!wxApp::OnInit()) return false;
#endif

  // Preset files begin with words from rand(); nothing else draws from it.
  srand(static_cast<unsigned>(time(nullptr)));

  // The configuration file follows the desktop's layout
  // (~/.config/HLVMidiBreathCtrl.conf); its folder may not exist yet.
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
  wxFileName::Mkdir(wxStandardPaths::Get().GetUserConfigDir(), 0700, wxPATH_MKDIR_FULL);

  const wxString instanceName = InstanceName();
  server.reset();
  // No folder that only this user can enter: keep one copy per user with the
  // toolkit's default lock, but offer no hand-off service.
  const wxString lockFolder = PrivateRuntimeFolder();
  if (!TakeLockOrHandOffToRunningCopy(instanceName, lockFolder, fileName, checker, handedOff)) {
    // A delivered path ends this copy successfully (OnRun), a failed hand-off
    // with the toolkit's error status.
    return handedOff;
  }

  server = StartHandOffServer(instanceName, lockFolder);

  auto* frame = new MidiMainFrame(MAIN_TITLE);
  frame->Show(true);
  SetTopWindow(frame);

  if (!fileName.empty()) frame->LoadPresetFile(fileName);
  return true;
}

int MidiApp::OnRun() {
  if (handedOff) return 0;
  return wxApp::OnRun();
}

int MidiApp::OnExit() {
  checker.reset();
  server.reset();
  return 0;
}
