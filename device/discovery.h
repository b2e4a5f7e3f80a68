// Finding the controllers this program can talk to, and reading a slot's
// identity and settings back from the open controller.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "device/transport.h"
#include "settings/sensor_settings.h"

namespace hlv {

struct ControllerCandidate {
  std::string productString;  // empty when the device has none
  std::string path;           // handed back to ControllerBus::Open
  std::string serialNumber;   // empty when the device reports none
  std::string usbPort;        // empty where the system does not say
};

// Controllers with vendor CONTROLLER_VENDOR_ID, product ids 21..24 in that
// order, each product's entries in the bus's order; entries whose release is
// below CONTROLLER_MIN_RELEASE (legacy firmware) are skipped.
std::vector<ControllerCandidate> ListControllerCandidates(ControllerBus& bus);

// How messages name the candidate at index: its product string, and where
// several are plugged in, what tells it apart from the others: its serial
// number where it reports one that no other candidate shares, else its USB
// port where the system says, else its path.
std::string ControllerUnitName(const std::vector<ControllerCandidate>& candidates, std::size_t index);

// The entries of the dialog that chooses among several candidates: each
// unit's name after its number, counted from 1 in the candidates' order.
std::vector<std::string> ControllerChoiceEntries(const std::vector<ControllerCandidate>& candidates);

// CMD_IDENTIFY for the slot, then for a present slot CMD_READ_MIDI and
// CMD_READ_CURVE into the settings. An absent slot gets present and
// canCalibrate false and an empty name; its other fields are kept. The
// identity is stored before the read-back, so a failure in the read-back
// leaves it in place. Throws Error on a failed transaction.
void ReadSlotSettings(ControllerTransport* device, int slot, SensorSettings& settings);

// What RepairReadBack replaced in one slot.
struct SlotRepair {
  bool midi = false;   // the MIDI assignment lay outside its lists
  bool curve = false;  // curve parameters lay above SLIDER_MAX
};

// Values read back that no combo entry or slider position stands for (an
// erased controller answers 0xFF bytes) are replaced in the present slots: an
// assignment with its channel, message or CC outside its list by the slot's
// default assignment, or by the default with the channel "Disable" where the
// default would send what another slot sends; a curve parameter above
// SLIDER_MAX by SLIDER_MAX.
std::array<SlotRepair, SENSOR_SLOTS> RepairReadBack(std::array<SensorSettings, SENSOR_SLOTS>& settings);

// The line that tells the user a slot's values were replaced; empty when
// nothing was.
std::string RepairMessage(int slot, const std::string& sensorName, const SlotRepair& repair);

// CMD_QUERY_CHANGES: true when the controller holds settings not yet made
// permanent. Throws Error on a failed transaction.
bool QueryUnsavedChanges(ControllerTransport* device);

}  // namespace hlv
