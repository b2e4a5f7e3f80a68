// Help > User Guide: the guide installed with the program, shown by the
// desktop's web browser.
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "app/user_guide.h"
#include "ui/main_frame.h"

void MidiMainFrame::OnUserGuide(wxCommandEvent&) {
  const std::string folder =
      !programFolder.empty() ? programFolder
                             : wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath().utf8_string();
  const std::string page = hlv::FindUserGuide(folder);
  if (page.empty()) {
    // Where it should have been, so that a broken installation can be told.
    LogPlain(wxString::Format(_("The user guide could not be found: %s is missing."),
                              wxString::FromUTF8(hlv::UserGuideCandidates(folder).front())));
    return;
  }
  const wxString address = wxFileName::FileNameToURL(wxFileName(wxString::FromUTF8(page)));
  const bool shown = openInBrowser ? openInBrowser(address) : wxLaunchDefaultBrowser(address);
  if (!shown) {
    LogPlain(wxString::Format(_("No web browser could be started to show the user guide %s."),
                              wxString::FromUTF8(page)));
  }
}
