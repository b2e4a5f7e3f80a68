// hlvctl's commands on a scripted bus: the command line, the window's lock and
// hand-off, permissions and link failures. The real program against the
// emulator is tested in tests/e2e/test_hlvctl.py.
#include "cli/hlvctl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "app/translations.h"
#include "device/permission_hint.h"
#include "device/timing.h"
#include "device/upload.h"
#include "hlv_version.h"
#include "preset/preset_file.h"
#include "settings/setting_request.h"
#include "support/fake_transport.h"

namespace {

using hlvtest::Answer;

// Stands for everything RunHlvctl reaches outside itself: the bus, the window's lock, the
// hand-off, waiting and standard input. A test sets the plain fields before a run and reads the
// recorded ones after it. The recordings add up over all runs of one test unless the test clears
// them.
class FakeSystem : public hlv::CliSystem {
 public:
  hlv::ControllerBus& Bus() override { return bus; }
  // Another hlvctl is asked about first, so it wins when both flags are set.
  hlv::LockOutcome TakeWindowLock() override {
    if (anotherHlvctlRuns) return hlv::LockOutcome::HlvctlHoldsIt;
    return windowRuns ? hlv::LockOutcome::WindowHoldsIt : hlv::LockOutcome::Taken;
  }
  // Records the text before answering, so a refused hand-off counts too. For set and shape the
  // text is an encoded request instead of a path, which the tests read back with DecodeHandOff.
  hlv::HandOver HandToWindow(const std::string& path) override {
    handedOver.push_back(path);
    return windowAnswer;
  }
  // Returns at once, so retries cost the tests no time. The lengths are kept so that a test can
  // tell one kind of delay from another.
  void Pause(int milliseconds) override {
    ++pauses;
    pausedFor.push_back(milliseconds);
  }
  std::istream& StandardInput() override { return input; }

