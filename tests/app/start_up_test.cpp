/*
 * Checks the start-up helpers that pick the preset path out of the arguments, make it absolute and
 * choose the folder for the lock. Each test walks a table of cases and prints the inputs of a
 * failing one. Preset names are compared as bytes, because a name that reads well but opens
 * another file would be wrong.
 */
#include "app/start_up.h"

#include <gtest/gtest.h>

namespace hlv::test {
namespace {

using Args = std::vector<std::string>;

// The bytes a name gives back when it is opened.
std::string BytesOf(const wxString& name, const wxMBConv& conv) {
  // A null buffer becomes "(lost)", which no case expects, so it cannot pass for the empty string
  // that means no preset.
  const wxCharBuffer bytes = name.mb_str(conv);
  return bytes ? std::string(bytes.data(), bytes.length()) : std::string("(lost)");
}

TEST(PresetPathFromArguments, TakesTheOneParameterAndKeepsItsBytes) {
  wxConvBrokenFileNames utf8Names("UTF-8");
  // 0xE9 opens a three-byte UTF-8 sequence, but '.' follows, so this name is not valid UTF-8 and
  // must still come back unchanged.
  const std::string latin1 = "caf\xe9.hlv";
  struct Case {
    Args arguments;
    std::string bytes;  // what opening the result would use; "" for none
  };
  const Case cases[] = {
      {{}, ""},
      {{"plain.hlv"}, "plain.hlv"},
      {{"caf\xc3\xa9.hlv"}, "caf\xc3\xa9.hlv"},
      {{latin1}, latin1},
      {{"--", latin1}, latin1},
      {{"--", "-dash.hlv"}, "-dash.hlv"},
      {{"one.hlv", "two.hlv"}, ""},
      {{"--"}, ""},
  };
  for (const Case& c : cases) {
    const wxString path = PresetPathFromArguments(c.arguments, utf8Names);
    EXPECT_EQ(path.empty() ? std::string() : BytesOf(path, utf8Names), c.bytes) << testing::PrintToString(c.arguments);
  }
  // Where the system names files in Latin-1, the same bytes are plain text.
  wxCSConv latin1Names("ISO-8859-1");
  EXPECT_EQ(PresetPathFromArguments({latin1}, latin1Names), wxString::FromUTF8("caf\xc3\xa9.hlv"));
}

TEST(AbsolutePath, JoinsRelativePathsToTheWorkingFolderWithoutNormalising) {
  struct Case {
    const char* path;
    const char* folder;
    const char* expected;
  };
  const Case cases[] = {
      {"rel.hlv", "/home/b", "/home/b/rel.hlv"},
      {"sub/rel.hlv", "/home/b/", "/home/b/sub/rel.hlv"},
      {"../a/x.hlv", "/home/b", "/home/b/../a/x.hlv"},
      {"./x.hlv", "/", "/./x.hlv"},
      {"/abs/x.hlv", "/home/b", "/abs/x.hlv"},
      {"", "/home/b", ""},
      {"rel.hlv", "", "rel.hlv"},  // no working folder: nothing better to send
  };
  for (const Case& c : cases) EXPECT_EQ(AbsolutePath(c.path, c.folder), c.expected) << c.path << " in " << c.folder;
  // The folder depends on where the test runs, so only its presence is checked.
  EXPECT_FALSE(WorkingFolder(wxConvUTF8).empty());
}

// A folder is chosen only with both flags set, the variable's before the system's. Cache is the
// answer only when the system folder is missing; one that is there but open gives None.
TEST(ChooseLockParent, OnePlacePerUserWithOrWithoutTheVariable) {
  const FolderFacts missing{false, false}, open{true, false}, good{true, true};
  struct Case {
    const char* name;
    FolderFacts variable, system;
    LockParent expected;
  };
  const Case cases[] = {
      {"variable set, system folder there", good, good, LockParent::RuntimeVariable},
      {"variable unset, system folder there", missing, good, LockParent::SystemRuntime},
      {"variable names an open folder", open, good, LockParent::SystemRuntime},
      {"variable set, no system folder", good, missing, LockParent::RuntimeVariable},
      {"neither", missing, missing, LockParent::Cache},
      {"variable open, no system folder", open, missing, LockParent::Cache},
      {"system folder open to others", missing, open, LockParent::None},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseLockParent(c.variable, c.system), c.expected) << c.name;
}

}  // namespace
}  // namespace hlv::test
