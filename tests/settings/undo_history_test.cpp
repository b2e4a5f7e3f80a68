/*
 * Checks how recorded settings changes become undo steps. The tests act as the owner of the shown
 * settings: they pass Record the snapshot before and after a change, then replace their own copy
 * with what Undo or Redo returns. Drag plays one slider movement as several records sharing a key
 * and closes it with EndMerge, so a whole movement counts as at most one step.
 */
#include "settings/undo_history.h"

#include <gtest/gtest.h>

namespace {

hlv::SettingsSnapshot Defaults() {
  hlv::SettingsSnapshot snapshot;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) snapshot[s] = hlv::DefaultSlotValues(s);
  return snapshot;
}

// The snapshot comes in by value, so the caller's copy stays as it was and can still serve as the
// "before" state for Record.
hlv::SettingsSnapshot WithBending(hlv::SettingsSnapshot snapshot, int value, int slot = 0) {
  snapshot[slot].curveParams[hlv::PARAM_BENDING] = value;
  return snapshot;
}

// The events of one drag: 127 -> 120 -> 100 -> 80 on one slider.
void Drag(hlv::UndoHistory& history, hlv::SettingsSnapshot& shown, std::initializer_list<int> positions) {
  for (int value : positions) {
    const hlv::SettingsSnapshot next = WithBending(shown, value);
    // The last argument is the merge key: records in a row with the same key grow one step until
    // EndMerge closes it.
    history.Record("Bending on Breath", shown, next, "slider 0");
    shown = next;
  }
  history.EndMerge();
}

TEST(UndoHistory, ADragIsOneStepAndTheNextDragAnother) {
  hlv::UndoHistory history;
  hlv::SettingsSnapshot shown = Defaults();
  Drag(history, shown, {120, 100, 80});
  EXPECT_EQ(history.UndoSteps(), 1u);
  Drag(history, shown, {70, 60});
  EXPECT_EQ(history.UndoSteps(), 2u) << "a new drag of the same slider is a step of its own";
  EXPECT_EQ(history.UndoName(), "Bending on Breath");

  shown = history.Undo(shown);
  EXPECT_EQ(shown[0].curveParams[hlv::PARAM_BENDING], 80);
  // The first drag is undone from 80 straight to 127; its positions 120 and 100 were merged away.
  shown = history.Undo(shown);
  EXPECT_EQ(shown[0].curveParams[hlv::PARAM_BENDING], 127);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_EQ(history.UndoName(), "");
  shown = history.Redo(shown);
  EXPECT_EQ(shown[0].curveParams[hlv::PARAM_BENDING], 80);
  EXPECT_EQ(history.RedoName(), "Bending on Breath");
}

TEST(UndoHistory, ChangesOfOtherKindsAreNotMergedIntoADrag) {
  hlv::UndoHistory history;
  hlv::SettingsSnapshot shown = Defaults();
  hlv::SettingsSnapshot next = WithBending(shown, 90);
  history.Record("Bending on Breath", shown, next, "slider 0");
  shown = next;
  // No end of drag came (a combo took the focus meanwhile): still two steps.
  next = shown;
  next[0].midiChannel = 4;
  history.Record("MIDI Channel on Breath", shown, next);
  shown = next;
  // Slot 1 has a key of its own, so this is a third step although the setting is again bending.
  next = WithBending(shown, 60, 1);
  history.Record("Bending on Bite", shown, next, "slider 1");
  EXPECT_EQ(history.UndoSteps(), 3u);
}

TEST(UndoHistory, ANewChangeClearsRedo) {
  hlv::UndoHistory history;
  hlv::SettingsSnapshot shown = Defaults();
  Drag(history, shown, {100});
  Drag(history, shown, {50});
  shown = history.Undo(shown);
  ASSERT_TRUE(history.CanRedo());
  hlv::SettingsSnapshot next = shown;
  next[2].midiCC = 20;
  history.Record("MIDI CC on Nod", shown, next);
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.RedoName(), "");
  EXPECT_EQ(history.UndoSteps(), 2u);
}

TEST(UndoHistory, NothingChangedIsNoStepAndDoesNotClearRedo) {
  hlv::UndoHistory history;
  hlv::SettingsSnapshot shown = Defaults();
  Drag(history, shown, {100});
  shown = history.Undo(shown);
  history.Record("Reset sensitivity on Breath", shown, shown);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_TRUE(history.CanRedo());
  // A drag that comes back to where it began leaves no step either.
  Drag(history, shown, {110, 127});
  EXPECT_FALSE(history.CanUndo());
}

TEST(UndoHistory, BeyondTheLimitTheOldestChangesGo) {
  hlv::UndoHistory history(3);
  hlv::SettingsSnapshot shown = Defaults();
  for (int value : {10, 20, 30, 40, 50}) Drag(history, shown, {value});
  EXPECT_EQ(history.UndoSteps(), 3u);
  while (history.CanUndo()) shown = history.Undo(shown);
  // Recorded were 127 to 10, 10 to 20, 20 to 30, 30 to 40 and 40 to 50. The limit of 3 keeps the
  // last three, so undoing them all ends at 20.
  EXPECT_EQ(shown[0].curveParams[hlv::PARAM_BENDING], 20) << "the two oldest changes are gone";
}

TEST(UndoHistory, UndoTakesBackOnlyWhatTheChangeChanged) {
  hlv::UndoHistory history;
  hlv::SettingsSnapshot shown = Defaults();
  Drag(history, shown, {100});
  // A reconnection brought the controller's symmetry meanwhile.
  shown[0].curveParams[hlv::PARAM_SYMMETRY] = 30;
  // Undo gets the current snapshot and puts back just the bending; returning the stored "before"
  // snapshot whole would lose the symmetry of 30.
  shown = history.Undo(shown);
  EXPECT_EQ(shown[0].curveParams[hlv::PARAM_BENDING], 127);
  EXPECT_EQ(shown[0].curveParams[hlv::PARAM_SYMMETRY], 30);
}

}  // namespace
