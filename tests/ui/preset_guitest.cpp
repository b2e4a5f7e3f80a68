// Saving and loading presets through the window: the round trip, the title,
// the remembered file name, and files or saves that fail without harm.
#include <csignal>
#include <fstream>
#include <iterator>
#ifndef __WXMSW__
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>

#include "device/upload.h"
#include "preset/preset_file.h"
#include "preset/preset_json.h"
#include "preset/xtea_stream.h"
#include "settings/midi_rules.h"
#include "preset_cipher.h"
#include "main_window_fixture.h"

namespace uitest {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What a file dialog was opened with.
struct FileDialogSeen {
  wxString message, proposedName, wildcard;
  long style = 0;
};

class PresetTest : public MainWindowTest {
 protected:
  // Answers the next file dialogs with `path` (cancels when it is empty), in
  // the filter `filterIndex` when it is given. A question whether to replace
  // a file is answered with `replace` (wxID_YES or wxID_NO) and kept in
  // `questions`; without `replace` it fails the test.
  void AnswerFileDialogs(const std::string& path, int filterIndex = -1, int replace = 0) {
    hook.answer = [this, path, filterIndex, replace](wxDialog* dialog) {
      if (auto* question = wxDynamicCast(dialog, wxMessageDialog); question && replace) {
        questions.push_back(question->GetMessage().utf8_string());
        return replace;
      }
      auto* files = wxDynamicCast(dialog, wxFileDialog);
      if (!files) {
        ADD_FAILURE() << "expected a file dialog, got \"" << dialog->GetTitle() << "\"";
        return static_cast<int>(wxID_CANCEL);
      }
      seen.push_back({files->GetMessage(), files->GetFilename(), files->GetWildcard(), files->GetWindowStyle()});
      if (path.empty()) return static_cast<int>(wxID_CANCEL);
      if (filterIndex >= 0) files->SetFilterIndex(filterIndex);
      // The native chooser takes the path in only once it has run its
      // events; until then it reports none.
      files->SetPath(path);
      if (!hlvtest::PumpUntil([&] { return !files->GetPath().empty(); }, 3s)) {
        ADD_FAILURE() << "the file dialog did not take the path " << path;
      }
      return static_cast<int>(wxID_OK);
    };
  }

  void Save(const std::string& path) {
    AnswerFileDialogs(path);
    Click(wxID_SAVE);
  }

  std::string PathOf(const std::string& name) const { return home + char(wxFILE_SEP_PATH) + name; }

  wxString LastPreset() { return frame->config.Read("LastPreset", "(none)"); }

  // Puts distinct values into every slider, MIDI field and device option; the
  // sliders get them as a controller gives them, odd edges and values between
  // two percent among them.
  void FillWindow(int seed) {
    for (int s = 0; s < kSlots; ++s) {
      hlv::CurveParams params{};
      for (int j = 0; j < hlv::CURVE_PARAMS; ++j) params[std::size_t(j)] = (seed * 53 + s * 37 + j * 11) % 255;
      frame->ShowCurveParams(s, params);
      hlv::SensorSettings& settings = frame->settings[s];
      settings.midiChannel = (seed + s) % 17;
      settings.midiMessage = (seed + 2 * s) % 5;
      settings.midiCC = (seed * 31 + s * 29) % 128;
      settings.deviceOption = 20 + 4 * seed + s;
    }
    frame->panel->TransferDataToWindow();
  }

  // Everything a preset covers, as the window shows and keeps it.
  std::vector<int> Values() const {
    std::vector<int> values;
    for (int s = 0; s < kSlots; ++s) {
      for (int j = 0; j < hlv::CURVE_PARAMS; ++j) values.push_back(SliderValue(s, j));
      const hlv::SensorSettings& settings = frame->settings[s];
      for (int v : {settings.midiChannel, settings.midiMessage, settings.midiCC, settings.deviceOption}) {
        values.push_back(v);
      }
      for (int base : {ID_MIDI_CHANNEL, ID_MIDI_MESSAGE, ID_MIDI_CC}) values.push_back(Combo(base, s)->GetSelection());
    }
    return values;
  }

