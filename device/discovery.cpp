#include "device/discovery.h"

#include "device/controller.h"
#include "device/protocol.h"

namespace hlv {

std::vector<ControllerCandidate> ListControllerCandidates(ControllerBus& bus) {
  std::vector<ControllerCandidate> candidates;
  for (uint16_t product = CONTROLLER_PRODUCT_ID_FIRST; product <= CONTROLLER_PRODUCT_ID_LAST;
       ++product) {
    for (const HidDeviceEntry& entry : bus.Enumerate(CONTROLLER_VENDOR_ID, product)) {
      // Older firmware speaks another protocol; the legacy warning covers it.
      if (entry.releaseNumber >= CONTROLLER_MIN_RELEASE) {
        candidates.push_back({entry.productString, entry.path});
      }
    }
  }
  return candidates;
}

void ReadSlotSettings(ControllerTransport* device, int slot, SensorSettings& settings) {
  Reply reply{};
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
  DecodeReadMidi(reply, settings);
  SendCommand(device, static_cast<uint8_t>(CMD_READ_CURVE + slot), &reply);
  DecodeReadCurve(reply, settings);
}

bool QueryUnsavedChanges(ControllerTransport* device) {
  Reply reply{};
  SendCommand(device, CMD_QUERY_CHANGES, &reply);
  return reply[0] != 0;
}

}  // namespace hlv
