/*
 * Checks the rule that no two sensors may send the same MIDI combination, and the texts and the
 * swap built on it. The pair rule comes first, then its use over four slots, then the messages
 * that name a clashing sensor. The swap test ties these together: it takes the partner
 * MidiSwapPartner finds, exchanges the assignments and asks AnyMidiConflict whether a clash is
 * left. An assignment's place in its array is its slot, which also picks the sensor's name from
 * kNames.
 */
#include "settings/midi_rules.h"

#include <gtest/gtest.h>

#include <tuple>

#include "settings/sensor_settings.h"

namespace {

using hlv::MidiAssignment;

constexpr int CC = hlv::MSG_CONTROL_CHANGE;
constexpr int AT = hlv::MSG_AFTERTOUCH;
constexpr int PB_UP = hlv::MSG_PITCH_BEND_UP;
constexpr int PB_DOWN = hlv::MSG_PITCH_BEND_DOWN;
constexpr int PB_BOTH = hlv::MSG_PITCH_BEND_BOTH;
// A value of the channel field, not a flag of its own: stored channels run from 0 to 15 and this
// one follows them.
constexpr int OFF = hlv::CHANNEL_DISABLE;

struct PairCase {
  const char* name;
  MidiAssignment a;  // present, channel, message, cc
  MidiAssignment b;
  bool conflict;
};

// The cc number counts just between two control changes. The pitch bend kinds clash with one
// another whatever their direction, since MIDI has one pitch bend per channel and two sensors
// would overwrite each other's value.
const PairCase PAIR_CASES[] = {
    {"same channel, control change, same number", {true, 0, CC, 7}, {true, 0, CC, 7}, true},
    {"control change on different numbers", {true, 0, CC, 7}, {true, 0, CC, 8}, false},
    {"same number on different channels", {true, 0, CC, 7}, {true, 1, CC, 7}, false},
    {"both aftertouch, numbers ignored", {true, 3, AT, 1}, {true, 3, AT, 99}, true},
    {"pitch bend up against down", {true, 0, PB_UP, 0}, {true, 0, PB_DOWN, 5}, true},
    {"pitch bend both against up", {true, 15, PB_BOTH, 0}, {true, 15, PB_UP, 0}, true},
    {"pitch bend on different channels", {true, 0, PB_UP, 0}, {true, 1, PB_DOWN, 0}, false},
    {"aftertouch against control change", {true, 0, AT, 2}, {true, 0, CC, 2}, false},
    {"aftertouch against pitch bend", {true, 0, AT, 2}, {true, 0, PB_UP, 2}, false},
    {"control change against pitch bend", {true, 0, CC, 2}, {true, 0, PB_BOTH, 2}, false},
    {"both disabled, otherwise identical", {true, OFF, CC, 2}, {true, OFF, CC, 2}, false},
    {"an absent slot never conflicts", {false, 0, CC, 2}, {true, 0, CC, 2}, false},
    {"absent on the other side too", {true, 0, PB_UP, 2}, {false, 0, PB_UP, 2}, false},
};

TEST(MidiRules, PairRule) {
  for (const PairCase& c : PAIR_CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hlv::MidiAssignmentsConflict(c.a, c.b), c.conflict);
    EXPECT_EQ(hlv::MidiAssignmentsConflict(c.b, c.a), c.conflict) << "the rule is symmetric";
  }
}

TEST(MidiRules, AnyConflictOverFourSlots) {
  // Two of the clashes lie in the last pair and between the first and last slot, so a search that
  // stops early or compares neighbours alone would fail here.
  struct SlotsCase {
    const char* name;
    std::array<MidiAssignment, 4> slots;
    bool conflict;
  };
  const SlotsCase cases[] = {
      {"start-up defaults", {{{true, 0, CC, 2}, {true, 0, CC, 1}, {true, 0, CC, 12}, {true, 0, CC, 13}}},
       false},
      {"clash between the last two slots",
       {{{true, 0, CC, 2}, {true, 0, CC, 1}, {true, 4, AT, 0}, {true, 4, AT, 9}}}, true},
      {"clash between the first and the last slot",
       {{{true, 2, PB_UP, 0}, {true, 0, CC, 1}, {true, 0, CC, 12}, {true, 2, PB_DOWN, 0}}}, true},
      {"only one slot present",
       {{{false, 0, CC, 2}, {true, 0, CC, 2}, {false, 0, CC, 2}, {false, 0, CC, 2}}}, false},
      {"no slot present", {{{false, 0, CC, 2}, {false, 0, CC, 2}, {false, 0, CC, 2}, {false, 0, CC, 2}}},
       false},
  };
  for (const SlotsCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hlv::AnyMidiConflict(c.slots), c.conflict);
  }
}