  std::vector<FileDialogSeen> seen;
  std::vector<std::string> questions;
};

TEST_F(PresetTest, SaveThenLoadRestoresEverySetting) {
  Open();
  FillWindow(1);
  const std::vector<int> saved = Values();
  const std::string path = PathOf("roundtrip.hlv");

  Save(path);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, "Save presets");
  EXPECT_EQ(seen[0].proposedName, "") << "no preset yet: nothing proposed";
  EXPECT_EQ(seen[0].wildcard, "Halvane Presets (*.hlv)|*.hlv|Readable Presets (*.json)|*.json");
  EXPECT_TRUE(seen[0].style & wxFD_SAVE);
  EXPECT_TRUE(seen[0].style & wxFD_OVERWRITE_PROMPT);
  EXPECT_EQ(LastMessage(), "Preset roundtrip saved");
  EXPECT_EQ(frame->GetTitle(), PresetTitle("roundtrip"));
  EXPECT_EQ(ReadBytes(path).size(), 273u);
  EXPECT_FALSE(frame->uploadTimer.IsRunning()) << "a save changes no setting";

  FillWindow(2);
  frame->SetTitle(kBareTitle);
  ASSERT_NE(Values(), saved);

  AnswerFileDialogs(path);
  Menu(wxID_OPEN);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].message, "Load presets");
  EXPECT_EQ(seen[1].proposedName, "roundtrip.hlv");
  EXPECT_TRUE(seen[1].style & wxFD_OPEN);
  EXPECT_TRUE(seen[1].style & wxFD_FILE_MUST_EXIST);
  EXPECT_EQ(Values(), saved);
  EXPECT_EQ(LastMessage(), "Preset roundtrip loaded");
  EXPECT_EQ(frame->GetTitle(), PresetTitle("roundtrip"));
  // The loaded settings go to the controller (there is none here: the upload
  // is still scheduled) and the curves follow the sliders.
  EXPECT_TRUE(frame->uploadTimer.IsRunning());
  for (int j = 0; j < hlv::CURVE_PARAMS; ++j) EXPECT_EQ(frame->settings[3].curveParams[j], SliderValue(3, j));

  MoveSlider(0, hlv::PARAM_BENDING, 5);
  EXPECT_EQ(frame->GetTitle(), PresetTitle("roundtrip*"));
}

// A name typed without an extension gets the chosen kind's, so that the load
// dialog lists the file; the name with the extension is not replaced unasked.
TEST_F(PresetTest, ANameWithoutExtensionIsSavedWithTheChosenKinds) {
  Open();
  struct Case {
    std::string typed;
    int filterIndex;
    std::string written;
  };
  const Case cases[] = {
      {"my sound", -1, "my sound.hlv"},
      {"take 1.2", -1, "take 1.2.hlv"},
      {"readable", 1, "readable.json"},
      {"Loud.HLV", -1, "Loud.HLV"},
      {"Soft.Json", 0, "Soft.Json"},
  };
  std::string proposed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    AnswerFileDialogs(PathOf(c.typed), c.filterIndex);
    Click(wxID_SAVE);
    EXPECT_EQ(seen.back().proposedName, proposed);
    proposed = c.written;
    const wxFileName written(PathOf(c.written));
    EXPECT_EQ(LastMessage(), "Preset " + written.GetName().utf8_string() + " saved");
    EXPECT_EQ(LastPreset(), c.written);
    EXPECT_EQ(hlv::ReadPresetFile(PathOf(c.written)).status, hlv::PresetFileStatus::Ok);
    if (c.typed != c.written) {
      EXPECT_FALSE(wxFileName::Exists(PathOf(c.typed)));
    }
  }
  EXPECT_TRUE(questions.empty());

  // "my sound.hlv" exists: the user is asked, and "No" keeps it.
  FillWindow(6);
  const Bytes before = ReadBytes(PathOf("my sound.hlv"));
  const size_t mark = MessageCount();
  AnswerFileDialogs(PathOf("my sound"), -1, wxID_NO);
  Click(wxID_SAVE);
  EXPECT_EQ(questions, std::vector<std::string>{"A file named \"my sound.hlv\" already exists. Do you want to replace it?"});
  EXPECT_EQ(ReadBytes(PathOf("my sound.hlv")), before);
  EXPECT_TRUE(Messages(mark).empty());
  EXPECT_EQ(LastPreset(), "Soft.Json");

  AnswerFileDialogs(PathOf("my sound"), -1, wxID_YES);
  Click(wxID_SAVE);
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_NE(ReadBytes(PathOf("my sound.hlv")), before);
  EXPECT_EQ(LastMessage(), "Preset my sound saved");
  EXPECT_EQ(seen.back().proposedName, "Soft.Json");
}