  hlvtest::FakeBus bus;
  // A run that reads to the end leaves the stream's end flag set. A test that feeds it again calls
  // clear() as well as str(), because str() replaces the text but not the flags.
  std::istringstream input;
  bool windowRuns = false;
  bool anotherHlvctlRuns = false;
  hlv::HandOver windowAnswer = hlv::HandOver::Taken;
  std::vector<std::string> handedOver;
  int pauses = 0;
  std::vector<int> pausedFor;
};

// What one run left behind. The two output streams are kept apart so that a test can demand that
// one of them stays empty.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Replies of a controller with slots 0 ("Breath") and 2 ("Nod"), as the
// read-back asks for them: identify, then MIDI group and curve of a present
// slot.
void ScriptTwoSlots(hlvtest::FakeDeviceState& device) {
  // Eight replies in the order they are asked for: one identify for each of the four slots and two
  // more for each of the two present ones, 4 + 2 * 2 = 8. Replies are used up as they are read, so
  // a test scripts them again before each command that reads the controller. Replies scripted
  // afterwards queue up behind these.
  device.Script({
      Answer("01 42 72 65 61 74 68 00  # slot 0 present, Breath"),
      Answer("07 00 00 09 05 06 00 00  # CC 7, channel 1, Control Change, option 9, filters 5 6"),
      Answer("c8 5a 0a f0 05 fa 00 00  # curve 200 90 10 240 5 250"),
      Answer("00 00 00 00 00 00 00 00  # slot 1 absent"),
      Answer("03 4e 6f 64 00 00 00 00  # slot 2 present and calibratable, Nod"),
      Answer("00 10 01 09 00 00 00 00  # CC 0, Disable, Aftertouch"),
      Answer("7f 7f 00 fe 00 fe 00 00  # curve defaults"),
      Answer("00 00 00 00 00 00 00 00  # slot 3 absent"),
  });
}

// Runs hlvctl inside the test process against FakeSystem, with a temporary folder for its files.
// GoogleTest builds a new fixture for each test, so the bus, the lock flags and the recordings
// start fresh there, while several runs within one test share them.
class HlvctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the XXXXXX, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/hlvctl-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }

  // Takes the arguments without the program's name. The output streams are new for each run, but
  // `system` is shared, so a later run meets the replies, requests and recordings an earlier one
  // left.
  Outcome Hlvctl(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Outcome run;
    run.status = hlv::RunHlvctl(args, system, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // The defaults describe a controller hlvctl can talk to: product id 22, which list prints as
  // 0x0016, with release 0x0500. The returned state is shared with the bus, so a test scripts
  // replies and reads the sent requests through it.
  std::shared_ptr<hlvtest::FakeDeviceState> AddController(const std::string& name = "Halvane Breath Controller",
                                                           const std::string& path = "/dev/hidraw1") {
    return system.bus.AddController(22, 0x0500, name, path);
  }

  std::string Path(const std::string& name) const { return folder + "/" + name; }

  // CC 11 in slot 0 sets this preset apart from the defaults, whose slot 0 has CC 2, so a test can
  // tell that the file's own values arrived. EXPECT is used because ASSERT cannot stand in a
  // function that returns a value.
  std::string WritePreset(const std::string& name) {
    hlv::PresetSlots slots = hlv::DefaultPresetSlots();
    slots[0].midiCC = 11;
    EXPECT_TRUE(hlv::WritePresetFile(Path(name), slots, hlv::DefaultSensorNames()));
    return Path(name);
  }

  std::string WriteText(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the path is returned.
    std::ofstream(Path(name)) << text;
    return Path(name);
  }

  FakeSystem system;
  std::string folder;
  // Silences wxWidgets' own log messages for as long as the fixture lives. Several tests open
  // missing or broken files on purpose.
  wxLogNull quiet;
};

TEST_F(HlvctlTest, AWrongCommandLineIsAUsageErrorAndTouchesNothing) {
  // Each case gives the arguments and the first line of the complaint. Values are judged on the
  // shown scale, so Bending refuses 255 and names -127..127. Channel 17 is refused although that
  // is the shown number of the Disable entry: on the command line it is spelled as the word.
  const struct {
    std::vector<std::string> args;
    const char* firstLine;
  } cases[] = {
      {{}, "hlvctl: no command given"},
      {{"frobnicate"}, "hlvctl: unknown command \"frobnicate\""},
      {{"show", "--bogus"}, "hlvctl: show: unknown option --bogus"},
      {{"save", "x.json", "--json"}, "hlvctl: save: unknown option --json"},
      {{"list", "--device", "0"}, "hlvctl: list: unknown option --device"},
      {{"convert", "a.hlv", "--permanent", "b.json"}, "hlvctl: convert: unknown option --permanent"},
      {{"save"}, "hlvctl: save: needs a preset FILE"},
      {{"load", "--permanent"}, "hlvctl: load: needs a preset FILE"},
      {{"convert", "a.hlv"}, "hlvctl: convert: needs two preset names, IN and OUT"},
      {{"load", "a.hlv", "b.hlv"}, "hlvctl: load: unexpected argument \"b.hlv\""},
      {{"list", "extra"}, "hlvctl: list: unexpected argument \"extra\""},
      {{"show", "--device"}, "hlvctl: --device needs a controller number as \"hlvctl list\" shows it"},
      {{"show", "--device", "one"}, "hlvctl: --device needs a controller number as \"hlvctl list\" shows it"},
      {{"show", "--device=-1"}, "hlvctl: --device needs a controller number as \"hlvctl list\" shows it"},
      {{"help", "frobnicate"}, "hlvctl: unknown command \"frobnicate\""},
      {{"help", "show", "load"}, "hlvctl: help: unexpected argument \"load\""},
      {{"--version", "list"}, "hlvctl: --version: unexpected argument \"list\""},
      {{"set", "Breath", "bending"}, "hlvctl: set: needs SENSOR, SETTING and VALUE"},
      {{"set", "Breath", "loudness", "3"}, "hlvctl: set: there is no setting \"loudness\""},
      {{"set", "Breath", "bending", "255"}, "hlvctl: set: Bending cannot be \"255\" (it takes -127..127)"},
      {{"set", "0", "channel", "17"}, "hlvctl: set: MIDI Channel cannot be \"17\" (it takes 1..16 or disable)"},
      {{"shape", "Breath"}, "hlvctl: shape: needs SENSOR and a shape's NAME"},
      {{"shapes", "Soft"}, "hlvctl: shapes: unexpected argument \"Soft\""},
  };
  // A usable controller is plugged in, so an empty list of enumerations below means that hlvctl
  // did not look, not that there was nothing to find.
  AddController();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLine);
    const Outcome run = Hlvctl(c.args);
    EXPECT_EQ(run.status, hlv::EXIT_USAGE);
    // Just the first line is compared, since the usage text follows it. The next check wants that
    // text to begin on a line of its own.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
    EXPECT_NE(run.err.find("\nUsage: hlvctl "), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // Covers all the cases at once: a single look at the bus in any of them would leave an entry
  // here.
  EXPECT_TRUE(system.bus.enumerations.empty());
}

TEST_F(HlvctlTest, HelpOnEveryCommandWinsOverWhatIsMissing) {
  const Outcome general = Hlvctl({"--help"});
  EXPECT_EQ(general.status, hlv::EXIT_OK);
  for (const char* command : {"list", "show", "save", "load", "convert", "set", "shape", "shapes"}) {
    SCOPED_TRACE(command);
    // The line break and two blanks pin the name to the start of a row in the command list, so a
    // mention within a sentence does not count.
    EXPECT_NE(general.out.find(std::string("\n  ") + command), std::string::npos);
    // Commands such as load, convert and set need arguments and get none here. The missing ones
    // must not turn the request for help into a usage error.
    const Outcome help = Hlvctl({command, "--help"});
    EXPECT_EQ(help.status, hlv::EXIT_OK);
    // rfind with position 0 looks at the very start only, so this reads as "begins with". The same
    // idiom is used for prefixes throughout these tests.
    EXPECT_EQ(help.out.rfind(std::string("Usage: hlvctl ") + command, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
  }
  EXPECT_EQ(Hlvctl({"load", "-h"}).status, hlv::EXIT_OK);
  EXPECT_TRUE(system.bus.enumerations.empty());
}

TEST_F(HlvctlTest, TheVersionAndTheHelpCommandNeedNoController) {
  for (const char* option : {"--version", "-V"}) {
    SCOPED_TRACE(option);
    const Outcome version = Hlvctl({option});
    EXPECT_EQ(version.status, hlv::EXIT_OK);
    EXPECT_EQ(version.out, std::string("hlvctl ") + HLV_VERSION + "\n");
    // The comparison above would accept whatever HLV_VERSION holds. This one also demands three
    // numbers separated by dots.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("hlvctl [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
  }
  EXPECT_EQ(Hlvctl({"help"}).out, Hlvctl({"--help"}).out);
  // Help on the help command itself is the general text, not an error.
  EXPECT_EQ(Hlvctl({"help", "help"}).out, Hlvctl({"--help"}).out);
  for (const char* command : {"list", "show", "save", "load", "convert", "set", "shape", "shapes"}) {
    SCOPED_TRACE(command);
    const Outcome help = Hlvctl({"help", command});
    EXPECT_EQ(help.status, hlv::EXIT_OK);
    EXPECT_EQ(help.out, Hlvctl({command, "--help"}).out);
  }
  // set takes each curve setting on the window's scale; its help says so.
  const std::string set = Hlvctl({"help", "set"}).out;
  for (const char* range : {"Bending -127..127", "0..100 percent", "edges 0..127"})
    EXPECT_NE(set.find(range), std::string::npos) << range << " in\n" << set;
  // The curve bytes' own scale must not slip into the help, because a person would then type
  // numbers that set reads differently: 200 as a byte is 73 for Bending.
  EXPECT_EQ(set.find("0..254"), std::string::npos) << set;
  EXPECT_TRUE(system.bus.enumerations.empty());
}

TEST_F(HlvctlTest, ShowPrintsPresentSlotsByTheWindowsNames) {
  ScriptTwoSlots(*AddController());
  const Outcome run = Hlvctl({"show"});
  EXPECT_EQ(run.status, hlv::EXIT_OK) << run.err;
  // The scripted bytes traced to shown numbers: Bending 200 - 127 = 73, Symmetry 90 of 254 is 35.4
  // and reads 35%, Sensor Min 10 / 2 = 5, Sensor Max 240 / 2 = 120. MIDI Min 5 is odd and acts as
  // 4, so it reads 2. The channel byte counts from 0, with 16 for Disable. The absent slots 1 and
  // 3 get no heading, and the device option 9 is not printed.
  EXPECT_EQ(run.out,
            "Halvane Breath Controller\n"
            "Slot 0: Breath\n"
            "  Bending        73\n"
            "  Symmetry       35%\n"
            "  Sensor Min     5\n"
            "  Sensor Max     120\n"
            "  MIDI Min       2\n"
            "  MIDI Max       125\n"
            "  Attack Filter  2%\n"
            "  Decay Filter   2%\n"
            "  MIDI Channel   Channel 1\n"
            "  MIDI Message   Control Change\n"
            "  MIDI CC        7 [Channel Volume]\n"
            "Slot 2: Nod\n"
            "  Bending        0\n"
            "  Symmetry       50%\n"
            "  Sensor Min     0\n"
            "  Sensor Max     127\n"
            "  MIDI Min       0\n"
            "  MIDI Max       127\n"
            "  Attack Filter  0%\n"
            "  Decay Filter   0%\n"
            "  MIDI Channel   Disable\n"
            "  MIDI Message   Aftertouch\n"
            "  MIDI CC        0 [Bank Select]\n");
  EXPECT_EQ(run.err, "");
}

// A controller holding an odd MIDI Max (201 acts as 200): show and the
// readable preset give the window's number, and the file keeps the 201.
TEST_F(HlvctlTest, ShowGivesAnOddMidiMaxAsTheWindowShowsIt) {
  // One present slot makes six replies: four identifies and two settings groups. The byte c9 is
  // 201. It is a lambda because both runs below use up a full set.
  auto script = [](hlvtest::FakeDeviceState& device) {
    device.Script({
        Answer("01 42 72 65 61 74 68 00  # slot 0 present, Breath"),
        Answer("02 00 00 09 00 00 00 00  # CC 2, channel 1"),
        Answer("7f 7f 00 fe 00 c9 00 00  # MIDI Max 201"),
        Answer("00 00 00 00 00 00 00 00  # slot 1 absent"),
        Answer("00 00 00 00 00 00 00 00  # slot 2 absent"),
        Answer("00 00 00 00 00 00 00 00  # slot 3 absent"),
    });
  };
  const auto device = AddController();
  script(*device);
  const Outcome shown = Hlvctl({"show"});
  ASSERT_EQ(shown.status, hlv::EXIT_OK) << shown.err;
  // The line breaks on both sides pin the whole row, so a longer number or a unit after the 100
  // would fail.
  EXPECT_NE(shown.out.find("\n  MIDI Max       100\n"), std::string::npos) << shown.out;
  script(*device);
  const Outcome json = Hlvctl({"show", "--json"});
  ASSERT_EQ(json.status, hlv::EXIT_OK) << json.err;
  const hlv::JsonPresetResult preset = hlv::ReadJsonPreset(json.out);
  ASSERT_TRUE(preset.ok) << preset.error;
  // The shown 100 alone would come back as 200. Getting 201 here means the file carries the raw
  // value beside the shown number.
  EXPECT_EQ(preset.slots[0].curveParams[hlv::PARAM_MIDI_MAX], 201);
  EXPECT_NE(json.out.find("\"MIDI Max\": 100,"), std::string::npos) << json.out;
}

TEST_F(HlvctlTest, ShowJsonIsTheReadablePresetWithTheControllersNames) {
  ScriptTwoSlots(*AddController());
  const Outcome run = Hlvctl({"show", "--json"});
  ASSERT_EQ(run.status, hlv::EXIT_OK) << run.err;
  const hlv::JsonPresetResult preset = hlv::ReadJsonPreset(run.out);
  ASSERT_TRUE(preset.ok) << preset.error;
  // The names come from the identify replies, and an absent slot leaves its name empty.
  EXPECT_EQ(preset.names, (hlv::SensorNames{"Breath", "", "Nod", ""}));
  EXPECT_EQ(preset.slots[0].midiCC, 7);
  EXPECT_EQ(preset.slots[2].midiChannel, 16);
  // Absent slots keep what a preset gives a slot it does not cover.
  EXPECT_EQ(preset.slots[3].midiCC, 13);
}

// In German the labels are longer and the values still line up, after the
// longest label; the readable preset keeps the file's English names.
TEST_F(HlvctlTest, ShowInGermanLinesUpItsValuesAndJsonStaysEnglish) {
  wxInitializer toolkit;  // the catalogue's search asks the toolkit for standard paths
  // UseLanguage changes the catalogue for the whole process, not just for this test.
  ASSERT_TRUE(hlv::UseLanguage("de", HLV_LOCALE_DIR));
  const auto device = AddController();
  ScriptTwoSlots(*device);
  const Outcome run = Hlvctl({"show"});
  ScriptTwoSlots(*device);
  const Outcome json = Hlvctl({"show", "--json"});
  // Taken away straight after both runs and before the first check on them, since a failed ASSERT
  // would leave the test and let the German texts reach the tests that follow.
  wxTranslations::Set(nullptr);
  ASSERT_EQ(run.status, hlv::EXIT_OK) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  EXPECT_EQ(line, "Slot 0: Breath");
  // The longest label, "MIDI-Nachricht", has 14 characters, and two blanks put the values after
  // 16. "Krümmung" has 8 characters but 9 bytes in UTF-8 and is still followed by 8 blanks, so the
  // padding has to count characters. Counting bytes would shift that row by one.
  const std::string rows[] = {"  Krümmung        73", "  Symmetrie       35 %", "  Sensor-Min.     5",
                              "  Sensor-Max.     120", "  MIDI-Min.       2", "  MIDI-Max.       125",
                              "  Attack-Filter   2 %", "  Decay-Filter    2 %", "  MIDI-Kanal      Kanal 1",
                              "  MIDI-Nachricht  Control Change", "  MIDI-CC         7 [Kanallautstärke]"};
  for (const std::string& row : rows) {
    std::getline(lines, line);
    EXPECT_EQ(line, row);
  }
  ASSERT_EQ(json.status, hlv::EXIT_OK) << json.err;
  // Both runs were made under the German catalogue, so these names stay English because the file
  // format fixes them.
  for (const char* kept : {"\"MIDI Message\"", "\"name\": \"Control Change\"", "\"Bending\": 73"}) {
    EXPECT_NE(json.out.find(kept), std::string::npos) << kept;
  }
  EXPECT_NE(json.out.find("\"name\": \"Channel Volume\""), std::string::npos) << json.out;
}

TEST_F(HlvctlTest, WhileTheWindowRunsOnlyLoadGoesThroughAndOnlyByTheWindow) {
  AddController();
  system.windowRuns = true;
  const std::string preset = WritePreset("evening.hlv");
  const std::string holds = "hlvctl: HLVMidiBreathCtrl is running and holds the controller";

  // These commands need the controller for themselves and have nothing the window could do for
  // them, so they fail with the advice to close it. The first list names its type so that the
  // braces after it can be read as argument lists.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show"}, {"show", "--json"}, {"save", Path("x.json")}}) {
    SCOPED_TRACE(args[0]);
    const Outcome run = Hlvctl(args);
    EXPECT_EQ(run.status, hlv::EXIT_FAILED);
    EXPECT_EQ(run.err, holds + "; close its window first\n");
  }
  const Outcome permanent = Hlvctl({"load", preset, "--permanent"});
  EXPECT_EQ(permanent.status, hlv::EXIT_FAILED);
  EXPECT_EQ(permanent.err.rfind(holds + ": load the preset without --permanent", 0), 0u) << permanent.err;
  // hlvctl reads the file itself before handing it over, so a broken preset is reported here and
  // does not reach the window.
  const Outcome invalid = Hlvctl({"load", WriteText("broken.json", "{}")});
  EXPECT_EQ(invalid.status, hlv::EXIT_FAILED);
  EXPECT_TRUE(system.handedOver.empty());

  // A relative name reaches the window as the file it names here.
  const wxString here = wxGetCwd();
  // The window may run in another working directory, where the bare name would mean a different
  // file or none. The check below therefore expects the full path.
  ASSERT_TRUE(wxSetWorkingDirectory(folder));
  const Outcome load = Hlvctl({"load", "evening.hlv"});
  // Put back before any check, because the working directory belongs to the whole process and
  // later tests share it.
  wxSetWorkingDirectory(here);
  EXPECT_EQ(load.status, hlv::EXIT_OK) << load.err;
  EXPECT_EQ(system.handedOver, std::vector<std::string>{preset});
  EXPECT_EQ(load.out, "Preset evening handed to the HLVMidiBreathCtrl window, which holds the controller and "
                      "uploads it\n");

  const std::pair<hlv::HandOver, std::string> refusals[] = {
      {hlv::HandOver::DialogOpen, holds + " and took no preset: close its dialogs and retry\n"},
      {hlv::HandOver::NoAnswer, holds + " and does not answer: retry in a moment\n"},
  };
  // The same valid preset is loaded each time and just the window's answer changes, so the
  // differing messages come from that answer alone.
  for (const auto& [answer, message] : refusals) {
    system.windowAnswer = answer;
    const Outcome refused = Hlvctl({"load", preset});
    EXPECT_EQ(refused.status, hlv::EXIT_FAILED);
    EXPECT_EQ(refused.err, message);
  }

  // Covers the whole test: as long as the window holds the lock, none of these commands looks for
  // a controller or opens one.
  EXPECT_TRUE(system.bus.openedPaths.empty());
  EXPECT_TRUE(system.bus.enumerations.empty());
}

TEST_F(HlvctlTest, BlockedByAnotherHlvctlItSaysSoAndTouchesNothing) {
  AddController();
  system.anotherHlvctlRuns = true;
  const std::string busy =
      "hlvctl: another hlvctl command is talking to the controller; retry when it has finished\n";
  // Here even load is refused. It could be handed to a window, but another hlvctl takes no
  // hand-offs, so the two lock outcomes must be told apart.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"show"}, {"save", Path("x.json")},
                                               {"load", WritePreset("evening.hlv")}}) {
    SCOPED_TRACE(args[0]);
    const Outcome run = Hlvctl(args);
    EXPECT_EQ(run.status, hlv::EXIT_FAILED);
    EXPECT_EQ(run.err, busy);
  }
  EXPECT_TRUE(system.handedOver.empty());
  EXPECT_TRUE(system.bus.openedPaths.empty());
  // list still lists, as while the window runs, without opening.
  EXPECT_EQ(Hlvctl({"list"}).status, hlv::EXIT_OK);
  EXPECT_TRUE(system.bus.openedPaths.empty());
}

