// What the window keeps per sensor slot, with the defaults and ranges.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "device/protocol.h"  // SENSOR_SLOTS
#include "settings/midi_rules.h"

namespace hlv {

constexpr int CURVE_PARAMS = 8;
constexpr int CURVE_POINTS = 128;
constexpr int SLIDER_MAX = 254;  // sliders run 0..254

// Index of each parameter in curveParams, in slider order.
enum CurveParam {
  PARAM_BENDING,
  PARAM_SYMMETRY,
  PARAM_SENSOR_MIN,
  PARAM_SENSOR_MAX,
  PARAM_MIDI_MIN,
  PARAM_MIDI_MAX,
  PARAM_ATTACK_FILTER,
  PARAM_DECAY_FILTER,
};

using CurveParams = std::array<int, CURVE_PARAMS>;
using CurveTable = std::array<int, CURVE_POINTS>;

// The "sensitivity defaults", in slider order.
constexpr CurveParams sensitivityDefaults = {127, 127, 0, 254, 0, 254, 0, 0};
// Sized by its entries: a slot added without its number does not compile.
constexpr std::array defaultMidiCC{2, 1, 12, 13};
static_assert(defaultMidiCC.size() == SENSOR_SLOTS, "a default MIDI CC per sensor slot");
constexpr int DEFAULT_DEVICE_OPTION = 9;
extern const std::array<const char*, SENSOR_SLOTS> defaultSensorNames;  // "Breath", "Bite", "Nod", "Tilt"

// The settings of a slot that the user edits and a preset keeps, in the order
// of a preset record: the MIDI assignment, the device option and the eight
// curve parameters (the slider positions). This is the one list of them: the
// window's handlers, the preset reader and writer and the test tools all go
// through it.
struct SlotValues {
  int midiChannel = 0;
  int midiCC = 0;
  int deviceOption = DEFAULT_DEVICE_OPTION;
  int midiMessage = 0;
  CurveParams curveParams = sensitivityDefaults;  // in slider order; the sliders are the master copy
};

// What the window keeps per slot: the slot's values and what only the
// controller decides, with the curve table derived from the parameters.
struct SensorSettings : SlotValues {
  bool present = true;
  bool canCalibrate = false;
  std::string sensorName;  // at most 7 bytes, as the controller sends it
  CurveTable curveTable{};
};

// The values of slot s wherever nothing else gives them: at start-up and for
// a slot a preset does not cover.
SlotValues DefaultSlotValues(int slot);

// The settings of slot s at start-up.
SensorSettings DefaultSensorSettings(int slot);

// The line logged when the controller took a slot's calibration command: the
// name followed by " calibration successful".
std::string CalibrationMessage(const std::string& sensorName);

// The line that follows it: what the player does now, phrased by the kind of
// sensor the name says ("Now nod through the sensor's full range"); a name of
// no known kind gets "Now move the sensor through its full range".
std::string CalibrationHint(const std::string& sensorName);

// The swap a refused MIDI change offers (see MidiSwapPartner): `asker` gets
// the channel, message and controller number it asked for, and `holder`, the
// sensor that held them, the ones `asker` had; everything else stays with its
// slot.
void SwapMidiAssignments(SlotValues& asker, SlotValues& holder, const MidiAssignment& asked);

// The slot's MIDI assignment, as the conflict rule and the CC marks see it.
MidiAssignment MidiAssignmentOf(const SensorSettings& slot);

inline bool operator==(const MidiAssignment& a, const MidiAssignment& b) {
  return a.present == b.present && a.channel == b.channel && a.message == b.message && a.cc == b.cc;
}
inline bool operator!=(const MidiAssignment& a, const MidiAssignment& b) { return !(a == b); }

// A whole number of at most four digits, without sign or blanks, in
// first..last; nothing otherwise.
std::optional<int> WholeNumberIn(const std::string& text, int first, int last);

}  // namespace hlv
