/*
 * Keeps one mark per slot and setting for what the user changed, and uses the marks to combine the
 * window's values with settings read from a controller. LayEditsOver copies the marked values of
 * one slot; once that is done for the slots, SettleMergedSettings undoes clashing MIDI edits,
 * repairs the values that remain and reports what to log and whether to upload. The marks are
 * changed on the way: an undone assignment loses its marks, so a later EditsSentMessage with the
 * same object does not name it.
 */
#include "device/setting_edits.h"

#include <vector>

#include "app/text.h"
#include "device/upload.h"
#include "settings/setting_request.h"

namespace hlv {

void SettingEdits::Mark(int slot, int setting) {
  // An index out of range is ignored; it would otherwise reach past the array or make the bitset
  // throw.
  if (slot < 0 || slot >= SENSOR_SLOTS || setting < 0 || setting >= SLOT_SETTINGS) return;
  edited[slot].set(static_cast<size_t>(setting));
}

void SettingEdits::Unmark(int slot, int setting) {
  if (slot < 0 || slot >= SENSOR_SLOTS || setting < 0 || setting >= SLOT_SETTINGS) return;
  edited[slot].reset(static_cast<size_t>(setting));
}

void SettingEdits::MarkCurve(int slot) {
  // Relies on the curve parameters having the setting numbers 0 to CURVE_PARAMS - 1; Mark drops a
  // bad slot.
  for (int j = 0; j < CURVE_PARAMS; ++j) Mark(slot, j);
}

void SettingEdits::MarkAll() {
  for (auto& slot : edited) slot.set();
}

void SettingEdits::Clear() {
  for (auto& slot : edited) slot.reset();
}

bool SettingEdits::Has(int slot, int setting) const {
  if (slot < 0 || slot >= SENSOR_SLOTS || setting < 0 || setting >= SLOT_SETTINGS) return false;
  return edited[slot].test(static_cast<size_t>(setting));
}

bool SettingEdits::AnyPresent(const std::array<SensorSettings, SENSOR_SLOTS>& settings) const {
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    // MarkAll also marks absent slots, so marks alone do not prove there is anything to send; the
    // slot must be present too.
    if (settings[s].present && edited[s].any()) return true;
  }
  return false;
}

namespace {

// "Bending -87", "MIDI Channel 3", "MIDI CC 2 [Breath Controller]": the
// setting's label in the window and the value as the window shows it.
std::string SettingText(const SlotValues& values, int setting) {
  const int value = RawSettingOf(values, setting);
  switch (setting) {
    case SETTING_MIDI_CHANNEL:
      // Channels are stored from 0 and shown from 1, so a stored 2 reads "3". CHANNEL_DISABLE is
      // tested first, or it would be shown as a channel number.
      return SettingName(setting) + " " + (value == CHANNEL_DISABLE ? Tr("Disable") : std::to_string(value + 1));
    case SETTING_MIDI_MESSAGE:
      return SettingName(setting) + " " + MidiMessageText(value);
    case SETTING_MIDI_CC:
      return SettingName(setting) + " " + MidiCCText(value);
    case SETTING_DEVICE_OPTION:
      return Tr("device option") + " " + std::to_string(value);
    default:
      return SettingName(setting) + " " + ShownTextWithUnit(setting, value);
  }
}

const int midiSettings[] = {SETTING_MIDI_CHANNEL, SETTING_MIDI_MESSAGE, SETTING_MIDI_CC};

}  // namespace

void LayEditsOver(int slot, const SlotValues& window, const SettingEdits& edits, SensorSettings& fromController) {
  for (int setting = 0; setting < SLOT_SETTINGS; ++setting) {
    if (edits.Has(slot, setting)) SettingField(fromController, setting) = RawSettingOf(window, setting);
  }
}

