// Which language the desktop asks for, which catalogue answers it, and how
// a translated text takes its arguments.
#include "app/translations.h"

#include <gtest/gtest.h>

#include <map>

namespace hlv::test {
namespace {

using Environment = std::map<std::string, std::string>;
using Languages = std::vector<std::string>;

Languages PreferredIn(const Environment& environment) {
  return PreferredLanguagesFromEnvironment([&environment](const char* name) {
    const auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
  });
}

TEST(PreferredLanguages, FollowTheEnvironmentAsGettextReadsIt) {
  struct Case {
    Environment environment;
    Languages preferred;
  } cases[] = {
      {{}, {}},
      {{{"LANG", "de_DE.UTF-8"}}, {"de_DE"}},
      {{{"LC_ALL", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, {"fr_FR"}},
      {{{"LC_MESSAGES", "es_ES.UTF-8@euro"}, {"LANG", "de_DE.UTF-8"}}, {"es_ES"}},
      {{{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "de:fr_CA:"}}, {"de", "fr_CA", "en_GB"}},
      // In the C locale gettext leaves LANGUAGE alone: tests and scripts
      // that set LC_ALL=C get the program's own texts.
      {{{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "de"}}, {"C"}},
      {{{"LANG", "POSIX"}, {"LANGUAGE", "fr"}}, {"POSIX"}},
  };
  for (const Case& c : cases) {
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
    EXPECT_EQ(PreferredIn(c.environment), c.preferred) << described;
  }
}

TEST(ChooseLanguage, TakesTheFirstPreferredLanguageThatHasACatalogue) {
  const Languages available = {"de", "es", "fr"};
  struct Case {
    Languages preferred;
    std::string chosen;
  } cases[] = {
      {{"de_DE"}, "de"},
      {{"de_AT"}, "de"},
      {{"pt_BR", "fr"}, "fr"},
      {{"es-ES"}, "es"},  // as Windows names it
      {{"FR_fr"}, "fr"},
      // English first is the program's own texts, whatever follows.
      {{"en_US", "de"}, ""},
      {{"C"}, ""},
      {{"pt_BR"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseLanguage(c.preferred, available), c.chosen) << (c.preferred.empty() ? "" : c.preferred[0]);
  }
  EXPECT_EQ(ChooseLanguage({"de_AT", "de"}, {"de_AT", "de"}), "de_AT");
}

TEST(FillIn, PutsTheArgumentsWhereTheTranslationWantsThem) {
  struct Case {
    const char* format;
    std::initializer_list<std::string> arguments;
    const char* filled;
  } cases[] = {
      {"%s connected", {"Aero"}, "Aero connected"},
      {"%1$s and %2$s", {"Breath", "Nod"}, "Breath and Nod"},
      {"%2$s, %1$s", {"Breath", "Nod"}, "Nod, Breath"},
      {"%1$s then %1$s", {"x"}, "x then x"},
      {"100%% of %s", {"it"}, "100% of it"},
      // An argument is never read as a format, and a missing one is empty.
      {"%s: %s", {"50%s", "%1$s"}, "50%s: %1$s"},
      {"%s and %s", {"one"}, "one and "},
      {"%d stays, 5% too%", {}, "%d stays, 5% too%"},
  };
  for (const Case& c : cases) EXPECT_EQ(FillIn(c.format, c.arguments), c.filled) << c.format;
}

TEST(Latin1ToUtf8, GivesEveryByteOneCharacter) {
  EXPECT_EQ(Latin1ToUtf8(""), "");
  EXPECT_EQ(Latin1ToUtf8("Blow 1"), "Blow 1");
  EXPECT_EQ(Latin1ToUtf8("B\xEFte\x80\xFF"), "B\xC3\xAFte\xC2\x80\xC3\xBF");
}

TEST(Tr, GivesTheTextItselfWithoutACatalogue) {
  EXPECT_EQ(Tr("Bending"), "Bending");
  EXPECT_EQ(TrPlural("%s try", "%s tries", 1), "%s try");
  EXPECT_EQ(TrPlural("%s try", "%s tries", 3), "%s tries");
}

}  // namespace
}  // namespace hlv::test