TEST_F(HlvctlTest, WhileTheWindowRunsSetAndShapeAreHandedToIt) {
  AddController();
  system.windowRuns = true;
  const std::string holds = "hlvctl: HLVMidiBreathCtrl is running and holds the controller";
  // The value is typed in the command line's spelling, lower case with hyphens. The report names
  // it as the window does, and the hand-off carries the MSG_PITCH_BEND_UP value.
  const Outcome set = Hlvctl({"set", "Nod", "message", "pitch-bend-up"});
  EXPECT_EQ(set.status, hlv::EXIT_OK) << set.err;
  EXPECT_EQ(set.out, "MIDI Message Pitch Bend Up for Nod handed to the HLVMidiBreathCtrl window, which holds the "
                     "controller and uploads it\n");
  // A slot number is accepted in place of a sensor's name, and the shape's name is matched without
  // regard to case.
  const Outcome shape = Hlvctl({"shape", "0", "late START"});
  EXPECT_EQ(shape.status, hlv::EXIT_OK) << shape.err;
  ASSERT_EQ(system.handedOver.size(), 2u);
  // Set and shape travel through the same HandToWindow call as a preset path. Decoding the
  // recorded text checks what the window would get.
  const auto handedSet = hlv::DecodeHandOff(system.handedOver[0]);
  ASSERT_TRUE(handedSet);
  EXPECT_EQ(handedSet->sensor, "Nod");
  EXPECT_EQ(handedSet->setting, hlv::SETTING_MIDI_MESSAGE);
  EXPECT_EQ(handedSet->value, hlv::MSG_PITCH_BEND_UP);
  const auto handedShape = hlv::DecodeHandOff(system.handedOver[1]);
  ASSERT_TRUE(handedShape);
  EXPECT_EQ(handedShape->shape, "Late start") << "the shape's own name";

  const Outcome permanent = Hlvctl({"set", "Nod", "cc", "3", "--permanent"});
  EXPECT_EQ(permanent.status, hlv::EXIT_FAILED);
  EXPECT_EQ(permanent.err.rfind(holds + ": run it without --permanent", 0), 0u) << permanent.err;
  // An unknown shape is reported by hlvctl and not passed on. It ends with EXIT_FAILED, whereas an
  // unknown setting name is a usage error.
  const Outcome unknown = Hlvctl({"shape", "Nod", "Wobbly"});
  EXPECT_EQ(unknown.status, hlv::EXIT_FAILED);
  EXPECT_EQ(unknown.err, "hlvctl: there is no shape \"Wobbly\" (\"hlvctl shapes\" lists them)\n");
  const struct {
    hlv::HandOver answer;
    std::string err;
  } refusals[] = {
      {hlv::HandOver::DialogOpen, holds + " and took no change: close its dialogs and retry\n"},
      {hlv::HandOver::NoAnswer, holds + " and does not answer: retry in a moment\n"},
  };
  for (const auto& refusal : refusals) {
    system.windowAnswer = refusal.answer;
    const Outcome busy = Hlvctl({"set", "Nod", "cc", "3"});
    EXPECT_EQ(busy.status, hlv::EXIT_FAILED);
    EXPECT_EQ(busy.err, refusal.err);
  }
  // Four hand-offs: the set, the shape and the two that the window refused. The --permanent run
  // and the unknown shape added none.
  EXPECT_EQ(system.handedOver.size(), 4u);
  EXPECT_TRUE(system.bus.openedPaths.empty());
}

