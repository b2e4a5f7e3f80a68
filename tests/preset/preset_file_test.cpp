/*
 * Checks saving and loading of whole preset files on disk, from the name that picks the kind of
 * file to the lines a failed load puts in the log. The fixture's tests write into their own
 * scratch folder, call WritePresetFile or ReadPresetFile there and compare the status, detail,
 * slots and names that come back. The program's operator new is replaced as well, and
 * AllocationBudget arms it for one scope to make a read run out of memory. Its two counters are
 * plain globals shared by the whole test program, so at most one budget can be in force at a time.
 */
#include "preset/preset_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>


// Memory that runs out on purpose: while a budget is set, the allocation
// that takes the bytes allocated since over it throws std::bad_alloc, as one
// that finds no memory does. Only that one fails: what the unwinding frees
// is there again for the next. (The library's operator delete frees what
// malloc gave.)
namespace {
std::size_t allocationBudget = 0;  // none
// Counts up only while a budget is set, and freed bytes are not taken off, so a budget limits the
// total requested and not the peak in use.
std::size_t allocatedSince = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (allocationBudget != 0) {
    allocatedSince += size;
    if (allocatedSince > allocationBudget) {
      // Cleared before the throw, so code that handles the exception can allocate again, for
      // example to build an error message.
      allocationBudget = 0;
      throw std::bad_alloc();
    }
  }
  // malloc(0) may return null, which would look like a failure here, so an empty request asks for
  // one byte.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

namespace hlv::test {
namespace {

// Arms the budget for the lifetime of one object. The count restarts before the limit is set, so
// earlier allocations are not charged to it, and the destructor disarms it when a test leaves the
// scope early too.
class AllocationBudget {
 public:
  explicit AllocationBudget(std::size_t bytes) {
    allocatedSince = 0;
    allocationBudget = bytes;
  }
  ~AllocationBudget() { allocationBudget = 0; }
  // True once the budget has tripped, since operator new zeroes it at that moment. Ask while the
  // object is still alive: its destructor zeroes the budget too, and the answer would then no
  // longer tell the two apart.
  static bool Spent() { return allocatedSince > 0 && allocationBudget == 0; }
};

// A scratch folder per test, removed with everything in it.
class PresetFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A unique name from the system's temporary folder, made a folder.
    const wxString name = wxFileName::CreateTempFileName("hlv-preset-file-");
    ASSERT_FALSE(name.empty());
    // CreateTempFileName leaves an empty file behind to claim the name, and a folder cannot be
    // made until that file is gone.
    wxRemoveFile(name);
    ASSERT_TRUE(wxFileName::Mkdir(name));
    folder = name.utf8_string();
  }
  void TearDown() override { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }

  wxString Path(const std::string& name) const { return folder + "/" + name; }