TEST_F(PresetTest, CancelledDialogsDoNothing) {
  Open();
  const size_t mark = MessageCount();
  AnswerFileDialogs("");
  Click(wxID_SAVE);
  Click(wxID_OPEN);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(Messages(mark).empty());
  EXPECT_EQ(frame->GetTitle(), kBareTitle);
  EXPECT_EQ(LastPreset(), "(none)");
}

TEST_F(PresetTest, LastPresetIsProposedAgainAfterARestart) {
  Open();
  Save(PathOf("first.hlv"));
  EXPECT_EQ(LastPreset(), "first.hlv");
  ASSERT_TRUE(wxCopyFile(PathOf("first.hlv"), PathOf("second.hlv")));

  Close();
  Open();
  seen.clear();
  AnswerFileDialogs("");
  Click(wxID_OPEN);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].proposedName, "first.hlv");

  // A preset loaded without the dialog (command line, second start) counts too.
  frame->LoadPresetFile(PathOf("second.hlv"));
  EXPECT_EQ(LastMessage(), "Preset second loaded");
  Close();
  Open();
  seen.clear();
  AnswerFileDialogs("");
  Click(wxID_SAVE);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].proposedName, "second.hlv");

  // The name as it stands, also without an extension.
  ASSERT_TRUE(wxCopyFile(PathOf("first.hlv"), PathOf("old name")));
  frame->LoadPresetFile(PathOf("old name"));
  EXPECT_EQ(LastMessage(), "Preset old name loaded");
  seen.clear();
  Click(wxID_SAVE);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].proposedName, "old name");
}

// The same preset changed in its plaintext, enciphered again.
Bytes Altered(const Bytes& file, const std::function<void(Bytes&)>& change) {
  wxMemoryInputStream below(file.data(), file.size());
  hlv::XteaInputStream decipher(below, hlv::PresetCipherKey, hlv::PresetCipherIV);
  Bytes plain(file.size());
  decipher.Read(plain.data(), plain.size());
  change(plain);
  wxMemoryOutputStream out;
  {
    hlv::XteaOutputStream encipher(out, hlv::PresetCipherKey, hlv::PresetCipherIV);
    encipher.Write(plain.data(), plain.size());
    encipher.Close();
  }
  Bytes result(out.GetSize());
  out.CopyTo(result.data(), result.size());
  return result;
}

Bytes WithVersion(const Bytes& file, uint8_t version) {
  return Altered(file, [version](Bytes& plain) { plain[68] = version; });
}

// One word of a slot record set to `value`, with the checksum kept right.
Bytes WithRecordWord(const Bytes& file, int slot, int word, int32_t value) {
  return Altered(file, [=](Bytes& plain) {
    auto at = [&plain](size_t offset) {
      uint32_t w = 0;
      for (int i = 3; i >= 0; --i) w = w << 8 | plain[offset + size_t(i)];
      return w;
    };
    auto put = [&plain](size_t offset, uint32_t w) {
      for (int i = 0; i < 4; ++i) plain[offset + size_t(i)] = uint8_t(w >> (8 * i));
    };
    const size_t offset = 77 + 48 * size_t(slot) + 4 * size_t(word), checksum = 77 + 48 * 4;
    put(checksum, at(checksum) ^ at(offset) ^ uint32_t(value));
    put(offset, uint32_t(value));
  });
}

