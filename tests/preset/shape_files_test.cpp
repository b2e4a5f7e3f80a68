/*
 * Saves, reads and names a player's curve shapes, with real files in a fresh temporary folder. The
 * fixture makes that folder before each of its tests and deletes it with its contents afterwards,
 * so they share no files. What SaveUserShape writes goes back through ReadUserShapes, which
 * returns the good shapes and lists the bad files apart.
 */
#include "preset/shape_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <wx/filename.h>

namespace {

class ShapeFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/hlv-shapes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE); }
  std::string dir;
};

TEST_F(ShapeFilesTest, ASavedShapeIsAReadableFileThatReadsBack) {
  const std::string folder = dir + "/config/HLVMidiBreathCtrl/shapes";
  // Numbers the window can show, so that the file holds them exactly.
  const hlv::CurveParams mine = {10, 20, 30, 40, 50, 60, 71, 79};
  // Just dir exists so far, so saving must create the nested folders too. Filter value 71 is shown
  // as 28% and reads back as 71; 70 would also show as 28% and come back changed.
  ASSERT_TRUE(hlv::SaveUserShape(folder, "My Sax", mine).ok);
  std::ifstream file(folder + "/My Sax.shape");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "HLVMidiBreathCtrl sensor settings, version 2\nBending: -117\n");
  std::vector<hlv::ShapeFileProblem> problems;
  const auto shapes = hlv::ReadUserShapes(folder, &problems);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].name, "My Sax");
  EXPECT_EQ(shapes[0].params, mine);
  EXPECT_FALSE(shapes[0].keepsFilters);
  EXPECT_TRUE(problems.empty());
  // Saved again under the same name: replaced.
  ASSERT_TRUE(hlv::SaveUserShape(folder, "My Sax", hlv::sensitivityDefaults).ok);
  EXPECT_EQ(hlv::ReadUserShapes(folder, nullptr)[0].params, hlv::sensitivityDefaults);
  EXPECT_TRUE(hlv::ReadUserShapes(dir + "/none", nullptr).empty()) << "no folder, no shapes";
}

TEST_F(ShapeFilesTest, FilesThatAreNoShapesAreLeftOutAndNamed) {
  ASSERT_TRUE(hlv::SaveUserShape(dir, "Good", hlv::sensitivityDefaults).ok);
  // The temporary stream closes at the semicolon, so the text is written out before the folder is
  // read.
  std::ofstream(dir + "/Broken.shape") << "HLVMidiBreathCtrl sensor settings\nBending: 999\n";
  std::ofstream(dir + "/notes.txt") << "not looked at";
  std::vector<hlv::ShapeFileProblem> problems;
  const auto shapes = hlv::ReadUserShapes(dir, &problems);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].name, "Good");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].path, dir + "/Broken.shape");
  // The file itself could be read, so outcome is ok; the fault in its text is told by problem.
  EXPECT_TRUE(problems[0].outcome.ok);
  EXPECT_EQ(problems[0].problem.error, hlv::SnippetError::BadValue);
}

TEST(ShapeNames, ANameMustBeAFileNameEverywhereAndNoBuiltInShapes) {
  const struct {
    std::string name;
    hlv::ShapeNameProblem problem;
  } cases[] = {
      {"My Sax", hlv::ShapeNameProblem::None},
      {"Tenor 2 (soft reed)", hlv::ShapeNameProblem::None},
      {"", hlv::ShapeNameProblem::Empty},
      {std::string(65, 'a'), hlv::ShapeNameProblem::TooLong},
      {"a/b", hlv::ShapeNameProblem::BadCharacter},
      {"a\\b", hlv::ShapeNameProblem::BadCharacter},
      {"what?", hlv::ShapeNameProblem::BadCharacter},
      {".hidden", hlv::ShapeNameProblem::BadCharacter},
      {"tab\tname", hlv::ShapeNameProblem::BadCharacter},
      {"soft", hlv::ShapeNameProblem::BuiltIn},
  };
  for (const auto& c : cases) EXPECT_EQ(hlv::CheckShapeName(c.name), c.problem) << c.name;
}

TEST(ShapeNames, TheFolderIsTheUsersConfigurationFolder) {
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate what getenv returned. After this, savedXdg just tells
  // whether the variable was set at all.
  const std::string saved = savedXdg ? savedXdg : "";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "/home/ann/.cfg", 1);
  EXPECT_EQ(hlv::UserShapesFolder(), "/home/ann/.cfg/HLVMidiBreathCtrl/shapes");
  // An empty XDG_CONFIG_HOME counts as unset, so the folder falls back to .config under HOME.
  setenv("XDG_CONFIG_HOME", "", 1);
  setenv("HOME", "/home/ann", 1);
  EXPECT_EQ(hlv::UserShapesFolder(), "/home/ann/.config/HLVMidiBreathCtrl/shapes");
  setenv("HOME", savedHome.c_str(), 1);
  if (savedXdg) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
