// Keeping the controller in step with the window: the debounced upload, the
// poll loop with reconnection, and the three controller buttons.
#include <wx/button.h>
#include <wx/slider.h>

#include "device/controller.h"
#include "device/timing.h"
#include "device/upload.h"
#include "plot/live_cursor.h"
#include "plot/xy_plot.h"
#include "ui/main_frame.h"

namespace {
wxString ErrorLine(const std::exception& e) {
  return "Error communicating with controller: " + wxString::FromUTF8(e.what());
}
}  // namespace

void MidiMainFrame::ScheduleUpload() {
  uploadStep = 0;
  uploadSlot = 0;
  settingsUnsent = true;
  failedUploads = 0;
  // Until the upload completes the controller holds part old, part new.
  makePermanentButton->Disable();
  uploadTimer.StartOnce(hlv::UPLOAD_DELAY_MS);
}

void MidiMainFrame::OnSettingsChanged(wxCommandEvent&) {
  RefreshCurves();
  ScheduleUpload();
  const wxString title = GetTitle();
  if (title != MAIN_TITLE && !title.EndsWith("*")) SetTitle(title + "*");
}

void MidiMainFrame::UploadStep() {
  if (!device) {
    // Unplugged: the upload starts again after the reconnection (Connect).
    uploadStep = 0;
    uploadSlot = hlv::SENSOR_SLOTS;
    if (!waitingForController) LogPlain(hlv::WAITING_FOR_CONTROLLER_MESSAGE);
    waitingForController = true;
    return;
  }
  std::string error;
  switch (hlv::UploadTick(uploadSlot, uploadStep, settings, device.get(), &error)) {
    case hlv::UploadResult::Continue:
      uploadTimer.StartOnce(hlv::UPLOAD_TICK_MS);
      break;
    case hlv::UploadResult::Finished:
      settingsUnsent = false;
      failedUploads = 0;
      makePermanentButton->Enable();
      if (sendingAfterConnect) LogPlain(hlv::UNSENT_SETTINGS_SENT_MESSAGE);
      sendingAfterConnect = false;
      break;
    case hlv::UploadResult::Failed:
      // Try again from the first step; if the controller went away, the poll
      // closes it meanwhile and the retry waits for the reconnection.
      if (++failedUploads < hlv::UPLOAD_ATTEMPTS) {
        uploadSlot = 0;
        uploadStep = 0;
        uploadTimer.StartOnce(hlv::UPLOAD_DELAY_MS);
      } else {
        LogPlain(wxString::FromUTF8(hlv::UploadGaveUpMessage(error)));
      }
      break;
  }
}

void MidiMainFrame::StartUploadAfterConnect() {
  uploadStep = 0;
  uploadSlot = 0;
  failedUploads = 0;
  sendingAfterConnect = true;
  waitingForController = false;
  makePermanentButton->Disable();
  uploadTimer.StartOnce(hlv::UPLOAD_TICK_MS);
}

void MidiMainFrame::OnTimer(wxTimerEvent& event) {
  const int id = event.GetId();
  if (id == ID_UPLOAD_TIMER) {
    UploadStep();
  } else if (id == ID_POLL_TIMER) {
    if (!device) {
      Connect();
      RefreshCurves();
      return;
    }
    try {
      const hlv::PollValues values = hlv::PollController(device.get());
      {
        // All markers that move are painted together, once per poll, and
        // assistive technology hears of the readings once.
        XYPlot::MarkerBatch onePaint(*plot);
        const ReadingsBatch oneUpdate(*this);
        for (int k = 0; k < hlv::SENSOR_SLOTS; ++k) {
          if (values.fresh[k]) ShowLiveValue(k, static_cast<unsigned>(values.value[k]));
        }
      }
      pollTimer.StartOnce(hlv::POLL_INTERVAL_MS);
    } catch (const std::exception&) {
      device.reset();
      makePermanentButton->Disable();
      LogPlain("Controller disconnected");
      SetStatusText("Controller disconnected", 1);
      pollTimer.StartOnce(hlv::RECONNECT_INTERVAL_MS);
    }
  } else if (id >= ID_CURSOR_TIMER && id < ID_CURSOR_TIMER + hlv::SENSOR_SLOTS) {
    const int slot = id - ID_CURSOR_TIMER;
    if (IsUnseen() && valuesWhileArmed[slot]) {
      // Values came while it ran (see ShowLiveValue).
      valuesWhileArmed[slot] = false;
      const hlv::LiveCursor& place = liveMarkers[slot].place;
      cursorTimers[slot].StartOnce(liveMarkers[slot].known ? place.timeoutMs : hlv::CURSOR_TIMEOUT_CURVE_MS);
      return;
    }
    liveReadings[slot].reset();
    if (IsUnseen()) return;  // the marker goes when the window is shown
    // A slot that has gone away since its last value has no series of its own.
    if (settings[slot].present) plot->HideMarker(SeriesIndex(slot));
    ShowLiveReading(slot);
  } else if (id == ID_ACCESSIBLE_TIMER) {
    if (accessibleStale) UpdateAccessibleReadings();
  }
}

void MidiMainFrame::OnMakePermanent(wxCommandEvent&) {
  try {
    SendCommand(hlv::CMD_MAKE_PERMANENT, nullptr);
    LogPlain("Permanent changes successful");
    makePermanentButton->Disable();
  } catch (const std::exception& e) {
    LogPlain(ErrorLine(e));
  }
}

void MidiMainFrame::OnCalibrate(wxCommandEvent& event) {
  const int slot = SlotOf(event.GetId(), ID_CALIBRATE);
  if (slot < 0 || slot >= hlv::SENSOR_SLOTS || !settings[slot].present) return;
  try {
    SendCommand(static_cast<uint8_t>(hlv::CMD_CALIBRATE + slot), nullptr);
    LogPlain(wxString::FromUTF8(hlv::CalibrationMessage(SensorNameText(settings[slot].sensorName).utf8_string())));
    makePermanentButton->Enable();
  } catch (const std::exception& e) {
    LogPlain(ErrorLine(e));
  }
}

void MidiMainFrame::OnResetSensitivity(wxCommandEvent& event) {
  const int slot = SlotOf(event.GetId(), ID_RESET_SENSITIVITY);
  if (slot < 0 || slot >= hlv::SENSOR_SLOTS) return;
  ShowCurveParams(slot, hlv::sensitivityDefaults);
  // Setting a slider by hand sends no event; apply the change explicitly.
  wxCommandEvent changed;
  OnSettingsChanged(changed);
}
