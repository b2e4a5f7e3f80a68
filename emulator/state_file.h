// The file where "make permanent" keeps the settings of every emulated
// controller, so they survive a restart of the emulator. One text line per
// slot and group:
//   device D slot S midi CC CHANNEL MESSAGE OPTION ATTACK DECAY
//   device D slot S curve BENDING SYMMETRY SENSOR_MIN SENSOR_MAX MIDI_MIN MIDI_MAX
//   device D slot S table P0 P1 ... P32
#pragma once

#include <string>
#include <vector>

#include "emulator/controller_model.h"

namespace hlv::emu {

constexpr int STATE_MAX_DEVICES = 64;

// Fills devices from the file: it is grown to hold every device the file
// names (devices not in the file keep what they had). Lines that cannot be
// read are reported in warnings and skipped. A missing file is not an error.
void LoadState(const std::string& path, std::vector<DeviceSettings>& devices,
               std::vector<std::string>& warnings);

// Writes all devices, replacing the file in one step. False with a message in
// *error when it could not be written.
bool SaveState(const std::string& path, const std::vector<DeviceSettings>& devices,
               std::string* error);

}  // namespace hlv::emu
