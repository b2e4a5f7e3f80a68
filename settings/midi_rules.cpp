/*
 * Supplies the texts for MIDI channels, messages and controllers, and decides whether sensor slots
 * would send the same stream. The item lists for channels and messages are translations of the
 * plain name lists, so their indices agree. One pairwise test underlies the check of a whole set,
 * the note that explains a clash and the search for a swap partner; changing it changes what is
 * refused, explained and exchanged alike. The functions keep no state between calls, and their
 * arrays of slots and names share one slot order.
 */
#include "settings/midi_rules.h"

#include "app/text.h"

namespace hlv {

namespace {

// The well-known uses of controller numbers, by the names a readable preset
// keeps; the lists show them in the user's language.
struct CCName {
  int number;
  const char* name;
};
// Each number is used directly as an index by MidiCCItems, so it must stay within 0..127, and a
// repeated number would get two labels in the list. Numbers without an entry, such as 4 or 9, are
// shown bare.
const CCName CC_NAMES[] = {
    {0, N_("Bank Select")},
    {1, N_("Modulation Wheel")},
    {2, N_("Breath Controller")},
    {3, N_("Foot Controller")},
    {5, N_("Portamento Time")},
    {7, N_("Channel Volume")},
    {8, N_("Balance")},
    {10, N_("Pan")},
    {11, N_("Expression")},
    {12, N_("Effect Control 1")},
    {13, N_("Effect Control 2")},
    {16, N_("General Purpose 1")},
    {17, N_("General Purpose 2")},
    {18, N_("General Purpose 3")},
    {19, N_("General Purpose 4")},
    {64, N_("Sustain On/Off")},
    {65, N_("Portamento On/Off")},
    {66, N_("Sostenuto On/Off")},
    {67, N_("Soft On/Off")},
    {68, N_("Legato On/Off")},
    {69, N_("Hold 2 On/Off")},
    {70, N_("Sound Controller 1")},
    {71, N_("Sound Controller 2")},
    {72, N_("Sound Controller 3")},
    {73, N_("Sound Controller 4")},
    {74, N_("Sound Controller 5")},
    {75, N_("Sound Controller 6")},
    {76, N_("Sound Controller 7")},
    {77, N_("Sound Controller 8")},
    {78, N_("Sound Controller 9")},
    {79, N_("Sound Controller 10")},
    {80, N_("General Purpose 5")},
    {81, N_("General Purpose 6")},
    {82, N_("General Purpose 7")},
    {83, N_("General Purpose 8")},
    {84, N_("Portamento Control")},
    {91, N_("Effects 1 Depth")},
    {92, N_("Effects 2 Depth")},
    {93, N_("Effects 3 Depth")},
    {94, N_("Effects 4 Depth")},
    {95, N_("Effects 5 Depth")},
};

// The blanks between a number and its name in the list: four after a
// one-digit number, two after two, so that the names line up.
std::string CCListName(const CCName& name) {
  return std::string(name.number < 10 ? 4 : 2, ' ') + "[" + Tr(name.name) + "]";
}

bool IsPitchBend(int message) {
  return message >= MSG_PITCH_BEND_UP;
}

}  // namespace

std::vector<std::string> MidiChannelNames() {
  std::vector<std::string> items;
  for (int channel = 0; channel < CHANNEL_DISABLE; ++channel) {
    items.push_back(std::to_string(channel + 1));
  }
  // The loop adds sixteen entries, indices 0 to 15, so this one lands on index 16, which is
  // CHANNEL_DISABLE.
  items.push_back(N_("Disable"));
  return items;
}

std::vector<std::string> MidiChannelItems() {
  std::vector<std::string> items = MidiChannelNames();
  // Only the last entry is a word; the others are numerals and need no translation.
  items.back() = Tr(items.back().c_str());
  return items;
}

std::vector<std::string> MidiMessageNames() {
  return {N_("Control Change"), N_("Aftertouch"), N_("Pitch Bend Up"),
          N_("Pitch Bend Down"), N_("Pitch Bend Both")};
}

std::vector<std::string> MidiMessageItems() {
  std::vector<std::string> items = MidiMessageNames();
  for (std::string& item : items) item = Tr(item.c_str());
  return items;
}

std::vector<std::string> MidiCCItems() {
  std::vector<std::string> items;
  for (int n = 0; n < MIDI_CC_COUNT; ++n) {
    items.push_back(std::to_string(n));
  }
  for (const CCName& name : CC_NAMES) {
    items[std::size_t(name.number)] += CCListName(name);
  }
  return items;
}

std::string MidiCCName(int number) {
  for (const CCName& name : CC_NAMES) {
    if (name.number == number) return name.name;
  }
  return std::string();
}

std::string MidiChannelText(int channel) {
  // The stored value is an index: 0 gives "Channel 1" and 15 gives "Channel 16". Values outside
  // the combo, such as 17, fall through to the bare number instead of being renumbered.
  if (channel >= 0 && channel < CHANNEL_DISABLE) return FillIn(Tr("Channel %s"), {std::to_string(channel + 1)});
  if (channel == CHANNEL_DISABLE) return Tr("Disable");
  return std::to_string(channel);
}

std::string MidiMessageText(int message) {
  const std::vector<std::string> items = MidiMessageItems();
  if (message >= 0 && message < MIDI_MESSAGE_COUNT) return items[std::size_t(message)];
  return std::to_string(message);
}

std::string MidiCCText(int number) {
  const std::string name = MidiCCName(number);
  // An empty name means the table has no entry: 9 gives "9", while 10 gives "10 [Pan]" in the
  // user's language.
  return name.empty() ? std::to_string(number) : std::to_string(number) + " [" + Tr(name.c_str()) + "]";
}

bool MidiAssignmentsConflict(const MidiAssignment& a, const MidiAssignment& b) {
  if (!a.present || !b.present) return false;
  // The channels are equal by the time the second test runs, so checking one of them for Disable
  // covers both.
  if (a.channel != b.channel || a.channel == CHANNEL_DISABLE) return false;
  // Bend kinds clash with each other even when they differ: Up in one slot and Down in another on
  // the same channel is a conflict.
  if (IsPitchBend(a.message) && IsPitchBend(b.message)) return true;
  if (a.message == MSG_AFTERTOUCH && b.message == MSG_AFTERTOUCH) return true;
  return a.message == MSG_CONTROL_CHANGE && b.message == MSG_CONTROL_CHANGE && a.cc == b.cc;
}

bool AnyMidiConflict(const std::array<MidiAssignment, 4>& slots) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    for (std::size_t j = 0; j < slots.size(); ++j) {
      // A present slot on an enabled channel would normally match itself, hence the i != j.
      if (i != j && MidiAssignmentsConflict(slots[i], slots[j])) return true;
    }
  }
  return false;
}