// Just the field and the sensor's name vary; the sentence around them is compared to the letter.
TEST(MidiRules, RefusalMessageNamesTheComboAndTheSensor) {
  EXPECT_EQ(hlv::MidiRefusalMessage(hlv::MidiField::CC, "Bite"),
            "Failed changing MIDI CC for Bite sensor. No two sensors must be set to the same combination of "
            "MIDI Channel, Message or CCs");
  EXPECT_EQ(hlv::MidiRefusalMessage(hlv::MidiField::Message, "Breath"),
            "Failed changing MIDI Message for Breath sensor. No two sensors must be set to the same combination "
            "of MIDI Channel, Message or CCs");
  EXPECT_EQ(hlv::MidiRefusalMessage(hlv::MidiField::Channel, "Tilt"),
            "Failed changing MIDI Channel for Tilt sensor. No two sensors must be set to the same combination "
            "of MIDI Channel, Message or CCs");
}

const hlv::MidiSensorNames kNames = {"Breath", "Bite", "Nod", "Tilt"};

TEST(MidiRules, ConflictNoteNamesTheSensorHoldingTheCombination) {
  // changed is the slot the user has just altered, or -1 when nothing was altered and the note can
  // tell of a stored clash alone.
  struct Case {
    const char* name;
    std::array<MidiAssignment, 4> slots;
    int changed;
    std::string note;
  };
  // When the changed slot clashes, the note describes what its partner sends: slot 1 asks for
  // Pitch Bend Down, but the text says Up, which slot 0 holds. When the clash lies between two
  // other slots, both are named in slot order. Stored channel 9 is shown as channel 10. A bare
  // {false} is an absent slot whose other fields don't matter.
  const Case cases[] = {
      {"CC taken by the first slot",
       {{{true, 0, CC, 2}, {true, 0, CC, 2}, {true, 0, CC, 12}, {true, 0, CC, 13}}}, 1,
       "Breath already sends CC 2 [Breath Controller] on channel 1"},
      {"the partner may come after the changed slot",
       {{{true, 0, CC, 2}, {true, 0, CC, 1}, {true, 0, CC, 12}, {true, 0, CC, 12}}}, 2,
       "Tilt already sends CC 12 [Effect Control 1] on channel 1"},
      {"a number without a name", {{{true, 9, CC, 40}, {true, 9, CC, 40}, {false}, {false}}}, 0,
       "Bite already sends CC 40 on channel 10"},
      {"pitch bend names the partner's kind",
       {{{true, 5, PB_UP, 0}, {true, 5, PB_DOWN, 0}, {true, 0, CC, 12}, {true, 0, CC, 13}}}, 1,
       "Breath already sends Pitch Bend Up on channel 6"},
      {"aftertouch", {{{true, 0, CC, 2}, {true, 0, CC, 1}, {true, 15, AT, 12}, {true, 15, AT, 13}}}, 3,
       "Nod already sends Aftertouch on channel 16"},
      {"a stored clash between two other slots",
       {{{true, 0, CC, 2}, {true, 0, CC, 1}, {true, 3, AT, 0}, {true, 3, AT, 0}}}, 0,
       "Nod and Tilt already clash on channel 4"},
      {"nothing changed: the stored clash",
       {{{true, 0, CC, 5}, {true, 0, CC, 1}, {true, 0, CC, 5}, {true, 0, CC, 13}}}, -1,
       "Breath and Nod already clash on channel 1"},
      {"no clash", {{{true, 0, CC, 2}, {true, 0, CC, 1}, {true, 0, CC, 12}, {true, 0, CC, 13}}}, 1, ""},
      {"an absent partner holds nothing", {{{false, 0, CC, 2}, {true, 0, CC, 2}, {false}, {false}}}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hlv::MidiConflictNote(c.slots, kNames, c.changed), c.note);
  }
}

