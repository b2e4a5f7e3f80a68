// Two complete sets of settings, A and B, to compare while playing: the
// window shows the active one, and a switch keeps what it shows as that one
// and shows the other.
#pragma once

#include <array>

#include "settings/undo_history.h"

namespace hlv {

class ABCompare {
 public:
  // 0 while A is shown, 1 while B is.
  int Active() const { return active; }
  // Keeps `shown` as the active set and makes the other one active: the
  // settings to show now. Until B was first left, it starts as a copy of A.
  SettingsSnapshot Switch(const SettingsSnapshot& shown);

 private:
  std::array<SettingsSnapshot, 2> kept{};
  bool bKept = false;
  int active = 0;
};

}  // namespace hlv
