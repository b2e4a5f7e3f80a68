// breath-emulator: a virtual breath controller for development and tests.
// "serve" plays one or more controllers on a Unix socket; the hidapi
// stand-in library (libbreath-hidapi.so) lets an unchanged program talk to
// them. "ctl" steers a running emulator.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/server.h"
#include "emulator/wire.h"

namespace {

using hlv::emu::DeviceConfig;
using hlv::emu::ParseNumber;

// Differs from the 1 that ctl returns when no emulator answers or a command is refused, so a
// script can tell a mistyped command line from a failed command.
constexpr int EXIT_USAGE = 2;
// Upper limit for ctl's wait, so that an emulator that accepts the connection but does not answer
// cannot hang it.
constexpr int CONTROL_TIMEOUT_MS = 5000;

const char* const USAGE =
    "Usage:\n"
    "  breath-emulator serve --socket PATH [--tcp PORT] [--state FILE] [--transcript FILE]\n"
    "                        [--parent-pid PID] [DEVICE OPTIONS] [--device [DEVICE OPTIONS]]...\n"
    "  breath-emulator ctl --socket PATH COMMAND [ARGS]\n"
    "  breath-emulator --help\n";

const char* const HELP =
    "\n"
    "serve: plays USB breath controllers on the Unix socket PATH. Programs reach\n"
    "them through the hidapi stand-in: run them with\n"
    "  LD_PRELOAD=<build>/libbreath-hidapi.so BREATH_EMULATOR_SOCKET=PATH\n"
    "  --tcp PORT          also serve on 127.0.0.1:PORT (0: any free port, named in\n"
    "                      the start-up line), for programs under wine: there the\n"
    "                      stand-in takes BREATH_EMULATOR_SOCKET=tcp:127.0.0.1:PORT\n"
    "  --state FILE        \"make permanent\" saves settings here; read at start\n"
    "  --transcript FILE   append every report: \"> \" request, \"< \" reply or \"< none\",\n"
    "                      \"<< late \" a late reply when it goes out\n"
    "  --parent-pid PID    stop when process PID ends\n"
    "\n"
    "Device options describe the first controller; each --device adds another one,\n"
    "described by the options after it. Numbers are decimal or 0x-hex.\n"
    "  --vendor-id N       USB vendor id (default 0x2B06)\n"
    "  --product-id N      USB product id (default 22)\n"
    "  --release N         release number, bcdDevice (default 0x0500)\n"
    "  --product TEXT      product string (default \"Halvane Breath Controller\")\n"
    "  --serial TEXT       serial number string (default: none reported)\n"
    "  --slots LIST        present slots, e.g. 0,2, or \"none\" (default 0,1,2,3)\n"
    "  --names A,B,C,D     sensor names of slots 0..3, at most 7 bytes each\n"
    "                      (default Breath,Bite,Nod,Tilt)\n"
    "  --calibrate LIST    slots that can be calibrated, or \"none\" (default 2,3)\n"
    "  --unplugged         the controller starts unplugged\n"
    "\n"
    "ctl commands (device N defaults to 0):\n"
    "  ping                     print the emulator's pid and device count\n"
    "  plug [N] | unplug [N]    plug a controller in or out; unplugging loses\n"
    "                           what was not made permanent\n"
    "  live SLOT VALUE          fixed live value 0..255, flagged on every poll\n"
    "                           (live settings apply to every device)\n"
    "  live SLOT off            the slot's poll flag stays 0\n"
    "  live SLOT auto | live auto   back to the sensor motion\n"
    "  fault KIND [COUNT]       the next COUNT transactions (default 1) fail:\n"
    "                           timeout, short, long, write-error or late (the reply\n"
    "                           comes 1100 ms later, or in front of the next reply)\n"
    "  fault KIND COUNT on CMD  the same, aimed at the next COUNT transactions\n"
    "                           with command byte CMD (decimal or 0x-hex); others\n"
    "                           go through\n"
    "  fault none               forget pending faults\n"
    "  dump                     print every device's settings as key=value lines\n"
    "ctl exits 1 when no emulator answers or the command is refused.\n";

// Returns the exit code so that callers can write "return UsageError(...)" and leave in one step.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "breath-emulator: %s\n%s(see breath-emulator --help)\n", message.c_str(), USAGE);
  return EXIT_USAGE;
}

