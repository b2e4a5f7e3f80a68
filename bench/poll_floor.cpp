// The floor for the cost of watching the controller while nobody looks: a
// plain loop that opens the first controller and polls it every 50 ms, as
// the window's poll does, with nothing else around it (no toolkit, no
// window). Runs for the number of seconds given (default 20), then ends.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "device/controller.h"
#include "device/discovery.h"
#include "device/timing.h"
#include "device/transport.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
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
  while (Clock::now() < end) {
    try {
      hlv::PollController(device.get());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "poll_floor: %s\n", e.what());
      return 1;
    }
    next += std::chrono::milliseconds(hlv::POLL_INTERVAL_MS);
    std::this_thread::sleep_until(next);
  }
  return 0;
}
