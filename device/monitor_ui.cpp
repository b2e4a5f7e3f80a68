// Keeping the controller in step with the window: the debounced upload, the
// poll loop with reconnection, and the three controller buttons.
#include <chrono>
#include <exception>
#include <optional>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/slider.h>

#include "device/controller.h"
#include "device/timing.h"
#include "device/upload.h"
#include "plot/live_cursor.h"
#include "plot/xy_plot.h"
#include "ui/main_frame.h"

namespace {
wxString ErrorLine(const std::string& errorText) {
  return wxString::FromUTF8(hlv::ControllerErrorLine(errorText));
}
wxString ErrorLine(const std::exception& e) { return ErrorLine(std::string(e.what())); }
}  // namespace

void MidiMainFrame::ScheduleUpload() {
  uploadStep = 0;
  uploadSlot = 0;
  settingsUnsent = true;
  settingsInPresetFile = false;
  failedUploads = 0;
  // Until the upload completes the controller holds part old, part new.
  EnableMakePermanent(false);
  uploadTimer.StartOnce(hlv::UPLOAD_DELAY_MS);
}

void MidiMainFrame::OnSettingsChanged(wxCommandEvent& event) {
  // A slider's own event names the setting; the callers that change more
  // (reset, preset) mark and record theirs.
  const int offset = event.GetId() - ID_SLIDER;
  const int slot = offset / ID_SLOT_STRIDE;
  const int param = offset % ID_SLOT_STRIDE;
  const bool fromSlider = offset >= 0 && slot < hlv::SENSOR_SLOTS && param < hlv::CURVE_PARAMS;
  if (fromSlider) edits.Mark(slot, param);
  RefreshCurves();
  ScheduleUpload();
  MarkTitleChanged();
  // All the events of one drag are one step.
  if (fromSlider) RecordChange(ChangeName(wxGetTranslation(hlv::curveParamNames[param]), slot), "slider " + std::to_string(offset));
}

void MidiMainFrame::UploadStep() {
  TakeDeviceBack();
  if (!device) {
    // Unplugged: the upload starts again after the reconnection (Connect).
    uploadStep = 0;
    uploadSlot = hlv::SENSOR_SLOTS;
    if (!waitingForController) LogPlain(wxGetTranslation(hlv::WAITING_FOR_CONTROLLER_MESSAGE));
    waitingForController = true;
    return;
  }
  std::string error;
  const hlv::UploadProgress progress =
      hlv::RetryingUploadTick(uploadSlot, uploadStep, failedUploads, settings, device.get(), &error);
  switch (progress) {
    case hlv::UploadProgress::NextTick:
    case hlv::UploadProgress::Retry:
      // After a failure the upload starts over; if the controller went away,
      // the poll closes it meanwhile and the retry waits for the reconnection.
      uploadTimer.StartOnce(hlv::NextTickDelayMs(progress));
      break;
    case hlv::UploadProgress::Finished:
      UploadCompleted();
      break;
    case hlv::UploadProgress::GaveUp: {
      const wxString errorLine = ErrorLine(error);
      const wxString gaveUp = wxString::FromUTF8(hlv::UploadGaveUpMessage());
      LogPlain(errorLine);
      LogPlain(gaveUp);
      ShowInfo(errorLine + "\n" + gaveUp, wxICON_ERROR);
      break;
    }
  }
}

void MidiMainFrame::UploadCompleted() {
  settingsUnsent = false;
  failedUploads = 0;
  EnableMakePermanent(true);
  if (sendingAfterConnect) {
    const std::string sent = hlv::EditsSentMessage(settings, edits, MidiNames());
    LogPlain(sent.empty() ? wxGetTranslation(hlv::UNSENT_SETTINGS_SENT_MESSAGE) : wxString::FromUTF8(sent));
  }
  sendingAfterConnect = false;
  // The controller holds what the window shows: from here on, an edit is
  // what differs from it.
  edits.Clear();
}

