/*
 * Supplies a slot's start-up values, the calibration lines for the player, the swap of two MIDI
 * assignments and a strict number reader. DefaultSensorSettings starts from DefaultSlotValues and
 * adds the fields that SlotValues does not have. The functions keep no state between calls. Slot
 * numbers index the default arrays unchecked, so they must lie in 0..SENSOR_SLOTS - 1.
 */
#include "settings/sensor_settings.h"

#include <cctype>
#include <utility>

#include "app/text.h"

namespace hlv {

constexpr std::array<const char*, SENSOR_SLOTS> defaultSensorNames = {"Breath", "Bite", "Nod", "Tilt"};

namespace {
// A slot or parameter added without its name would get a null one.
template <std::size_t N>
constexpr bool EveryNameGiven(const std::array<const char*, N>& names) {
  for (const char* name : names)
    if (name == nullptr) return false;
  return true;
}
}  // namespace
static_assert(EveryNameGiven(defaultSensorNames), "a default name per sensor slot");

SlotValues DefaultSlotValues(int slot) {
  SlotValues values;
  values.midiCC = defaultMidiCC[slot];
  return values;
}

SensorSettings DefaultSensorSettings(int slot) {
  SensorSettings s;
  // Assigns only the SlotValues part of s. curveTable is not derived here and stays all zeros
  // until it is computed from curveParams.
  static_cast<SlotValues&>(s) = DefaultSlotValues(slot);
  s.present = true;
  s.canCalibrate = slot >= 2;
  s.sensorName = defaultSensorNames[slot];
  return s;
}

std::string CalibrationMessage(const std::string& sensorName) {
  return FillIn(Tr("%s calibration successful"), {sensorName});
}

std::string CalibrationHint(const std::string& sensorName) {
  struct Kind {
    const char* namePrefix;  // lower case
    const char* hint;  // what the player does now
  };
  static const Kind kinds[] = {
      {"breath", N_("Now breathe through the sensor's full range")},
      {"blow", N_("Now breathe through the sensor's full range")},
      {"bite", N_("Now bite through the sensor's full range")},
      {"nod", N_("Now nod through the sensor's full range")},
      {"tilt", N_("Now tilt through the sensor's full range")},
  };
  std::string lower;
  for (char c : sensorName) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  for (const Kind& kind : kinds) {
    // Only the start of the name counts, so "Tilt 2" gets the tilt hint; an empty name matches no
    // prefix and gets the general line.
    if (lower.compare(0, std::string(kind.namePrefix).size(), kind.namePrefix) == 0) {
      return Tr(kind.hint);
    }
  }
  return Tr("Now move the sensor through its full range");
}

void SwapMidiAssignments(SlotValues& asker, SlotValues& holder, const MidiAssignment& asked) {
  // The holder is written first, while the asker still has its old assignment; the other order
  // would give the holder the values just asked for.
  holder.midiChannel = asker.midiChannel;
  holder.midiMessage = asker.midiMessage;
  holder.midiCC = asker.midiCC;
  asker.midiChannel = asked.channel;
  asker.midiMessage = asked.message;
  asker.midiCC = asked.cc;
}

MidiAssignment MidiAssignmentOf(const SensorSettings& slot) {
  return MidiAssignment{slot.present, slot.midiChannel, slot.midiMessage, slot.midiCC};
}

std::optional<int> WholeNumberIn(const std::string& text, int first, int last) {
  // Four digits at most keep std::stoi from overflowing; leading zeros pass, so "0012" reads as
  // 12.
  if (text.empty() || text.size() > 4) return std::nullopt;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const int value = std::stoi(text);
  if (value < first || value > last) return std::nullopt;
  return value;
}

}  // namespace hlv
