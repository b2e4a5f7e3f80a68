/*
 * Sends the settings in small steps driven by the caller's timer, and holds the texts about
 * uploading and quitting. The caller owns the slot, the step and the failure count and passes them
 * by reference on each tick. UploadTick does one step, RetryingUploadTick turns its result into
 * going on, retrying or stopping, and NextTickDelayMs turns that into a wait.
 */
#include "device/upload.h"

#include <exception>

#include "app/text.h"
#include "device/controller.h"

namespace hlv {

UploadResult UploadTick(int& uploadSlot, int& uploadStep,
                        const std::array<SensorSettings, SENSOR_SLOTS>& settings,
                        ControllerTransport* device, std::string* errorText) {
  // The end is reported by a tick of its own: four present slots take 4 x 3 = 12 sending ticks,
  // and the 13th returns Finished.
  if (uploadSlot >= SENSOR_SLOTS) return UploadResult::Finished;
  if (uploadSlot < 0) uploadSlot = 0;  // defensive: an unscheduled state starts over

  const int slot = uploadSlot;
  // Read afresh on each tick. A change to a slot already passed goes out only when the upload is
  // started again from (0, 0).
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
        // Presence is not tested again here or in the table step: both follow step 0 of the same
        // slot, which lets only a present one through.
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
    // Parks the state at the end, where another tick would report Finished. Whoever wants a new
    // attempt must set it back to (0, 0).
    uploadSlot = SENSOR_SLOTS;
    if (errorText != nullptr) *errorText = e.what();
    return UploadResult::Failed;
  }
  return UploadResult::Continue;
}

UploadProgress RetryingUploadTick(int& uploadSlot, int& uploadStep, int& failedAttempts,
                                  const std::array<SensorSettings, SENSOR_SLOTS>& settings,
                                  ControllerTransport* device, std::string* errorText) {
  switch (UploadTick(uploadSlot, uploadStep, settings, device, errorText)) {
    case UploadResult::Continue:
      return UploadProgress::NextTick;
    case UploadResult::Finished:
      failedAttempts = 0;
      return UploadProgress::Finished;
    case UploadResult::Failed:
      break;
  }
  // With 3 attempts, the first two failures return Retry and the third GaveUp. The count then
  // stays at 3 and the state at the end, so the caller must stop ticking and clear the count
  // before the next upload.
  if (++failedAttempts >= UPLOAD_ATTEMPTS) return UploadProgress::GaveUp;
  // The new attempt sends every present slot again, including those that had already gone through.
  uploadSlot = 0;
  uploadStep = 0;
  return UploadProgress::Retry;
}

int NextTickDelayMs(UploadProgress progress) {
  switch (progress) {
    case UploadProgress::NextTick:
      return UPLOAD_TICK_MS;
    case UploadProgress::Retry:
      return UPLOAD_RETRY_DELAY_MS;
    default:
      return 0;
  }
}

// N_ only marks the text for translation; the translation happens at use, as EditsSentMessage does
// with Tr.
const char* const UNSENT_SETTINGS_SENT_MESSAGE =
    N_("The settings shown in the window were sent to the controller");

const char* const WAITING_FOR_CONTROLLER_MESSAGE =
    N_("Your changes will be sent to the controller as soon as it is connected");

std::string UploadGaveUpMessage() {
  return FillIn(TrPlural("Your changes did not reach the controller after %s try. The window still shows them; change "
                         "any setting, or unplug the controller and plug it in again, to send them again",
                         "Your changes did not reach the controller after %s tries. The window still shows them; "
                         "change any setting, or unplug the controller and plug it in again, to send them again",
                         UPLOAD_ATTEMPTS),
                {std::to_string(UPLOAD_ATTEMPTS)});
}

QuitQuestion QuitQuestionFor(bool connected, bool settingsUnsent, bool controllerUnstored, bool inPresetFile) {
  // A preset file makes no difference while connected: the question is then about what the
  // controller itself keeps.
  if (connected) return settingsUnsent || controllerUnstored ? QuitQuestion::Store : QuitQuestion::None;
  // Unplugged, the controller has already lost what it did not store; only
  // edits it never got, and that no preset file keeps, are left to lose.
  return settingsUnsent && !inPresetFile ? QuitQuestion::NeverReached : QuitQuestion::None;
}

const char* const QUIT_STORE_QUESTION = N_("Store the settings in the controller before quitting?");
const char* const QUIT_STORE_EXPLANATION =
    N_("The controller holds settings that are not stored in it: unplugging it or switching it off brings "
       "back its stored setup.");
const char* const QUIT_NEVER_REACHED = N_("Your changes never reached a controller");
const char* const QUIT_NEVER_REACHED_EXPLANATION =
    N_("No controller is connected. Quitting now loses the changes; save them as a preset to keep them.");
const char* const QUIT_CAPTION = N_("Quit");
const char* const STORE_AND_QUIT_BUTTON = N_("Store in controller");
const char* const QUIT_WITHOUT_STORING_BUTTON = N_("Quit without storing");
const char* const CANCEL_BUTTON = N_("Cancel");

}  // namespace hlv
