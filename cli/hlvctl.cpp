/*
 * Runs one hlvctl command line. RunHlvctl looks up the command's row in COMMANDS, Parse turns the
 * arguments into Options by that row's flags, and the row's handler does the work and returns the
 * exit status. Wrong command lines travel up as UsageError and failed work as Failure; RunHlvctl
 * catches both and prints them. A handler that reads or changes a controller must hold the
 * window's lock before Connect reads the slots into a Session; Load and Change hand the job to the
 * window when that has the lock. Otherwise they alter the Session and send it with SendOrPutBack,
 * which restores a copy of the former settings on failure. The bus, the lock, standard input and
 * the pauses are reached through CliSystem.
 */
#include "cli/hlvctl.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <utility>

#include <wx/filename.h>
#include <wx/intl.h>

#include "app/text.h"
#include "app/translations.h"
#include "device/controller.h"
#include "device/discovery.h"
#include "device/permission_hint.h"
#include "device/protocol.h"
#include "device/timing.h"
#include "device/upload.h"
#include "device/usb_sysfs.h"
#include "hlv_version.h"
#include "preset/preset_file.h"
#include "settings/midi_rules.h"
#include "preset/shape_files.h"
#include "settings/curve_shapes.h"
#include "settings/response_curve.h"
#include "settings/setting_request.h"
#include "settings/slot_description.h"

