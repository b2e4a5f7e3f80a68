// hlvctl's entry point: the real controller bus, the window's lock and its
// hand-off service around the window-free commands.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "app/hand_off.h"
#include "app/translations.h"
#include "cli/hlvctl.h"
#include "preset/safe_file.h"

namespace {

class SystemOfThisMachine : public hlv::CliSystem {
 public:
  hlv::ControllerBus& Bus() override {
    if (!bus) bus = hlv::MakeHidapiBus();
    return *bus;
  }

  hlv::LockOutcome TakeWindowLock() override {
    const wxString name = InstanceName();
    const wxString folder = PrivateRuntimeFolder();
    if (!lock) lock = MakeInstanceLock(name, folder);
    if (lock->IsAnotherRunning()) {
      lock.reset();  // to be asked again, afresh
      return HlvctlHoldsItsMark(name, folder) ? hlv::LockOutcome::HlvctlHoldsIt : hlv::LockOutcome::WindowHoldsIt;
    }
    // Tells a window started meanwhile that hlvctl holds the window's lock.
    // With that lock held, only a look of such a start can hold the mark,
    // for a moment.
    for (int attempt = 0; !mark && attempt < MARK_ATTEMPTS; ++attempt) {
      if (attempt > 0) wxMilliSleep(MARK_ATTEMPT_GAP_MS);
      mark = HlvctlMark::Take(name, folder);
    }
    return hlv::LockOutcome::Taken;
  }

  hlv::HandOver HandToWindow(const std::string& path) override {
    wxClient client;
    switch (SendHandOffPatiently(client, HandOffServiceName(InstanceName(), PrivateRuntimeFolder()),
                                 wxString::FromUTF8(path))) {
      case HandOffResult::Delivered:
        return hlv::HandOver::Taken;
      case HandOffResult::DialogOpen:
        return hlv::HandOver::DialogOpen;
      case HandOffResult::NoAnswer:
        break;
    }
    return hlv::HandOver::NoAnswer;
  }

  void Pause(int milliseconds) override { wxMilliSleep(static_cast<unsigned long>(milliseconds)); }

  std::istream& StandardInput() override {
#ifdef _WIN32
    // An enciphered preset is bytes: no line-end translation, and no end at
    // a Ctrl+Z.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    return std::cin;
  }

 private:
  static constexpr int MARK_ATTEMPTS = 50;
  static constexpr int MARK_ATTEMPT_GAP_MS = 20;

  std::unique_ptr<hlv::ControllerBus> bus;
  // Declared first, so let go of last: a window start that finds the
  // window's lock free no longer needs to ask about hlvctl.
  std::unique_ptr<HlvctlMark> mark;
  std::unique_ptr<wxSingleInstanceChecker> lock;  // held until the program ends
};

// As the standard tools do, hlvctl fails when its output did not all reach
// its file (a full disk, /dev/full, a closed descriptor): a backup made with
// "hlvctl show --json > backup.json" must not look done when it is empty.
// Standard output is checked after its last flush and the error told in one
// line; an error on stderr itself can show only in the exit status. The
// output is shorter than stdio's buffer, so the last flush is also the
// write that fails, and errno says why.
int CheckedOutput(int status) {
  errno = 0;
  const bool flushed = static_cast<bool>(std::cout.flush()) && std::fflush(stdout) == 0;
  const int error = errno;
  if (!flushed || std::ferror(stdout)) {
    std::cerr << "hlvctl: "
              << (error != 0 ? hlv::FillIn(hlv::Tr("error writing standard output: %s"), {hlv::ErrnoText(error)})
                             : hlv::Tr("error writing standard output"))
              << "\n";
    if (status == hlv::EXIT_OK) status = hlv::EXIT_FAILED;
  }
  if (!std::cerr.flush() || std::ferror(stderr)) {
    if (status == hlv::EXIT_OK) status = hlv::EXIT_FAILED;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit makes a save fail with its message instead of ending
  // hlvctl half way.
  hlv::MakeFileSizeLimitAnError();
  wxInitializer toolkit;
  if (!toolkit.IsOk()) {
    std::cerr << "hlvctl: the toolkit could not be started\n";
    return hlv::EXIT_FAILED;
  }
  // Every message goes out as one line of hlvctl's own; the toolkit's log
  // would add its own lines for the same failures.
  wxLog::EnableLogging(false);
  // Messages and help in the user's language; the system's reasons (a full
  // disk) too.
  hlv::UseDesktopLanguage();
  // Preset files begin with words from rand(), as the window's do.
  std::srand(static_cast<unsigned>(std::time(nullptr)));

  const std::vector<std::string> args(argv + 1, argv + argc);
  SystemOfThisMachine system;
  return CheckedOutput(hlv::RunHlvctl(args, system, std::cout, std::cerr));
}
