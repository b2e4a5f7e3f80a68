// One change to one sensor asked for by name, as the command line gives it:
// a setting set to a value, or a curve shape applied. While the window runs
// the request is handed to it as text and the window makes the change.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "device/setting_edits.h"
#include "settings/midi_rules.h"
#include "settings/sensor_settings.h"

namespace hlv {

struct SettingRequest {
  enum class Kind { Set, Shape };
  Kind kind = Kind::Set;
  std::string sensor;  // a slot number 0..3, or a sensor's name
  int setting = -1;    // Set: a SlotSetting (curve parameter or MIDI field)
  int value = 0;       // Set: the controller's number (0..254) or combo index
  std::string shape;   // Shape: its name
};

// The setting a name stands for, or -1: the window's label ("Sensor Min",
// "MIDI CC") without regard to case, blanks, '-' or '_' ("sensor-min"),
// and "channel", "message" and "cc" for the MIDI fields. The device option
// is not set by name.
int SettingByName(const std::string& name);
// The setting's name as the window labels it.
std::string SettingName(int setting);

// A value as the command line gives it: for the eight curve settings the
// number the window shows beside the slider ("-87" for Bending, "50" or "50%"
// for Symmetry), channel 1..16 or "disable", a message by its combo entry
// ("pitch-bend-up"), a controller number 0..127. As stored, or nothing.
std::optional<int> SettingValue(int setting, const std::string& text);
// What SettingValue reads back: "-87", "50%", "3", "Disable", "Aftertouch".
std::string SettingValueText(int setting, int value);
// What the value may be, for a message: "-127..127", "1..16 or disable", ...
std::string SettingValueRange(int setting);

void SetSetting(SlotValues& values, int setting, int value);

// The slot a sensor word names among the present slots: its number, or its
// name without regard to case. -1 when none.
int ResolveSensor(const std::string& sensor, const MidiSensorNames& names, const std::array<bool, SENSOR_SLOTS>& present);

// The request as the text handed to the window, and back; no preset path
// can begin like it.
std::string EncodeHandOff(const SettingRequest& request);
bool IsHandedRequest(const std::string& text);
std::optional<SettingRequest> DecodeHandOff(const std::string& text);

}  // namespace hlv
