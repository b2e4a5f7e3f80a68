// MidiMainFrame: the program's only top-level window and its hub. It owns the
// per-slot settings, the controls, the plot, the timers, the open controller
// and the configuration store. Its handlers live beside the subsystem they
// belong to (device/, settings/, preset/, ui/).
//
// The two paths through it, with the file of each step, are mapped in
// docs/architecture.md:
//   live value: quietPoll (pollTimer where there is none) -> OnTimer
//               -> PollController (one transaction)
//               -> ShowLiveValue -> FindLiveCursor -> XYPlot::SetMarker
//   edit:       slider -> OnSettingsChanged -> RefreshCurves (curves, plot)
//               -> ScheduleUpload (UPLOAD_DELAY_MS, the debounce)
//               -> uploadTimer -> UploadStep -> UploadTick, every UPLOAD_TICK_MS
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/config.h>
#include <wx/frame.h>
#include <wx/infobar.h>  // a class here, a macro for the generic one on Windows
#include <wx/timer.h>

#include "device/background_poll.h"
#include "device/protocol.h"
#include "device/setting_edits.h"
#include "device/transport.h"
#include "plot/live_cursor.h"
#include "plot/readouts.h"
#include "settings/ab_compare.h"
#include "settings/curve_shapes.h"
#include "settings/settings_snippet.h"
#include "settings/sensor_settings.h"
#include "settings/undo_history.h"
#include "ui/identifiers.h"
#include "ui/quiet_timeout_ui.h"

namespace hlv {
struct ControllerCandidate;
}  // namespace hlv

class wxButton;
class wxComboBox;
class wxNotebook;
class wxPanel;
class wxSlider;
class wxStaticText;
class wxStatusBar;
class wxCloseEvent;
class wxKeyEvent;
class wxMenu;
class wxScrollEvent;
class XYPlotTrackEvent;
class wxTextCtrl;
class wxLog;
class wxUpdateUIEvent;
class XYPlot;
class ReadingLabel;
class wxMidiValidator;
class wxMessageDialog;
class wxIconizeEvent;
class CalibrationDialog;

extern const char* const MAIN_TITLE;        // "Halvane MIDI Breath Controller"
extern const char* const COPYRIGHT_LINE;

// "Aerolune version 5.2", in the user's language, with the version CMake gives.
wxString ProgramLine();

class MidiMainFrame : public wxFrame {
 public:
  // Builds the members only, without a window (for the toolkit's dynamic
  // creation).
  MidiMainFrame();

  // Builds the whole window and makes the first connection attempt. The bus
  // and the legacy probe are the system's unless a test passes its own.
  explicit MidiMainFrame(const wxString& title, std::unique_ptr<hlv::ControllerBus> bus = nullptr,
                         std::function<bool()> legacyProbe = {});
  ~MidiMainFrame() override;

