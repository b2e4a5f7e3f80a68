#include "app/translations.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

#ifdef __WINDOWS__
#include <windows.h>
#endif

namespace hlv {

const char* const TEXT_DOMAIN = "hlvmidibreathctrl";

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"; Windows's "de-DE" -> "de_DE".
std::string LanguageOf(std::string name) {
  name = name.substr(0, name.find_first_of(".@"));
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

bool IsEnglishOrC(const std::string& language) {
  const std::string base = AsciiLower(language.substr(0, language.find('_')));
  return base == "en" || base == "c" || base == "posix";
}

}  // namespace

std::vector<std::string> PreferredLanguagesFromEnvironment(const std::function<std::string(const char*)>& variable) {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = variable(name);
    if (!locale.empty()) break;
  }
  std::vector<std::string> languages;
  const std::string localeLanguage = LanguageOf(locale);
  // gettext reads LANGUAGE only where a locale other than C is set.
  const std::string localeBase = AsciiLower(localeLanguage);
  if (!localeLanguage.empty() && localeBase != "c" && localeBase != "posix") {
    const std::string list = variable("LANGUAGE");
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      const std::string entry = LanguageOf(list.substr(start, end - start));
      if (!entry.empty()) languages.push_back(entry);
      start = end + 1;
    }
  }
  if (!localeLanguage.empty()) languages.push_back(localeLanguage);
  return languages;
}

std::string ChooseLanguage(const std::vector<std::string>& preferred, const std::vector<std::string>& available) {
  auto find = [&available](const std::string& language) -> std::string {
    for (const std::string& catalogue : available) {
      if (AsciiLower(LanguageOf(catalogue)) == AsciiLower(language)) return catalogue;
    }
    return std::string();
  };
  for (const std::string& entry : preferred) {
    const std::string language = LanguageOf(entry);
    if (language.empty()) continue;
    if (IsEnglishOrC(language)) return std::string();
    std::string found = find(language);
    if (found.empty()) found = find(language.substr(0, language.find('_')));
    if (!found.empty()) return found;
  }
  return std::string();
}

namespace {

// The window-free code's texts, from the catalogues the toolkit has loaded.
std::string CatalogueText(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)).utf8_string(); }

std::string CataloguePluralText(const char* singular, const char* plural, unsigned long n) {
  return wxGetTranslation(wxString::FromUTF8(singular), wxString::FromUTF8(plural), unsigned(n)).utf8_string();
}

// A fresh set of catalogues, read from where this system keeps them: the
// program's resources on Windows; on Linux `folder`, or else the installed
// share/locale (bin/../share/locale) and locale/ beside the program in the
// build folder.
wxTranslations* NewTranslations(const wxString& folder) {
  auto* translations = new wxTranslations;
  wxTranslations::Set(translations);
  SetTextLookup(CatalogueText, CataloguePluralText);
#ifdef __WINDOWS__
  (void)folder;
  translations->SetLoader(new wxResourceTranslationsLoader);
#else
  if (!folder.empty()) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(folder);
  } else {
    const wxString programFolder = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(programFolder + "/../share/locale");
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(programFolder + "/locale");
  }
#endif
  return translations;
}

#ifdef __WINDOWS__
// The user's display languages, most wanted first ("de-DE", ...), as
// Windows keeps them. Asked directly: the toolkit's list comes back empty
// under wine.
std::vector<std::string> UserInterfaceLanguages() {
  std::vector<std::string> languages;
  ULONG count = 0;
  ULONG size = 0;
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return languages;
  std::vector<wchar_t> names(size);
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) return languages;
  for (const wchar_t* name = names.data(); *name != L'\0'; name += std::wcslen(name) + 1) {
    languages.push_back(wxString(name).utf8_string());
  }
  return languages;
}
#endif

bool LoadLanguage(wxTranslations& translations, const std::string& language) {
  translations.SetLanguage(wxString::FromUTF8(language));
  if (!translations.AddCatalog(TEXT_DOMAIN)) return false;
  // The toolkit's own texts (its dialogs' buttons), where they are installed.
  translations.AddStdCatalog();
  return true;
}

}  // namespace

std::string UseDesktopLanguage() {
  // Numbers, dates and the system's own messages (strerror, GTK's dialogs)
  // follow the locale; without a locale installed for the language the
  // program's texts still follow the catalogue.
  wxUILocale::UseDefault();

  wxTranslations* translations = NewTranslations(wxString());
  std::vector<std::string> preferred;
#ifdef __WINDOWS__
  preferred = UserInterfaceLanguages();
#else
  preferred = PreferredLanguagesFromEnvironment([](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  });
#endif
  std::vector<std::string> available;
  for (const wxString& language : translations->GetAvailableTranslations(TEXT_DOMAIN)) {
    available.push_back(language.utf8_string());
  }
  const std::string language = ChooseLanguage(preferred, available);
  if (language.empty() || !LoadLanguage(*translations, language)) return std::string();
  return language;
}

bool UseLanguage(const std::string& language, const wxString& folder) {
  return LoadLanguage(*NewTranslations(folder), language);
}

}  // namespace hlv