namespace hlv {

namespace {

// Messages take this name as a filled-in argument, while the help texts spell it out themselves,
// so a new name has to go into both.
const char* const WINDOW_PROGRAM = "HLVMidiBreathCtrl";
// For Show this is the least width, widened when a translated label is longer. Shapes pads names
// to it: a name of 4 letters gets 11 blanks, one that reaches 15 gets a single blank.
constexpr std::size_t LABEL_WIDTH = 15;

// The length of a UTF-8 text in characters, as a terminal lines them up.
std::size_t Characters(const std::string& text) { return wxString::FromUTF8(text).length(); }

// The general help: this, one line per command from the rows below, the help
// command's line, then GENERAL_HELP_END.
const char* const GENERAL_HELP_START = wxTRANSLATE(
    "Usage: hlvctl COMMAND [OPTIONS]\n"
    "\n"
    "Sets up a Halvane USB breath controller from the command line, beside the\n"
    "HLVMidiBreathCtrl window.\n"
    "\n"
    "Commands:\n");
// The help command is not a row: it takes an optional command and runs none.
// TRANSLATORS: "help" is the command's name and stays as it is.
const char* const HELP_SYNOPSIS = wxTRANSLATE("help [COMMAND]");
const char* const HELP_SUMMARY = wxTRANSLATE("this text, or more about a command");
const char* const GENERAL_HELP_END = wxTRANSLATE(
    "\n"
    "A preset whose name ends in .json is the readable kind; any other name is the\n"
    "enciphered .hlv kind that the window writes. \"-\" for a preset is standard\n"
    "input or output: read there, it may be either kind; written there, it is the\n"
    "readable kind.\n"
    "\"hlvctl help COMMAND\" or \"hlvctl COMMAND --help\" tells more about a command,\n"
    "\"hlvctl --version\" (or -V) the version.\n"
    "\n"
    "Exit status: 0 done, 1 failed (one line on stderr says what and where),\n"
    "2 wrong usage.\n");
// Where a command's summary starts in the general help; a longer synopsis
// puts it on the next line.
constexpr std::size_t SUMMARY_COLUMN = 40;

// Printed after the help of the rows whose device flag is set. Those help texts end in an empty
// line, so that the option lines start a paragraph of their own.
const char* const DEVICE_HELP = wxTRANSLATE(
    "  --device N     the controller numbered N by \"hlvctl list\"; needed when\n"
    "                 several are plugged in\n");

// Declared ahead because the types refer to each other: a handler takes Options, a row of COMMANDS
// refers to its handler, and Options points back to its row.
struct Options;
using CommandHandler = int(const Options& options, CliSystem& system, std::ostream& out, std::ostream& err);
// Declares the handlers by their shared function type, so that COMMANDS can refer to them before
// they are defined. A definition below must keep exactly these parameters: with others it would be
// a separate overload and the one declared here would stay undefined.
CommandHandler List, Show, Save, Load, Convert, Change, Shapes;

// One hlvctl command: what it takes, its texts and what runs it. The handler
// is a reference, so a row cannot leave it out.
struct HlvctlCommand {
  // Matched exactly, case included. RequestOf also compares it with "shape" to tell apart the two
  // rows that run Change.
  const char* name;
  // An exact count: Parse refuses fewer and more, so a handler can index Options::files up to it
  // without a check.
  std::size_t files;  // positional arguments
  // Parse translates it and puts the command's name in front, as in "save: needs a preset FILE".
  // It stays empty for commands without files, where too few cannot happen.
  const char* needs;  // what is missing when too few are given
  // This and the next two flags each govern one option: whether Parse accepts it for the command
  // and whether the command's help describes it. With the flag false the option is refused as
  // unknown.
  bool device;
  bool json;
  bool permanent;
  // Shown untranslated. It must begin with "hlvctl ", since GeneralHelp cuts off that many
  // characters without looking at them.
  const char* synopsis;
  const char* summary;  // its line in the general help, translated when shown
  const char* help;     // after the synopsis line, translated when shown
  CommandHandler& run;
};

// The order here is the order in the general help. wxTRANSLATE just marks a text for the
// catalogue; the translation is looked up with Tr when the text is shown, so a new use of these
// texts needs Tr as well. "set" and "shape" share the handler Change.
const HlvctlCommand COMMANDS[] = {
    {"list", 0, "", false, false, false, "hlvctl list",
     wxTRANSLATE("the controllers plugged in, one a line"),
     wxTRANSLATE("Lists every controller plugged in, one a line: the number that --device\n"
     "picks it by, its product name, USB product id and release, and its serial\n"
     "number and USB port where they are known. A controller whose firmware is\n"
     "too old for this program is listed with \"-\" for its number. Exits 1 when\n"
     "there is no controller this program can talk to.\n"),
     List},
    {"show", 0, "", true, true, false, "hlvctl show [--device N] [--json]",
     wxTRANSLATE("a controller's settings"),
     wxTRANSLATE("Shows every sensor of the controller: its name, the eight settings by the\n"
     "names the window gives them, and its MIDI channel, message and controller\n"
     "number.\n"
     "\n"),
     Show},
    {"save", 1, wxTRANSLATE("needs a preset FILE"), true, false, false, "hlvctl save FILE [--device N]",
     wxTRANSLATE("a controller's settings into a preset"),
     wxTRANSLATE("Reads the controller's settings into the preset FILE: the readable kind\n"
     "when FILE ends in .json, otherwise the enciphered .hlv kind as the window's\n"
     "\"Save preset\" writes it. An existing FILE is replaced only once the new one\n"
     "is complete. FILE \"-\" prints the readable kind on standard output.\n"
     "\n"),
     Save},
    {"load", 1, wxTRANSLATE("needs a preset FILE"), true, false, true, "hlvctl load FILE [--device N] [--permanent]",
     wxTRANSLATE("a preset into a controller"),
     wxTRANSLATE("Sends the preset FILE (.hlv or .json) to the controller with the same\n"
     "upload as the window. The whole file is checked first: a file with any\n"
     "problem sends nothing. FILE \"-\" reads the preset, of either kind, from\n"
     "standard input. When the controller does not take the whole preset after\n"
     "three tries, the settings it held before are sent back to it.\n"
     "While the HLVMidiBreathCtrl window runs, it holds the controller: the file\n"
     "is handed to the window, which loads and uploads it.\n"
     "\n"),
     Load},
    {"convert", 2, wxTRANSLATE("needs two preset names, IN and OUT"), false, false, false, "hlvctl convert IN OUT",
     wxTRANSLATE("a preset from one kind into the other"),
     wxTRANSLATE("Converts the preset IN into OUT, between the enciphered .hlv kind and the\n"
     "readable .json kind, by the ending of each name. Needs no controller.\n"
     "IN \"-\" reads either kind from standard input; OUT \"-\" prints the readable\n"
     "kind on standard output.\n"),
     Convert},
    {"set", 3, wxTRANSLATE("needs SENSOR, SETTING and VALUE"), true, false, true,
     "hlvctl set SENSOR SETTING VALUE [--device N] [--permanent]",
     wxTRANSLATE("one setting of one sensor"),
     wxTRANSLATE("Sets one setting of one sensor and sends the sensor's settings to the\n"
     "controller with the same upload as the window. SENSOR is the slot number\n"
     "\"hlvctl show\" prints or the sensor's name; SETTING a name as the window\n"
     "labels it, without regard to case, with '-' or '_' for blanks (bending,\n"
     "symmetry, sensor-min, sensor-max, midi-min, midi-max, attack-filter,\n"
     "decay-filter, channel, message, cc); VALUE, for the eight curve settings,\n"
     "the number the window shows beside the slider (Bending -127..127, Symmetry\n"
     "and the filters 0..100 percent, the Sensor and MIDI edges 0..127), a\n"
     "channel 1..16 or \"disable\", a message as the window lists it\n"
     "(control-change, aftertouch, pitch-bend-up, pitch-bend-down,\n"
     "pitch-bend-both) or a controller number 0..127. A MIDI assignment that\n"
     "another sensor already sends is refused.\n"
     "While the HLVMidiBreathCtrl window runs, it holds the controller: the change\n"
     "is handed to the window, which makes it as if done there.\n"
     "\n"),
     Change},
    {"shape", 2, wxTRANSLATE("needs SENSOR and a shape's NAME"), true, false, true,
     "hlvctl shape SENSOR NAME [--device N] [--permanent]",
     wxTRANSLATE("a curve shape for one sensor"),
     wxTRANSLATE("Gives one sensor a curve shape (see \"hlvctl shapes\"): a built-in shape\n"
     "sets the six curve settings and keeps the sensor's filters, one of your own\n"
     "sets all eight. SENSOR as for \"hlvctl set\"; NAME without regard to case.\n"
     "While the HLVMidiBreathCtrl window runs, the shape is handed to the window.\n"
     "\n"),
     Change},
    {"shapes", 0, "", false, false, false, "hlvctl shapes",
     wxTRANSLATE("the curve shapes, built-in and your own"),
     // xgettext:no-c-format
     wxTRANSLATE("Lists the curve shapes, one a line with its eight settings: the built-in\n"
     "ones, then your own, which the window's \"Save as Shape...\" keeps as files\n"
     "NAME.shape in ~/.config/HLVMidiBreathCtrl/shapes (on Windows\n"
     "%APPDATA%\\HLVMidiBreathCtrl\\shapes). Copying such a file shares the shape.\n"
     "Needs no controller.\n"),
     Shapes},
};

const char* const LEGACY_NOTE =
    wxTRANSLATE("legacy firmware, too old for this program: use version 4.x of the software");

// A wrong command line: exit status 2.
struct UsageError {
  // Without the "hlvctl: " in front, which RunHlvctl adds, followed by a second line with the
  // usage.
  std::string message;
};

// A command that could not be done: exit status 1.
struct Failure {
  // RunHlvctl puts "hlvctl: " in front of this too, but prints no usage after it, as the command
  // line itself was understood.
  std::string message;
};

// What Parse makes of the arguments. With help set, the number of files has not been checked, so
// no handler may run on such Options; RunHlvctl prints the help and returns instead.
struct Options {
  // Points into COMMANDS, which lasts as long as the program, so copies of Options can share it.
  const HlvctlCommand* spec = nullptr;
  std::vector<std::string> files;
  // Connect reads a negative number as "the one that is plugged in" and refuses to choose when
  // there are several.
  int device = -1;  // none given
  bool json = false;
  bool permanent = false;
  bool help = false;
};

std::string UnexpectedArgument(const std::string& command, const std::string& argument) {
  return FillIn(Tr("%1$s: unexpected argument \"%2$s\""), {command, argument});
}

// Takes plain decimal digits, at most six, so the largest result is 999999 and the sum cannot
// overflow an int. Signs and blanks are refused; "007" gives 7. After a refusal number may hold a
// part of the text, as 12 for "12x", so it counts only when the result is true.
bool ParseNumber(const std::string& text, int& number) {
  if (text.empty() || text.size() > 6) return false;
  number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return true;
}

// "-" names standard input or output instead of a file.
const char* const STANDARD_STREAM = "-";

bool IsStandardStream(const std::string& path) { return path == STANDARD_STREAM; }

// How messages name a preset's file.
std::string FileLabel(const std::string& path, const std::string& stream) {
  return IsStandardStream(path) ? stream : path;
}

// Throws for an unknown name rather than returning null, so callers may use the pointer at once.
const HlvctlCommand* FindCommand(const std::string& name) {
  for (const HlvctlCommand& spec : COMMANDS) {
    if (name == spec.name) return &spec;
  }
  throw UsageError{FillIn(Tr("unknown command \"%s\""), {name})};
}

// Sorts the arguments after the command's name, args[0], into options and positional arguments,
// which may be mixed in any order. An option given twice is no error; the later --device wins.
Options Parse(const HlvctlCommand& spec, const std::vector<std::string>& args) {
  Options options;
  options.spec = &spec;
  const std::string command = spec.name;

  bool optionsEnd = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A negative number is a value ("set Breath bending -20"), never an option.
    if (optionsEnd || arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9')) {
      // A lone "-" also ends up here, being shorter than two characters, which is how it reaches
      // the handlers as the name of a standard stream. After "--" whatever follows is positional,
      // even "--json".
      options.files.push_back(arg);
    } else if (arg == "--") {
      // Is itself dropped. A second "--" is then an ordinary positional argument.
      optionsEnd = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (spec.device && (arg == "--device" || arg.rfind("--device=", 0) == 0)) {
      // Stays empty when --device is the last argument or is written "--device="; ParseNumber
      // refuses an empty text, so both end in the same message.
      std::string value;
      if (arg == "--device") {
        // Consumes the next argument whatever it looks like: "--device --json" fails as a bad
        // number instead of setting json.
        if (i + 1 < args.size()) value = args[++i];
      } else {
        // Cuts off the nine characters of "--device=", so "--device=2" leaves "2".
        value = arg.substr(std::string("--device=").size());
      }
      if (!ParseNumber(value, options.device))
        throw UsageError{Tr("--device needs a controller number as \"hlvctl list\" shows it")};
    } else if (spec.json && arg == "--json") {
      options.json = true;
    } else if (spec.permanent && arg == "--permanent") {
      options.permanent = true;
    } else {
      throw UsageError{FillIn(Tr("%1$s: unknown option %2$s"), {command, arg})};
    }
  }
  // Has to come before the counts are checked, or "hlvctl save --help" would be refused for its
  // missing FILE. An unknown option beside --help is still an error, since the loop has already
  // thrown.
  if (options.help) return options;
  if (options.files.size() < spec.files) throw UsageError{command + ": " + Tr(spec.needs)};
  if (options.files.size() > spec.files)
    throw UsageError{UnexpectedArgument(command, options.files[spec.files])};
  return options;
}

// Four upper-case hexadecimal digits, so 26 becomes "0x001A". The mask keeps the value to 16 bits,
// which bounds the text to six characters and its end mark, within the eight bytes of the buffer.
std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
  return text;
}

std::string ProductName(const std::string& productString) {
  return productString.empty() ? Tr("the controller") : productString;
}

// Paths are kept as UTF-8 in std::string throughout and become a wxString just where wxWidgets or
// the preset functions need one.
wxString PathText(const std::string& path) { return wxString::FromUTF8(path); }

// The bare name for messages, without folder and extension: "/tmp/soft.json" gives "soft".
std::string PresetName(const std::string& path) {
  return IsStandardStream(path) ? Tr("from standard input") : wxFileName(PathText(path)).GetName().utf8_string();
}

// The first half of a sentence. The formats it is filled into continue it, as in "%s; close its
// window first", so it carries no full stop.
std::string WindowHoldsIt() { return FillIn(Tr("%s is running and holds the controller"), {WINDOW_PROGRAM}); }

// One open controller with what it told about its slots.
struct Session {
  // Set before the controller is opened, so that a failure to open it can name it already.
  std::string product;
  // Owned by the session alone, so a Session can be moved but not copied; Upload and the protocol
  // functions borrow the plain pointer.
  std::unique_ptr<ControllerTransport> device;
  // Indexed by slot number. It starts as what was read back, and Load and Change overwrite it with
  // what is to be sent, so the copy for putting things back has to be taken before that.
  std::array<SensorSettings, SENSOR_SLOTS> settings;

