// The settings upload, one timer tick at a time.
#pragma once

#include <array>
#include <string>

#include "device/timing.h"
#include "device/transport.h"
#include "settings/sensor_settings.h"

namespace hlv {

enum class UploadResult {
  Continue,  // restart the upload timer with UPLOAD_TICK_MS
  Finished,  // all slots sent: enable "Make permanent", timer stays off
  Failed,    // abandoned: log the error text, timer stays off
};

// One tick of the upload at (uploadSlot, uploadStep); slot 4 means finished.
// Step 0 sends the MIDI group of a present slot (an absent slot is skipped
// without traffic), step 1 the curve parameters, step 2 the curve table in
// six transactions. On a failed transaction the state becomes (4, 0) and
// *errorText (when not null) receives the error's text.
// Scheduling an upload is the caller's: set (0, 0) and wait UPLOAD_DELAY_MS.
UploadResult UploadTick(int& uploadSlot, int& uploadStep,
                        const std::array<SensorSettings, SENSOR_SLOTS>& settings,
                        ControllerTransport* device, std::string* errorText);

// A failed upload is tried again from its first step until the controller
// holds what the window shows, at most this many attempts in all.
constexpr int UPLOAD_ATTEMPTS = 3;

enum class UploadProgress {
  NextTick,  // tick again after UPLOAD_TICK_MS
  Retry,     // an attempt failed: the state is back at (0, 0); tick again after UPLOAD_RETRY_DELAY_MS
  Finished,  // all slots sent
  GaveUp,    // UPLOAD_ATTEMPTS attempts failed; *errorText holds the last failure
};

// One tick of an upload that is tried again after a failure: UploadTick, and
// on a failed transaction the decision whether another attempt follows.
// failedAttempts counts the failed attempts of this upload; whoever schedules
// an upload sets it to 0, and a finished upload leaves it 0. The window and
// hlvctl both upload through this one step.
UploadProgress RetryingUploadTick(int& uploadSlot, int& uploadStep, int& failedAttempts,
                                  const std::array<SensorSettings, SENSOR_SLOTS>& settings,
                                  ControllerTransport* device, std::string* errorText);

// How long to wait before the tick that follows; 0 after the last one.
int NextTickDelayMs(UploadProgress progress);

// The line logged when every attempt failed, after the line with the last
// failure's error text: what became of the changes and how to send them.
std::string UploadGaveUpMessage();

// The line logged when settings changed while no controller was connected
// were sent after the connection.
extern const char* const UNSENT_SETTINGS_SENT_MESSAGE;

// The line logged when a change cannot be sent because no controller is
// connected; it goes out once the controller is back.
extern const char* const WAITING_FOR_CONTROLLER_MESSAGE;

// What quitting asks first.
enum class QuitQuestion {
  None,          // nothing is lost: quit at once
  Store,         // the controller holds settings a power cycle discards
  NeverReached,  // edits made with no controller connected were never sent
};
// connected: a controller is open; settingsUnsent: the window holds edits no
// completed upload sent; controllerUnstored: the controller said, or was
// sent, settings not made permanent; inPresetFile: the window's settings are
// those of the preset file last loaded or saved.
QuitQuestion QuitQuestionFor(bool connected, bool settingsUnsent, bool controllerUnstored, bool inPresetFile);

// The quit question's texts: the question and its explanation, then the
// buttons.
extern const char* const QUIT_STORE_QUESTION;
extern const char* const QUIT_STORE_EXPLANATION;
extern const char* const QUIT_NEVER_REACHED;
extern const char* const QUIT_NEVER_REACHED_EXPLANATION;
extern const char* const QUIT_CAPTION;
extern const char* const STORE_AND_QUIT_BUTTON;   // "Store in controller"
extern const char* const QUIT_WITHOUT_STORING_BUTTON;  // "Quit without storing"
extern const char* const CANCEL_BUTTON;           // "Cancel"

}  // namespace hlv