TEST_F(PresetTest, UnusableFilesChangeNothing) {
  Open();
  FillWindow(3);
  Save(PathOf("source.hlv"));
  ASSERT_EQ(frame->GetTitle(), PresetTitle("source"));
  const Bytes good = ReadBytes(PathOf("source.hlv"));
  ASSERT_EQ(good.size(), 273u);

  // PATH stands for the file's path.
  const std::vector<std::string> corrupt = {"Cannot load preset file \"PATH\"",
                                            "Error: corrupt or invalid preset file"};
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"flipped.hlv", [&](const std::string& p) { Bytes b = good; b[150] ^= 0x10; WriteBytes(p, b); }, corrupt},
      {"short.hlv", [&](const std::string& p) { WriteBytes(p, Bytes(good.begin(), good.begin() + 200)); }, corrupt},
      {"empty.hlv", [&](const std::string& p) { WriteBytes(p, {}); }, corrupt},
      {"missing.hlv", [](const std::string&) {},
       {"Cannot load preset file \"PATH\": No such file or directory", "Error: corrupt or invalid preset file"}},
#ifndef __WXMSW__
      // Opening a FIFO would wait for a writer; it is refused at once.
      {"fifo.hlv", [](const std::string& p) { mkfifo(p.c_str(), 0644); },
       {"Cannot load preset file \"PATH\": not a regular file", "Error: corrupt or invalid preset file"}},
#endif
      {"newer.hlv", [&](const std::string& p) { WriteBytes(p, WithVersion(good, 5)); },
       {"Unable to load preset file: it was saved by a newer version"}},
      // Intact files whose MIDI channel or device option cannot be used.
      {"channel40.hlv", [&](const std::string& p) { WriteBytes(p, WithRecordWord(good, 2, 0, 40)); }, corrupt},
      {"option256.hlv", [&](const std::string& p) { WriteBytes(p, WithRecordWord(good, 3, 2, 256)); }, corrupt},
  };
  // Twins of the newer and the out-of-range files load, so only what was
  // changed stops them.
  WriteBytes(PathOf("twin.hlv"), WithVersion(good, 4));
  FillWindow(4);
  frame->LoadPresetFile(PathOf("twin.hlv"));
  ASSERT_EQ(LastMessage(), "Preset twin loaded");
  WriteBytes(PathOf("inrange.hlv"), WithRecordWord(WithRecordWord(good, 2, 0, 16), 3, 2, 255));
  frame->LoadPresetFile(PathOf("inrange.hlv"));
  ASSERT_EQ(LastMessage(), "Preset inrange loaded");

  FillWindow(5);
  frame->SetTitle(PresetTitle("source"));
  const std::vector<int> before = Values();
  const wxString lastPreset = LastPreset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(PathOf(c.name));
    frame->uploadTimer.Stop();
    const size_t mark = MessageCount();
    frame->LoadPresetFile(PathOf(c.name));
    std::vector<std::string> messages = c.messages;
    for (std::string& message : messages) {
      if (message.find("PATH") != std::string::npos) message.replace(message.find("PATH"), 4, PathOf(c.name));
    }
    EXPECT_EQ(Messages(mark), messages) << "no line of the toolkit's own";
    EXPECT_EQ(Values(), before);
    EXPECT_EQ(frame->GetTitle(), PresetTitle("source"));
    EXPECT_EQ(LastPreset(), lastPreset);
    EXPECT_FALSE(frame->uploadTimer.IsRunning());
  }
}