  // Builds the failure and leaves throwing it to the caller, which keeps the throw visible where
  // the control flow ends.
  Failure LinkFailure(const std::exception& e) const {
    return Failure{FillIn(Tr("%1$s: error communicating with controller: %2$s"), {product, e.what()})};
  }
};

// Picks, opens and reads back the controller. The window's lock must be held.
Session Connect(CliSystem& system, int device) {
  // The index in this list is the number --device takes, so its order has to agree with the
  // numbers List counts out.
  const std::vector<ControllerCandidate> candidates = ListControllerCandidates(system.Bus());
  if (candidates.empty()) throw Failure{Tr("no controller found")};
  // Without --device a single controller is simply number 0. With several it is a usage error,
  // exit status 2, whereas a number that does not exist is a Failure, exit status 1.
  if (device < 0) {
    if (candidates.size() > 1)
      throw UsageError{FillIn(TrPlural("%s controller is plugged in: choose one with --device N (see \"hlvctl list\")",
                                       "%s controllers are plugged in: choose one with --device N (see \"hlvctl list\")",
                                       candidates.size()),
                              {std::to_string(candidates.size())})};
    device = 0;
  }
  // With two controllers 0 and 1 pass and 2 is refused. The negative case is settled above, so the
  // cast to an unsigned type keeps the value.
  if (std::size_t(device) >= candidates.size())
    throw Failure{FillIn(Tr("there is no controller %1$s (\"hlvctl list\" lists %2$s)"),
                         {std::to_string(device), std::to_string(candidates.size())})};

  Session session;
  const ControllerCandidate& chosen = candidates[std::size_t(device)];
  session.product = ProductName(chosen.productString);
  OpenFailure why = OpenFailure::None;
  session.device = system.Bus().Open(chosen.path, &why);
  if (!session.device) {
    if (why == OpenFailure::PermissionDenied)
      throw Failure{FillIn(Tr("%1$s could not be opened: %2$s"), {session.product, UdevRuleHint()})};
    throw Failure{FillIn(Tr("%s could not be opened"), {session.product})};
  }
  // One try block covers all slots: an error at any of them gives up the whole session, so a
  // Session that is returned has been read completely.
  try {
    for (int s = 0; s < SENSOR_SLOTS; ++s) {
      // The defaults go in first, so a value that the read does not fill in is still a defined
      // one.
      session.settings[std::size_t(s)] = DefaultSensorSettings(s);
      ReadSlotSettings(session.device.get(), s, session.settings[std::size_t(s)]);
    }
  } catch (const std::exception& e) {
    throw session.LinkFailure(e);
  }
  return session;
}

std::string HlvctlHoldsIt() { return Tr("another hlvctl command is talking to the controller"); }

// Hands a preset path or a change to the running window; a refusal while a
// dialog of it is open says `refusedWhileDialogOpen` (one %s: the window
// holds the controller).
void HandToWindowOrFail(CliSystem& system, const std::string& handOff, const std::string& refusedWhileDialogOpen) {
  // Returns for Taken alone. The other two answers throw, so a caller may report the hand-over as
  // done right after the call.
  switch (system.HandToWindow(handOff)) {
    case HandOver::Taken:
      return;
    case HandOver::DialogOpen:
      throw Failure{FillIn(refusedWhileDialogOpen, {WindowHoldsIt()})};
    case HandOver::NoAnswer:
      throw Failure{FillIn(Tr("%s and does not answer: retry in a moment"), {WindowHoldsIt()})};
  }
}

// Takes the window's lock: true when the window holds the controller (the
// lock is not taken then); another hlvctl holding it is a failure.
bool WindowHoldsController(CliSystem& system) {
  switch (system.TakeWindowLock()) {
    case LockOutcome::Taken:
      // False also means that this process now has the lock, which is what Connect requires.
      return false;
    case LockOutcome::WindowHoldsIt:
      return true;
    case LockOutcome::HlvctlHoldsIt:
      break;
  }
  throw Failure{FillIn(Tr("%s; retry when it has finished"), {HlvctlHoldsIt()})};
}

// Used by Show and Save, which have nothing to hand to the window. It does not wrest the
// controller from a running window: it returns with the lock taken, or fails and asks the user to
// close the window.
void TakeControllerFromWindow(CliSystem& system) {
  if (WindowHoldsController(system)) throw Failure{FillIn(Tr("%s; close its window first"), {WindowHoldsIt()})};
}

// What a controller's slots give a preset: absent slots keep the defaults
// and carry no name.
std::pair<PresetSlots, SensorNames> PresetOf(const Session& session) {
  PresetSlots slots;
  SensorNames names;
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    const SensorSettings& settings = session.settings[std::size_t(s)];
    slots[std::size_t(s)] = settings;
    // The controller's names are Latin-1, while presets, messages and command line arguments are
    // UTF-8; without the conversion a name with an accent would neither print nor compare
    // correctly.
    if (settings.present) names[std::size_t(s)] = Latin1ToUtf8(settings.sensorName);
  }
  // The same check ReadCheckedPreset makes on a file. Making it here too stops Save from writing a
  // preset that Load would refuse later; Show fails on such values as well.
  const std::string problem = PresetSlotsProblem(slots);
  if (!problem.empty())
    throw Failure{FillIn(Tr("%1$s reports a value no preset can hold: %2$s"), {session.product, problem})};
  return {slots, names};
}

