/*
 * Finds controllers over the bus, gives them names a user can tell apart, and reads settings back
 * from the one that is open. The candidate list fixes the order that both the unit names and the
 * numbered dialog entries index into. After that the work runs over an open transport: slots are
 * read one by one, then repaired together as one array, because a repaired assignment is compared
 * with those of the other slots. The flags the repair returns select the message text for each
 * slot.
 */
#include "device/discovery.h"

#include "app/text.h"
#include "device/controller.h"
#include "device/protocol.h"
#include "settings/midi_rules.h"
#include "settings/slot_description.h"

namespace hlv {

std::vector<ControllerCandidate> ListControllerCandidates(ControllerBus& bus) {
  std::vector<ControllerCandidate> candidates;
  for (uint16_t product = CONTROLLER_PRODUCT_ID_FIRST; product <= CONTROLLER_PRODUCT_ID_LAST;
       ++product) {
    for (const HidDeviceEntry& entry : bus.Enumerate(CONTROLLER_VENDOR_ID, product)) {
      // Older firmware speaks another protocol; the legacy warning covers it.
      if (entry.releaseNumber >= CONTROLLER_MIN_RELEASE) {
        candidates.push_back({entry.productString, entry.path, entry.serialNumber, entry.usbPort});
      }
    }
  }
  return candidates;
}

std::string ControllerUnitName(const std::vector<ControllerCandidate>& candidates, std::size_t index) {
  const ControllerCandidate& unit = candidates.at(index);
  // A lone unit returns its product string even when that is empty; the "Controller" fallback
  // below serves only lists of two or more. An index past the end has already thrown
  // std::out_of_range from at().
  if (candidates.size() < 2) return unit.productString;
  // Units of one make may all report the same serial number; then only the
  // port or the path, which the system gives each device of its own, tell
  // them apart.
  bool serialTellsApart = !unit.serialNumber.empty();
  // With serials A, A, B the first two units fall through to port or path, while the third is
  // named by its serial.
  for (std::size_t other = 0; serialTellsApart && other < candidates.size(); ++other) {
    if (other != index && candidates[other].serialNumber == unit.serialNumber) serialTellsApart = false;
  }
  const std::string product = unit.productString.empty() ? Tr("Controller") : unit.productString;
  if (serialTellsApart) return FillIn(Tr("%1$s (serial %2$s)"), {product, unit.serialNumber});
  if (!unit.usbPort.empty()) return FillIn(Tr("%1$s (USB port %2$s)"), {product, unit.usbPort});
  return FillIn(Tr("%1$s (at %2$s)"), {product, unit.path});
}

std::vector<std::string> ControllerChoiceEntries(const std::vector<ControllerCandidate>& candidates) {
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // Entry i carries number i + 1, so the first candidate shows as "1: ...".
    entries.push_back(std::to_string(i + 1) + ": " + ControllerUnitName(candidates, i));
  }
  return entries;
}

void ReadSlotSettings(ControllerTransport* device, int slot, SensorSettings& settings) {
  Reply reply{};
  // The slot is added to the command byte unchecked, so the caller must pass one in
  // 0..SENSOR_SLOTS-1.
  SendCommand(device, static_cast<uint8_t>(CMD_IDENTIFY + slot), &reply);
  const SlotIdentity identity = DecodeIdentify(reply);
  settings.present = identity.present;
  settings.canCalibrate = identity.canCalibrate;
  if (!identity.present) {
    // An absent slot has no name; the rest is kept as it was.
    settings.sensorName.clear();
    return;
  }
  settings.sensorName = identity.name;

  SendCommand(device, static_cast<uint8_t>(CMD_READ_MIDI + slot), &reply);
  // Decoded before the next command, which reuses the same reply buffer.
  DecodeReadMidi(reply, settings);
  SendCommand(device, static_cast<uint8_t>(CMD_READ_CURVE + slot), &reply);
  DecodeReadCurve(reply, settings);
}

std::array<SlotRepair, SENSOR_SLOTS> RepairReadBack(std::array<SensorSettings, SENSOR_SLOTS>& settings) {
  std::array<SlotRepair, SENSOR_SLOTS> repairs{};
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    SensorSettings& v = settings[s];
    if (!v.present) continue;
    for (int j = 0; j < CURVE_PARAMS; ++j) {
      int& p = v.curveParams[std::size_t(j)];
      // Only the upper bound is tested; p is a reference, so the clamp writes straight into the
      // caller's settings.
      if (p > DescriptionOf(j).rawMax) {
        p = DescriptionOf(j).rawMax;
        repairs[s].curve = true;
      }
    }
    bool midiInRange = true;
    // Walks the setting ids from channel to CC, so these must stay consecutive.
    for (int setting = SETTING_MIDI_CHANNEL; setting <= SETTING_MIDI_CC; ++setting)
      midiInRange = midiInRange && RawInRange(setting, RawSettingOf(v, setting));
    if (midiInRange) continue;
    repairs[s].midi = true;
    // One field out of range replaces all three, so a default is never mixed with values read
    // back.
    const SlotValues defaults = DefaultSlotValues(s);
    v.midiChannel = defaults.midiChannel;
    v.midiMessage = defaults.midiMessage;
    v.midiCC = defaults.midiCC;
  }
  // A default must not duplicate what another slot sends; a disabled
  // channel never does.
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    // This needs a second pass: every slot must hold its repaired assignment before any are
    // compared. Only repaired slots give way. If repaired slots 0 and 2 conflict, slot 0 is
    // disabled first, and slot 2 then compares against the disabled channel and keeps its default.
    if (!repairs[s].midi) continue;
    for (int other = 0; other < SENSOR_SLOTS; ++other) {
      if (other != s && MidiAssignmentsConflict(MidiAssignmentOf(settings[s]), MidiAssignmentOf(settings[other]))) {
        settings[s].midiChannel = CHANNEL_DISABLE;
        break;
      }
    }
  }
  return repairs;
}

std::string RepairMessage(int slot, const std::string& sensorName, const SlotRepair& repair) {
  const char* format = nullptr;
  if (repair.midi && repair.curve) {
    format = N_("The controller held an invalid MIDI assignment and response settings above their highest "
                "values for sensor %1$s (%2$s); the window shows valid values instead, and they are sent to "
                "the controller");
  } else if (repair.midi) {
    format = N_("The controller held an invalid MIDI assignment for sensor %1$s (%2$s); the window shows "
                "valid values instead, and they are sent to the controller");
  } else if (repair.curve) {
    format = N_("The controller held response settings above their highest values for sensor %1$s (%2$s); "
                "the window shows valid values instead, and they are sent to the controller");
  }
  // Neither flag set leaves the format null, which must not reach Tr.
  if (format == nullptr) return std::string();
  // N_ only marks the texts for translation; the lookup happens here. Slot 0 is shown as sensor 1.
  return FillIn(Tr(format), {std::to_string(slot + 1), sensorName});
}

bool QueryUnsavedChanges(ControllerTransport* device) {
  Reply reply{};
  SendCommand(device, CMD_QUERY_CHANGES, &reply);
  return reply[0] != 0;
}

}  // namespace hlv
