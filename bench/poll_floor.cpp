// The floor for the cost of watching the controller while nobody looks: a
// plain loop that opens the first controller and polls it every 50 ms, as
// the window's poll does, with nothing else around it (no toolkit, no
// window). Runs for the number of seconds given (default 20), then ends.
// With a file name after the seconds it keeps the number of polls done so
// far in that file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "device/controller.h"
#include "device/discovery.h"
#include "device/timing.h"
#include "device/transport.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  const std::string countFile = argc > 2 ? argv[2] : "";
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
    if (!countFile.empty() && polls % 10 == 0) {
      // Replaced in one step, so that a reader never finds it empty.
      const std::string fresh = countFile + ".new";
      if (FILE* file = std::fopen(fresh.c_str(), "w")) {
        std::fprintf(file, "%u\n", polls);
        std::fclose(file);
        std::rename(fresh.c_str(), countFile.c_str());
      }
    }
    next += std::chrono::milliseconds(hlv::POLL_INTERVAL_MS);
    std::this_thread::sleep_until(next);
  }
  return 0;
}
