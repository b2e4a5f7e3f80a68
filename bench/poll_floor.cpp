// The floor for the cost of watching the controller while nobody looks: a
// plain loop that opens the first controller and polls it every 50 ms, as
// the window's poll does, with nothing else around it (no toolkit, no
// window). Runs for the number of seconds given (default 20), then ends.
//   poll_floor [SECONDS [COUNT_FILE]]
// With COUNT_FILE, every SIGUSR1 has the number of polls so far written to
// that file after the next poll: a benchmark that measures it beside the
// program, both polling the same emulator, tells their polls apart. Written
// on request only (twice a round of the benchmark), so that the floor does
// next to no work of its own besides.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "device/controller.h"
#include "device/discovery.h"
#include "device/timing.h"
#include "device/transport.h"

namespace {
volatile std::sig_atomic_t countAsked = 0;
void AskForCount(int) { countAsked = 1; }

void WriteCount(const std::string& file, unsigned polls) {
  // Replaced in one step, so that a reader never finds it empty.
  const std::string next = file + ".new";
  if (FILE* out = std::fopen(next.c_str(), "w")) {
    std::fprintf(out, "%u\n", polls);
    std::fclose(out);
    std::rename(next.c_str(), file.c_str());
  }
}
}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  const std::string countFile = argc > 2 ? argv[2] : "";
  if (!countFile.empty()) {
    WriteCount(countFile, 0);
    std::signal(SIGUSR1, AskForCount);
  }
  auto bus = hlv::MakeHidapiBus();
  const auto candidates = hlv::ListControllerCandidates(*bus);
  if (candidates.empty()) {
    std::fprintf(stderr, "poll_floor: no controller found\n");
    return 1;
  }
  auto device = bus->Open(candidates.front().path, nullptr);
  if (!device) {
    std::fprintf(stderr, "poll_floor: the controller could not be opened\n");
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  auto next = Clock::now();
  unsigned polls = 0;
  while (Clock::now() < end) {
    try {
      hlv::PollController(device.get());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "poll_floor: %s\n", e.what());
      return 1;
    }
    ++polls;
    if (countAsked) {
      countAsked = 0;
      WriteCount(countFile, polls);
    }
    next += std::chrono::milliseconds(hlv::POLL_INTERVAL_MS);
    std::this_thread::sleep_until(next);
  }
  return 0;
}
