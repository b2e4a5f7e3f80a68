#include "settings/midi_rules.h"

namespace hlv {

namespace {

// Names shown after the controller numbers that have a well-known use. The
// blanks belong to the name: four after a one-digit number, two after two.
struct CCName {
  int number;
  const char* text;
};
const CCName CC_NAMES[] = {
    {0, "    [Bank Select]"},
    {1, "    [Modulation Wheel]"},
    {2, "    [Breath Controller]"},
    {3, "    [Foot Controller]"},
    {5, "    [Portamento Time]"},
    {7, "    [Channel Volume]"},
    {8, "    [Balance]"},
    {10, "  [Pan]"},
    {11, "  [Expression]"},
    {12, "  [Effect Control 1]"},
    {13, "  [Effect Control 2]"},
    {16, "  [General Purpose 1]"},
    {17, "  [General Purpose 2]"},
    {18, "  [General Purpose 3]"},
    {19, "  [General Purpose 4]"},
    {64, "  [Sustain On/Off]"},
    {65, "  [Portamento On/Off]"},
    {66, "  [Sostenuto On/Off]"},
    {67, "  [Soft On/Off]"},
    {68, "  [Legato On/Off]"},
    {69, "  [Hold 2 On/Off]"},
    {70, "  [Sound Controller 1]"},
    {71, "  [Sound Controller 2]"},
    {72, "  [Sound Controller 3]"},
    {73, "  [Sound Controller 4]"},
    {74, "  [Sound Controller 5]"},
    {75, "  [Sound Controller 6]"},
    {76, "  [Sound Controller 7]"},
    {77, "  [Sound Controller 8]"},
    {78, "  [Sound Controller 9]"},
    {79, "  [Sound Controller 10]"},
    {80, "  [General Purpose 5]"},
    {81, "  [General Purpose 6]"},
    {82, "  [General Purpose 7]"},
    {83, "  [General Purpose 8]"},
    {84, "  [Portamento Control]"},
    {91, "  [Effects 1 Depth]"},
    {92, "  [Effects 2 Depth]"},
    {93, "  [Effects 3 Depth]"},
    {94, "  [Effects 4 Depth]"},
    {95, "  [Effects 5 Depth]"},
};

bool IsPitchBend(int message) {
  return message >= MSG_PITCH_BEND_UP;
}

}  // namespace

std::vector<std::string> MidiChannelItems() {
  std::vector<std::string> items;
  for (int channel = 0; channel < CHANNEL_DISABLE; ++channel) {
    items.push_back(std::to_string(channel + 1));
  }
  items.push_back("Disable");
  return items;
}

std::vector<std::string> MidiMessageItems() {
  return {"Control Change", "Aftertouch", "Pitch Bend Up", "Pitch Bend Down", "Pitch Bend Both"};
}

std::vector<std::string> MidiCCItems() {
  std::vector<std::string> items;
  for (int n = 0; n < MIDI_CC_COUNT; ++n) {
    items.push_back(std::to_string(n));
  }
  for (const CCName& name : CC_NAMES) {
    items[name.number] += name.text;
  }
  return items;
}

std::string MidiCCName(int number) {
  for (const CCName& name : CC_NAMES) {
    if (name.number != number) continue;
    const std::string text = name.text;
    const std::size_t open = text.find('[');
    return text.substr(open + 1, text.size() - open - 2);
  }
  return std::string();
}

std::string MidiChannelText(int channel) {
  if (channel >= 0 && channel < CHANNEL_DISABLE) return "Channel " + std::to_string(channel + 1);
  if (channel == CHANNEL_DISABLE) return "Disable";
  return std::to_string(channel);
}

std::string MidiMessageText(int message) {
  const std::vector<std::string> items = MidiMessageItems();
  if (message >= 0 && message < MIDI_MESSAGE_COUNT) return items[std::size_t(message)];
  return std::to_string(message);
}

std::string MidiCCText(int number) {
  const std::string name = MidiCCName(number);
  return name.empty() ? std::to_string(number) : std::to_string(number) + " [" + name + "]";
}

bool MidiAssignmentsConflict(const MidiAssignment& a, const MidiAssignment& b) {
  if (!a.present || !b.present) return false;
  if (a.channel != b.channel || a.channel == CHANNEL_DISABLE) return false;
  if (IsPitchBend(a.message) && IsPitchBend(b.message)) return true;
  if (a.message == MSG_AFTERTOUCH && b.message == MSG_AFTERTOUCH) return true;
  return a.message == MSG_CONTROL_CHANGE && b.message == MSG_CONTROL_CHANGE && a.cc == b.cc;
}

bool AnyMidiConflict(const std::array<MidiAssignment, 4>& slots) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    for (std::size_t j = 0; j < slots.size(); ++j) {
      if (i != j && MidiAssignmentsConflict(slots[i], slots[j])) return true;
    }
  }
  return false;
}