std::array<bool, SENSOR_SLOTS> UndoClashingMidiEdits(const std::array<SensorSettings, SENSOR_SLOTS>& readBack,
                                                     SettingEdits& edits,
                                                     std::array<SensorSettings, SENSOR_SLOTS>& merged) {
  std::array<bool, SENSOR_SLOTS> undone{};
  auto midiEdited = [&](int s) {
    for (int setting : midiSettings) {
      if (edits.Has(s, setting)) return true;
    }
    return false;
  };
  // One slot at a time, so that an edit stays wherever undoing another one
  // already ended the clash.
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    // Only slots with an edited assignment give way; a clash between slots the user did not touch
    // is left as the controller has it.
    if (!merged[s].present || !midiEdited(s)) continue;
    bool clash = false;
    for (int other = 0; other < SENSOR_SLOTS; ++other) {
      if (other != s && MidiAssignmentsConflict(MidiAssignmentOf(merged[s]), MidiAssignmentOf(merged[other])))
        clash = true;
    }
    if (!clash) continue;
    // Restored in place, so later slots are compared with the new state. If slots 0 and 1 were
    // both edited to the same assignment, slot 0 goes back first, and slot 1 keeps its edit unless
    // it still clashes. The three fields go back together, because the clash is judged on the
    // assignment as a whole.
    merged[s].midiChannel = readBack[s].midiChannel;
    merged[s].midiMessage = readBack[s].midiMessage;
    merged[s].midiCC = readBack[s].midiCC;
    for (int setting : midiSettings) edits.Unmark(s, setting);
    undone[s] = true;
  }
  return undone;
}

std::string EditsSentMessage(const std::array<SensorSettings, SENSOR_SLOTS>& sent, const SettingEdits& edits,
                             const MidiSensorNames& names) {
  std::vector<std::string> items;
  bool everything = true;
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    if (!sent[s].present) continue;
    bool first = true;
    for (int setting = 0; setting < SLOT_SETTINGS; ++setting) {
      if (!edits.Has(s, setting)) {
        // One unmarked setting of a present slot is enough to rule out the general message and
        // have the edits listed one by one.
        everything = false;
        continue;
      }
      // The sensor's name once, before its first setting.
      items.push_back((first ? names[s] + " " : std::string()) + SettingText(sent[s], setting));
      first = false;
    }
  }
  // With no slot present, everything is still true although nothing was listed; the test for items
  // keeps that case from claiming that settings were sent.
  if (everything && !items.empty()) return Tr(UNSENT_SETTINGS_SENT_MESSAGE);
  if (items.empty()) return "";
  std::string list = items[0];
  // Stops before the last item, which is joined with "and" below: three items give "a, b and c",
  // two give "a and b", and a single one skips both steps.
  for (size_t i = 1; i + 1 < items.size(); ++i) list += ", " + items[i];
  if (items.size() > 1) list = FillIn(Tr("%1$s and %2$s"), {list, items.back()});
  return FillIn(TrPlural("%s was sent; the other settings are the controller's",
                         "%s were sent; the other settings are the controller's", items.size()),
                {list});
}

std::string ClashingEditMessage(const std::string& sensorName) {
  return FillIn(Tr("Your change of %1$s's MIDI assignment was not sent: with the controller's other settings two "
                   "sensors would send the same MIDI messages. %1$s keeps the controller's assignment"),
                {sensorName});
}

SettledSettings SettleMergedSettings(const std::array<SensorSettings, SENSOR_SLOTS>& readBack, SettingEdits& edits,
                                     std::array<SensorSettings, SENSOR_SLOTS>& merged, const MidiSensorNames& names) {
  SettledSettings settled;
  const std::array<bool, SENSOR_SLOTS> undone = UndoClashingMidiEdits(readBack, edits, merged);
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    if (undone[s]) settled.messages.push_back(ClashingEditMessage(names[s]));
  }
  // Asked only after the clashing edits lost their marks, so a connection whose only edits were
  // undone does not cause an upload for them.
  settled.unsent = edits.AnyPresent(merged);
  // No combo may be left blank and no byte sent that no entry stands for:
  // values outside the lists are replaced, said, and sent back.
  settled.repairs = RepairReadBack(merged);
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    const std::string message = RepairMessage(s, names[s], settled.repairs[s]);
    if (message.empty()) continue;
    settled.messages.push_back(message);
    // A repaired value differs from what the controller holds, so an upload is due even when the
    // user edited nothing.
    settled.unsent = true;
  }
  return settled;
}

}  // namespace hlv