// Keeps empty parts, so the result has at least one entry: "A,,C" gives three parts and an empty
// text gives one empty part. ParseSlotList refuses such parts, while --names takes them as empty
// names.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// "0,2" -> which slots; "none" -> no slot.
bool ParseSlotList(const std::string& text, std::array<bool, hlv::SENSOR_SLOTS>& out) {
  // Cleared first because the caller passes an uninitialised array. After a false return the array
  // may be partly filled and must not be used.
  out.fill(false);
  if (text == "none") return true;
  for (const std::string& part : SplitCommas(text)) {
    unsigned long slot;
    // The limit of SENSOR_SLOTS - 1 also guards the index on the next line. A slot named twice is
    // simply set twice.
    if (!ParseNumber(part, hlv::SENSOR_SLOTS - 1, slot)) return false;
    out[slot] = true;
  }
  return true;
}

// Names and strings end up in line-based output, such as the dump's key=value lines, where a
// newline would start a false entry. The unsigned type keeps bytes from 0x80 up, as in UTF-8 text,
// from counting as negative and being refused.
bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

int RunServe(const std::vector<std::string>& args) {
  hlv::emu::ServeOptions options;
  // The first controller exists before any option is read, so device options work without a
  // leading --device.
  options.devices.emplace_back();
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::string value;
    bool hasValue = false;
    // Splits at the first equals sign only: "--product=A=B" sets the product to "A=B". An argument
    // that does not start with "--" is left whole.
    const std::size_t equals = option.find('=');
    if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = option.substr(equals + 1);
      option = option.substr(0, equals);
      hasValue = true;
    }
    // Takes the value from "--option=value" or else consumes the next argument, moving i past it.
    // That argument is taken as it is, even if it starts with "--".
    const auto needValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    // Fetched anew for each argument, since emplace_back can move the devices and would leave an
    // older reference dangling.
    DeviceConfig& device = options.devices.back();
    unsigned long number = 0;

    if (option == "--help" || option == "-h") {
      std::printf("%s%s", USAGE, HELP);
      return 0;
    }
    // Options without a value are dealt with before needValue runs, which would otherwise swallow
    // the argument after them.
    if (option == "--device" || option == "--unplugged") {
      if (hasValue) return UsageError(option + " takes no value");
      if (option == "--device") {
        options.devices.emplace_back();
      } else {
        device.startPlugged = false;
      }
      continue;
    }
    // Tested before a value is fetched, so a misspelt option at the end of the line is reported as
    // unknown rather than as lacking a value, and args[i] still names it in the message.
    const bool known = option == "--socket" || option == "--tcp" || option == "--state" || option == "--transcript" ||
                       option == "--parent-pid" || option == "--vendor-id" ||
                       option == "--product-id" || option == "--release" || option == "--product" ||
                       option == "--serial" ||
                       option == "--slots" || option == "--names" || option == "--calibrate";
    if (!known) return UsageError("unknown option \"" + args[i] + "\"");
    if (!needValue()) return UsageError(option + " needs a value");

    if (option == "--socket") {
      options.socketPath = value;
    } else if (option == "--tcp") {
      if (!ParseNumber(value, 0xFFFF, number)) {
        return UsageError("--tcp needs a port number 0..65535, not \"" + value + "\"");
      }
      options.tcpPort = static_cast<int>(number);
    } else if (option == "--state") {
      options.statePath = value;
    } else if (option == "--transcript") {
      options.transcriptPath = value;
    } else if (option == "--parent-pid") {
      // Zero is refused because a parentPid of 0 tells the server that there is no process to
      // watch. The upper limit is the largest value a 32-bit signed pid can hold.
      if (!ParseNumber(value, 0x7FFFFFFF, number) || number == 0) {
        return UsageError("--parent-pid needs a process id, not \"" + value + "\"");
      }
      options.parentPid = static_cast<long>(number);
    } else if (option == "--vendor-id" || option == "--product-id" || option == "--release") {
      if (!ParseNumber(value, 0xFFFF, number)) {
        return UsageError(option + " needs a number 0..0xFFFF, not \"" + value + "\"");
      }
      // The limit of 0xFFFF above means that this cast loses nothing.
      const auto id = static_cast<uint16_t>(number);
      (option == "--vendor-id" ? device.vendorId
                               : option == "--product-id" ? device.productId : device.releaseNumber) = id;
    } else if (option == "--product") {
      if (HasControlCharacter(value)) return UsageError("--product must not hold control characters");
      device.productString = value;
    } else if (option == "--serial") {
      if (HasControlCharacter(value)) return UsageError("--serial must not hold control characters");
      device.serialNumber = value;
    } else if (option == "--slots" || option == "--calibrate") {
      std::array<bool, hlv::SENSOR_SLOTS> slots;
      if (!ParseSlotList(value, slots)) {
        return UsageError(option + " needs slot numbers 0..3 separated by commas, or \"none\"; not \"" +
                          value + "\"");
      }
      // Sets each slot either way, so the list replaces the default instead of adding to it:
      // "--calibrate 0" also turns calibration off for slots 2 and 3.
      for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
        (option == "--slots" ? device.slots[s].present : device.slots[s].canCalibrate) = slots[s];
      }
    } else if (option == "--names") {
      const auto names = SplitCommas(value);
      if (names.size() > hlv::SENSOR_SLOTS) return UsageError("--names takes at most four names");
      // Fewer than four names leave the remaining slots with their factory names.
      for (std::size_t s = 0; s < names.size(); ++s) {
        // The length limit is what the controller relies on when it copies a name into an identify
        // reply.
        if (names[s].size() > hlv::SENSOR_NAME_MAX || HasControlCharacter(names[s])) {
          return UsageError("sensor name \"" + names[s] + "\" is longer than 7 bytes or holds control characters");
        }
        device.slots[s].name = names[s];
      }
    }
  }
  // Checked only after the loop, so --help works without a socket path.
  if (options.socketPath.empty()) return UsageError("serve needs --socket PATH");
  return hlv::emu::Serve(options);
}

