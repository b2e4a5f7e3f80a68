// Helpers for tests that drive real windows.
#pragma once

#include <chrono>
#include <functional>

namespace hlvtest {

// Runs the toolkit's event processing (timers, paints, idle) for this long.
void PumpEvents(std::chrono::milliseconds duration);

// Runs event processing until done() holds or the time runs out; returns done().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace hlvtest
