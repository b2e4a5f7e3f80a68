// The MIDI assignment of a sensor slot: the combo entries and the rule that
// no two present sensors may produce the same MIDI stream.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace hlv {

// Channel combo: indices 0..15 are channels 1..16, the last entry disables
// the sensor.
constexpr int MIDI_CHANNEL_COUNT = 17;
constexpr int CHANNEL_DISABLE = 16;

// Message combo indices; every value of MSG_PITCH_BEND_UP or more is a
// pitch-bend kind.
constexpr int MIDI_MESSAGE_COUNT = 5;
constexpr int MSG_CONTROL_CHANGE = 0;
constexpr int MSG_AFTERTOUCH = 1;
constexpr int MSG_PITCH_BEND_UP = 2;
constexpr int MSG_PITCH_BEND_DOWN = 3;
constexpr int MSG_PITCH_BEND_BOTH = 4;

constexpr int MIDI_CC_COUNT = 128;

// Combo entries, in index order.
std::vector<std::string> MidiChannelItems();  // "1".."16", "Disable"
std::vector<std::string> MidiMessageItems();  // "Control Change", "Aftertouch", ...
// The channels and messages by the names a file or a command line takes, in
// English whatever the user's language; the entries above are these in the
// user's language.
std::vector<std::string> MidiChannelNames();
std::vector<std::string> MidiMessageNames();
std::vector<std::string> MidiCCItems();       // "0    [Bank Select]", ..., "127"

// The controller number's well-known use without the combo's blanks and
// brackets ("Breath Controller" for 2), by the name a readable preset keeps
// (English whatever the user's language), or empty when it has none.
std::string MidiCCName(int number);

// One line per setting, as a person reads them outside the window: "Channel 1"
// .. "Channel 16" or "Disable"; the message combo's text; "2 [Breath
// Controller]" or just the number.
std::string MidiChannelText(int channel);
std::string MidiMessageText(int message);
std::string MidiCCText(int number);

// One slot's assignment as the rule sees it.
struct MidiAssignment {
  bool present = false;
  int channel = 0;
  int message = 0;
  int cc = 0;
};

// True when the two slots would send the same MIDI stream: both present, the
// same enabled channel, and both pitch bend (any kinds), both aftertouch, or
// both control change on the same controller number.
bool MidiAssignmentsConflict(const MidiAssignment& a, const MidiAssignment& b);

// True when any two different slots conflict.
bool AnyMidiConflict(const std::array<MidiAssignment, 4>& slots);

// Which combo a refused change came from.
enum class MidiField { CC, Message, Channel };

// The sensors' names in slot order, as the window shows them.
using MidiSensorNames = std::array<std::string, 4>;

// Who already holds what a refused change asks for, logged on a line of its
// own after the refusal, e.g. "Breath already sends CC 2 [Breath Controller]
// on channel 1": the first slot in slot order
// that conflicts with `changedSlot`, or, when the clash lies between two other
// slots (an assignment stored that way), "Nod and Tilt already clash on
// channel 3"; the latter also when changedSlot is -1 (no slot changed).
// Empty when nothing conflicts.
std::string MidiConflictNote(const std::array<MidiAssignment, 4>& slots, const MidiSensorNames& names,
                             int changedSlot);

// The sensor a refused change of `changedSlot` can swap with: the one that
// already holds what was asked for (the only one `proposed[changedSlot]`
// conflicts with). The swap gives `changedSlot` what it asked for and the
// partner the assignment `changedSlot` had, which leaves no clash in a set
// without clashes; so there is no partner (-1) when `stored` already clashes,
// when nothing changed (-1), when `proposed` differs from `stored` in another
// slot or when nothing conflicts.
int MidiSwapPartner(const std::array<MidiAssignment, 4>& stored, const std::array<MidiAssignment, 4>& proposed,
                    int changedSlot);

// The line logged when a change is refused, e.g. "Failed changing MIDI CC for
// Bite sensor. No two sensors must be set to the same combination of MIDI
// Channel, Message or CCs" (no final full stop).
std::string MidiRefusalMessage(MidiField field, const std::string& sensorName);

// Which controller numbers the sensors other than `forSlot` send as Control
// Change on an enabled channel, for the slot's "MIDI CC" combo to tell beside
// its list: "Other sensors use 2 (Breath), 12 (Nod), 13 (Tilt)", in number
// order, with every sensor of a shared number: "40 (Breath, Bite)". Empty when
// no other present sensor uses one.
std::string MidiCCUsersNote(const std::array<MidiAssignment, 4>& slots, const MidiSensorNames& names, int forSlot);

}  // namespace hlv