// Options count only before the first command word; from there on, words go to the emulator
// unchanged. The exit code is 0 for an accepted command, 1 for a refused or unanswered one and 2
// for wrong usage.
int RunControl(const std::vector<std::string>& args) {
  std::string socketPath;
  std::vector<std::string> command;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (command.empty() && (args[i] == "--help" || args[i] == "-h")) {
      std::printf("%s%s", USAGE, HELP);
      return 0;
    }
    if (command.empty() && args[i] == "--socket") {
      if (i + 1 >= args.size()) return UsageError("--socket needs a value");
      socketPath = args[++i];
    } else if (command.empty() && args[i].rfind("--socket=", 0) == 0) {
      // Nine is the length of "--socket=".
      socketPath = args[i].substr(9);
    } else if (command.empty() && args[i].rfind("--", 0) == 0) {
      return UsageError("unknown option \"" + args[i] + "\"");
    } else {
      command.push_back(args[i]);
    }
  }
  if (socketPath.empty()) return UsageError("ctl needs --socket PATH");
  if (command.empty()) return UsageError("ctl needs a command");

  std::string why;
  const int fd = hlv::emu::wire::Connect(socketPath, &why);
  if (fd < 0) {
    std::fprintf(stderr, "breath-emulator ctl: no emulator answers on %s (%s)\n", socketPath.c_str(),
                 why.c_str());
    return 1;
  }
  // One tag byte, then the words separated by zero bytes. Command-line arguments cannot contain a
  // zero byte, so a word with spaces or an empty word arrives intact when the server splits the
  // text again.
  std::string message(1, hlv::emu::wire::CONTROL);
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (i) message += '\0';
    message += command[i];
  }
  std::string answer;
  const bool sent = hlv::emu::wire::Send(fd, message);
  const int got = sent ? hlv::emu::wire::Receive(fd, answer, CONTROL_TIMEOUT_MS) : -1;
  close(fd);
  // An empty answer counts as none, because the first byte has to hold the verdict.
  if (got != 1 || answer.empty()) {
    std::fprintf(stderr, "breath-emulator ctl: the emulator on %s did not answer\n", socketPath.c_str());
    return 1;
  }
  // The first byte is the verdict and is not printed. Accepted answers bring their own line ends,
  // while the error text below gets one added.
  if (answer[0] == hlv::emu::wire::CONTROL_OK) {
    std::fwrite(answer.data() + 1, 1, answer.size() - 1, stdout);
    return 0;
  }
  std::fprintf(stderr, "breath-emulator ctl: %s\n", answer.c_str() + 1);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come first: with no argument, argv + 2 would lie beyond the end of the list built below.
  if (argc < 2) return UsageError("a command is needed");
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    std::printf("%s%s", USAGE, HELP);
    return 0;
  }
  if (command == "serve") return RunServe(args);
  if (command == "ctl") return RunControl(args);
  return UsageError("unknown command \"" + command + "\"");
}