// Reads and checks a preset file (or standard input) completely; warnings go
// to err.
PresetFileResult ReadCheckedPreset(const std::string& named, CliSystem& system, std::ostream& err) {
  PresetFileResult preset =
      IsStandardStream(named) ? ReadPresetStream(system.StandardInput()) : ReadPresetFile(PathText(named));
  const std::string path = FileLabel(named, Tr("standard input"));
  // Ok alone goes on; the other statuses throw. The detail may be empty, and then a general text
  // takes its place.
  switch (preset.status) {
    case PresetFileStatus::Ok:
      break;
    case PresetFileStatus::Unreadable:
      if (preset.detail.empty()) throw Failure{FillIn(Tr("%s: cannot be read"), {path})};
      throw Failure{FillIn(Tr("%1$s: cannot be read: %2$s"), {path, preset.detail})};
    case PresetFileStatus::Newer:
      throw Failure{path + ": " + (preset.detail.empty() ? Tr("it was saved by a newer version") : preset.detail)};
    case PresetFileStatus::Corrupt:
      throw Failure{path + ": " + (preset.detail.empty() ? Tr("corrupt or invalid preset file") : preset.detail)};
  }
  // A file that was read without trouble can still hold values that are not allowed. This runs
  // before the warnings are printed, so a refused preset gives just the one failure message.
  const std::string problem = PresetSlotsProblem(preset.slots);
  if (!problem.empty()) throw Failure{path + ": " + problem};
  for (const std::string& warning : preset.warnings)
    err << "hlvctl: " << FillIn(Tr("warning: %1$s: %2$s"), {path, warning}) << "\n";
  return preset;
}

// Standard output takes the readable kind: text, like everything else there.
void WritePreset(const std::string& path, const PresetSlots& slots, const SensorNames& names, std::ostream& out) {
  // Nothing but the preset may go to out in this case, or a program reading it would find stray
  // text. That is why Save and Convert leave out their closing message when the target is "-".
  if (IsStandardStream(path)) {
    out << WriteJsonPreset(slots, names);
    return;
  }
  FileOutcome outcome;
  if (!WritePresetFile(PathText(path), slots, names, &outcome)) {
    const std::string reason = PresetSaveFailureReason(outcome);
    if (reason.empty()) throw Failure{FillIn(Tr("%s: cannot be written"), {path})};
    throw Failure{FillIn(Tr("%1$s: cannot be written: %2$s"), {path, reason})};
  }
}

