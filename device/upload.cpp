#include "device/upload.h"

#include <exception>

#include "device/controller.h"

namespace hlv {

UploadResult UploadTick(int& uploadSlot, int& uploadStep,
                        const std::array<SensorSettings, SENSOR_SLOTS>& settings,
                        ControllerTransport* device, std::string* errorText) {
  if (uploadSlot >= SENSOR_SLOTS) return UploadResult::Finished;
  if (uploadSlot < 0) uploadSlot = 0;  // defensive: an unscheduled state starts over

  const int slot = uploadSlot;
  const SensorSettings& s = settings[slot];
  try {
    switch (uploadStep) {
      case 0:
        if (s.present) {
          SendReport(device, MakeWriteMidiRequest(slot, s), nullptr);
          uploadStep = 1;
        } else {
          ++uploadSlot;  // an absent slot still costs one tick
        }
        break;
      case 1:
        SendReport(device, MakeWriteCurveRequest(slot, s), nullptr);
        uploadStep = 2;
        break;
      default:
        // The whole table in one tick, each request waiting for its reply.
        for (const Request& request : MakeWriteTableRequests(slot, s.curveTable)) {
          SendReport(device, request, nullptr);
        }
        uploadStep = 0;
        ++uploadSlot;
        break;
    }
  } catch (const std::exception& e) {
    uploadStep = 0;
    uploadSlot = SENSOR_SLOTS;
    if (errorText != nullptr) *errorText = e.what();
    return UploadResult::Failed;
  }
  return UploadResult::Continue;
}

}  // namespace hlv
