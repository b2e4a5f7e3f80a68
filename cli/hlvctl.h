// hlvctl, the controller from the command line: list, show, save, load and
// convert. Everything here is window-free and uses the same controller and
// preset code as the window; the program (hlvctl_main.cpp) passes in the real
// bus, lock and hand-off, tests their own.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "device/transport.h"

namespace hlv {

// Exit statuses.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;  // with one line on stderr saying what and where
constexpr int EXIT_USAGE = 2;

enum class LockOutcome {
  Taken,
  WindowHoldsIt,  // the window runs
  HlvctlHoldsIt,  // another hlvctl command talks to the controller
};

enum class HandOver {
  Taken,
  DialogOpen,  // the window refused it while a modal dialog of it is open
  NoAnswer,
};

// What the commands need of the world around them.
class CliSystem {
 public:
  virtual ~CliSystem() = default;

  virtual ControllerBus& Bus() = 0;

  // Takes the window's single-instance lock and keeps it until the run ends,
  // so the window cannot start talking to the controller meanwhile; a window
  // started meanwhile waits for the end. Says who holds it otherwise.
  virtual LockOutcome TakeWindowLock() = 0;

  // Hands an absolute preset path to the running window, which loads and
  // uploads it; asks again for a few seconds while the window does not answer.
  virtual HandOver HandToWindow(const std::string& path) = 0;

  // Waits between the upload's steps, as the window's upload timer does.
  virtual void Pause(int milliseconds) = 0;

  // Where a preset named "-" is read from: the program's standard input,
  // read as bytes.
  virtual std::istream& StandardInput() = 0;
};

// Runs one command line (without the program name) and returns the exit
// status. Results go to out, messages to err.
int RunHlvctl(const std::vector<std::string>& args, CliSystem& system, std::ostream& out, std::ostream& err);

}  // namespace hlv