TEST_F(HlvctlTest, SetChangesOneSettingAndSendsTheSensorsWholeUpload) {
  auto device = AddController();
  ScriptTwoSlots(*device);
  // The sensor is given in lower case and still found as "Nod", which is slot 2.
  const Outcome run = Hlvctl({"set", "nod", "sensor-max", "100"});  // on the window's 0..127
  EXPECT_EQ(run.status, hlv::EXIT_OK) << run.err;
  EXPECT_EQ(run.out, "Nod Sensor Max 100 sent to Halvane Breath Controller\n");
  bool sent = false;
  // The command byte is r[1] and the slot is added to it, so this picks slot 2's curve. The curve
  // values start at r[2] in slider order, which makes r[5] Sensor Max: shown 100 is sent as 200.
  // The last matching request decides.
  for (const hlv::Request& r : device->requests) {
    if (r[1] == hlv::CMD_WRITE_CURVE + 2) sent = r[5] == 200;
  }
  EXPECT_TRUE(sent);
  ScriptTwoSlots(*device);
  // Marks where the next command's requests begin, since the list still holds those of the first
  // one.
  const size_t before = device->requests.size();
  // Slot 1 exists but its identify reply says absent, so the number is refused like an unknown
  // name. That takes a read-back, hence the replies scripted again.
  const Outcome absent = Hlvctl({"set", "1", "bending", "3"});
  EXPECT_EQ(absent.status, hlv::EXIT_FAILED);
  EXPECT_EQ(absent.err, "hlvctl: Halvane Breath Controller has no sensor \"1\" (see \"hlvctl show\")\n");
  // The read-back's requests are allowed. The range runs from the first MIDI write to the table
  // write of the fourth slot, so a write to whichever slot would fail here.
  for (size_t i = before; i < device->requests.size(); ++i) EXPECT_FALSE((device->requests[i][1] >= hlv::CMD_WRITE_MIDI && device->requests[i][1] < hlv::CMD_WRITE_TABLE + 4));

  // A negative Bending is a value, not an option.
  ScriptTwoSlots(*device);
  const Outcome negative = Hlvctl({"set", "nod", "bending", "-20"});
  EXPECT_EQ(negative.status, hlv::EXIT_OK) << negative.err;
  EXPECT_EQ(negative.out, "Nod Bending -20 sent to Halvane Breath Controller\n");
  bool bent = false;
  // Goes over the requests of all three commands. The first one also wrote slot 2's curve, with
  // Bending at its old 127, and set `bent` to false. The later write overrides that: 127 - 20 =
  // 107.
  for (const hlv::Request& r : device->requests) {
    if (r[1] == hlv::CMD_WRITE_CURVE + 2) bent = r[2] == 107;
  }
  EXPECT_TRUE(bent);
}

