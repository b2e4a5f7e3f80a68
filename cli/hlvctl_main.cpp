// hlvctl's entry point: the real controller bus, the window's lock and its
// hand-off service around the window-free commands.
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>

#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "app/hand_off.h"
#include "cli/hlvctl.h"

namespace {

class SystemOfThisMachine : public hlv::CliSystem {
 public:
  hlv::ControllerBus& Bus() override {
    if (!bus) bus = hlv::MakeHidapiBus();
    return *bus;
  }

  bool TakeWindowLock() override {
    if (!lock) lock = MakeInstanceLock(InstanceName(), PrivateRuntimeFolder());
    return !lock->IsAnotherRunning();
  }

  bool HandToWindow(const std::string& path) override {
    wxClient client;
    return SendHandOff(client, HandOffServiceName(InstanceName(), PrivateRuntimeFolder()), wxString::FromUTF8(path));
  }

  void Pause(int milliseconds) override { wxMilliSleep(static_cast<unsigned long>(milliseconds)); }

 private:
  std::unique_ptr<hlv::ControllerBus> bus;
  std::unique_ptr<wxSingleInstanceChecker> lock;  // held until the program ends
};

}  // namespace

int main(int argc, char** argv) {
  wxInitializer toolkit;
  if (!toolkit.IsOk()) {
    std::cerr << "hlvctl: the toolkit could not be started\n";
    return hlv::EXIT_FAILED;
  }
  // Every message goes out as one line of hlvctl's own; the toolkit's log
  // would add its own lines for the same failures.
  wxLog::EnableLogging(false);
  // Preset files begin with words from rand(), as the window's do.
  std::srand(static_cast<unsigned>(std::time(nullptr)));

  const std::vector<std::string> args(argv + 1, argv + argc);
  SystemOfThisMachine system;
  const int status = hlv::RunHlvctl(args, system, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