// Prints the current controllers first, numbering the usable ones from 0, then the legacy ones by
// their own ids. Unlike the other commands it goes on without the lock, as listing alone opens
// nothing. Having no usable controller becomes a Failure at the very end, after any old ones have
// been printed.
int List(const Options&, CliSystem& system, std::ostream& out, std::ostream& err) {
  // While the window runs it has the controller open; only then is opening
  // it here, to see whether this user may, left out.
  const bool mayOpen = system.TakeWindowLock() == LockOutcome::Taken;
  // When the lock is refused, whether by the window or by another hlvctl command, the list still
  // appears, just without notes about permission.
  ControllerBus& bus = system.Bus();
  int usable = 0;
  int tooOld = 0;
  bool permissionDenied = false;

  // Prints one unit. The number is a text because units that cannot be chosen show "-" there; the
  // note is empty when there is nothing to add.
  auto line = [&](const HidDeviceEntry& entry, const std::string& number, const std::string& note) {
    out << number << "  " << (entry.productString.empty() ? Tr("(no product name)") : entry.productString) << "  ";
    // What the window's choice of controllers tells the units apart by.
    if (!entry.serialNumber.empty() && !entry.usbPort.empty()) {
      out << FillIn(Tr("(product id %1$s, release %2$s, serial %3$s, USB port %4$s)"),
                    {Hex4(entry.productId), Hex4(entry.releaseNumber), entry.serialNumber, entry.usbPort});
    } else if (!entry.serialNumber.empty()) {
      out << FillIn(Tr("(product id %1$s, release %2$s, serial %3$s)"),
                    {Hex4(entry.productId), Hex4(entry.releaseNumber), entry.serialNumber});
    } else if (!entry.usbPort.empty()) {
      out << FillIn(Tr("(product id %1$s, release %2$s, USB port %3$s)"),
                    {Hex4(entry.productId), Hex4(entry.releaseNumber), entry.usbPort});
    } else {
      out << FillIn(Tr("(product id %1$s, release %2$s)"), {Hex4(entry.productId), Hex4(entry.releaseNumber)});
    }
    if (!note.empty()) out << "  " << note;
    out << "\n";
  };
  // The upper bound is included, so CONTROLLER_PRODUCT_ID_LAST has to stay below 0xFFFF: at that
  // value the 16-bit counter would wrap to 0 and the loop would not end.
  for (uint16_t product = CONTROLLER_PRODUCT_ID_FIRST; product <= CONTROLLER_PRODUCT_ID_LAST; ++product) {
    for (const HidDeviceEntry& entry : bus.Enumerate(CONTROLLER_VENDOR_ID, product)) {
      // An old unit does not advance usable, so the units after it keep the numbers that --device
      // knows them by.
      if (entry.releaseNumber < CONTROLLER_MIN_RELEASE) {
        ++tooOld;
        line(entry, "-",
             IsLegacyControllerId(entry.vendorId, entry.productId, entry.releaseNumber)
                 ? Tr(LEGACY_NOTE)
                 : Tr("firmware too old for this program"));
        continue;
      }
      std::string note;
      if (mayOpen) {
        OpenFailure why = OpenFailure::None;
        // The opened transport is a temporary and goes away at the end of the condition, so each
        // controller is held just for this test. Failures for other reasons than permission leave
        // no note.
        if (!bus.Open(entry.path, &why) && why == OpenFailure::PermissionDenied) {
          note = Tr("no permission to open it");
          permissionDenied = true;
        }
      }
      // Counts after use: the first controller is 0, and after the loops usable is the number of
      // them. One without permission to open is still numbered and counted, as it can be chosen
      // once access is granted.
      line(entry, std::to_string(usable++), note);
    }
  }
  for (const HidDeviceEntry& entry : bus.Enumerate(LEGACY_VENDOR_ID, LEGACY_PRODUCT_ID)) {
    // The ids alone do not settle it, since the release number is judged too. Other devices under
    // these ids are passed over silently.
    if (!IsLegacyControllerId(entry.vendorId, entry.productId, entry.releaseNumber)) continue;
    ++tooOld;
    line(entry, "-", Tr(LEGACY_NOTE));
  }

  // Comes once, after the list, however many controllers were refused.
  if (permissionDenied) err << "hlvctl: " << UdevRuleHint() << "\n";
  if (usable == 0) {
    throw Failure{tooOld > 0 ? Tr("no controller with firmware this program can talk to") : Tr("no controller found")};
  }
  return EXIT_OK;
}

int Show(const Options& options, CliSystem& system, std::ostream& out, std::ostream&) {
  TakeControllerFromWindow(system);
  const Session session = Connect(system, options.device);
  const auto [slots, names] = PresetOf(session);
  // The same text that Save writes for "-", and nothing else on out.
  if (options.json) {
    out << WriteJsonPreset(slots, names);
    return EXIT_OK;
  }
  out << session.product << "\n";
  // The values line up however long the labels are in the user's language:
  // at LABEL_WIDTH, or two blanks after the longest label.
  std::size_t column = LABEL_WIDTH;
  // The rows: every setting the window shows, as it labels them.
  constexpr int SHOWN_SETTINGS = SETTING_MIDI_CC + 1;
  // Counts characters, not bytes, so labels with accents line up. A longest label of 13 just fits
  // the 15 columns; one of 16 moves the values to column 18. It also keeps the subtraction in row
  // from going below zero, so a label that row prints must be among those measured here.
  for (int i = 0; i < SHOWN_SETTINGS; ++i) column = std::max(column, Characters(Tr(DescriptionOf(i).label)) + 2);
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    const SensorSettings& settings = session.settings[std::size_t(s)];
    // Absent slots are left out but the numbers are not closed up: with slot 1 absent the output
    // goes from Slot 0 to Slot 2, and these are the numbers "hlvctl set" takes for SENSOR.
    if (!settings.present) continue;
    out << FillIn(Tr("Slot %1$s: %2$s"), {std::to_string(s), names[std::size_t(s)]}) << "\n";
    auto row = [&](const char* label, const std::string& value) {
      const std::string text = Tr(label);
      out << "  " << text << std::string(column - Characters(text), ' ') << value << "\n";
    };
    // The numbers on the window's scales.
    for (int j = 0; j < CURVE_PARAMS; ++j)
      row(DescriptionOf(j).label, ShownTextWithUnit(j, settings.curveParams[std::size_t(j)]));
    row(DescriptionOf(SETTING_MIDI_CHANNEL).label, MidiChannelText(settings.midiChannel));
    row(DescriptionOf(SETTING_MIDI_MESSAGE).label, MidiMessageText(settings.midiMessage));
    row(DescriptionOf(SETTING_MIDI_CC).label, MidiCCText(settings.midiCC));
  }
  return EXIT_OK;
}

int Save(const Options& options, CliSystem& system, std::ostream& out, std::ostream&) {
  const std::string& path = options.files[0];
  TakeControllerFromWindow(system);
  const Session session = Connect(system, options.device);
  const auto [slots, names] = PresetOf(session);
  // Comes after the controller has been read and its values checked, so a failed connection leaves
  // an existing file untouched.
  WritePreset(path, slots, names, out);
  if (!IsStandardStream(path))
    out << FillIn(Tr("Preset %1$s saved from %2$s"), {PresetName(path), session.product}) << "\n";
  return EXIT_OK;
}

// The settings read back, with the tables an upload sends for them: the
// controller's own table cannot be read, and it is the one its curve
// parameters give.
std::array<SensorSettings, SENSOR_SLOTS> ReadBackWithTables(std::array<SensorSettings, SENSOR_SLOTS> settings) {
  // Works on the copy made by passing the array by value; the caller's own settings stay as they
  // were read.
  for (SensorSettings& slot : settings) UpdateCurveTable(slot);
  return settings;
}

// How far an upload got: where its attempts failed, in upload order (slot,
// then step). What a failed tick sent may or may not have reached the
// controller.
struct UploadReach {
  bool failed = false;          // every attempt failed
  // Slot 2, step 1 is 3 * 2 + 1 = 7, which orders ticks as they are sent as long as a step is 0, 1
  // or 2. It stays -1 when no tick failed, and can be set although failed is false, when a later
  // attempt got through.
  int furthestFailedTick = -1;  // 3 * slot + step of the furthest failed tick
  std::string error;            // the last failure's text
};