TEST_F(HlvctlTest, WithoutPermissionTheUdevRuleIsNamed) {
  AddController("Locked", "/dev/hidraw3");
  system.bus.FailOpen("/dev/hidraw3", hlv::OpenFailure::PermissionDenied);

  // A controller that cannot be opened is still listed and the command succeeds. The advice goes
  // to the error stream, so the list itself stays easy to process.
  const Outcome list = Hlvctl({"list"});
  EXPECT_EQ(list.status, hlv::EXIT_OK);
  EXPECT_EQ(list.out, "0  Locked  (product id 0x0016, release 0x0500)  no permission to open it\n");
  EXPECT_EQ(list.err, "hlvctl: " + hlv::UdevRuleHint() + "\n");

  // Show needs the controller open, so the same refusal now ends the command with a failure that
  // names the controller.
  const Outcome show = Hlvctl({"show"});
  EXPECT_EQ(show.status, hlv::EXIT_FAILED);
  EXPECT_EQ(show.err, "hlvctl: Locked could not be opened: " + hlv::UdevRuleHint() + "\n");
}

TEST_F(HlvctlTest, ListNumbersTheControllersItCanTalkTo) {
  // The controllers are added out of order on purpose. The expected list runs by product id,
  // 0x0015 to 0xF760, so the entry added first ends up as number 1.
  system.bus.AddController(24, 0x0500, "Fourth", "/dev/hidraw4", "HB-4");
  system.bus.AddController(24, 0x0400, "Old Fourth", "/dev/hidraw5");
  system.bus.AddController(21, 0x0410, "Legacy", "/dev/hidraw6");
  // An empty product name has to show as a remark instead of a gap, and the USB port identifies a
  // controller that has no serial number.
  system.bus.AddController(22, 0x0501, "", "/dev/hidraw7", "", "1-2");
  hlv::HidDeviceEntry other;
  other.path = "/dev/hidraw8";
  other.vendorId = hlv::LEGACY_VENDOR_ID;
  other.productId = hlv::LEGACY_PRODUCT_ID;
  other.releaseNumber = 0x0100;
  other.productString = "Older";
  system.bus.AddDevice(other);

  const Outcome list = Hlvctl({"list"});
  EXPECT_EQ(list.status, hlv::EXIT_OK);
  // Numbers count just the entries hlvctl can talk to, and the rest get "-". These are the numbers
  // --device takes, so an old controller in between must not use one up. Old firmware for a
  // current product id and a legacy product get different explanations.
  EXPECT_EQ(list.out,
            "-  Legacy  (product id 0x0015, release 0x0410)  legacy firmware, too old for this program: use "
            "version 4.x of the software\n"
            "0  (no product name)  (product id 0x0016, release 0x0501, USB port 1-2)\n"
            "1  Fourth  (product id 0x0018, release 0x0500, serial HB-4)\n"
            "-  Old Fourth  (product id 0x0018, release 0x0400)  firmware too old for this program\n"
            "-  Older  (product id 0xF760, release 0x0100)  legacy firmware, too old for this program: use "
            "version 4.x of the software\n");
  EXPECT_EQ(list.err, "");
}