TEST(MidiRules, SwapGivesTheChangedSensorWhatItAskedForAndThePartnerItsOldAssignment) {
  using Slots = std::array<MidiAssignment, 4>;
  // No two of these clash: slots 1 and 3 both send CC 1, but on different channels, and slot 2
  // sends pitch bend, so its 12 is ignored.
  const Slots stored = {{{true, 0, CC, 2}, {true, 0, CC, 1}, {true, 0, PB_UP, 12}, {true, 1, CC, 1}}};
  // Gives a copy of stored with one slot replaced, so that a proposal differs from it in that slot
  // alone.
  const auto with = [&stored](int slot, MidiAssignment proposal) {
    Slots proposed = stored;
    proposed[slot] = proposal;
    return proposed;
  };
  struct Case {
    const char* name;
    Slots stored, proposed;
    int changed;
    int partner;
  };
  // Slot 3 moving to channel 0 meets slot 1 there, and the swap sends slot 1 to channel 1 with CC
  // 1. In the case with a stored clash, slots 0 and 1 both send CC 2; giving slot 2 the old CC 2
  // of slot 0 would leave it clashing with slot 1, so the answer is -1. A second changed slot also
  // rules a swap out, since stored and proposed then differ by more than one request.
  const Case cases[] = {
      {"a CC another sensor sends", stored, with(0, {true, 0, CC, 1}), 0, 1},
      {"a channel that puts it on another's CC", stored, with(3, {true, 0, CC, 1}), 3, 1},
      {"another pitch bend kind", stored, with(1, {true, 0, PB_DOWN, 1}), 1, 2},
      {"no clash, nothing to swap", stored, with(0, {true, 0, CC, 7}), 0, -1},
      {"nothing changed", stored, stored, -1, -1},
      {"a clash already stored would stay after a swap",
       {{{true, 0, CC, 2}, {true, 0, CC, 2}, {true, 0, CC, 12}, {false}}},
       {{{true, 0, CC, 12}, {true, 0, CC, 2}, {true, 0, CC, 12}, {false}}}, 0, -1},
      {"another slot changed as well", stored,
       {{{true, 0, CC, 1}, {true, 0, CC, 1}, {true, 0, PB_UP, 12}, {true, 1, CC, 5}}}, 0, -1},
      {"an absent sensor holds nothing",
       {{{true, 0, CC, 2}, {false, 0, CC, 1}, {false}, {false}}},
       {{{true, 0, CC, 1}, {false, 0, CC, 1}, {false}, {false}}}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int partner = hlv::MidiSwapPartner(c.stored, c.proposed, c.changed);
    EXPECT_EQ(partner, c.partner);
    // Without a partner there is nothing to exchange, and -1 must not be used as an index below.
    if (partner < 0) continue;
    // The swap the window makes of it.
    hlv::SlotValues asker, holder;
    const auto give = [](hlv::SlotValues& v, const MidiAssignment& a) {
      v.midiChannel = a.channel;
      v.midiMessage = a.message;
      v.midiCC = a.cc;
    };
    // Both start from the stored values. The proposal is handed over separately, because the
    // partner is to receive the asker's old assignment, not the one asked for.
    give(asker, c.stored[c.changed]);
    give(holder, c.stored[partner]);
    hlv::SwapMidiAssignments(asker, holder, c.proposed[c.changed]);
    // Built from stored, not from proposed, so the check covers the two exchanged slots together
    // with the untouched ones.
    Slots swapped = c.stored;
    swapped[c.changed] = {true, asker.midiChannel, asker.midiMessage, asker.midiCC};
    swapped[partner] = {true, holder.midiChannel, holder.midiMessage, holder.midiCC};
    EXPECT_EQ(std::make_tuple(asker.midiChannel, asker.midiMessage, asker.midiCC),
              std::make_tuple(c.proposed[c.changed].channel, c.proposed[c.changed].message,
                              c.proposed[c.changed].cc))
        << "the changed sensor has what it asked for";
    // The partner takes over channel, message and number as a whole: in the first case slot 0 gets
    // CC 1 and slot 1 gets CC 2.
    EXPECT_EQ(std::make_tuple(holder.midiChannel, holder.midiMessage, holder.midiCC),
              std::make_tuple(c.stored[c.changed].channel, c.stored[c.changed].message, c.stored[c.changed].cc));
    // This is the condition for offering a swap at all: it must leave no clash between any slots.
    EXPECT_FALSE(hlv::AnyMidiConflict(swapped));
  }
}

TEST(MidiRules, CCUsersNoteNamesTheNumbersOtherSensorsUse) {
  struct Case {
    const char* name;
    std::array<MidiAssignment, 4> slots;
    // The slot the note is written for; its own number is left out unless another sensor uses it
    // too.
    int forSlot;
    std::string note;
  };
  // Numbers are sorted, but the names behind one number stay in slot order. Channels play no part
  // here: 40 on channels 0 and 1 gives one entry with three names. The last case leaves nobody to
  // list, as Bite is absent, Nod is disabled and Tilt sends pitch bend, so the note is empty.
  const Case cases[] = {
      {"start-up: the three other sensors' numbers, in number order",
       {{{true, 0, CC, 12}, {true, 0, CC, 1}, {true, 0, CC, 2}, {true, 0, CC, 13}}}, 1,
       "Other sensors use 2 (Nod), 12 (Breath), 13 (Tilt)"},
      {"one number on two channels names both",
       {{{true, 0, CC, 40}, {true, 1, CC, 40}, {true, 0, CC, 40}, {true, 0, CC, 13}}}, 3,
       "Other sensors use 40 (Breath, Bite, Nod)"},
      {"absent, disabled and non-CC sensors use no number",
       {{{true, 0, CC, 7}, {false, 0, CC, 2}, {true, hlv::CHANNEL_DISABLE, CC, 12}, {true, 0, PB_BOTH, 13}}}, 0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hlv::MidiCCUsersNote(c.slots, kNames, c.forSlot), c.note);
  }
}

TEST(MidiRules, ComboTexts) {
  // An item's position is the stored channel, so the text is one higher than its index, and the
  // entry for a disabled sensor comes last.
  const auto channels = hlv::MidiChannelItems();
  ASSERT_EQ(channels.size(), 17u);
  EXPECT_EQ(channels[0], "1");
  EXPECT_EQ(channels[15], "16");
  EXPECT_EQ(channels[hlv::CHANNEL_DISABLE], "Disable");

  EXPECT_EQ(hlv::MidiMessageItems(),
            (std::vector<std::string>{"Control Change", "Aftertouch", "Pitch Bend Up",
                                      "Pitch Bend Down", "Pitch Bend Both"}));

  const auto ccs = hlv::MidiCCItems();
  ASSERT_EQ(ccs.size(), 128u);
  // One-digit numbers get four spaces before the bracket and two-digit ones get two. A number
  // without a name stands alone, with no trailing spaces.
  const std::pair<int, const char*> spots[] = {
      {0, "0    [Bank Select]"},   {2, "2    [Breath Controller]"}, {4, "4"},
      {9, "9"},                  {10, "10  [Pan]"},               {19, "19  [General Purpose 4]"},
      {20, "20"},                {64, "64  [Sustain On/Off]"},    {79, "79  [Sound Controller 10]"},
      {84, "84  [Portamento Control]"}, {90, "90"},               {95, "95  [Effects 5 Depth]"},
      {100, "100"},              {127, "127"},
  };
  for (const auto& spot : spots) EXPECT_EQ(ccs[spot.first], spot.second);
}

}  // namespace
