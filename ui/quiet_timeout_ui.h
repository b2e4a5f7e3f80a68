// A one-shot timeout that does not wake the toolkit's idle pass.
//
// A toolkit timer (wxTimer) ends every tick with an idle pass over the whole
// program; for the poll of a window nobody can see, that pass is most of what
// the program costs beyond the poll itself. A quiet timeout runs its function
// from the event loop and nothing after it. Only GTK has one: elsewhere Start
// returns false and the caller keeps its toolkit timer.
#pragma once

#include <functional>

class QuietTimeout {
 public:
  QuietTimeout() = default;
  QuietTimeout(const QuietTimeout&) = delete;
  QuietTimeout& operator=(const QuietTimeout&) = delete;
  ~QuietTimeout() { Stop(); }

  // Calls `fired` once, `milliseconds` from now, unless stopped first; a
  // timeout still armed is stopped. False where there is no quiet timeout.
  bool Start(int milliseconds, std::function<void()> fired);
  void Stop();
  bool IsRunning() const { return source != 0; }
  int Interval() const { return interval; }  // as last started

 private:
  unsigned source = 0;  // the event loop's source while armed, 0 otherwise
  std::function<void()> fired;
  int interval = 0;
};