TEST_F(HlvctlTest, ListWithNothingToTalkToFails) {
  const Outcome none = Hlvctl({"list"});
  EXPECT_EQ(none.status, hlv::EXIT_FAILED);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "hlvctl: no controller found\n");

  // Something is plugged in but cannot be used. It is still listed on standard output, yet the
  // command fails, with another message than for an empty bus.
  system.bus.AddController(23, 0x0300, "Legacy", "/dev/hidraw1");
  const Outcome legacy = Hlvctl({"list"});
  EXPECT_EQ(legacy.status, hlv::EXIT_FAILED);
  EXPECT_NE(legacy.out.find("Legacy"), std::string::npos);
  EXPECT_EQ(legacy.err, "hlvctl: no controller with firmware this program can talk to\n");
}

TEST_F(HlvctlTest, SeveralControllersNeedAChoice) {
  AddController("First", "/dev/hidraw1");
  ScriptTwoSlots(*AddController("Second", "/dev/hidraw2"));

  // A missing choice is a mistake in the command line, so it ends with EXIT_USAGE and the usage
  // text. A well-formed number that matches no controller is EXIT_FAILED.
  const Outcome unchosen = Hlvctl({"show"});
  EXPECT_EQ(unchosen.status, hlv::EXIT_USAGE);
  EXPECT_EQ(unchosen.err.substr(0, unchosen.err.find('\n')),
            "hlvctl: 2 controllers are plugged in: choose one with --device N (see \"hlvctl list\")");
  // Numbers start at 0, so with two controllers 2 is the first one that does not exist.
  const Outcome missing = Hlvctl({"show", "--device", "2"});
  EXPECT_EQ(missing.status, hlv::EXIT_FAILED);
  EXPECT_EQ(missing.err, "hlvctl: there is no controller 2 (\"hlvctl list\" lists 2)\n");
  // Neither failed run may have opened a controller, and the exact list checked at the end of the
  // test relies on that.
  EXPECT_TRUE(system.bus.openedPaths.empty());

  // The other spelling of the option, with "=". Just the second controller has scripted replies.
  const Outcome second = Hlvctl({"show", "--device=1"});
  EXPECT_EQ(second.status, hlv::EXIT_OK) << second.err;
  EXPECT_EQ(second.out.rfind("Second\nSlot 0: Breath\n", 0), 0u);
  EXPECT_EQ(system.bus.openedPaths, std::vector<std::string>{"/dev/hidraw2"});
}

TEST_F(HlvctlTest, ALinkFailureNamesTheControllerAndStopsTheCommand) {
  auto device = AddController("Flaky");
  device->Script({Answer("01 42 72 65 61 74 68 00"),
                  hlvtest::Failure(hlvtest::Exchange::Kind::ReadError, "read failed")});
  const Outcome show = Hlvctl({"show"});
  EXPECT_EQ(show.status, hlv::EXIT_FAILED);
  EXPECT_EQ(show.err, "hlvctl: Flaky: error communicating with controller: read failed\n");
  // Slot 0 had already been identified when the link failed, yet nothing of it is printed. Half a
  // listing could pass for a complete one.
  EXPECT_EQ(show.out, "");

  // As in the window, a failed upload starts again from its first step; one
  // that fails three times is not made permanent.
  const auto gone = hlvtest::Failure(hlvtest::Exchange::Kind::WriteError, "gone");
  ScriptTwoSlots(*device);
  // Queued behind the eight read-back replies: the first write gets through and the second fails.
  // No further failure is scripted, so the second attempt succeeds and --permanent can follow.
  device->Script({Answer("00 00 00 00 00 00 00 00  # slot 0's MIDI group"), gone});
  device->requests.clear();
  const Outcome once = Hlvctl({"load", WritePreset("a.hlv"), "--permanent"});
  EXPECT_EQ(once.status, hlv::EXIT_OK) << once.err;
  // Making permanent comes last, after the whole upload has gone through. Otherwise the controller
  // could store a mixture of two setups.
  EXPECT_EQ(device->requests.back()[1], hlv::CMD_MAKE_PERMANENT);

  ScriptTwoSlots(*device);
  // One failure for each attempt, each at the very first write. The putting back that follows
  // meets no scripted failure.
  device->Script({gone, gone, gone});
  device->requests.clear();
  const Outcome thrice = Hlvctl({"load", WritePreset("a.hlv"), "--permanent"});
  EXPECT_EQ(thrice.status, hlv::EXIT_FAILED);
  EXPECT_EQ(thrice.err,
            "hlvctl: Flaky: error communicating with controller: gone (after 3 tries); the settings it held before "
            "were put back\n");
  for (const hlv::Request& request : device->requests) EXPECT_NE(request[1], hlv::CMD_MAKE_PERMANENT);
}