#ifndef __WXMSW__
// A save that cannot write its bytes (the file size limit stops it) leaves
// an earlier file of that name as it was.
TEST_F(PresetTest, FailedSaveLeavesTheEarlierFileIntact) {
  Open();
  FillWindow(6);
  Save(PathOf("keep.hlv"));
  const Bytes kept = ReadBytes(PathOf("keep.hlv"));
  ASSERT_EQ(kept.size(), 273u);
  FillWindow(7);
  Save(PathOf("other.hlv"));
  ASSERT_EQ(frame->GetTitle(), PresetTitle("other"));

  FillWindow(8);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 100;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const size_t mark = MessageCount();
  Save(PathOf("keep.hlv"));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  // The reason on a line of its own.
  EXPECT_EQ(Messages(mark),
            (std::vector<std::string>{"Failed to save preset", PathOf("keep.hlv") + ": File too large"}));
  EXPECT_EQ(ReadBytes(PathOf("keep.hlv")), kept);
  EXPECT_EQ(frame->GetTitle(), PresetTitle("other"));
  EXPECT_EQ(LastPreset(), "other.hlv");
  // No half-written file is left beside it.
  wxArrayString files;
  wxDir::GetAllFiles(home, &files, "*.hlv*", wxDIR_FILES);
  files.Sort();
  EXPECT_EQ(files.size(), 2u);
  for (const wxString& file : files) EXPECT_TRUE(file.EndsWith("keep.hlv") || file.EndsWith("other.hlv")) << file;
}

