// Finding the controllers this program can talk to, and reading a slot's
// identity and settings back from the open controller.
#pragma once

#include <string>
#include <vector>

#include "device/transport.h"
#include "settings/sensor_settings.h"

namespace hlv {

struct ControllerCandidate {
  std::string productString;  // empty when the device has none
  std::string path;           // handed back to ControllerBus::Open
};

// Controllers with vendor CONTROLLER_VENDOR_ID, product ids 21..24 in that
// order, each product's entries in the bus's order; entries whose release is
// below CONTROLLER_MIN_RELEASE (legacy firmware) are skipped.
std::vector<ControllerCandidate> ListControllerCandidates(ControllerBus& bus);

// CMD_IDENTIFY for the slot, then for a present slot CMD_READ_MIDI and
// CMD_READ_CURVE into the settings. An absent slot gets present and
// canCalibrate false and an empty name; its other fields are kept. The
// identity is stored before the read-back, so a failure in the read-back
// leaves it in place. Throws Error on a failed transaction.
void ReadSlotSettings(ControllerTransport* device, int slot, SensorSettings& settings);

// CMD_QUERY_CHANGES: true when the controller holds settings not yet made
// permanent. Throws Error on a failed transaction.
bool QueryUnsavedChanges(ControllerTransport* device);

}  // namespace hlv