// A load that gives up puts back what the controller held at the start, in one
// more attempt; when that fails too the message says what the controller now
// holds and how to get the stored setup back.
TEST_F(HlvctlTest, AFailedLoadPutsBackTheSettingsReadAtTheStart) {
  using Kind = hlvtest::Exchange::Kind;
  auto device = AddController("Flaky");
  const std::string preset = WritePreset("a.hlv");
  // The upload of the settings read at the start, as a preset saved from
  // the controller sends it.
  ScriptTwoSlots(*device);
  // Saving and loading the same settings records the expected upload through hlvctl itself, so the
  // test need not spell out sixteen requests by hand.
  ASSERT_EQ(Hlvctl({"save", Path("before.hlv")}).status, hlv::EXIT_OK);
  ScriptTwoSlots(*device);
  device->requests.clear();
  ASSERT_EQ(Hlvctl({"load", Path("before.hlv")}).status, hlv::EXIT_OK);
  // Skips the eight read-back requests. What remains is the upload alone, and the cases below
  // compare the putting back with it.
  const std::vector<hlv::Request> restore(device->requests.begin() + 8, device->requests.end());
  ASSERT_EQ(restore.size(), 16u) << "two slots of eight writes";

  const auto gone = hlvtest::Failure(Kind::WriteError, "gone");
  const std::string putBack = "; the settings it held before were put back";
  const std::string unplug = "; unplugging it restores its stored setup";
  // One way for the upload to fail, and how the putting back fares after it. Both counts are
  // writes that succeed, so the failing one is the next: sentFirst 8 lets all of slot 0 through
  // and fails at slot 2's MIDI group.
  struct Case {
    const char* name;
    int sentFirst;  // writes of each attempt that get through: slot 0 is 0..7, slot 2 is 8..15
    hlvtest::Exchange failure;
    std::string error;
    int restoreSent;  // writes of the putting back that get through before it fails; -1: all
    std::string outcome;
  };
  // The last three cases fail the putting back too, and the outcome depends on which step it
  // reached. Past the step where the preset stopped (8 writes against 1), all that the preset
  // touched is restored. Stopping earlier (0 against 8) leaves part of the preset in the
  // controller. At the same step (8 and 8) it is uncertain whether the failed write took effect,
  // so the message says "may".
  const Case cases[] = {
      {"slot 2's MIDI group fails", 8, gone, "gone", -1, putBack},
      {"slot 2's curve times out", 9, hlvtest::Timeout(), "no reply from the controller within 1 s", -1, putBack},
      {"slot 2's last table write is cut short", 15, hlvtest::Failure(Kind::ShortRead, "", 3),
       "the controller's reply was 3 bytes long instead of 8", -1, putBack},
      {"the putting back fails after the step the preset stopped at", 1, gone, "gone", 8, putBack},
      {"the putting back fails before the step the preset stopped at", 8, gone, "gone", 0,
       ", and putting back the settings it held before failed too (gone): the controller now holds part of the "
       "preset" + unplug},
      {"the fault outlasts the putting back", 8, gone, "gone", 8,
       ", and putting back the settings it held before failed too (gone) at the same step: the controller may "
       "hold part of the preset" + unplug},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptTwoSlots(*device);
    // The script has to follow the order of the traffic: the read-back, then every attempt with
    // its own failure, then the putting back.
    for (int attempt = 0; attempt < hlv::UPLOAD_ATTEMPTS; ++attempt) {
      for (int i = 0; i < c.sentFirst; ++i) device->Script(Answer("00 00 00 00 00 00 00 00"));
      device->Script(c.failure);
    }
    // With -1 nothing more is scripted, so no failure meets the putting back.
    if (c.restoreSent >= 0) {
      for (int i = 0; i < c.restoreSent; ++i) device->Script(Answer("00 00 00 00 00 00 00 00"));
      device->Script(c.failure);
    }
    // Both recordings are cleared for each case, because the offsets and pause counts below assume
    // a single command.
    device->requests.clear();
    system.pausedFor.clear();
    const Outcome load = Hlvctl({"load", preset, "--permanent"});

    EXPECT_EQ(load.status, hlv::EXIT_FAILED);
    EXPECT_EQ(load.out, "");
    EXPECT_EQ(load.err, "hlvctl: Flaky: error communicating with controller: " + c.error + " (after 3 tries)" +
                            c.outcome + "\n");
    // Read-back, three attempts of the preset, then the settings of before.
    const std::size_t readBack = 8;
    // Each attempt sends the writes that succeed and the one that fails. With sentFirst 8 and
    // three attempts that makes 8 + 3 * 9 = 35 requests before the putting back.
    const std::size_t tried = readBack + std::size_t(hlv::UPLOAD_ATTEMPTS) * std::size_t(c.sentFirst + 1);
    // Has to stop the test, since the iterator below would otherwise point past the end.
    ASSERT_GE(device->requests.size(), tried);
    const std::vector<hlv::Request> after(device->requests.begin() + long(tried), device->requests.end());
    if (c.restoreSent >= 0) {
      // The writes that got through and the failing one, with nothing after them: the putting back
      // is tried once and not repeated.
      ASSERT_EQ(after.size(), std::size_t(c.restoreSent + 1));
      // Compares with the start of the recorded upload. At most 9 requests are read from its 16.
      EXPECT_TRUE(std::equal(after.begin(), after.end(), restore.begin())) << "the putting back began as it should";
    } else {
      // Equality also shows that nothing followed the putting back, so --permanent did not store
      // anything.
      EXPECT_EQ(after, restore);
    }
    // Two retries and the putting back wait the retry delay, not the debounce.
    EXPECT_EQ(std::count(system.pausedFor.begin(), system.pausedFor.end(), hlv::UPLOAD_RETRY_DELAY_MS), 3);
    EXPECT_EQ(std::count(system.pausedFor.begin(), system.pausedFor.end(), hlv::UPLOAD_DELAY_MS), 0);
  }
}

TEST_F(HlvctlTest, AnUnusableFileIsRefusedBeforeAnyController) {
  AddController();
  hlv::PresetSlots outOfRange = hlv::DefaultPresetSlots();
  // The highest channel value is 16, for Disable. WritePresetFile writes the 20 as it stands, and
  // the refusal comes when the file is read.
  outOfRange[1].midiChannel = 20;
  ASSERT_TRUE(hlv::WritePresetFile(Path("range.hlv"), outOfRange, hlv::DefaultSensorNames()));
  const struct {
    std::string file;
    std::string error;
  } cases[] = {
      {Path("missing.hlv"), Path("missing.hlv") + ": cannot be read: No such file or directory"},
      {WriteText("short.hlv", "short"), Path("short.hlv") + ": corrupt or invalid preset file"},
      {Path("range.hlv"), Path("range.hlv") + ": corrupt or invalid preset file"},
      {WriteText("empty.json", ""), Path("empty.json") + ": not readable as JSON: "},
      {WriteText("newer.json", R"({"format": "HLVMidiBreathCtrl preset", "version": 3, "slots": []})"),
       Path("newer.json") + ": it was saved by a newer version (\"version\" 3)"},
  };
  for (const auto& c : cases) {
    // The three commands share one check of the file, so each has to give the same complaint.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"load", c.file}, {"load", c.file, "--permanent"}, {"convert", c.file, Path("out.json")}}) {
      SCOPED_TRACE(args[0] + " " + c.file);
      const Outcome run = Hlvctl(args);
      EXPECT_EQ(run.status, hlv::EXIT_FAILED);
      // Compared as a prefix, since the JSON reader's own explanation may follow. The next check
      // holds the whole message to a single line.
      EXPECT_EQ(run.err.rfind("hlvctl: " + c.error, 0), 0u) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    }
  }
  EXPECT_TRUE(system.bus.enumerations.empty());
  // A convert that fails must not leave an output file behind, not even an empty one.
  EXPECT_FALSE(wxFileName::Exists(Path("out.json")));
}

