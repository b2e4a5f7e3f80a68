/*
 * Joins the program's folder with fixed relative folders to get full paths to the guide's page,
 * then tests them on disk. FindUserGuide takes the candidates in the order UserGuideCandidates
 * lists them, so that order alone decides which copy wins.
 */
#include "app/user_guide.h"

#include <wx/filefn.h>
#include <wx/filename.h>

namespace hlv {

const char* const USER_GUIDE_PAGE = "index.html";

std::vector<std::string> UserGuideCandidates(const std::string& programFolder) {
  auto page = [&programFolder](std::initializer_list<const char*> folders) {
    wxFileName name(wxString::FromUTF8(programFolder), USER_GUIDE_PAGE);
    for (const char* folder : folders) name.AppendDir(folder);
    // ".." is resolved, so that the page's address has no detour in it.
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return name.GetFullPath().utf8_string();
  };
#ifdef _WIN32
  return {page({"guide"})};
#else
  // A program in /opt/x/bin yields /opt/x/share/hlvmidibreathctrl/guide/index.html, then
  // /opt/x/bin/guide/index.html.
  return {page({"..", "share", "hlvmidibreathctrl", "guide"}), page({"guide"})};
#endif
}

std::string FindUserGuide(const std::string& programFolder) {
  for (const std::string& candidate : UserGuideCandidates(programFolder)) {
    if (wxFileName::FileExists(wxString::FromUTF8(candidate))) return candidate;
  }
  return std::string();
}

}  // namespace hlv
