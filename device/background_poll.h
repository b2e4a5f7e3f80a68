// Polling the controller on a thread of its own while nobody can see the
// window. The window's thread then sleeps: polled from the toolkit's main
// loop, every poll also wakes the toolkit (its timers, idle handlers and
// event sources), which costs more than the poll itself.
//
// Only one side uses the device at a time: Start hands it to the thread,
// Stop waits for a poll under way to end and hands it back.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "device/controller.h"
#include "device/transport.h"

namespace hlv {

class BackgroundPoll {
 public:
  using Clock = std::chrono::steady_clock;

  // A slot's last fresh value while the thread polled, and when it came.
  struct FreshValue {
    int value = 0;
    Clock::time_point when;
  };

  // What the thread saw between Start and Stop.
  struct Seen {
    std::array<std::optional<FreshValue>, SENSOR_SLOTS> fresh;
    int polls = 0;        // polls that got their reply
    bool failed = false;  // the last poll failed, which ended the polling
    // Its error text (never empty when failed). The window says only that
    // the controller went away, as for a failed poll of its own.
    std::string error;
  };

  // onFailure runs on the polling thread right after a failed poll, which is
  // its last; the device stays the thread's until Stop.
  explicit BackgroundPoll(std::function<void()> onFailure);
  ~BackgroundPoll();  // Stop
  BackgroundPoll(const BackgroundPoll&) = delete;
  BackgroundPoll& operator=(const BackgroundPoll&) = delete;

  // Polls device every interval, the first one interval from now, until Stop
  // or a failure. The device must outlive the polling. No effect while it
  // holds a device already.
  void Start(ControllerTransport* device, std::chrono::milliseconds interval);

  // True from Start to Stop, also after a failure ended the polling.
  bool HoldsDevice() const { return thread.joinable(); }

  // Ends the polling, waiting for a poll under way, and returns what was
  // seen; nothing when it held no device.
  std::optional<Seen> Stop();

  // Polls answered so far in this run; for tests that wait for the thread.
  int Polls() const;

  // True once a poll of this run failed (the run is over, the device still
  // the thread's until Stop).
  bool Failed() const;

 private:
  void Run(ControllerTransport* device, std::chrono::milliseconds interval);

  std::function<void()> onFailure;
  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  Seen seen;
  std::thread thread;
};

}  // namespace hlv
