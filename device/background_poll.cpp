/*
 * Runs a polling loop on its own thread and gathers fresh sensor values, or the error that ended
 * it, in seen. The mutex guards seen and stopping, and wake cuts the wait between polls short.
 * After a failure the thread stays joinable, so Start does nothing until Stop has joined it.
 */
#include "device/background_poll.h"

#include <exception>
#include <utility>

namespace hlv {

BackgroundPoll::BackgroundPoll(std::function<void()> onFailure) : onFailure(std::move(onFailure)) {}

// Destroying a joinable std::thread would terminate the program.
BackgroundPoll::~BackgroundPoll() { Stop(); }

void BackgroundPoll::Start(ControllerTransport* device, std::chrono::milliseconds interval) {
  if (thread.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    stopping = false;
    seen = Seen{};
  }
  thread = std::thread([this, device, interval] { Run(device, interval); });
}

std::optional<BackgroundPoll::Seen> BackgroundPoll::Stop() {
  if (!thread.joinable()) return std::nullopt;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  wake.notify_one();
  thread.join();
  // The joined thread can no longer write seen, so no lock is needed.
  return std::move(seen);
}

int BackgroundPoll::Polls() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return seen.polls;
}

bool BackgroundPoll::Failed() const {
  const std::lock_guard<std::mutex> lock(mutex);
  return thread.joinable() && seen.failed;
}

void BackgroundPoll::Run(ControllerTransport* device, std::chrono::milliseconds interval) {
  Clock::time_point next = Clock::now() + interval;
  std::unique_lock<std::mutex> lock(mutex);
  while (!wake.wait_until(lock, next, [this] { return stopping; })) {
    // The poll runs unlocked: Stop waits for it by joining.
    lock.unlock();
    PollValues values;
    std::string error;
    try {
      values = PollController(device);
    } catch (const std::exception& e) {
      error = e.what();
      // Empty text means success below.
      if (error.empty()) error = "poll failed";
    }
    const Clock::time_point now = Clock::now();
    lock.lock();
    if (!error.empty()) {
      seen.failed = true;
      seen.error = std::move(error);
      lock.unlock();
      // Unlocked, so the callback may call Failed; calling Stop here would join the thread to
      // itself.
      onFailure();
      return;
    }
    ++seen.polls;
    for (int k = 0; k < SENSOR_SLOTS; ++k) {
      if (values.fresh[k]) seen.fresh[k] = FreshValue{values.value[k], now};
    }
    // A stall (a suspended laptop, a slow reply) is not made up for with a
    // burst of polls.
    next += interval;
    // With a 100 ms interval, a poll due at 0 and ending at 250 puts the next at 350, not 100.
    if (next < now) next = now + interval;
  }
}

}  // namespace hlv
