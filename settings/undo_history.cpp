/*
 * Keeps two stacks of steps, done and undone, where each step holds a whole snapshot from before
 * and after one change. Record puts a step on done, or widens the newest one during a drag, and a
 * newly added step empties undone. Undo and Redo move one step between the stacks and return the
 * caller's current settings with just that step's differences applied, so the caller must put the
 * returned snapshot into effect itself.
 */
#include "settings/undo_history.h"

namespace hlv {

bool SameSlotValues(const SlotValues& a, const SlotValues& b) {
  return a.midiChannel == b.midiChannel && a.midiCC == b.midiCC && a.deviceOption == b.deviceOption &&
         a.midiMessage == b.midiMessage && a.curveParams == b.curveParams;
}

bool SameSnapshot(const SettingsSnapshot& a, const SettingsSnapshot& b) {
  for (size_t s = 0; s < a.size(); ++s) {
    if (!SameSlotValues(a[s], b[s])) return false;
  }
  return true;
}

SettingsSnapshot CarryChange(const SettingsSnapshot& current, const SettingsSnapshot& from,
                             const SettingsSnapshot& to) {
  SettingsSnapshot result = current;
  for (size_t s = 0; s < result.size(); ++s) {
    auto carry = [](int& value, int before, int after) {
      if (before != after) value = after;
    };
    carry(result[s].midiChannel, from[s].midiChannel, to[s].midiChannel);
    carry(result[s].midiCC, from[s].midiCC, to[s].midiCC);
    carry(result[s].deviceOption, from[s].deviceOption, to[s].deviceOption);
    carry(result[s].midiMessage, from[s].midiMessage, to[s].midiMessage);
    for (size_t j = 0; j < result[s].curveParams.size(); ++j) {
      carry(result[s].curveParams[j], from[s].curveParams[j], to[s].curveParams[j]);
    }
  }
  return result;
}

void UndoHistory::Record(const std::string& name, const SettingsSnapshot& before, const SettingsSnapshot& after,
                         const std::string& mergeKey, bool abSwitch) {
  // Merging needs an open run: EndMerge, an undo, a redo or a change with an empty key closes it,
  // so a later drag with the same key starts its own step.
  const bool merges = !abSwitch && mergeOpen && !mergeKey.empty() && !done.empty() && done.back().mergeKey == mergeKey;
  if (merges) {
    // `before` stays that of the first event: a drag over 10, 12 and 15 becomes one step from 10
    // to 15.
    done.back().after = after;
    // A drag that came back to where it started changed nothing.
    if (SameSnapshot(done.back().before, after)) {
      done.pop_back();
      mergeOpen = false;
    }
    return;
  }
  if (SameSnapshot(before, after) && !abSwitch) return;
  undone.clear();
  done.push_back({name, before, after, mergeKey, abSwitch});
  // The constructor keeps limit at 1 or more, so the step just added survives.
  if (done.size() > limit) done.pop_front();
  mergeOpen = !mergeKey.empty();
}

std::string UndoHistory::UndoName() const { return done.empty() ? std::string() : done.back().name; }

std::string UndoHistory::RedoName() const { return undone.empty() ? std::string() : undone.back().name; }

// Moves the last step of `from` onto `to` and carries it over `current`:
// backwards for an undo, forwards for a redo.
SettingsSnapshot UndoHistory::MoveStep(std::deque<Step>& from, std::deque<Step>& to, const SettingsSnapshot& current,
                                       bool backwards) {
  mergeOpen = false;
  // A copy, since pop_back would leave a reference dangling.
  const Step step = from.back();
  from.pop_back();
  to.push_back(step);
  return backwards ? CarryChange(current, step.after, step.before) : CarryChange(current, step.before, step.after);
}

SettingsSnapshot UndoHistory::Undo(const SettingsSnapshot& current) { return MoveStep(done, undone, current, true); }

SettingsSnapshot UndoHistory::Redo(const SettingsSnapshot& current) { return MoveStep(undone, done, current, false); }

}  // namespace hlv