// A store that cannot be written (here: a folder where its file belongs) costs
// one line per save or load; the preset itself is saved and loaded, and no
// temporary file is left beside the store.
TEST_F(PresetTest, AnUnwritableStoreCostsOneLineAndLeavesNothingBehind) {
  const wxString store = wxFileConfig::GetLocalFileName(wxTheApp->GetAppName(), wxCONFIG_USE_LOCAL_FILE);
  ASSERT_TRUE(wxFileName::Mkdir(store, 0700, wxPATH_MKDIR_FULL));
  const wxString folder = wxFileName(store).GetPath();
  wxArrayString before;
  wxDir::GetAllFiles(folder, &before, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);

  Open();
  const std::string complaint = "Could not remember the last preset in " + store.ToStdString() + " (not a regular file)";
  size_t mark = MessageCount();
  Save(PathOf("kept.hlv"));
  EXPECT_EQ(Messages(mark), (std::vector<std::string>{complaint, "Preset kept saved"}));
  EXPECT_EQ(ReadBytes(PathOf("kept.hlv")).size(), 273u);
  mark = MessageCount();
  frame->LoadPresetFile(PathOf("kept.hlv"));
  EXPECT_EQ(Messages(mark), (std::vector<std::string>{complaint, "Preset kept loaded"}));
  Close();

  ASSERT_TRUE(wxRemoveFile(PathOf("kept.hlv")));
  wxArrayString after;
  wxDir::GetAllFiles(folder, &after, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(wxDirExists(store));
}
#endif  // the file size limit and the configuration file are Unix's

// A name ending in .json saves and loads the readable kind; the load dialog
// offers both kinds together and each alone.
TEST_F(PresetTest, ReadablePresetsThroughTheWindow) {
  Open();
  FillWindow(7);
  const std::vector<int> saved = Values();
  const std::string path = PathOf("readable.json");
  Save(path);
  ASSERT_EQ(LastMessage(), "Preset readable saved");
  const Bytes bytes = ReadBytes(path);
  const hlv::JsonPresetResult written = hlv::ReadJsonPreset(std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ(written.names[0], "Breath");

  FillWindow(8);
  AnswerFileDialogs(path);
  Menu(wxID_OPEN);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].wildcard,
            "All Presets (*.hlv;*.json)|*.hlv;*.json|Halvane Presets (*.hlv)|*.hlv|Readable Presets (*.json)|*.json");
  EXPECT_EQ(Values(), saved);
  EXPECT_EQ(LastMessage(), "Preset readable loaded");
  EXPECT_EQ(frame->GetTitle(), PresetTitle("readable"));

  // A wrong value names its place and changes nothing; a name that
  // disagrees with its number is reported and the number taken.
  std::string text(bytes.begin(), bytes.end());
  const std::string bending = "\"Bending\": " + std::to_string(SliderPosition(1, hlv::PARAM_BENDING));
  const size_t slot1 = text.find("\"slot\": 1");
  std::string wrong = text;
  wrong.replace(wrong.find(bending, slot1), bending.size(), "\"Bending\": 300");
  WriteBytes(PathOf("wrong.json"), Bytes(wrong.begin(), wrong.end()));
  FillWindow(9);
  const std::vector<int> before = Values();
  frame->uploadTimer.Stop();
  const size_t mark = MessageCount();
  frame->LoadPresetFile(PathOf("wrong.json"));
  EXPECT_EQ(Messages(mark), (std::vector<std::string>{"Cannot load preset file \"" + PathOf("wrong.json") +
                                                          "\": slot 1: \"Bending\" is 300, not in -127..127",
                                                      "Error: corrupt or invalid preset file"}));
  EXPECT_EQ(Values(), before);
  EXPECT_FALSE(frame->uploadTimer.IsRunning());

  hlv::PresetSlots slots = written.slots;
  slots[0].midiMessage = hlv::MSG_AFTERTOUCH;
  std::string disagreeing = hlv::WriteJsonPreset(slots, written.names);
  const std::string aftertouch = "\"name\": \"Aftertouch\"";
  const size_t name = disagreeing.find(aftertouch);
  ASSERT_NE(name, std::string::npos);
  disagreeing.replace(name, aftertouch.size(), "\"name\": \"Pitch Bend Up\"");
  WriteBytes(PathOf("disagreeing.json"), Bytes(disagreeing.begin(), disagreeing.end()));
  const size_t from = Messages().size();
  frame->LoadPresetFile(PathOf("disagreeing.json"));
  EXPECT_EQ(Messages(from), (std::vector<std::string>{
                                "Warning: slot 0: \"MIDI Message\" number 1 (Aftertouch) and name \"Pitch Bend Up\" "
                                "disagree; the number is used",
                                "Preset disagreeing loaded"}));
  EXPECT_EQ(frame->settings[0].midiMessage, hlv::MSG_AFTERTOUCH);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// A controller holding an odd MIDI Max (201, which acts as 200): the number
// beside the slider, the slider's own value (what a screen reader reads) and
// a saved readable preset all say 100; the controller gets 201 back until the
// user moves that slider.
TEST_F(PresetTest, AnOddMidiMaxReadsAsOneNumberEverywhereAndGoesBackUntilMoved) {
  auto slots = FourSlots();
  slots[1].curveReply = "7F 7F 00 FE 00 C9 00 00  # MIDI Max 201";
  auto device = NewBus()->AddController(22, 0x0500, "Aero Breath", "/dev/hidraw5");
  ScriptConnection(*device, slots, false);
  Open();
  ASSERT_TRUE(frame->device);
  EXPECT_EQ(frame->valueFields[1][hlv::PARAM_MIDI_MAX]->GetValue(), "100");
  EXPECT_EQ(SliderPosition(1, hlv::PARAM_MIDI_MAX), 100);
  EXPECT_EQ(SliderValue(1, hlv::PARAM_MIDI_MAX), 201);

  const std::string path = PathOf("odd.json");
  Save(path);
  const Bytes bytes = ReadBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  const size_t slot1 = text.find("\"slot\": 1,");
  ASSERT_NE(slot1, std::string::npos) << text;
  const size_t midiMax = text.find("\"MIDI Max\": 100,", slot1);
  ASSERT_NE(midiMax, std::string::npos) << text;
  EXPECT_EQ(text.find("\"MIDI Max\": ", slot1), midiMax) << text;
  const hlv::JsonPresetResult saved = hlv::ReadJsonPreset(text);
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(saved.slots[1].curveParams[hlv::PARAM_MIDI_MAX], 201) << "the file keeps the controller's number";

  // Another setting of the same sensor changes: MIDI Max goes back as it was.
  auto sentMidiMax = [&](size_t from) {
    int sent = -1;
    for (const hlv::Request& r : Writes(*device, from)) {
      if (r[1] == hlv::CMD_WRITE_CURVE + 1) sent = r[2 + hlv::PARAM_MIDI_MAX];
    }
    return sent;
  };
  size_t mark = device->requests.size();
  MoveSlider(1, hlv::PARAM_BENDING, 100);
  RunUpload();
  EXPECT_EQ(sentMidiMax(mark), 201);
  // Moved, it sends what its new number stands for, also back at 100.
  for (const auto& [position, sent] : {std::pair{101, 202}, std::pair{100, 200}}) {
    mark = device->requests.size();
    MoveSliderTo(1, hlv::PARAM_MIDI_MAX, position);
    EXPECT_EQ(frame->valueFields[1][hlv::PARAM_MIDI_MAX]->GetValue(), wxString::Format("%d", position));
    RunUpload();
    EXPECT_EQ(sentMidiMax(mark), sent) << "at " << position;
  }
}

// A preset loaded before the controller is plugged in is kept whole: none of
// its settings is taken from the controller.
TEST_F(PresetTest, APresetLoadedWhileUnpluggedReachesTheControllerWhole) {
  const std::string path = PathOf("Evening.hlv");
  Open();
  FillWindow(3);
  const std::vector<int> preset = Values();
  Save(path);
  Close();

  NewBus();
  Open();
  ASSERT_FALSE(frame->device);
  frame->LoadPresetFile(path);
  RunUpload();  // waits for a controller
  auto slots = FourSlots();
  slots[0].curveReply = "3A D6 00 96 00 FE 00 00  # bending 58, symmetry 214, sensor max 150";
  auto device = bus->AddController(22, 0x0500, "Aero Breath", "/dev/hidraw5");
  ScriptConnection(*device, slots, false);
  EXPECT_EQ(Tick(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
  ASSERT_TRUE(frame->device);
  RunUpload();
  EXPECT_EQ(Values(), preset);
  EXPECT_EQ(Writes(*device).size(), 32u);
  EXPECT_EQ(LastMessage(), hlv::UNSENT_SETTINGS_SENT_MESSAGE);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// With no controller, quitting asks only when no preset file keeps what the
// window shows either.
TEST_F(PresetTest, WithNoControllerQuittingAsksOnlyForChangesNoPresetKeeps) {
  const std::string path = PathOf("Kept.hlv");
  Open();
  MoveSlider(0, hlv::PARAM_BENDING, 40);
  Save(path);
  Close();
  struct Case {
    const char* name;
    std::function<void()> after;  // the preset file was loaded
    bool asks;
  };
  const Case cases[] = {
      {"loaded", [] {}, false},
      {"loaded, then a slider moved", [this] { MoveSlider(1, hlv::PARAM_SYMMETRY, 3); }, true},
      {"loaded, then a channel chosen", [this] { Choose(ID_MIDI_CHANNEL, 1, 7); }, true},
      {"loaded, changed and saved again", [this, path] {
         MoveSlider(1, hlv::PARAM_SYMMETRY, 3);
         Save(path);
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewBus();
    Open();
    frame->LoadPresetFile(path);
    ASSERT_EQ(SliderValue(0, hlv::PARAM_BENDING), 40);
    c.after();
    std::string asked;
    hook.answer = [&](wxDialog* dialog) {
      if (auto* box = wxDynamicCast(dialog, wxMessageDialog)) asked = box->GetMessage().utf8_string();
      return static_cast<int>(wxID_CANCEL);
    };
    wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
    frame->ProcessWindowEvent(exit);
    EXPECT_EQ(asked, c.asks ? "Your changes never reached a controller" : "");
    EXPECT_EQ(wxTheApp->IsScheduledForDestruction(frame), !c.asks);
    if (!c.asks) {
      wxWeakRef<MidiMainFrame> closing(frame);
      frame = nullptr;
      EXPECT_TRUE(hlvtest::PumpUntil([&] { return !closing; }, 10s));
    }
    Close();
  }
}

}  // namespace
}  // namespace uitest