  // Window commands (ui/main_frame_ui.cpp).
  // "E&xit", Ctrl+Q and the close button all reach OnClose, which asks
  // before settings the controller has not stored are thrown away.
  void OnQuit(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  int AskToQuit(wxMessageDialog& question);  // ShowModal, noting that it shows
  void OnAbout(wxCommandEvent& event);
  // "User Guide" (F1): the installed guide in the web browser
  // (ui/user_guide_ui.cpp).
  void OnUserGuide(wxCommandEvent& event);
  void OnToggleAlwaysOnTop(wxCommandEvent& event);
  void OnUpdateAlwaysOnTop(wxUpdateUIEvent& event);

  // Controller link (device/*_ui.cpp).
  // The one entry point of a connection attempt; its steps follow it.
  void Connect();
  void WarnOfLegacyController();
  size_t ChooseController(const std::vector<hlv::ControllerCandidate>& candidates);
  bool OpenController(const hlv::ControllerCandidate& chosen, const wxString& product);
  bool ReadBackController(const wxString& product, std::array<hlv::SensorSettings, hlv::SENSOR_SLOTS>& readBack);
  void SettleMergedSettings(const std::array<hlv::SensorSettings, hlv::SENSOR_SLOTS>& readBack);
  void ShowPresentSlotPages();
  bool IsLegacyControllerPresent();
  void SendReport(const hlv::Request& request, hlv::Reply* reply);
  void SendCommand(uint8_t command, hlv::Reply* reply);
  void OnSettingsChanged(wxCommandEvent& event);
  void OnTimer(wxTimerEvent& event);
  void UploadStep();
  void OnMakePermanent(wxCommandEvent& event);
  void OnCalibrate(wxCommandEvent& event);
  void OnResetSensitivity(wxCommandEvent& event);
  void ScheduleUpload();
  void StartUploadAfterConnect();
  void UploadCompleted();
  // CMD_MAKE_PERMANENT with its message; whether it succeeded.
  bool MakePermanent();
  // Greys "Make permanent" out or back in. Greyed out while it has the focus,
  // it hands the focus on to the next control, so that Tab goes on from
  // there and not from the window's first control.
  void EnableMakePermanent(bool enable);
  // Sends what is still unsent at once, then makes it permanent; whether the
  // controller now stores what the window shows.
  bool StoreInController();

  // Sensor settings (settings/*_ui.cpp).
  void RefreshCurves();
  // A slot's curve parameters as its sliders stand, and setting the sliders
  // (which sends no slider event).
  hlv::CurveParams CurveParamsFromSliders(int slot) const;
  void ShowCurveParams(int slot, const hlv::CurveParams& params);
  // A slot's values as the window holds them (MIDI fields and sliders), and
  // taking new ones into the fields and sliders.
  hlv::SlotValues SlotValuesOf(int slot) const;
  void ApplySlotValues(int slot, const hlv::SlotValues& values);
  bool CheckMidiAssignment(wxMidiValidator* validator);
  // Logs the refusal of `field` on `slot` and what holds the combination when
  // `proposed` has two sensors on one MIDI stream; false when it has none.
  // changedSlot: the slot whose change made the clash, or -1 for one stored.
  // The info bar says it too, and with `offerSwap` offers to swap the two
  // sensors' assignments.
  bool RefuseMidiClash(const std::array<hlv::MidiAssignment, hlv::SENSOR_SLOTS>& proposed, int slot,
                       hlv::MidiField field, int changedSlot, bool offerSwap = false);
  // The sensors' names as the MIDI messages and lists show them.
  std::array<std::string, hlv::SENSOR_SLOTS> MidiNames() const;
  // Every slot's MIDI assignment as it stands in `settings`.
  std::array<hlv::MidiAssignment, hlv::SENSOR_SLOTS> StoredMidiAssignments() const;
  // Tells in each "MIDI CC" combo's tooltip which numbers the other sensors
  // use, after every change of the stored assignments, names or presence.
  void MarkUsedCCNumbers();
  void OnMidiSelected(wxCommandEvent& event);
  void OnUpdateMidiCC(wxUpdateUIEvent& event);
  void OnUpdateMidiMessage(wxUpdateUIEvent& event);

  // Plot feeding (ui/live_cursor_ui.cpp).
  void ShowLiveValue(int slot, unsigned value);
  // The slot's marker where its live reading puts it.
  void PlaceMarker(int slot);
  int SeriesIndex(int slot) const;

  // Numbers beside the controls and under the plot, and the plot's
  // description (ui/numbers_ui.cpp).
  void UpdateNumbers();
  // Takes the value typed beside a slider (Enter, or the field losing the
  // focus) as a move of the slider; anything else is named and undone.
  void OnValueEntered(wxCommandEvent& event);
  void TakeTypedValue(int slot, int param);
  // A slot's live reading under the plot. Assistive technology hears of it
  // at once, or when the last ReadingsBatch ends, or, while it heard of
  // another change less than ACCESSIBLE_READINGS_MS ago, at the next tick of
  // accessibleTimer.
  void ShowLiveReading(int slot);
  // What the shown sensor's filters do, under the plot.
  void ShowFilterNote();
  // The curve point under the mouse in place of that note, or (with an
  // empty text) the note again.
  void ShowHoverReading(const wxString& text);
  // Gives assistive technology the readings and the plot's description as
  // they are now, if it has not got them yet; `now` even while the timer
  // holds changes back (the curves changed).
  void UpdateAccessibleReadings(bool now = false);
  // One update for all the readings a poll changes.
  class ReadingsBatch {
   public:
    explicit ReadingsBatch(MidiMainFrame& frame) : frame(frame) { ++frame.liveBatches; }
    ~ReadingsBatch() {
      if (--frame.liveBatches == 0 && frame.accessibleStale) frame.UpdateAccessibleReadings();
    }
    ReadingsBatch(const ReadingsBatch&) = delete;
    ReadingsBatch& operator=(const ReadingsBatch&) = delete;

   private:
    MidiMainFrame& frame;
  };
  void OnPlotTrack(XYPlotTrackEvent& event);

  // Nothing of the window can be seen (minimized, or hidden by the window
  // manager or other windows): live values are kept, but no marker, reading
  // or description follows them until it can be seen again, when all of them
  // are brought up to date at once (ui/live_cursor_ui.cpp).
  void OnIconize(wxIconizeEvent& event);
  void SetUnseen(bool iconized, bool hidden);
  bool IsUnseen() const { return unseenIconized || unseenHidden; }
  void ShowLiveState();
  // After a wake-up the toolkit gives every control its idle time; while
  // nothing can be seen, none of them has anything to do with it.
  bool SendIdleEvents(wxIdleEvent& event) override;

  // Keyboard: Ctrl+PageDown/PageUp switch sensor pages from anywhere.
  void OnCharHook(wxKeyEvent& event);
  // The desktop's light or dark style changed.
  void OnSysColourChanged(wxSysColourChangedEvent& event);
  // Makes the notebook wide enough for all its tabs and the window big
  // enough for its contents; after the pages changed.
  void FitToContents();
  void FitNotebookToTabs();

  wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;

  // The Edit menu: undo and redo of every change to the settings
  // (ui/edit_ui.cpp).
  hlv::SettingsSnapshot CurrentSettings() const;
  // Keeps the change just made to the window's settings as one undo step;
  // changes with the same merge key in a row are one step (a drag).
  void RecordChange(const wxString& name, const std::string& mergeKey = std::string());
  // The settings as they stand are where the next change starts from, without
  // being a change of the user's (a connection read them back).
  void ForgetUnrecordedChanges();
  // Shows `target` and sends it like any other change.
  void ShowSettings(const hlv::SettingsSnapshot& target);
  // The title's change mark, after a change.
  void MarkTitleChanged();
  void UpdateEditMenu();
  void OnUndo(wxCommandEvent& event);
  void OnRedo(wxCommandEvent& event);
  // Undo (back) or redo of the history's next step, shown, logged and uploaded.
  void StepThroughHistory(bool back);
  void OnSliderReleased(wxScrollEvent& event);
  // The slot of the page shown, or -1.
  int CurrentSlot() const;
  // A sensor's settings as a readable snippet on the clipboard, and back.
  void OnCopySensorSettings(wxCommandEvent& event);
  void OnPasteSensorSettings(wxCommandEvent& event);
  bool PasteSensorSettings(int slot, const wxString& text);
  // A/B compare: the other set of settings, shown and sent, and which one
  // the status line, the button and the menu say is active.
  void OnSwitchAB(wxCommandEvent& event);
  void ShowActiveAB();
  // Curve shapes, from each page's "Shapes" button (ui/shapes_ui.cpp).
  // The menu lists the built-in shapes, then the user's, then "Save as
  // Shape..."; its entries stand for menuShapes.
  wxMenu* BuildShapesMenu();
  void OnShapesButton(wxCommandEvent& event);
  void OnApplyShape(wxCommandEvent& event);
  void OnSaveShape(wxCommandEvent& event);
  bool ApplyShapeTo(int slot, const hlv::CurveShape& shape);
  // A change handed over by hlvctl set or hlvctl shape, made as if made
  // here; a request the window cannot take is logged.
  void ApplyHandedRequest(const std::string& text);
  // Whether `target` would make two sensors send one MIDI stream; if so the
  // refusal for `slot` is logged as a combo change's is.
  bool MidiClashRefused(const hlv::SettingsSnapshot& target, int slot, hlv::MidiField field);
  // "Setting on Sensor", as the Edit menu names a change.
  wxString ChangeName(const wxString& what, int slot) const;

  // The bar at the top of the window: what just went wrong or changed in the
  // link, said where the user looks and to assistive technology, with an
  // action where one helps (ui/info_bar_ui.cpp). The log keeps its lines.
  void ShowInfo(const wxString& text, int icon);
  // The bar's close button, and after its action.
  void DismissInfo();
  // Room for the bar's text as it wraps at the window's width now.
  void FitInfoBar();
  void FitInfoBarHeight(int height);
  // A refused MIDI change of `slot`: offers to swap its assignment with the
  // sensor `partner` that holds what was asked for.
  void OfferMidiSwap(int slot, int partner, const hlv::MidiAssignment& request);
  void OnSwapMidiAssignments(wxCommandEvent& event);
  // Takes the swap back once the assignments it was offered for changed.
  void WithdrawStaleSwap();
  // Guided calibration: the dialog opened by "Calibrate" follows the slot's
  // live value while it is open (ui/calibration_dialog_ui.cpp).
  void ShowCalibrationDialog(int slot);

  // Presets (preset/preset_ui.cpp).
  void OnSavePreset(wxCommandEvent& event);
  void OnLoadPreset(wxCommandEvent& event);
  void LoadPresetFile(const wxString& path);

  // The members are the window's shared state; every handler above uses them.
  wxConfig config;
  wxPanel* panel = nullptr;
  wxNotebook* notebook = nullptr;
  std::array<hlv::SensorSettings, hlv::SENSOR_SLOTS> settings;
  std::array<wxPanel*, hlv::SENSOR_SLOTS> pages{};
  wxTextCtrl* logText = nullptr;
  wxSlider* sliders[hlv::SENSOR_SLOTS][hlv::CURVE_PARAMS] = {};
  // The label beside each slider: a screen reader names the slider by it.
  wxStaticText* sliderLabels[hlv::SENSOR_SLOTS][hlv::CURVE_PARAMS] = {};
  wxButton* makePermanentButton = nullptr;
  std::array<wxButton*, hlv::SENSOR_SLOTS> calibrateButtons{};
  XYPlot* plot = nullptr;
  // Each slider's value, beside it, on the scale it stands for; a value
  // typed there moves the slider.
  wxTextCtrl* valueFields[hlv::SENSOR_SLOTS][hlv::CURVE_PARAMS] = {};
  // Each present sensor's live input -> output, under the plot, and the
  // curve point under the mouse.
  std::array<ReadingLabel*, hlv::SENSOR_SLOTS> liveLabels{};
  std::array<wxString, hlv::SENSOR_SLOTS> readingLabelNames;  // the names the labels are sized for
  wxStaticText* hoverLabel = nullptr;  // shown while the mouse is over the plot
  wxStaticText* filterNote = nullptr;  // in its place otherwise
  std::array<std::optional<hlv::LiveReading>, hlv::SENSOR_SLOTS> liveReadings;
  wxString plotDescription;  // as last given to assistive technology
  std::array<wxString, hlv::SENSOR_SLOTS> spokenReadings;  // likewise
  // A reading changed since assistive technology was last told.
  bool accessibleStale = false;
  int liveBatches = 0;  // ReadingsBatch objects alive
  // Holds further changes back for ACCESSIBLE_READINGS_MS after assistive
  // technology was told of one.
  wxTimer accessibleTimer;
  // Why nothing of the window can be seen: minimized, or unmapped or covered
  // (as the toolkit reports it).
  bool unseenIconized = false;
  bool unseenHidden = false;
  // While nothing can be seen: a slot's values came after its cursor timer
  // was armed, so its reading outlasts the timer's tick.
  std::array<bool, hlv::SENSOR_SLOTS> valuesWhileArmed{};
  bool alwaysOnTop = false;
  bool legacyWarned = false;
  // The controller now present could not be opened and that was said (with
  // the udev hint where access was denied); every retry fails the same way.
  bool openFailureReported = false;
  int uploadStep = 0;
  int uploadSlot = 0;
  // The window shows settings the controller may not hold: set by every
  // change, cleared when an upload completes.
  bool settingsUnsent = false;
  // The settings the user changed since start or since the last completed
  // upload: a connection keeps these and takes every other one from the
  // controller.
  hlv::SettingEdits edits;
  // The window's settings are those of the preset file last loaded or
  // saved: set by those, cleared by every change.
  bool settingsInPresetFile = false;
  bool quitQuestionOpen = false;
  bool quitWhenAnswered = false;  // a close that cannot be refused came meanwhile
  int failedUploads = 0;          // failed attempts of the current upload
  bool sendingAfterConnect = false;  // the upload sends edits made while unplugged
  bool waitingForController = false;  // an upload found no controller and waits
  // The changes the Edit menu can take back, and the settings the last one
  // left.
  hlv::UndoHistory history;
  hlv::SettingsSnapshot recordedSettings{};
  hlv::ABCompare abCompare;
  wxButton* abButton = nullptr;
  wxInfoBar* infoBar = nullptr;
  // The sensors whose assignments the bar's swap button exchanges: the one
  // whose change was refused, then the one holding what was asked for.
  std::array<int, 2> swapSlots{{-1, -1}};
  hlv::MidiAssignment swapRequest{};  // what the refused change asked for
  std::array<hlv::MidiAssignment, hlv::SENSOR_SLOTS> swapBasis{};  // the assignments when it was offered
  CalibrationDialog* calibrationDialog = nullptr;  // while it is open
  int calibrationSlot = -1;
  std::string shapesFolder;  // the user's shapes, one file each
  std::vector<hlv::CurveShape> menuShapes;
  std::vector<std::string> reportedShapeFiles;  // said once each that they are no shapes
  int shapesSlot = -1;  // the page whose button opened the menu
  std::unique_ptr<hlv::ControllerBus> bus;
  std::function<bool()> legacyProbe;
  // Where the user guide is looked for, and what shows a page's address in
  // the web browser (true when it started); tests put their own.
  std::string programFolder;
  std::function<bool(const wxString& address)> openInBrowser;
  std::unique_ptr<hlv::ControllerTransport> device;
  wxTimer uploadTimer;
  wxTimer pollTimer;
  // The poll's tick without the idle pass over every window that a toolkit
  // timer wakes after each tick; pollTimer where there is none, or when
  // quietPolling is off (the GUI tests fire pollTimer by hand).
  QuietTimeout quietPoll;
  bool quietPolling = true;
  // Arms the next poll or connection attempt.
  void SchedulePoll(int milliseconds);
  // Turns quiet polling on or off; a poll already armed moves over with its
  // interval.
  void UseQuietPolling(bool on);
  // While nothing of the window can be seen, a thread of its own polls the
  // controller and the window's thread sleeps. The window takes the device
  // back for every transaction of its own (Device) and when it is seen again.
  // Declared after `device`: it ends before the device is closed.
  hlv::BackgroundPoll backgroundPoll{[this] { CallAfter(&MidiMainFrame::OnBackgroundPollFailed); }};
  bool CanPollInBackground() const;
  // The open controller for a transaction of the window's own, taken back
  // from the background poll first; null when there is none.
  hlv::ControllerTransport* Device();
  // Takes the device back from the background poll, if it holds it: keeps
  // the values it saw, and handles the controller lost when its poll failed.
  void TakeDeviceBack();
  void KeepSeenValues(const hlv::BackgroundPoll::Seen& seen);
  void OnBackgroundPollFailed();
  // A poll failed: the controller is closed and looked for again.
  void ControllerLost();
  std::array<wxTimer, hlv::SENSOR_SLOTS> cursorTimers;
  // Per slot, the live value its marker was last placed for; forgotten
  // whenever the curves are recomputed.
  struct LiveMarker {
    bool known = false;  // the fields below are for the curve shown now
    unsigned value = 0;
    hlv::LiveCursor place{0, 0, 0};  // where on the curve it lies
    int input = 0;                   // the sensor input the value came from
    bool placed = false;             // the marker was put at `place`
  };
  std::array<LiveMarker, hlv::SENSOR_SLOTS> liveMarkers{};
  // The slot's entry for `value`, worked out anew for a new value or curve.
  LiveMarker& KnownMarker(int slot, unsigned value);

 private:
  void BuildMenus();
  void SetTabImages();
  void BuildPage(int slot);
  // The sliders' names for assistive technology: the setting, the slot's
  // sensor and the range the value moves in.
  void NameSliders(int slot);

  wxLog* logTarget = nullptr;  // the message area's log target, while it is active
  // The minimum sizes of a slider and of each kind of combo (channel,
  // message, CC), as the first page measured them.
  wxSize sliderMinSize = wxDefaultSize;
  wxSize valueFieldSize = wxDefaultSize;
  std::array<wxSize, 3> comboMinSizes{wxDefaultSize, wxDefaultSize, wxDefaultSize};

  wxDECLARE_DYNAMIC_CLASS(MidiMainFrame);
  wxDECLARE_EVENT_TABLE();
};

// Shows a message in the window's message area as plain text.
void LogPlain(const wxString& text);

// Why a text is no sensor snippet, for the user (ui/edit_ui.cpp).
wxString SnippetProblemText(const hlv::SnippetProblem& problem);

// A sensor name as the controller sent it, for display.
wxString SensorNameText(const std::string& name);

// The width of a live reading label that holds any reading of the sensor
// (ui/numbers_ui.cpp).
int ReadingLabelWidth(wxWindow* window, const wxString& name);
// The least width of a live reading: the longest default name's with a
// letter to spare.
int DefaultReadingLabelWidth(wxWindow* window);