// The window's upload, tick by tick and at its pace, with at most `attempts`
// attempts.
UploadReach Upload(const std::array<SensorSettings, SENSOR_SLOTS>& settings, ControllerTransport* device,
                   CliSystem& system, int attempts) {
  UploadReach reach;
  int uploadSlot = 0;
  int uploadStep = 0;
  // The shared step counts up to UPLOAD_ATTEMPTS; starting further on leaves
  // it `attempts` attempts.
  int failedAttempts = UPLOAD_ATTEMPTS - attempts;
  // Each round is one tick. RetryingUploadTick takes the slot, the step and the count of failures
  // and moves them on; nothing else in the loop does. If UPLOAD_ATTEMPTS is 3, one attempt starts
  // the count at 2, so the first failure gives up.
  for (;;) {
    // Has to be worked out before the call, which changes slot and step; afterwards it would no
    // longer tell which tick failed.
    const int tick = 3 * uploadSlot + uploadStep;
    const UploadProgress progress =
        RetryingUploadTick(uploadSlot, uploadStep, failedAttempts, settings, device, &reach.error);
    if (progress == UploadProgress::Retry || progress == UploadProgress::GaveUp) {
      // Keeps the furthest over all attempts, since what an earlier attempt sent is still in the
      // controller. After failures at tick 7 and then at tick 4 it remains 7.
      reach.furthestFailedTick = std::max(reach.furthestFailedTick, tick);
    }
    if (progress == UploadProgress::Finished) return reach;
    if (progress == UploadProgress::GaveUp) {
      reach.failed = true;
      return reach;
    }
    // Paces the upload by what the last tick did; after the final tick the function has returned
    // already, without a wait.
    system.Pause(NextTickDelayMs(progress));
  }
}

// Sends the session's settings with the window's upload; when the
// controller does not take them whole, sends back `before`. With
// `permanent`, then makes them permanent.
void SendOrPutBack(Session& session, const std::array<SensorSettings, SENSOR_SLOTS>& before, CliSystem& system,
                   bool permanent, const std::string& done) {
  // The function returns normally just when everything was sent and, if asked for, made permanent.
  // Every failure leaves by an exception, so callers can print their success message right after
  // it.
  const UploadReach sent = Upload(session.settings, session.device.get(), system, UPLOAD_ATTEMPTS);
  if (sent.failed) {
    const std::string gaveUp = FillIn(TrPlural("%1$s (after %2$s try)", "%1$s (after %2$s tries)", UPLOAD_ATTEMPTS),
                                      {sent.error, std::to_string(UPLOAD_ATTEMPTS)});
    // One more attempt, with the settings read at the start.
    system.Pause(UPLOAD_RETRY_DELAY_MS);
    // The array before has to come with its curve tables, from ReadBackWithTables, because the
    // upload sends tables along with the settings.
    const UploadReach restored = Upload(before, session.device.get(), system, 1);
    // Past the furthest step the preset reached, the controller holds its
    // old settings again, whatever fails after that.
    if (!restored.failed || restored.furthestFailedTick > sent.furthestFailedTick) {
      // With the preset stopped at tick 7 and the restoring at tick 9, ticks 0 to 7 have been sent
      // again with old values, which covers all that the preset could have changed. It is still a
      // failure, as the preset is not loaded.
      throw session.LinkFailure(Error(FillIn(Tr("%s; the settings it held before were put back"), {gaveUp})));
    }
    // Stopped where the preset stopped, it is unknown whether that step's
    // preset values reached the controller.
    const std::string format =
        restored.furthestFailedTick < sent.furthestFailedTick
            ? Tr("%1$s, and putting back the settings it held before failed too (%2$s): the controller now holds "
                 "part of the preset; unplugging it restores its stored setup")
            : Tr("%1$s, and putting back the settings it held before failed too (%2$s) at the same step: the "
                 "controller may hold part of the preset; unplugging it restores its stored setup");
    // Again with the preset stopped at tick 7: a restore that stops at tick 4 leaves preset values
    // in ticks 5 and 6, while one that also stops at 7 leaves just tick 7 in doubt.
    throw session.LinkFailure(Error(FillIn(format, {gaveUp, restored.error})));
  }
  // Follows a complete upload, so a partly sent preset is never stored by this command.
  if (permanent) {
    try {
      SendCommand(session.device.get(), CMD_MAKE_PERMANENT, nullptr);
    } catch (const std::exception& e) {
      // The new settings are in use by now and are not taken back. The text done is half a
      // sentence for this message: "the preset was loaded but not made permanent".
      throw Failure{FillIn(Tr("%1$s: %2$s but not made permanent: error communicating with controller: %3$s"),
                           {session.product, done, e.what()})};
    }
  }
}

int Load(const Options& options, CliSystem& system, std::ostream& out, std::ostream& err) {
  const std::string& path = options.files[0];
  // Comes before the lock and the controller are touched, so a bad file is reported without
  // sending anything. When the window holds the controller this serves as the check alone, as the
  // window is given the file's name and not these values.
  const PresetFileResult preset = ReadCheckedPreset(path, system, err);

  if (WindowHoldsController(system)) {
    // The window is given a path, and standard input has none; its content has also been read by
    // now.
    if (IsStandardStream(path))
      throw Failure{FillIn(Tr("%s: it takes a preset by its file name, not from standard input"), {WindowHoldsIt()})};
    if (options.permanent) {
      throw Failure{FillIn(Tr("%s: load the preset without --permanent to hand it to the window, then press its "
                              "\"Make permanent\" button"),
                           {WindowHoldsIt()})};
    }
    // The window may run in another working directory, where a relative name would lead to a
    // different file, so it is resolved against this process's directory first.
    wxFileName absolute(PathText(path));
    absolute.MakeAbsolute();
    HandToWindowOrFail(system, absolute.GetFullPath().utf8_string(),
                       Tr("%s and took no preset: close its dialogs and retry"));
    out << FillIn(Tr("Preset %1$s handed to the %2$s window, which holds the controller and uploads it"),
                  {PresetName(path), WINDOW_PROGRAM})
        << "\n";
    return EXIT_OK;
  }

  // The lock is held from here on, because WindowHoldsController returned false.
  Session session = Connect(system, options.device);
  // What the controller held at the start, to put back if the preset cannot
  // be sent whole.
  const std::array<SensorSettings, SENSOR_SLOTS> before = ReadBackWithTables(session.settings);
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    // The cast limits the assignment to the SlotValues part, so what else the slot holds stays as
    // the controller reported it. The sensor names in the preset are not used here. The curve
    // table depends on these values and so is worked out anew right after.
    static_cast<SlotValues&>(session.settings[std::size_t(s)]) = preset.slots[std::size_t(s)];
    UpdateCurveTable(session.settings[std::size_t(s)]);
  }
  SendOrPutBack(session, before, system, options.permanent, Tr("the preset was loaded"));
  out << FillIn(options.permanent ? Tr("Preset %1$s loaded into %2$s and made permanent")
                                  : Tr("Preset %1$s loaded into %2$s"),
                {PresetName(path), session.product})
      << "\n";
  return EXIT_OK;
}