namespace {

// What a slot sends, as the conflict note names it: "CC 2 [Breath
// Controller]", "Aftertouch", "Pitch Bend Up".
std::string SentText(const MidiAssignment& slot) {
  if (slot.message == MSG_CONTROL_CHANGE) return FillIn(Tr("CC %s"), {MidiCCText(slot.cc)});
  return MidiMessageText(slot.message);
}

}  // namespace

std::string MidiConflictNote(const std::array<MidiAssignment, 4>& slots, const MidiSensorNames& names,
                             int changedSlot) {
  // A changedSlot of -1 becomes the largest size_t, fails the range test below and goes straight
  // to the search over all pairs.
  const std::size_t changed = std::size_t(changedSlot);
  if (changed < slots.size()) {
    for (std::size_t j = 0; j < slots.size(); ++j) {
      if (j != changed && MidiAssignmentsConflict(slots[changed], slots[j])) {
        return FillIn(Tr("%1$s already sends %2$s on channel %3$s"),
                      {names[j], SentText(slots[j]), std::to_string(slots[j].channel + 1)});
      }
    }
  }
  // Reached when no slot was changed or the changed one clashes with nobody. Starting j after i
  // visits each pair once and names the lower slot first.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    for (std::size_t j = i + 1; j < slots.size(); ++j) {
      if (MidiAssignmentsConflict(slots[i], slots[j])) {
        return FillIn(Tr("%1$s and %2$s already clash on channel %3$s"),
                      {names[i], names[j], std::to_string(slots[i].channel + 1)});
      }
    }
  }
  return std::string();
}