namespace {

// What a slot sends, as the conflict note names it: "CC 2 [Breath
// Controller]", "Aftertouch", "Pitch Bend Up".
std::string SentText(const MidiAssignment& slot) {
  if (slot.message == MSG_CONTROL_CHANGE) return "CC " + MidiCCText(slot.cc);
  return MidiMessageText(slot.message);
}

std::string OnChannel(int channel) { return " on channel " + std::to_string(channel + 1); }

}  // namespace

std::string MidiConflictNote(const std::array<MidiAssignment, 4>& slots, const MidiSensorNames& names,
                             int changedSlot) {
  const std::size_t changed = std::size_t(changedSlot);
  if (changed < slots.size()) {
    for (std::size_t j = 0; j < slots.size(); ++j) {
      if (j != changed && MidiAssignmentsConflict(slots[changed], slots[j])) {
        return names[j] + " already sends " + SentText(slots[j]) + OnChannel(slots[j].channel);
      }
    }
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    for (std::size_t j = i + 1; j < slots.size(); ++j) {
      if (MidiAssignmentsConflict(slots[i], slots[j])) {
        return names[i] + " and " + names[j] + " already clash" + OnChannel(slots[i].channel);
      }
    }
  }
  return std::string();
}

std::string MidiCCUsersNote(const std::array<MidiAssignment, 4>& slots, const MidiSensorNames& names, int forSlot) {
  std::array<std::vector<std::string>, MIDI_CC_COUNT> users;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    const MidiAssignment& other = slots[s];
    if (int(s) == forSlot || !other.present || other.channel == CHANNEL_DISABLE) continue;
    if (other.message != MSG_CONTROL_CHANGE || other.cc < 0 || other.cc >= MIDI_CC_COUNT) continue;
    users[std::size_t(other.cc)].push_back(names[s]);
  }
  std::string note;
  for (std::size_t n = 0; n < users.size(); ++n) {
    if (users[n].empty()) continue;
    note += note.empty() ? "Other sensors use " : ", ";
    note += std::to_string(n) + " (";
    for (std::size_t i = 0; i < users[n].size(); ++i) note += (i > 0 ? ", " : "") + users[n][i];
    note += ")";
  }
  return note;
}

std::string MidiRefusalMessage(MidiField field, const std::string& sensorName) {
  std::string message = "Failed changing MIDI ";
  switch (field) {
    case MidiField::CC: message += "CC for "; break;
    case MidiField::Message: message += "Message for "; break;
    case MidiField::Channel: message += "Channel for "; break;
  }
  message += sensorName;
  message += " sensor. No two sensors must be set to the same combination of MIDI Channel, "
             "Message or CCs";
  return message;
}

bool MidiIndicesInLists(int channel, int message, int cc) {
  return channel >= 0 && channel < MIDI_CHANNEL_COUNT && message >= 0 && message < MIDI_MESSAGE_COUNT && cc >= 0 &&
         cc < MIDI_CC_COUNT;
}

}  // namespace hlv