std::string NoSuchShape(const std::string& name) {
  return FillIn(Tr("there is no shape \"%s\" (\"hlvctl shapes\" lists them)"), {name});
}

// The request a set or shape command line asks for, checked as far as it can
// be without the controller: the sensor is looked up by whoever holds it.
// A shape command also gives the shape it names, as found now.
SettingRequest RequestOf(const Options& options, std::optional<CurveShape>& shapeFound) {
  SettingRequest request;
  request.sensor = options.files[0];
  const std::string command = options.spec->name;
  if (request.sensor.empty() || request.sensor.find('\n') != std::string::npos)
    throw UsageError{FillIn(Tr("%s: SENSOR is a slot number or a sensor's name"), {command})};
  // Both commands run the same handler, so the row's name decides how the arguments are read:
  // SENSOR NAME for a shape, SENSOR SETTING VALUE otherwise.
  if (command == "shape") {
    request.kind = SettingRequest::Kind::Shape;
    request.shape = options.files[1];
    // The list outlives the shape found in it.
    const std::vector<CurveShape> shapes = AllShapes(ReadUserShapes(UserShapesFolder(), nullptr));
    // Shape files that cannot be used are ignored without a word here, since ReadUserShapes was
    // given no list for its problems; "hlvctl shapes" names them. A shape that is missing for that
    // reason ends in the failure below.
    const CurveShape* shape = FindShape(shapes, request.shape);
    if (!shape) throw Failure{NoSuchShape(request.shape)};
    // NAME may be typed in any case; from here on messages and the hand-over use the spelling of
    // the list.
    request.shape = shape->name;
    // Copied, because shape points into the local list, which ends with this function.
    shapeFound = *shape;
    return request;
  }
  // A negative result means that no setting has this name. It must be ruled out before the number
  // goes on to SettingValue.
  request.setting = SettingByName(options.files[1]);
  if (request.setting < 0)
    throw UsageError{FillIn(Tr("%1$s: there is no setting \"%2$s\""), {command, options.files[1]})};
  const std::optional<int> value = SettingValue(request.setting, options.files[2]);
  if (!value) {
    throw UsageError{FillIn(Tr("%1$s: %2$s cannot be \"%3$s\" (it takes %4$s)"),
                            {command, SettingName(request.setting), options.files[2], SettingValueRange(request.setting)})};
  }
  request.value = *value;
  return request;
}

// What a request is called in messages: "Bending 40", "shape Soft".
std::string RequestText(const SettingRequest& request) {
  if (request.kind == SettingRequest::Kind::Shape) return FillIn(Tr("shape %s"), {request.shape});
  return SettingName(request.setting) + " " + SettingValueText(request.setting, request.value);
}

int Change(const Options& options, CliSystem& system, std::ostream& out, std::ostream&) {
  // Filled for the shape command and empty for set; below, this decides which of the two changes
  // is made.
  std::optional<CurveShape> shape;
  // Worked out before the lock is tried, so a mistyped setting or value gives exit status 2
  // whether or not the window runs.
  const SettingRequest request = RequestOf(options, shape);
  if (WindowHoldsController(system)) {
    if (options.permanent) {
      throw Failure{FillIn(Tr("%s: run it without --permanent to hand the change to the window, then press its "
                              "\"Make permanent\" button"),
                           {WindowHoldsIt()})};
    }
    HandToWindowOrFail(system, EncodeHandOff(request), Tr("%s and took no change: close its dialogs and retry"));
    out << FillIn(Tr("%1$s for %2$s handed to the %3$s window, which holds the controller and uploads it"),
                  {RequestText(request), request.sensor, WINDOW_PROGRAM})
        << "\n";
    return EXIT_OK;
  }

  Session session = Connect(system, options.device);
  MidiSensorNames names;
  std::array<bool, SENSOR_SLOTS> present{};
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    names[std::size_t(s)] = Latin1ToUtf8(session.settings[std::size_t(s)].sensorName);
    present[std::size_t(s)] = session.settings[std::size_t(s)].present;
  }
  // Takes a slot number or a name. It gets the present flags beside the names, because the names
  // array has an entry for absent slots too.
  const int slot = ResolveSensor(request.sensor, names, present);
  if (slot < 0)
    throw Failure{FillIn(Tr("%1$s has no sensor \"%2$s\" (see \"hlvctl show\")"), {session.product, request.sensor})};
  const std::array<SensorSettings, SENSOR_SLOTS> before = ReadBackWithTables(session.settings);
  // A reference into the session, so the changes below are made in what is sent. The copy for
  // putting things back is taken just before for that reason.
  SensorSettings& changed = session.settings[std::size_t(slot)];
  if (shape) {
    // Gets the present parameters as well, because a built-in shape keeps the sensor's own
    // filters.
    changed.curveParams = ApplyShape(*shape, changed.curveParams);
  } else {
    SetSetting(changed, request.setting, request.value);
    std::array<MidiAssignment, SENSOR_SLOTS> assignments;
    for (int s = 0; s < SENSOR_SLOTS; ++s) assignments[std::size_t(s)] = MidiAssignmentOf(session.settings[std::size_t(s)]);
    // Settings from CURVE_PARAMS on are the MIDI ones. A curve setting passes even if the
    // controller already holds a conflict, as it cannot cause one. The assignments are gathered
    // after the change, so they show the state that would result; throwing here drops the session
    // before anything is sent.
    if (request.setting >= CURVE_PARAMS && AnyMidiConflict(assignments)) {
      const MidiField field = request.setting == SETTING_MIDI_CHANNEL   ? MidiField::Channel
                              : request.setting == SETTING_MIDI_MESSAGE ? MidiField::Message
                                                                        : MidiField::CC;
      std::string message = MidiRefusalMessage(field, names[std::size_t(slot)]);
      const std::string note = MidiConflictNote(assignments, names, slot);
      if (!note.empty()) message += ": " + note;
      throw Failure{message};
    }
  }
  // The whole session is uploaded, not just the changed sensor, so all slots need a table that
  // matches their parameters.
  for (SensorSettings& settings : session.settings) UpdateCurveTable(settings);
  SendOrPutBack(session, before, system, options.permanent, Tr("the change was sent"));
  out << FillIn(options.permanent ? Tr("%1$s %2$s sent to %3$s and made permanent") : Tr("%1$s %2$s sent to %3$s"),
                {names[std::size_t(slot)], RequestText(request), session.product})
      << "\n";
  return EXIT_OK;
}

