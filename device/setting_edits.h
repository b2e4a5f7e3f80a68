// Which settings the user changed since the controller last held what the
// window shows, and how a connection lays them over the controller's own.
#pragma once

#include <array>
#include <bitset>
#include <string>
#include <vector>

#include "device/discovery.h"  // SlotRepair
#include "settings/midi_rules.h"
#include "settings/sensor_settings.h"
#include "settings/slot_description.h"  // SlotSetting

namespace hlv {

class SettingEdits {
 public:
  void Mark(int slot, int setting);
  void Unmark(int slot, int setting);
  void MarkCurve(int slot);  // the slot's eight curve parameters
  void MarkAll();            // every setting of every slot (a preset)
  void Clear();
  bool Has(int slot, int setting) const;
  // Any edit of a slot that is present in `settings`.
  bool AnyPresent(const std::array<SensorSettings, SENSOR_SLOTS>& settings) const;

 private:
  std::array<std::bitset<SLOT_SETTINGS>, SENSOR_SLOTS> edited;
};

// Takes the window's value of every setting of `slot` that was edited into
// `fromController` (read back from the controller); the other settings and
// the slot's identity stay the controller's.
void LayEditsOver(int slot, const SlotValues& window, const SettingEdits& edits, SensorSettings& fromController);

// Where edited MIDI assignments, laid over the controller's, would make two
// present slots send the same stream: those slots take the controller's
// assignment back (from `readBack`) and lose their MIDI edits. Returns the
// slots that did.
std::array<bool, SENSOR_SLOTS> UndoClashingMidiEdits(const std::array<SensorSettings, SENSOR_SLOTS>& readBack,
                                                     SettingEdits& edits,
                                                     std::array<SensorSettings, SENSOR_SLOTS>& merged);

// The line logged when edits laid over the controller's settings were sent,
// naming each present slot's edited settings with the value sent: "Breath
// Bending -87 was sent; the other settings are the controller's", "Breath
// Bending -87, Symmetry 79% and Bite MIDI Channel 3 were sent; ...". When every
// setting of every present slot was edited, UNSENT_SETTINGS_SENT_MESSAGE
// (device/upload.h).
std::string EditsSentMessage(const std::array<SensorSettings, SENSOR_SLOTS>& sent, const SettingEdits& edits,
                             const MidiSensorNames& names);

// The line logged when an edited MIDI assignment was not sent because the
// controller's other settings would clash with it.
std::string ClashingEditMessage(const std::string& sensorName);

// What SettleMergedSettings did.
struct SettledSettings {
  std::vector<std::string> messages;  // the lines to log, in turn
  bool unsent = false;                // merged differs from the controller's: an upload is due
  std::array<SlotRepair, SENSOR_SLOTS> repairs{};
};

// The settings merged after a connection (the controller's, read back into
// `readBack`, with the edits laid over them) made sendable: edits whose MIDI
// assignment another sensor now sends are undone (UndoClashingMidiEdits,
// ClashingEditMessage), and values that no list entry stands for are repaired
// (RepairReadBack, RepairMessage), both said. Whatever then differs from the
// controller is to be sent.
SettledSettings SettleMergedSettings(const std::array<SensorSettings, SENSOR_SLOTS>& readBack, SettingEdits& edits,
                                     std::array<SensorSettings, SENSOR_SLOTS>& merged, const MidiSensorNames& names);

}  // namespace hlv
