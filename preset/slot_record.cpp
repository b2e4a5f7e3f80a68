/*
 * Copies five settings between a sensor slot and its preset record, and checks a set of records
 * against the allowed ranges. The two copy functions mirror each other, so a field added to one
 * needs its counterpart in the other. Neither checks a value, so records from outside have to pass
 * PresetSlotsProblem before ApplyPresetSlot sees them.
 */
#include "preset/slot_record.h"

#include "settings/midi_rules.h"

namespace hlv {

PresetSlot PresetSlotFromSettings(const SensorSettings& settings) {
  PresetSlot slot;
  slot.midiChannel = settings.midiChannel;
  slot.midiCC = settings.midiCC;
  slot.deviceOption = settings.deviceOption;
  slot.midiMessage = settings.midiMessage;
  slot.sliderPositions = settings.curveParams;
  return slot;
}

void ApplyPresetSlot(const PresetSlot& slot, SensorSettings& settings) {
  settings.midiChannel = slot.midiChannel;
  settings.midiCC = slot.midiCC;
  settings.deviceOption = slot.deviceOption;
  settings.midiMessage = slot.midiMessage;
  settings.curveParams = slot.sliderPositions;
}

namespace {

// The slot is printed as its zero-based index, so "slot 0" is the first one.
std::string OutOfRange(int slot, const std::string& key, int value, int last) {
  return "slot " + std::to_string(slot) + ": \"" + key + "\" is " + std::to_string(value) + ", not in 0.." +
         std::to_string(last);
}

}  // namespace

std::string PresetSlotsProblem(const PresetSlots& slots) {
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    const PresetSlot& slot = slots[std::size_t(s)];
    for (int j = 0; j < CURVE_PARAMS; ++j) {
      const int value = slot.sliderPositions[std::size_t(j)];
      if (value < 0 || value > SLIDER_MAX) return OutOfRange(s, curveParamNames[j], value, SLIDER_MAX);
    }
    if (slot.midiChannel < 0 || slot.midiChannel > CHANNEL_DISABLE)
      return OutOfRange(s, "MIDI Channel", slot.midiChannel, CHANNEL_DISABLE);
    // The two counts are one past the last index, hence >= here, while CHANNEL_DISABLE is itself a
    // legal value and is compared with >.
    if (slot.midiMessage < 0 || slot.midiMessage >= MIDI_MESSAGE_COUNT)
      return OutOfRange(s, "MIDI Message", slot.midiMessage, MIDI_MESSAGE_COUNT - 1);
    if (slot.midiCC < 0 || slot.midiCC >= MIDI_CC_COUNT) return OutOfRange(s, "MIDI CC", slot.midiCC, MIDI_CC_COUNT - 1);
    if (slot.deviceOption < 0 || slot.deviceOption > 255)
      return OutOfRange(s, "device option", slot.deviceOption, 255);
  }
  return std::string();
}

}  // namespace hlv