  static std::string Contents(const wxString& path) {
    std::ifstream in(path.utf8_string(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static void Write(const wxString& path, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when Write returns.
    std::ofstream(path.utf8_string(), std::ios::binary) << text;
  }

  std::string folder;
  wxLogNull quiet;  // the toolkit's own open errors
};

// Defaults with one different field in three of the slots, all within range, so a value that is
// lost or lands in another slot shows up after a round trip.
PresetSlots Changed() {
  PresetSlots slots = DefaultPresetSlots();
  slots[1].midiChannel = 16;
  slots[2].curveParams[PARAM_SENSOR_MAX] = 200;
  slots[3].deviceOption = 200;
  return slots;
}

TEST_F(PresetFileTest, TheNameDecidesTheKindBothWays) {
  const SensorNames names = {"Blow", "", "Nod", "Tilt"};
  for (const std::string name : {"a.hlv", "b.json", "c.JSON", "d"}) {
    SCOPED_TRACE(name);
    // The extension is matched without regard to case, and a name without one, such as "d", counts
    // as enciphered.
    const bool readable = name == "b.json" || name == "c.JSON";
    EXPECT_EQ(PresetKindOf(Path(name)), readable ? PresetKind::Readable : PresetKind::Enciphered);
    ASSERT_TRUE(WritePresetFile(Path(name), Changed(), names));
    const std::string text = Contents(Path(name));
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the JSON header.
    EXPECT_EQ(text.rfind("{\n  \"format\": \"HLVMidiBreathCtrl preset\"", 0) == 0, readable);
    if (!readable) {
      EXPECT_EQ(text.size(), PRESET_FILE_SIZE);
    }

    const PresetFileResult read = ReadPresetFile(Path(name));
    ASSERT_EQ(read.status, PresetFileStatus::Ok) << read.detail;
    EXPECT_EQ(read.slots[1].midiChannel, 16);
    EXPECT_EQ(read.slots[2].curveParams[PARAM_SENSOR_MAX], 200);
    EXPECT_EQ(read.slots[3].deviceOption, 200);
    // Only the readable kind carries the sensor names, the empty one included; an enciphered file
    // comes back with the default names.
    EXPECT_EQ(read.names, readable ? names : DefaultSensorNames());
  }
}

// Only the two known extensions count as typed. In "take 1.2" the ".2" is part of the name, and in
// "my.hlv.d/x" the ".hlv" belongs to a folder, so both get an extension added. An empty path stays
// empty.
TEST(PresetSaveName, TheChosenKindsExtensionIsAddedWhenNoneWasTyped) {
  const struct {
    const char* typed;
    PresetKind chosen;
    const char* written;
  } cases[] = {
      {"/home/u/my sound", PresetKind::Enciphered, "/home/u/my sound.hlv"},
      {"/home/u/take 1.2", PresetKind::Enciphered, "/home/u/take 1.2.hlv"},
      {"/home/u/notes.txt", PresetKind::Enciphered, "/home/u/notes.txt.hlv"},
      {"/home/u/my sound", PresetKind::Readable, "/home/u/my sound.json"},
      {"/home/u/a.hlv", PresetKind::Readable, "/home/u/a.hlv"},  // the typed kind wins
      {"/home/u/a.HLV", PresetKind::Enciphered, "/home/u/a.HLV"},
      {"/home/u/a.Json", PresetKind::Enciphered, "/home/u/a.Json"},
      {"/home/u/my.hlv.d/x", PresetKind::Enciphered, "/home/u/my.hlv.d/x.hlv"},
      {"", PresetKind::Enciphered, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(PresetSavePath(c.typed, c.chosen), c.written);
  }
}

TEST_F(PresetFileTest, WhatCannotBeReadSaysWhy) {
  Write(Path("bad.json"), "{\"format\": \"HLVMidiBreathCtrl preset\", \"version\": 1}");
  Write(Path("newer.json"), "{\"format\": \"HLVMidiBreathCtrl preset\", \"version\": 7, \"slots\": []}");
  // The size is right and the content is not, so the refusal does not come from the length.
  Write(Path("bad.hlv"), std::string(PRESET_FILE_SIZE, 'x'));
  Write(Path("big.json"), std::string(2 << 20, ' '));
  wxFileName::Mkdir(Path("folder.json"));
  const std::string corrupt = "Error: corrupt or invalid preset file";
  const struct {
    const char* name;
    PresetFileStatus status;
    const char* detail;  // nullptr: the system's reason, in its own words
    std::vector<std::string> lines;  // what the window logs; PATH stands for the file's path
  } cases[] = {
      {"missing.json", PresetFileStatus::Unreadable, nullptr,
       {"Cannot load preset file \"PATH\": No such file or directory", corrupt}},
      {"missing.hlv", PresetFileStatus::Unreadable, nullptr,
       {"Cannot load preset file \"PATH\": No such file or directory", corrupt}},
      {"bad.json", PresetFileStatus::Corrupt, "\"slots\" is missing",
       {"Cannot load preset file \"PATH\": \"slots\" is missing", corrupt}},
      {"newer.json", PresetFileStatus::Newer, "it was saved by a newer version (\"version\" 7)",
       {"Unable to load preset file: it was saved by a newer version"}},
      {"bad.hlv", PresetFileStatus::Corrupt, "", {"Cannot load preset file \"PATH\"", corrupt}},
      {"big.json", PresetFileStatus::Corrupt, "too large for a preset",
       {"Cannot load preset file \"PATH\": too large for a preset", corrupt}},
      {"folder.json", PresetFileStatus::Unreadable, "not a regular file",
       {"Cannot load preset file \"PATH\": not a regular file", corrupt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PresetFileResult read = ReadPresetFile(Path(c.name));
    EXPECT_EQ(read.status, c.status);
    if (c.detail) {
      EXPECT_EQ(read.detail, c.detail);
    } else {
      // The wording of a system error is not compared here, only that there is one.
      EXPECT_NE(read.detail, "");
    }
    std::vector<std::string> lines = c.lines;
    for (std::string& line : lines) {
      // Puts the scratch path, which differs from run to run, into the expected line. The message
      // for a newer version has no PATH and is left as it is.
      if (line.find("PATH") != std::string::npos) line.replace(line.find("PATH"), 4, Path(c.name).utf8_string());
    }
    EXPECT_EQ(PresetLoadFailure(read, Path(c.name).utf8_string()), lines);
  }
}

TEST_F(PresetFileTest, AFailedSaveLeavesNoFileBehind) {
  EXPECT_FALSE(WritePresetFile(Path("no/such/folder/x.json"), Changed(), DefaultSensorNames()));
  wxArrayString left;
  // GetAllFiles also looks into subfolders, so a partly written file would be counted wherever it
  // was left under the scratch folder.
  EXPECT_EQ(wxDir::GetAllFiles(folder, &left), 0u);
}

// Memory the reader cannot have makes the file one that cannot be read now;
// the program goes on. Allocations fail at several points of the reading:
// the file's bytes, the parser's, the document's and the message's.
TEST_F(PresetFileTest, MemoryThatCannotBeHadMakesTheFileUnreadable) {
  Write(Path("long.json"), "{\"format\": \"" + std::string(1000000, 'a') + "\"}");
  for (const std::size_t budget : {100000, 2500000, 4500000, 6000000}) {
    SCOPED_TRACE(budget);
    PresetFileResult read;
    // Built before the budget is armed, so that the path's own allocations are not counted against
    // the reader.
    const wxString path = Path("long.json");
    {
      const AllocationBudget tight(budget);
      read = ReadPresetFile(path);
      ASSERT_TRUE(AllocationBudget::Spent()) << "the reading took less";
    }
    // The budget's scope has ended, so the checks and their messages can allocate freely.
    EXPECT_EQ(read.status, PresetFileStatus::Unreadable);
    EXPECT_EQ(read.file.systemError, ENOMEM);
    EXPECT_EQ(read.detail, std::strerror(ENOMEM));
  }
  // With the memory it needs, the same file is read (and refused).
  EXPECT_EQ(ReadPresetFile(Path("long.json")).status, PresetFileStatus::Corrupt);
}

TEST(SlotRecord, ValuesOutsideTheControlsAreNamedWithTheirSlot) {
  const struct {
    std::function<void(PresetSlot&)> change;
    const char* problem;
  } cases[] = {
      {[](PresetSlot& s) { s.curveParams[PARAM_BENDING] = 255; }, "\"Bending\" is 255, not in 0..254"},
      {[](PresetSlot& s) { s.curveParams[PARAM_DECAY_FILTER] = -1; }, "\"Decay Filter\" is -1, not in 0..254"},
      {[](PresetSlot& s) { s.midiChannel = 17; }, "\"MIDI Channel\" is 17, not in 0..16"},
      {[](PresetSlot& s) { s.midiChannel = -1; }, "\"MIDI Channel\" is -1, not in 0..16"},
      {[](PresetSlot& s) { s.midiMessage = 5; }, "\"MIDI Message\" is 5, not in 0..4"},
      {[](PresetSlot& s) { s.midiCC = 128; }, "\"MIDI CC\" is 128, not in 0..127"},
      {[](PresetSlot& s) { s.deviceOption = 256; }, "\"device option\" is 256, not in 0..255"},
  };
  EXPECT_EQ(PresetSlotsProblem(DefaultPresetSlots()), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    PresetSlots slots = DefaultPresetSlots();
    // Slot 2 is the only one changed, and the message counts slots from 0, so the expected text
    // starts with "slot 2: ".
    c.change(slots[2]);
    EXPECT_EQ(PresetSlotsProblem(slots), std::string("slot 2: ") + c.problem);
  }
}

}  // namespace
}  // namespace hlv::test