int MidiSwapPartner(const std::array<MidiAssignment, 4>& stored, const std::array<MidiAssignment, 4>& proposed,
                    int changedSlot) {
  const std::size_t changed = std::size_t(changedSlot);
  // The unsigned comparison also rejects a changedSlot of -1. A stored set that already clashes is
  // turned down because exchanging two assignments could not be relied on to clear it.
  if (changed >= proposed.size() || AnyMidiConflict(stored)) return -1;
  int partner = -1;
  for (std::size_t j = 0; j < proposed.size(); ++j) {
    if (j == changed) continue;
    const MidiAssignment& a = proposed[j];
    const MidiAssignment& b = stored[j];
    if (a.present != b.present || a.channel != b.channel || a.message != b.message || a.cc != b.cc) return -1;
    if (MidiAssignmentsConflict(proposed[changed], a)) {
      if (partner >= 0) return -1;  // one swap cannot free what two hold
      partner = int(j);
    }
  }
  if (partner < 0) return -1;
  // Whole assignments change places, not just the edited field. If slot 0 sends CC 2 on channel 1
  // and picks channel 3, where slot 1 sends CC 2, slot 0 gets channel 3 and slot 1 gets channel 1
  // with CC 2. The resulting set is checked once more before the partner is offered.
  std::array<MidiAssignment, 4> swapped = stored;
  swapped[changed] = proposed[changed];
  swapped[std::size_t(partner)] = stored[changed];
  return AnyMidiConflict(swapped) ? -1 : partner;
}

// Groups sensor names by controller number first, so the text comes out in number order with the
// names of a shared number in slot order. Channels are not compared: a number is listed even if
// its user is on another channel, where it would not clash.
std::string MidiCCUsersNote(const std::array<MidiAssignment, 4>& slots, const MidiSensorNames& names, int forSlot) {
  std::array<std::vector<std::string>, MIDI_CC_COUNT> users;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    const MidiAssignment& other = slots[s];
    if (int(s) == forSlot || !other.present || other.channel == CHANNEL_DISABLE) continue;
    // The range test protects the index into users from a stored number outside 0..127.
    if (other.message != MSG_CONTROL_CHANGE || other.cc < 0 || other.cc >= MIDI_CC_COUNT) continue;
    users[std::size_t(other.cc)].push_back(names[s]);
  }
  std::string numbers;
  for (std::size_t n = 0; n < users.size(); ++n) {
    if (users[n].empty()) continue;
    if (!numbers.empty()) numbers += ", ";
    numbers += std::to_string(n) + " (";
    for (std::size_t i = 0; i < users[n].size(); ++i) numbers += (i > 0 ? ", " : "") + users[n][i];
    numbers += ")";
  }
  return numbers.empty() ? numbers : FillIn(Tr("Other sensors use %s"), {numbers});
}

std::string MidiRefusalMessage(MidiField field, const std::string& sensorName) {
  const char* format = "";
  switch (field) {
    case MidiField::CC:
      format = N_("Failed changing MIDI CC for %s sensor. No two sensors must be set to the same "
                  "combination of MIDI Channel, Message or CCs");
      break;
    case MidiField::Message:
      format = N_("Failed changing MIDI Message for %s sensor. No two sensors must be set to the same "
                  "combination of MIDI Channel, Message or CCs");
      break;
    case MidiField::Channel:
      format = N_("Failed changing MIDI Channel for %s sensor. No two sensors must be set to the same "
                  "combination of MIDI Channel, Message or CCs");
      break;
  }
  // The literals above are only marked for translation. The lookup has to come before the name is
  // filled in, since a text already holding a sensor's name would match no catalogue entry.
  return FillIn(Tr(format), {sensorName});
}

}  // namespace hlv