int Shapes(const Options&, CliSystem&, std::ostream& out, std::ostream& err) {
  std::vector<ShapeFileProblem> problems;
  const std::string folder = UserShapesFolder();
  const std::vector<CurveShape> mine = ReadUserShapes(folder, &problems);
  // Problems are warnings on err and leave the exit status at 0. When outcome.ok is set there is
  // no system error to name, so the shorter text is used.
  for (const ShapeFileProblem& problem : problems) {
    err << "hlvctl: "
        << (problem.outcome.ok ? FillIn(Tr("warning: %s: not a shape"), {problem.path})
                               : FillIn(Tr("warning: %1$s: not a shape: %2$s"),
                                        {problem.path, ErrnoText(problem.outcome.systemError)}))
        << "\n";
  }
  for (const CurveShape& shape : AllShapes(mine)) {
    out << shape.name << std::string(shape.name.size() < LABEL_WIDTH ? LABEL_WIDTH - shape.name.size() : 1, ' ');
    // On the window's scales, as show gives them.
    for (int j = 0; j < CURVE_PARAMS; ++j) {
      // A shape that keeps the sensor's filters has no filter values of its own, so those two
      // columns show "-".
      const bool kept = shape.keepsFilters && (j == PARAM_ATTACK_FILTER || j == PARAM_DECAY_FILTER);
      out << (j ? " " : "") << (kept ? std::string("-") : ShownTextWithUnit(j, shape.params[std::size_t(j)]));
    }
    // The keepsFilters flag doubles as the mark of a built-in shape here: a shape of the user's
    // with that flag set would be listed as built-in.
    out << "  " << (shape.keepsFilters ? Tr("built-in") : FillIn(Tr("yours, in %s"), {folder})) << "\n";
  }
  return EXIT_OK;
}

int Convert(const Options& options, CliSystem& system, std::ostream& out, std::ostream& err) {
  const std::string& in = options.files[0];
  const std::string& target = options.files[1];
  // IN has been read whole and checked before OUT is written, so a bad IN leaves an existing OUT
  // alone. Unlike Load, this passes the sensor names on.
  const PresetFileResult preset = ReadCheckedPreset(in, system, err);
  WritePreset(target, preset.slots, preset.names, out);
  if (!IsStandardStream(target))
    out << FillIn(Tr("Preset %1$s converted into %2$s"), {FileLabel(in, Tr("standard input")), target}) << "\n";
  return EXIT_OK;
}

// A command's line in the general help: its synopsis, then its summary at
// SUMMARY_COLUMN.
std::string HelpLine(const std::string& synopsis, const std::string& summary) {
  std::string line = "  " + synopsis;
  // Includes the two leading blanks. "convert IN OUT" has 14 characters, giving 16 and then 24
  // blanks up to column 40. A synopsis of 36 characters still keeps two blanks before the summary;
  // one of 37 sends the summary to the next line.
  const std::size_t width = Characters(line);
  if (width + 2 <= SUMMARY_COLUMN)
    line += std::string(SUMMARY_COLUMN - width, ' ');
  else
    line += "\n" + std::string(SUMMARY_COLUMN, ' ');
  return line + summary + "\n";
}

std::string GeneralHelp() {
  std::string help = Tr(GENERAL_HELP_START);
  const std::string program = "hlvctl ";  // every synopsis starts with it; the list leaves it off
  for (const HlvctlCommand& command : COMMANDS)
    help += HelpLine(std::string(command.synopsis).substr(program.size()), Tr(command.summary));
  // Translated as a whole and without "hlvctl " in front, so unlike the rows above it nothing is
  // cut off.
  help += HelpLine(Tr(HELP_SYNOPSIS), Tr(HELP_SUMMARY));
  return help + Tr(GENERAL_HELP_END);
}

}  // namespace

int RunHlvctl(const std::vector<std::string>& args, CliSystem& system, std::ostream& out, std::ostream& err) {
  // Lives outside the try block so that the handler for UsageError can see it: still null means
  // the command was not recognised, and the general usage line is printed instead of the command's
  // own.
  const HlvctlCommand* spec = nullptr;
  try {
    if (args.empty()) throw UsageError{Tr("no command given")};
    if (args[0] == "--version" || args[0] == "-V") {
      if (args.size() > 1) throw UsageError{UnexpectedArgument(args[0], args[1])};
      out << "hlvctl " << HLV_VERSION << "\n";
      return EXIT_OK;
    }
    const bool helpCommand = args[0] == "help";
    // "help help" gives the general text too, since help has no row for FindCommand to find.
    // Arguments after a leading --help or -h are ignored.
    if (args[0] == "--help" || args[0] == "-h" || (helpCommand && (args.size() == 1 || args[1] == "help"))) {
      out << GeneralHelp();
      return EXIT_OK;
    }
    // After this line a help command has exactly two arguments, which makes the use of args[1]
    // below valid.
    if (helpCommand && args.size() > 2) throw UsageError{UnexpectedArgument("help", args[2])};
    spec = FindCommand(args[helpCommand ? 1 : 0]);
    // "help save" is parsed as if it were "save --help", so both forms share the code that prints
    // the help.
    const Options options = helpCommand ? Parse(*spec, {args[1], "--help"}) : Parse(*spec, args);
    if (options.help) {
      out << FillIn(Tr("Usage: %s"), {spec->synopsis}) << "\n\n" << Tr(spec->help);
      if (spec->device) out << Tr(DEVICE_HELP);
      if (spec->json)
        out << Tr("  --json         print the readable preset instead, as \"hlvctl save FILE.json\"\n"
                  "                 writes it\n");
      if (spec->permanent)
        out << Tr("  --permanent    then make the settings permanent in the controller, so they\n"
                  "                 survive unplugging (not while the window runs: press its\n"
                  "                 \"Make permanent\" button)\n");
      return EXIT_OK;
    }
    // Reached with help unset, so Parse has checked the number of files the handler will index.
    // Exceptions other than the two caught below pass through to the caller.
    return spec->run(options, system, out, err);
  } catch (const UsageError& usage) {
    err << "hlvctl: " << usage.message << "\n";
    if (spec)
      err << FillIn(Tr("Usage: %1$s  (\"hlvctl %2$s --help\" tells more)"), {spec->synopsis, spec->name}) << "\n";
    else
      err << Tr("Usage: hlvctl COMMAND [OPTIONS]  (\"hlvctl --help\" lists the commands)") << "\n";
    return EXIT_USAGE;
  } catch (const Failure& failure) {
    err << "hlvctl: " << failure.message << "\n";
    return EXIT_FAILED;
  }
}

}  // namespace hlv