TEST_F(HlvctlTest, ConvertKeepsTheSettingsAndSaysWhereANumberWonOverAName) {
  const std::string text = hlv::WriteJsonPreset(hlv::DefaultPresetSlots(), hlv::DefaultSensorNames());
  // Replaces the first "Breath Controller" name, which is slot 0's, and leaves its number 2 alone.
  // The 27 is the length of the text cut out, quotes included, and has to change along with it.
  const std::string disagreeing = text.substr(0, text.find("\"name\": \"Breath Controller\"")) +
                                  "\"name\": \"Pan\"" +
                                  text.substr(text.find("\"name\": \"Breath Controller\"") + 27);
  const std::string in = WriteText("in.json", disagreeing);
  const Outcome run = Hlvctl({"convert", in, Path("out.hlv")});
  // A disagreement is a warning on the error stream, and the conversion still succeeds.
  EXPECT_EQ(run.status, hlv::EXIT_OK) << run.err;
  EXPECT_EQ(run.err, "hlvctl: warning: " + in +
                         ": slot 0: \"MIDI CC\" number 2 (Breath Controller) and name \"Pan\" disagree; the number "
                         "is used\n");
  const hlv::PresetFileResult out = hlv::ReadPresetFile(Path("out.hlv"));
  ASSERT_EQ(out.status, hlv::PresetFileStatus::Ok);
  EXPECT_EQ(out.slots[0].midiCC, 2);
}

// "-" is standard input or output. Input may be either kind: an enciphered
// preset is told by what it deciphers to, not by a name.
TEST_F(HlvctlTest, DashReadsEitherKindFromStandardInputAndWritesTheReadableKind) {
  // This variable has the same name as the namespace. A name in front of :: is not looked up among
  // variables, so hlv::PresetSlots below still means the namespace.
  const std::string hlv = WritePreset("in.hlv");
  std::ifstream file(hlv, std::ios::binary);
  // The braces keep this from being read as the declaration of a function.
  const std::string enciphered{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  hlv::PresetSlots slots = hlv::DefaultPresetSlots();
  slots[0].midiCC = 11;
  const std::string json = hlv::WriteJsonPreset(slots, hlv::DefaultSensorNames());

  const struct {
    const char* what;
    // Blanks and line breaks before the opening brace must not make a readable preset look like an
    // enciphered one.
    std::string input;
  } kinds[] = {{"readable", json}, {"readable after white space", "\r\n \t" + json}, {"enciphered", enciphered}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    // The previous run read the stream to its end. Without clear() the end flag would stay set and
    // the next run would read nothing.
    system.input.clear();
    system.input.str(kind.input);
    const Outcome run = Hlvctl({"convert", "-", Path("out.hlv")});
    EXPECT_EQ(run.status, hlv::EXIT_OK) << run.err;
    EXPECT_EQ(run.out, "Preset standard input converted into " + Path("out.hlv") + "\n");
    const hlv::PresetFileResult out = hlv::ReadPresetFile(Path("out.hlv"));
    ASSERT_EQ(out.status, hlv::PresetFileStatus::Ok);
    EXPECT_EQ(out.slots[0].midiCC, 11);
  }

  // Written to standard output: the readable preset alone, nothing else.
  const Outcome printed = Hlvctl({"convert", hlv, "-"});
  EXPECT_EQ(printed.status, hlv::EXIT_OK) << printed.err;
  // An exact comparison, so that the output can be piped on as a preset. The report that a
  // conversion into a file prints is left out here.
  EXPECT_EQ(printed.out, json);
  EXPECT_EQ(printed.err, "");

  const struct {
    const char* input;
    // Input that begins like JSON gets the JSON reader's message, even when it breaks off.
    // Everything else here, empty input included, is reported as an invalid preset file.
    std::string error;
  } bad[] = {
      {"", "hlvctl: standard input: corrupt or invalid preset file\n"},
      {"HLV preset, honest", "hlvctl: standard input: corrupt or invalid preset file\n"},
      {"{\"format\": ", "hlvctl: standard input: not readable as JSON: "},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.input);
    system.input.clear();
    system.input.str(c.input);
    const Outcome run = Hlvctl({"convert", "-", Path("bad.json")});
    EXPECT_EQ(run.status, hlv::EXIT_FAILED);
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    EXPECT_FALSE(wxFileName::Exists(Path("bad.json")));
  }
}

TEST_F(HlvctlTest, LoadFromStandardInputSendsWhatTheFileSendsAndSaveToItPrintsWhatShowJsonDoes) {
  const std::string preset = WritePreset("in.hlv");
  // The second controller is added after this load, so the first is number 0 here and keeps that
  // number afterwards.
  auto viaFile = AddController("First", "/dev/hidraw1");
  ScriptTwoSlots(*viaFile);
  ASSERT_EQ(Hlvctl({"load", preset, "--device", "0"}).status, hlv::EXIT_OK);

  auto viaInput = AddController("Second", "/dev/hidraw2");
  ScriptTwoSlots(*viaInput);
  std::ifstream file(preset, std::ios::binary);
  system.input.str({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
  const Outcome load = Hlvctl({"load", "-", "--device", "1"});
  EXPECT_EQ(load.status, hlv::EXIT_OK) << load.err;
  EXPECT_EQ(load.out, "Preset from standard input loaded into Second\n");
  // Equal request by request, read-back included: where the preset came from makes no difference
  // to what the controller receives.
  EXPECT_EQ(viaInput->requests, viaFile->requests);

  // Show and save each read the controller anew, so each needs its own set of replies.
  ScriptTwoSlots(*viaFile);
  const std::string shown = Hlvctl({"show", "--json", "--device", "0"}).out;
  ScriptTwoSlots(*viaFile);
  const Outcome save = Hlvctl({"save", "-", "--device", "0"});
  EXPECT_EQ(save.status, hlv::EXIT_OK) << save.err;
  EXPECT_EQ(save.out, shown);
  // The dash must not be taken for a file's name, which would leave a file called "-" in the
  // working directory.
  EXPECT_FALSE(wxFileName::Exists("-"));

  // The window takes presets by file name only.
  system.windowRuns = true;
  system.input.clear();
  // A valid preset, so the refusal can come from nothing but its arriving on standard input.
  system.input.str(hlv::WriteJsonPreset(hlv::DefaultPresetSlots(), hlv::DefaultSensorNames()));
  const Outcome handed = Hlvctl({"load", "-"});
  EXPECT_EQ(handed.status, hlv::EXIT_FAILED);
  EXPECT_EQ(handed.err, "hlvctl: HLVMidiBreathCtrl is running and holds the controller: it takes a preset by its "
                        "file name, not from standard input\n");
  EXPECT_TRUE(system.handedOver.empty());
}

}  // namespace
