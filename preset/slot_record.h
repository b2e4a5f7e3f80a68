// Between what the window keeps per sensor slot and what a preset file holds
// for it, and the ranges a preset's values must keep to reach the controller.
#pragma once

#include <string>

#include "preset/preset_format.h"
#include "settings/sensor_settings.h"

namespace hlv {

// The slot's MIDI assignment, deviceOption and eight curve parameters.
PresetSlot PresetSlotFromSettings(const SensorSettings& settings);

// Sets the MIDI assignment, deviceOption and the eight curve parameters;
// present, canCalibrate, the name and the curve table are left alone.
void ApplyPresetSlot(const PresetSlot& slot, SensorSettings& settings);

// The first value of the slots that the window's controls and the
// controller's bytes cannot take, as "slot 1: \"Bending\" is 300, not in
// 0..254"; empty when every value is in range. The ranges: channel 0..16
// (16 is "Disable"), message 0..4, CC 0..127, deviceOption 0..255 and the
// eight settings 0..254.
std::string PresetSlotsProblem(const PresetSlots& slots);

}  // namespace hlv
