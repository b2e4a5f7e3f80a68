// MidiApp: the application object. Parses the command line, keeps one copy
// per user, creates the main window and loads a preset named on the command
// line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/snglinst.h>

class MidiServer;

class MidiApp : public wxApp {
 public:
  MidiApp();
  ~MidiApp() override;

  bool OnInit() override;
  int OnRun() override;
  int OnExit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;
  bool OnCmdLineError(wxCmdLineParser& parser) override;

  std::unique_ptr<MidiServer> server;
  std::unique_ptr<wxSingleInstanceChecker> checker;
  wxString fileName;
  bool handedOff = false;  // this copy passed its path on and ends successfully

  // The arguments as the system gave them (argv without the program name),
  // set by main(): the toolkit's own conversion drops names that are not
  // valid text in the locale.
  static std::vector<std::string> argumentBytes;
};

wxDECLARE_APP(MidiApp);
