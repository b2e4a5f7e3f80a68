/*
 * Checks the A/B comparison and the undo step that a switch between its sides leaves. Switch takes
 * the settings as they stand on the side being left, stores them there and returns those of the
 * other side.
 */
#include "settings/ab_compare.h"

#include <gtest/gtest.h>

namespace {

hlv::SettingsSnapshot WithBending(int value) {
  hlv::SettingsSnapshot snapshot;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) snapshot[s] = hlv::DefaultSlotValues(s);
  snapshot[0].curveParams[hlv::PARAM_BENDING] = value;
  return snapshot;
}

int Bending(const hlv::SettingsSnapshot& snapshot) { return snapshot[0].curveParams[hlv::PARAM_BENDING]; }

TEST(ABCompare, EachSideKeepsItsOwnEditsAcrossSwitches) {
  hlv::ABCompare ab;
  EXPECT_EQ(ab.Active(), 0);
  // B starts as A stands.
  EXPECT_EQ(Bending(ab.Switch(WithBending(40))), 40);
  EXPECT_EQ(ab.Active(), 1);
  // B is edited, A comes back as it was, and B again with its edit.
  EXPECT_EQ(Bending(ab.Switch(WithBending(200))), 40);
  EXPECT_EQ(ab.Active(), 0);
  // A leaves with 50 and B returns with the 200 it left with; edits reach a side just through the
  // argument of Switch.
  EXPECT_EQ(Bending(ab.Switch(WithBending(50))), 200);
  EXPECT_EQ(Bending(ab.Switch(WithBending(210))), 50);
  EXPECT_EQ(Bending(ab.Switch(WithBending(50))), 210);
}

TEST(UndoHistory, AnABSwitchIsAStepEvenWhenBothSidesAreAlike) {
  hlv::UndoHistory history;
  const hlv::SettingsSnapshot same = WithBending(40);
  // Before and after are equal, yet the step must be kept; the last argument marks it as a switch.
  history.Record("Switch to B", same, same, std::string(), true);
  ASSERT_TRUE(history.CanUndo());
  EXPECT_TRUE(history.UndoIsABSwitch());
  history.Undo(same);
  EXPECT_TRUE(history.RedoIsABSwitch());
}

}  // namespace