void MidiMainFrame::StartUploadAfterConnect() {
  uploadStep = 0;
  uploadSlot = 0;
  failedUploads = 0;
  sendingAfterConnect = true;
  waitingForController = false;
  EnableMakePermanent(false);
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
    } catch (const std::exception&) {
      ControllerLost();
      return;
    }
    if (CanPollInBackground()) {
      backgroundPoll.Start(device.get(), std::chrono::milliseconds(hlv::POLL_INTERVAL_MS));
    } else {
      SchedulePoll(hlv::POLL_INTERVAL_MS);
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

void MidiMainFrame::ControllerLost() {
  device.reset();
  LogPlain(_("Controller disconnected"));
  SetStatusText(_("Controller disconnected"), 1);
  ShowInfo(_("Controller disconnected") + "\n" +
               _("Plug it in again: the window finds it by itself and sends it the changes you make meanwhile."),
           wxICON_WARNING);
  SchedulePoll(hlv::RECONNECT_INTERVAL_MS);
}

void MidiMainFrame::SchedulePoll(int milliseconds) {
  if (quietPolling && quietPoll.Start(milliseconds, [this] {
        // Straight to the handler: the tick is the poll timer's own.
        wxTimerEvent tick(pollTimer);
        try {
          OnTimer(tick);
        } catch (...) {
          // Not through the event loop's C code: to the toolkit's own
          // handling, as from its timer.
          CallAfter([error = std::current_exception()] { std::rethrow_exception(error); });
        }
      })) {
    pollTimer.Stop();
    return;
  }
  quietPoll.Stop();
  pollTimer.StartOnce(milliseconds);
}

void MidiMainFrame::UseQuietPolling(bool on) {
  quietPolling = on;
  int armed = 0;
  if (quietPoll.IsRunning()) {
    armed = quietPoll.Interval();
  } else if (pollTimer.IsRunning()) {
    armed = pollTimer.GetInterval();
  } else {
    return;
  }
  SchedulePoll(armed);
}

bool MidiMainFrame::CanPollInBackground() const {
  // An upload and the calibration dialog follow the controller from here.
  return IsUnseen() && device && !uploadTimer.IsRunning() && !calibrationDialog;
}

hlv::ControllerTransport* MidiMainFrame::Device() {
  TakeDeviceBack();
  return device.get();
}

void MidiMainFrame::TakeDeviceBack() {
  const std::optional<hlv::BackgroundPoll::Seen> seen = backgroundPoll.Stop();
  if (!seen) return;
  KeepSeenValues(*seen);
  if (seen->failed) {
    ControllerLost();
  } else {
    // The window polls again; unseen at its next poll, it hands the device
    // over again.
    SchedulePoll(hlv::POLL_INTERVAL_MS);
  }
}

void MidiMainFrame::OnBackgroundPollFailed() {
  // Late when the window took the device back meanwhile: a run started since
  // is left alone.
  if (backgroundPoll.Failed()) TakeDeviceBack();
}

void MidiMainFrame::OnMakePermanent(wxCommandEvent&) { MakePermanent(); }

bool MidiMainFrame::MakePermanent() {
  try {
    SendCommand(hlv::CMD_MAKE_PERMANENT, nullptr);
    LogPlain(_("Permanent changes successful"));
    EnableMakePermanent(false);
    return true;
  } catch (const std::exception& e) {
    LogPlain(ErrorLine(e));
    return false;
  }
}

void MidiMainFrame::EnableMakePermanent(bool enable) {
  if (!enable && FindFocus() == makePermanentButton) makePermanentButton->Navigate(wxNavigationKeyEvent::IsForward);
  makePermanentButton->Enable(enable);
}

bool MidiMainFrame::StoreInController() {
  TakeDeviceBack();
  if (settingsUnsent && device) {
    // What is still to be sent goes now, in one go: the program ends next.
    uploadTimer.Stop();
    uploadSlot = 0;
    uploadStep = 0;
    std::string error;
    hlv::UploadResult result;
    do {
      result = hlv::UploadTick(uploadSlot, uploadStep, settings, device.get(), &error);
    } while (result == hlv::UploadResult::Continue);
    if (result == hlv::UploadResult::Failed) {
      LogPlain(ErrorLine(error));
      return false;
    }
    UploadCompleted();
  }
  return MakePermanent();
}

void MidiMainFrame::OnCalibrate(wxCommandEvent& event) {
  const int slot = SlotOf(event.GetId(), ID_CALIBRATE);
  if (slot < 0 || slot >= hlv::SENSOR_SLOTS || !settings[slot].present) return;
  try {
    SendCommand(static_cast<uint8_t>(hlv::CMD_CALIBRATE + slot), nullptr);
    const std::string name = SensorNameText(settings[slot].sensorName).utf8_string();
    LogPlain(wxString::FromUTF8(hlv::CalibrationMessage(name)));
    LogPlain(wxString::FromUTF8(hlv::CalibrationHint(name)));
    EnableMakePermanent(true);
  } catch (const std::exception& e) {
    LogPlain(ErrorLine(e));
    return;
  }
  ShowCalibrationDialog(slot);
}

void MidiMainFrame::OnResetSensitivity(wxCommandEvent& event) {
  const int slot = SlotOf(event.GetId(), ID_RESET_SENSITIVITY);
  if (slot < 0 || slot >= hlv::SENSOR_SLOTS) return;
  ShowCurveParams(slot, hlv::sensitivityDefaults);
  edits.MarkCurve(slot);
  // Setting a slider by hand sends no event; apply the change explicitly.
  wxCommandEvent changed;
  OnSettingsChanged(changed);
  RecordChange(ChangeName(_("Reset sensitivity"), slot));
  LogPlain(wxString::Format(_("%s sensitivity reset"), SensorNameText(settings[slot].sensorName)));
}
