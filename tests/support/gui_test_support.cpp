#include "support/gui_test_support.h"

#include <thread>
#include <wx/app.h>
#include <wx/evtloop.h>

namespace hlvtest {

namespace {
void PumpOnce() {
  // Yield runs a temporary loop when none is active and returns once nothing
  // is pending; timers fire inside it when they are due.
  wxTheApp->Yield(true);
  wxTheApp->ProcessIdle();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
}  // namespace

void PumpEvents(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  do {
    PumpOnce();
  } while (std::chrono::steady_clock::now() < end);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    PumpOnce();
  }
  return true;
}

}  // namespace hlvtest
