// The window's settings as they were before and after each change the user
// made, so that any change can be taken back and made again.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>

#include "settings/sensor_settings.h"

namespace hlv {

// What the user edits, of every slot: one state of the window's settings.
using SettingsSnapshot = std::array<SlotValues, SENSOR_SLOTS>;

bool SameSlotValues(const SlotValues& a, const SlotValues& b);
bool SameSnapshot(const SettingsSnapshot& a, const SettingsSnapshot& b);
// `current` with every setting that differs between `from` and `to` set to
// its value in `to`.
SettingsSnapshot CarryChange(const SettingsSnapshot& current, const SettingsSnapshot& from,
                             const SettingsSnapshot& to);

constexpr size_t UNDO_LIMIT = 100;  // the oldest changes go first beyond this

class UndoHistory {
 public:
  explicit UndoHistory(size_t limit = UNDO_LIMIT) : limit(limit == 0 ? 1 : limit) {}

  // A change from `before` to `after`, named as the menu shows it ("Bending
  // on Breath"). Changes with the same non-empty `mergeKey` in a row are one
  // step (the events of one slider drag) until EndMerge. A change that
  // changed nothing is not kept. Every kept change forgets what was undone.
  // A switch between the A and B settings is kept even when both are alike,
  // so that taking it back switches back.
  void Record(const std::string& name, const SettingsSnapshot& before, const SettingsSnapshot& after,
              const std::string& mergeKey = std::string(), bool abSwitch = false);
  // The next change is a step of its own (the drag ended).
  void EndMerge() { mergeOpen = false; }

  bool CanUndo() const { return !done.empty(); }
  bool CanRedo() const { return !undone.empty(); }
  // The name of the change Undo or Redo would take; empty when there is none.
  std::string UndoName() const;
  std::string RedoName() const;
  // Whether the change Undo or Redo would take is an A/B switch.
  bool UndoIsABSwitch() const { return !done.empty() && done.back().abSwitch; }
  bool RedoIsABSwitch() const { return !undone.empty() && undone.back().abSwitch; }

  // Takes the last change back from `current`: the settings it changed get
  // their values from before it, every other setting stays as it is now (a
  // reconnection may have changed those since). Only when CanUndo.
  SettingsSnapshot Undo(const SettingsSnapshot& current);
  // Makes the last undone change again, the same way. Only when CanRedo.
  SettingsSnapshot Redo(const SettingsSnapshot& current);

  size_t UndoSteps() const { return done.size(); }
  size_t RedoSteps() const { return undone.size(); }

 private:
  struct Step {
    std::string name;
    SettingsSnapshot before, after;
    std::string mergeKey;
    bool abSwitch = false;
  };
  size_t limit;
  std::deque<Step> done;
  std::deque<Step> undone;
  bool mergeOpen = false;

  SettingsSnapshot MoveStep(std::deque<Step>& from, std::deque<Step>& to, const SettingsSnapshot& current,
                            bool backwards);
};

}  // namespace hlv
