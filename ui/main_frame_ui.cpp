// Construction of the main window, its event table and its own commands
// (quit, about, always on top).
#include "ui/main_frame.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/gbsizer.h>
#include <wx/imaglist.h>
#include <wx/infobar.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "device/upload.h"
#include "hlv_version.h"
#include "preset/shape_files.h"
#include "plot/palette.h"
#include "plot/sensitivity_axes.h"
#include "plot/xy_plot.h"
#include "settings/midi_rules.h"
#include "settings/midi_validator_ui.h"
#include "settings/slot_description.h"
#include "ui/control_help.h"
#include "ui/native_widgets_ui.h"
#include "ui/program_icon_ui.h"
#include "ui/reading_label_ui.h"

const char* const MAIN_TITLE = "Halvane MIDI Breath Controller";
const char* const COPYRIGHT_LINE = wxTRANSLATE("Copyright (C) 2026 Halvane Instruments, under the MIT licence.");

wxString ProgramLine() { return wxString::Format(_("Aerolune version %s"), HLV_PROGRAM_VERSION); }

namespace {

// Sliders are at least this wide, so that a step stays easy to hit.
const int MIN_SLIDER_WIDTH = 150;
// Around the text of a button that is made narrow, beyond the toolkit's
// least: a little more than the frame needs.
const int BUTTON_TEXT_ROOM = 16;
// Of the width the window gets beyond its smallest, the plot takes this many
// parts and the sensor pages with their sliders the rest.
const int PLOT_SHARE = 3;
const int PAGES_SHARE = 2;
// Between a label and its control, so that the longest label (in some
// languages a long word) does not run into its combo.
const int LABEL_GAP = 6;

// The status line as assistive technology sees it: its connection text is
// its accessible name, and every change of that text is announced.
class AccessibleStatusBar : public wxStatusBar {
 public:
  AccessibleStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
      : wxStatusBar(parent, id, style, name) {
    native::SetAccessibleRole(this, "statusbar");
  }

  void DoUpdateStatusText(int number) override {
    wxStatusBar::DoUpdateStatusText(number);
    if (number != 1 || GetStatusText(1) == spoken) return;
    spoken = GetStatusText(1);
    native::SetAccessibleName(this, spoken);
    native::Announce(this, spoken);
  }

 private:
  wxString spoken;  // the connection text assistive technology last got
};

// The width of the widest text a value field shows, the unit included: a
// range's ends are its widest numbers ("-127", "100%").
int WidestValueText(wxWindow* field) {
  int widest = 0;
  for (int j = 0; j < hlv::CURVE_PARAMS; ++j) {
    const hlv::SettingScale& scale = hlv::DescriptionOf(j).scale;
    for (int shown : {scale.shownMin, scale.shownMax}) {
      const wxString text = wxString::FromUTF8(hlv::ShownNumberText(j, shown));
      widest = std::max(widest, field->GetTextExtent(text).x);
    }
  }
  return widest;
}

wxArrayString ToArray(const std::vector<std::string>& items) {
  wxArrayString result;
  for (const auto& item : items) result.Add(wxString::FromUTF8(item));
  return result;
}

}  // namespace

void LogPlain(const wxString& text) { wxLogMessage("%s", text); }

wxIMPLEMENT_DYNAMIC_CLASS(MidiMainFrame, wxFrame);

// The table's rows for each slot, listed once; a slot added to SENSOR_SLOTS
// without its rows does not compile.
#define HLV_EACH_SLOT(ROWS) ROWS(0) ROWS(1) ROWS(2) ROWS(3)
#define HLV_COUNT_SLOT(s) +1
static_assert(0 HLV_EACH_SLOT(HLV_COUNT_SLOT) == hlv::SENSOR_SLOTS, "event table rows for every sensor slot");

#define HLV_SLOT_ROWS(s)                                                                    \
  EVT_BUTTON(ID_RESET_SENSITIVITY + ID_SLOT_STRIDE * (s), MidiMainFrame::OnResetSensitivity) \
  EVT_BUTTON(ID_CALIBRATE + ID_SLOT_STRIDE * (s), MidiMainFrame::OnCalibrate)               \
  EVT_BUTTON(ID_SHAPES + ID_SLOT_STRIDE * (s), MidiMainFrame::OnShapesButton)               \
  EVT_COMBOBOX(ID_MIDI_CC + ID_SLOT_STRIDE * (s), MidiMainFrame::OnMidiSelected)            \
  EVT_UPDATE_UI(ID_MIDI_CC + ID_SLOT_STRIDE * (s), MidiMainFrame::OnUpdateMidiCC)           \
  EVT_COMBOBOX(ID_MIDI_MESSAGE + ID_SLOT_STRIDE * (s), MidiMainFrame::OnMidiSelected)       \
  EVT_UPDATE_UI(ID_MIDI_MESSAGE + ID_SLOT_STRIDE * (s), MidiMainFrame::OnUpdateMidiMessage) \
  EVT_COMBOBOX(ID_MIDI_CHANNEL + ID_SLOT_STRIDE * (s), MidiMainFrame::OnMidiSelected)

#define HLV_SLIDER_ROWS(s)                                                                    \
  EVT_COMMAND_RANGE(ID_VALUE_FIELD + ID_SLOT_STRIDE * (s), ID_LAST_VALUE_FIELD + ID_SLOT_STRIDE * (s), \
                    wxEVT_TEXT_ENTER, MidiMainFrame::OnValueEntered)                           \
  EVT_COMMAND_RANGE(ID_SLIDER + ID_SLOT_STRIDE * (s), ID_LAST_SLIDER + ID_SLOT_STRIDE * (s), \
                    wxEVT_SLIDER, MidiMainFrame::OnSettingsChanged)                                 \
  wx__DECLARE_EVT2(wxEVT_SCROLL_CHANGED, ID_SLIDER + ID_SLOT_STRIDE * (s),                    \
                   ID_LAST_SLIDER + ID_SLOT_STRIDE * (s), wxScrollEventHandler(MidiMainFrame::OnSliderReleased))

#define HLV_CURSOR_TIMER_ROW(s) EVT_TIMER(ID_CURSOR_TIMER + (s), MidiMainFrame::OnTimer)

// clang-format off
wxBEGIN_EVENT_TABLE(MidiMainFrame, wxFrame)
  EVT_MENU(wxID_EXIT, MidiMainFrame::OnQuit)
  EVT_CLOSE(MidiMainFrame::OnClose)
  EVT_MENU(ID_ALWAYS_ON_TOP, MidiMainFrame::OnToggleAlwaysOnTop)
  EVT_UPDATE_UI(ID_ALWAYS_ON_TOP, MidiMainFrame::OnUpdateAlwaysOnTop)
  EVT_MENU(wxID_ABOUT, MidiMainFrame::OnAbout)
  EVT_MENU(wxID_HELP, MidiMainFrame::OnUserGuide)
  EVT_MENU(wxID_UNDO, MidiMainFrame::OnUndo)
  EVT_MENU(wxID_REDO, MidiMainFrame::OnRedo)
  EVT_MENU(ID_COPY_SENSOR, MidiMainFrame::OnCopySensorSettings)
  EVT_MENU(ID_COPY_SENSOR_WITH_MIDI, MidiMainFrame::OnCopySensorSettings)
  EVT_MENU(ID_PASTE_SENSOR, MidiMainFrame::OnPasteSensorSettings)
  EVT_MENU(ID_AB_SWITCH, MidiMainFrame::OnSwitchAB)
  EVT_BUTTON(ID_AB_SWITCH, MidiMainFrame::OnSwitchAB)
  EVT_MENU_RANGE(ID_SHAPE_FIRST, ID_SHAPE_LAST, MidiMainFrame::OnApplyShape)
  EVT_MENU(ID_SAVE_SHAPE, MidiMainFrame::OnSaveShape)
  EVT_MENU(wxID_SAVE, MidiMainFrame::OnSavePreset)
  EVT_MENU(wxID_OPEN, MidiMainFrame::OnLoadPreset)
  EVT_BUTTON(wxID_SAVE, MidiMainFrame::OnSavePreset)
  EVT_BUTTON(wxID_OPEN, MidiMainFrame::OnLoadPreset)
  EVT_BUTTON(ID_MAKE_PERMANENT, MidiMainFrame::OnMakePermanent)
  HLV_EACH_SLOT(HLV_SLOT_ROWS)
  HLV_EACH_SLOT(HLV_SLIDER_ROWS)
  EVT_CHAR_HOOK(MidiMainFrame::OnCharHook)
  EVT_SYS_COLOUR_CHANGED(MidiMainFrame::OnSysColourChanged)
  EVT_TIMER(ID_UPLOAD_TIMER, MidiMainFrame::OnTimer)
  EVT_TIMER(ID_POLL_TIMER, MidiMainFrame::OnTimer)
  HLV_EACH_SLOT(HLV_CURSOR_TIMER_ROW)
  EVT_TIMER(ID_ACCESSIBLE_TIMER, MidiMainFrame::OnTimer)
  EVT_ICONIZE(MidiMainFrame::OnIconize)
wxEND_EVENT_TABLE()
// clang-format on

// The per-user store of this program, with the system-wide file as read
// fallback. The local file has to be asked for explicitly: without it the
// file-based store would keep nothing for the user.
MidiMainFrame::MidiMainFrame()
    : config(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString,
             wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE) {
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) settings[s] = hlv::DefaultSensorSettings(s);
}

MidiMainFrame::MidiMainFrame(const wxString& title, std::unique_ptr<hlv::ControllerBus> controllerBus,
                             std::function<bool()> probe)
    : MidiMainFrame() {
  bus = controllerBus ? std::move(controllerBus) : hlv::MakeHidapiBus();
  shapesFolder = hlv::UserShapesFolder();
  legacyProbe = std::move(probe);

  Create(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame");
  // Every repaint under the window's client area (a live reading, a marker)
  // repaints the window's background too. The theme draws it, as it would
  // after an erase event nobody handles; without that event no device context
  // is built that looks up the theme's font and colours each time.
  SetBackgroundStyle(wxBG_STYLE_SYSTEM);
  // After every wake-up (each poll) the toolkit would send an idle and an
  // update-UI event to every control. Nothing here handles idle events, and
  // only the menu's check item and the MIDI message and CC combos follow
  // their state by update-UI events: only those windows are asked.
  wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
  uploadTimer.SetOwner(this, ID_UPLOAD_TIMER);
  pollTimer.SetOwner(this, ID_POLL_TIMER);
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) cursorTimers[s].SetOwner(this, ID_CURSOR_TIMER + s);
  accessibleTimer.SetOwner(this, ID_ACCESSIBLE_TIMER);
  alwaysOnTop = false;
  native::ShowFocusClearly();

  SetIcons(ProgramIcons());
  native::WatchVisibility(this, [this](bool hidden) { SetUnseen(unseenIconized, hidden); });
  BuildMenus();
  // Menu help, the connection, and which of the A/B settings is active.
  CreateStatusBar(3, wxSTB_DEFAULT_STYLE, 0, "status_line");

  // Above everything, hidden until there is something to say.
  infoBar = new wxInfoBar(this);
  // Bound on the bar itself for every button: its own handler would only
  // hide it. Any button but the swap closes the message, the bar's own close
  // button too, which has an id of its own where the toolkit draws the bar
  // itself (Windows).
  infoBar->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    if (event.GetId() == ID_SWAP_MIDI) {
      OnSwapMidiAssignments(event);
    } else {
      DismissInfo();
    }
  });
  // Laid out again after GTK's layout pass, not inside it.
  native::WatchWrappedText(infoBar, [this](int height) { CallAfter([this, height] { FitInfoBarHeight(height); }); });

  panel = new wxPanel();
  panel->SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY);
  panel->Create(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");

  plot = new XYPlot(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "Sensitivity");
  native::SetAccessibleName(plot, _("Sensitivity"));
  // Tab stops at the plot: its description reads the curves and the live
  // values (UpdateAccessibleReadings).
  native::SetAccessibleRole(plot, "chart");
  // Assistive technology reads the same explanation at the start of the
  // plot's description, which also says what the plot shows now.
  plot->SetToolTip(wxString::FromUTF8(hlv::PlotHelp()));
  plot->Bind(EVT_XYPLOT_TRACK, &MidiMainFrame::OnPlotTrack, this);

  logText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxSize(-1, 80),
                           wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text");
  native::SetAccessibleName(logText, _("Messages"));
  logTarget = new wxLogTextCtrl(logText);
  delete wxLog::SetActiveTarget(logTarget);

  notebook = new wxNotebook(panel, ID_NOTEBOOK, wxDefaultPosition, wxDefaultSize,
                            wxCLIP_CHILDREN | wxTAB_TRAVERSAL, "notebook");

  SetTabImages();

  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) settings[s].sensorName = hlv::defaultSensorNames[s];
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    pages[s] = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                           "panel");
    notebook->AddPage(pages[s], hlv::defaultSensorNames[s], false, s);
    settings[s].present = true;
    settings[s].canCalibrate = s >= 2;
  }

  auto* frameSizer = new wxBoxSizer(wxVERTICAL);
  frameSizer->Add(infoBar, 0, wxEXPAND, 0);
  frameSizer->Add(panel, 1, wxEXPAND, 0);
  frameSizer->Add(logText, 0, wxEXPAND, 0);
  // Plot and pages side by side, each at least as wide as it needs; a
  // flexible grid shares out only the width beyond that (a box sizer would
  // share all of it, and so ask for more than the least widths).
  auto* panelSizer = new wxFlexGridSizer(1, 3, 0, 0);
  panelSizer->AddGrowableRow(0);
  // Under the plot, the numbers: each sensor's live reading in its colour,
  // then the curve point under the mouse.
  auto* plotColumn = new wxBoxSizer(wxVERTICAL);
  plotColumn->Add(plot, 1, wxEXPAND, 0);
  auto* readouts = new wxBoxSizer(wxHORIZONTAL);
  const wxSize readingSize(DefaultReadingLabelWidth(panel), -1);
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) readingLabelNames[s] = hlv::defaultSensorNames[s];
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    // Room for the widest reading, so that changing numbers never move the
    // others; a label of fixed size takes a new reading without resizing.
    liveLabels[s] = new ReadingLabel(panel, readingSize, "liveValue");
    liveLabels[s]->SetMinSize(readingSize);
    readouts->Add(liveLabels[s], 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  }
  plotColumn->Add(readouts, 0, wxEXPAND | wxTOP, 2);
  // A line of its own under the readings, as wide as the plot: the curve
  // point under the mouse while it is over the plot, else what the shown
  // sensor's filters do, which no curve can show.
  auto* hintLine = new wxBoxSizer(wxHORIZONTAL);
  hoverLabel = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END, "hoverValue");
  hoverLabel->Hide();
  hintLine->Add(hoverLabel, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  filterNote = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END, "filterNote");
  hintLine->Add(filterNote, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  // One line high whichever shows.
  hintLine->SetMinSize(wxSize(-1, filterNote->GetCharHeight()));
  plotColumn->Add(hintLine, 0, wxEXPAND | wxTOP | wxBOTTOM, 2);
  panelSizer->Add(plotColumn, 0, wxEXPAND, 0);
  panelSizer->AddGrowableCol(0, PLOT_SHARE);
  panelSizer->Add(5, 5);
  auto* column = new wxBoxSizer(wxVERTICAL);
  panelSizer->Add(column, 0, wxEXPAND, 0);
  panelSizer->AddGrowableCol(2, PAGES_SHARE);
  column->Add(notebook, 0, wxEXPAND, 0);

  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) BuildPage(s);
  // The note under the plot is about the shown sensor.
  notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    ShowFilterNote();
    event.Skip();
  });

  makePermanentButton = new wxButton(panel, ID_MAKE_PERMANENT, _("&Make permanent"), wxDefaultPosition,
                                     wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, "button");
  auto* saveButton = new wxButton(panel, wxID_SAVE, _("&Save preset"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                  wxDefaultValidator, "button");
  auto* loadButton = new wxButton(panel, wxID_OPEN, _("L&oad preset"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                  wxDefaultValidator, "button");
  // One row of buttons under the notebook, so that the window fits small
  // screens.
  abButton = new wxButton(panel, ID_AB_SWITCH, _("S&witch to B"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                          wxDefaultValidator, "button");
  native::Explain(makePermanentButton, wxString::FromUTF8(hlv::MakePermanentHelp()));
  native::Explain(saveButton, wxString::FromUTF8(hlv::SavePresetHelp()));
  native::Explain(loadButton, wxString::FromUTF8(hlv::LoadPresetHelp()));
  native::Explain(abButton, wxString::FromUTF8(hlv::SwitchABHelp()));
  // The four keep only a little room around their texts (wxBU_EXACTFIT
  // leaves none, a plain button the theme's wide margins), so that the row
  // is hardly wider than the pages, and are as high as the pages' buttons.
  // The grid shares out only the width beyond the texts' own.
  auto* buttonRow = new wxFlexGridSizer(1, 4, 0, 5);
  const int buttonHeight = calibrateButtons[0]->GetBestSize().y;
  int index = 0;
  for (wxButton* button : {makePermanentButton, saveButton, loadButton, abButton}) {
    button->SetMinSize(
        wxSize(button->GetBestSize().x + BUTTON_TEXT_ROOM, std::max(buttonHeight, button->GetBestSize().y)));
    buttonRow->Add(button, 0, wxEXPAND, 0);
    buttonRow->AddGrowableCol(index++, 1);
  }
  column->Add(5, 5);
  column->Add(buttonRow, 0, wxEXPAND, 0);
  column->Add(5, 5);

  FitNotebookToTabs();
  panel->SetSizerAndFit(panelSizer);
  SetSizerAndFit(frameSizer);

  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) ApplySlotValues(s, hlv::DefaultSlotValues(s));
  panel->InitDialog();
  MarkUsedCCNumbers();

  SetUpSensitivityAxes(*plot);

  LogPlain(wxString::Format(_("Welcome to %s"), ProgramLine()));
  LogPlain(wxGetTranslation(COPYRIGHT_LINE));

  legacyWarned = false;
  device.reset();
  uploadStep = 0;
  uploadSlot = 0;

  Connect();
  if (!device) {
    LogPlain(_("Waiting for controller..."));
    SetStatusText(_("No controller detected"), 1);
  }
  RefreshCurves();
  ForgetUnrecordedChanges();
  UpdateEditMenu();
  ShowActiveAB();
}

wxStatusBar* MidiMainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) {
  auto* statusBar = new AccessibleStatusBar(this, id, style, name);
  statusBar->SetFieldsCount(number);
  return statusBar;
}

void MidiMainFrame::FitNotebookToTabs() {
  // The toolkit sizes a notebook by its pages alone; GTK knows the tabs too.
  notebook->SetMinSize(wxDefaultSize);
  notebook->InvalidateBestSize();
  const int tabsWidth = native::ShowAllTabs(notebook);
  const wxSize best = notebook->GetBestSize();
  notebook->SetMinSize(wxSize(std::max(best.x, tabsWidth), best.y));
}

void MidiMainFrame::FitToContents() {
  FitNotebookToTabs();
  panel->SetMinSize(wxDefaultSize);
  panel->SetMinSize(panel->GetSizer()->GetMinSize());
  const wxSize fitting = GetSizer()->ComputeFittingWindowSize(this);
  SetMinSize(fitting);
  const wxSize now = GetSize();
  if (now.x < fitting.x || now.y < fitting.y) SetSize(wxSize(std::max(now.x, fitting.x), std::max(now.y, fitting.y)));
  Layout();
}

// Ctrl+PageDown/PageUp switch sensor pages wherever the focus is, before a
// focused slider could take them as a page step. Focus that was on the page
// going away moves to the notebook's tabs, so that the keys keep switching.
void MidiMainFrame::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const bool pageDown = key == WXK_PAGEDOWN || key == WXK_NUMPAD_PAGEDOWN;
  const bool pageUp = key == WXK_PAGEUP || key == WXK_NUMPAD_PAGEUP;
  if (!(pageDown || pageUp) || event.GetModifiers() != wxMOD_CONTROL) {
    event.Skip();
    return;
  }
  if (notebook->GetPageCount() < 2) return;
  wxWindow* focus = FindFocus();
  bool focusOnPage = false;
  for (wxWindow* w = focus; w; w = w->GetParent()) {
    if (w->GetParent() == notebook) focusOnPage = true;
  }
  notebook->AdvanceSelection(pageDown);
  if (focusOnPage) notebook->SetFocus();
}

MidiMainFrame::~MidiMainFrame() {
  // Its function would poll a window that is going.
  quietPoll.Stop();
  // No poll of the thread's outlives the window.
  backgroundPoll.Stop();
  // The message area goes with the window; logging must not follow it there.
  if (logTarget && wxLog::GetActiveTarget() == logTarget) delete wxLog::SetActiveTarget(nullptr);
}

// Tab images: a line in the slot's colour on a masked-out black ground; on a
// dark desktop the colours the plot's curves have there.
void MidiMainFrame::SetTabImages() {
  const hlv::PlotPalette& tabColours = plot->GetPalette();
  auto* images = new wxImageList(15, 10, true, 1);
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    const hlv::Rgb colour = tabColours.slots[s];
    wxBitmap bitmap(15, 10);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(wxPen(wxColour(colour.r, colour.g, colour.b), 2, wxPENSTYLE_SOLID));
    dc.DrawLine(0, 5, 15, 5);
    dc.SelectObject(wxNullBitmap);
    images->Add(bitmap, *wxBLACK);
  }
  notebook->AssignImageList(images);
}

// The desktop switched between light and dark. The plot takes the new
// palette first (the event reaches it only after this handler), then the
// curves, tab lines and live readings take their colours from it.
void MidiMainFrame::OnSysColourChanged(wxSysColourChangedEvent& event) {
  plot->FollowDesktopStyle();
  SetTabImages();
  for (size_t page = 0; page < notebook->GetPageCount(); ++page) {
    notebook->SetPageImage(page, notebook->GetPageImage(page));
  }
  RefreshCurves();
  event.Skip();
}

void MidiMainFrame::BuildMenus() {
  // The shortcuts stay out of the translations: the toolkit reads their key
  // names in English.
  auto* fileMenu = new wxMenu;
  fileMenu->Append(wxID_OPEN, _("&Load Preset"), _("Load preset"));
  fileMenu->Append(wxID_SAVE, _("&Save Preset"), _("Save preset"));
  fileMenu->Append(wxID_EXIT, _("E&xit") + "\tCtrl+Q", _("Quit this program"));
  auto* editMenu = new wxMenu;
  editMenu->Append(wxID_UNDO, wxString(_("&Undo")) + "\tCtrl+Z", _("Take back the last change to the settings"));
  wxMenuItem* redo =
      editMenu->Append(wxID_REDO, wxString(_("&Redo")) + "\tCtrl+Shift+Z", _("Make the last undone change again"));
  redo->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, 'Y', wxID_REDO));
  editMenu->AppendSeparator();
  // Ctrl+C and Ctrl+V stay the message area's.
  editMenu->Append(ID_COPY_SENSOR, wxString(_("&Copy Sensor Settings")) + "\tCtrl+Shift+C",
                   _("Copy the shown sensor's eight settings as text"));
  editMenu->Append(ID_COPY_SENSOR_WITH_MIDI, _("Copy Sensor Settings with &MIDI"),
                   _("Copy the shown sensor's eight settings and MIDI assignment as text"));
  editMenu->Append(ID_PASTE_SENSOR, wxString(_("&Paste Sensor Settings")) + "\tCtrl+Shift+V",
                   _("Give the shown sensor the settings copied as text"));
  editMenu->AppendSeparator();
  // One key to compare while playing.
  editMenu->Append(ID_AB_SWITCH, wxString(_("Switch to &B")) + "\tCtrl+B",
                   _("Compare two sets of settings: show and send the other one"));
  auto* viewMenu = new wxMenu;
  viewMenu->AppendCheckItem(ID_ALWAYS_ON_TOP, _("Always on &Top") + "\tCTRL-T", _("Toggle 'Always on Top' feature"));
  auto* helpMenu = new wxMenu;
  helpMenu->Append(wxID_HELP, _("&User Guide") + "\tF1", _("Open the user guide in the web browser"));
  helpMenu->Append(wxID_ABOUT, _("&About..."), _("Show about dialog"));
  auto* menuBar = new wxMenuBar;
  menuBar->Append(fileMenu, _("&File"));
  menuBar->Append(editMenu, _("&Edit"));
  menuBar->Append(viewMenu, _("&View"));
  menuBar->Append(helpMenu, _("&Help"));
  SetMenuBar(menuBar);
}

void MidiMainFrame::BuildPage(int s) {
  wxPanel* page = pages[s];
  const int offset = ID_SLOT_STRIDE * s;
  auto* grid = new wxGridBagSizer(0, 0);
  grid->SetEmptyCellSize(wxSize(5, 5));

  // A label's underlined letter with Alt takes the focus to the control
  // made right after the label.
  int widestLabel = 0;
  auto label = [page, &widestLabel](const char* text) {
    auto* made = new wxStaticText(page, wxID_ANY, wxGetTranslation(text), wxDefaultPosition, wxDefaultSize, 0,
                                  "staticText");
    widestLabel = std::max(widestLabel, made->GetBestSize().x);
    return made;
  };
  // Every value field is wide enough for the widest value of any of them,
  // so that the sliders of a page line up.
  wxSize& valueSize = valueFieldSize;
  for (int j = 0; j < hlv::CURVE_PARAMS; ++j) {
    const wxString paramName = wxGetTranslation(hlv::DescriptionOf(j).label);
    sliderLabels[s][j] = label(hlv::DescriptionOf(j).pageLabel);
    grid->Add(sliderLabels[s][j], wxGBPosition(j, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL | wxRIGHT, LABEL_GAP);
    // Every slider has the same font: the first one measures, the others
    // are created at its size. A minimum size in full spares the
    // toolkit's size request at every layout.
    // A slider runs on the scale a person reads, so its position is the
    // number shown beside it and the one a screen reader says.
    const hlv::SettingScale& scale = hlv::DescriptionOf(j).scale;
    sliders[s][j] = new wxSlider(page, ID_SLIDER + j + offset, hlv::ShownValue(j, settings[s].curveParams[j]),
                                 scale.shownMin, scale.shownMax, wxDefaultPosition, sliderMinSize, wxSL_HORIZONTAL,
                                 wxDefaultValidator, "slider");
    sliders[s][j]->SetLineSize(scale.shownStep);
    if (sliderMinSize == wxDefaultSize) sliderMinSize = wxSize(MIN_SLIDER_WIDTH, sliders[s][j]->GetBestSize().y);
    sliders[s][j]->SetMinSize(sliderMinSize);
    native::Explain(sliders[s][j], wxString::FromUTF8(hlv::SettingHelp(j)));
    grid->Add(sliders[s][j], wxGBPosition(j, 1), wxDefaultSpan, wxEXPAND);
    // The value can be typed: Enter or leaving the field moves the slider.
    wxTextCtrl* field = new wxTextCtrl(page, ID_VALUE_FIELD + j + offset,
                                       wxString(hlv::ShownNumberText(j, hlv::ShownValue(j, settings[s].curveParams[j]))),
                                       wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_RIGHT,
                                       wxDefaultValidator, "value");
    // The text cursor after the last digit takes room too: without it the
    // field would scroll its text by a pixel.
    if (valueSize == wxDefaultSize)
      valueSize = wxSize(field->GetSizeFromTextSize(WidestValueText(field) + field->FromDIP(2)).x, -1);
    field->SetMinSize(valueSize);
    field->SetMaxLength(4);
    native::SetAccessibleName(field, wxString::Format(_("%s value"), paramName));
    field->SetToolTip(
        wxString::Format(_("Type a value from %d to %d and press Enter"), scale.shownMin, scale.shownMax));
    field->Bind(wxEVT_KILL_FOCUS, [this, s, j](wxFocusEvent& event) {
      TakeTypedValue(s, j);
      event.Skip();
    });
    valueFields[s][j] = field;
    grid->Add(field, wxGBPosition(j, 2), wxDefaultSpan, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  }
  // The buttons share one row, so that the window fits small screens;
  // without "Calibrate", the other two take the whole row.
  // A flexible grid asks for no more than the buttons' own widths (a box
  // sizer would ask for three times the widest), so that the row does not
  // widen the label and value columns and take the sliders' room; it
  // shares out only what is left.
  auto* buttons = new wxFlexGridSizer(1, 3, 0, 0);
  auto* reset = new wxButton(page, ID_RESET_SENSITIVITY + offset, _("&Reset sensitivity"), wxDefaultPosition,
                             wxDefaultSize, 0, wxDefaultValidator, "button");
  native::Explain(reset, wxString::FromUTF8(hlv::ResetSensitivityHelp()));
  buttons->Add(reset, 0, wxEXPAND, 0);
  auto* shapes = new wxButton(page, ID_SHAPES + offset, _("Sha&pes"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button");
  native::Explain(shapes, wxString::FromUTF8(hlv::ShapesHelp()));
  buttons->Add(shapes, 0, wxEXPAND | wxLEFT, 5);
  calibrateButtons[s] = new wxButton(page, ID_CALIBRATE + offset, _("Calibra&te"), wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "button");
  native::Explain(calibrateButtons[s], wxString::FromUTF8(hlv::CalibrateHelp()));
  buttons->Add(calibrateButtons[s], 0, wxEXPAND | wxLEFT, 5);
  for (int column = 0; column < 3; ++column) buttons->AddGrowableCol(column, 1);
  const int buttonsWidth = 10 + reset->GetBestSize().x + shapes->GetBestSize().x + calibrateButtons[s]->GetBestSize().x;
  grid->Add(buttons, wxGBPosition(9, 0), wxGBSpan(1, 3), wxEXPAND);
  calibrateButtons[s]->Show(settings[s].canCalibrate);

  struct ComboRow {
    int setting;
    int id;
    std::vector<std::string> items;
    int* field;
  };
  const ComboRow rows[] = {
      {hlv::SETTING_MIDI_CHANNEL, ID_MIDI_CHANNEL, hlv::MidiChannelItems(),
       &settings[s].midiChannel},
      {hlv::SETTING_MIDI_MESSAGE, ID_MIDI_MESSAGE, hlv::MidiMessageItems(),
       &settings[s].midiMessage},
      {hlv::SETTING_MIDI_CC, ID_MIDI_CC, hlv::MidiCCItems(), &settings[s].midiCC},
  };
  int row = 13;
  int kind = 0;
  for (const ComboRow& r : rows) {
    const wxString rowName = wxGetTranslation(hlv::DescriptionOf(r.setting).label);
    grid->Add(label(hlv::DescriptionOf(r.setting).pageLabel), wxGBPosition(row, 0), wxDefaultSpan,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, LABEL_GAP);
    const wxArrayString items = ToArray(r.items);
    // Wide enough for the longest entry in full. Every page has the same
    // lists in the same font: the first page measures them and the others
    // are created at its sizes. A minimum size in full spares the toolkit's
    // size request, which goes through every entry, at every layout.
    wxSize& minSize = comboMinSizes[kind++];
    auto* combo = new QuickFillComboBox(page, r.id + offset, minSize, items, wxCB_READONLY, wxMidiValidator(r.field),
                                        "comboBox");
    if (r.id != ID_MIDI_CHANNEL) combo->SetExtraStyle(combo->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    if (minSize == wxDefaultSize) {
      // The font is looked up once: for each measurement on its own the
      // toolkit would build it again from the theme.
      const wxFont font = combo->GetFont();
      int widest = 0;
      for (const wxString& item : items) {
        int width = 0, height = 0;
        combo->GetTextExtent(item, &width, &height, nullptr, nullptr, &font);
        widest = std::max(widest, width);
      }
      minSize = wxSize(combo->GetSizeFromTextSize(widest).x, combo->GetBestSize().y);
    }
    combo->SetMinSize(minSize);
    native::OneTabStopPerCombo(combo);
    native::SetAccessibleName(combo, rowName);
    // The CC combo's explanation is completed with the numbers the other
    // sensors use once every page is built (MarkUsedCCNumbers).
    native::Explain(combo, wxString::FromUTF8(hlv::SettingHelp(r.setting)));
    grid->Add(combo, wxGBPosition(row, 1), wxGBSpan(1, 2), wxEXPAND);
    ++row;
  }
  grid->AddGrowableCol(1);  // sliders and combos take the page's spare width
  // The button row spans the three columns; were it wider than they are, the
  // grid would widen all three, label and value columns too, and the sliders
  // of a page with "Calibrate" would be narrower than the others. The
  // sliders take up what the row needs beyond the columns.
  const int beyondColumns = buttonsWidth - (widestLabel + LABEL_GAP) - (valueSize.x + 4);
  if (beyondColumns > sliderMinSize.x) sliderMinSize.x = beyondColumns;
  for (int j = 0; j < hlv::CURVE_PARAMS; ++j) sliders[s][j]->SetMinSize(sliderMinSize);
  page->SetSizerAndFit(grid);
  NameSliders(s);
}

// Every page has the same eight sliders: the sensor's name tells a screen
// reader's user which page's slider has the focus. A screen reader names a
// slider by its label where it has one (the label whose Alt letter leads
// there), so the label carries the same name.
void MidiMainFrame::NameSliders(int slot) {
  const wxString sensor = SensorNameText(settings[slot].sensorName);
  for (int j = 0; j < hlv::CURVE_PARAMS; ++j) {
    wxSlider* slider = sliders[slot][j];
    const wxString name = wxString::Format(_("%s, %s, %d to %d"), wxGetTranslation(hlv::DescriptionOf(j).label),
                                           sensor, slider->GetMin(), slider->GetMax());
    if (native::AccessibleName(slider) == name) continue;
    native::SetAccessibleName(slider, name);
    native::SetAccessibleName(sliderLabels[slot][j], name);
  }
}

void MidiMainFrame::OnQuit(wxCommandEvent&) { Close(); }

void MidiMainFrame::OnClose(wxCloseEvent& event) {
  if (quitQuestionOpen) {
    // The window must outlive the question it shows: a close that cannot be
    // refused (logout) ends the program once the question is gone.
    if (event.CanVeto()) {
      event.Veto();
    } else {
      quitWhenAnswered = true;
    }
    return;
  }
  // At logout the close cannot be refused: nothing is asked.
  const hlv::QuitQuestion question =
      event.CanVeto() ? hlv::QuitQuestionFor(device != nullptr, settingsUnsent, makePermanentButton->IsEnabled(),
                                              settingsInPresetFile)
                      : hlv::QuitQuestion::None;
  if (question == hlv::QuitQuestion::Store) {
    wxMessageDialog dialog(this, wxGetTranslation(hlv::QUIT_STORE_QUESTION), wxGetTranslation(hlv::QUIT_CAPTION),
                           wxYES_NO | wxCANCEL | wxYES_DEFAULT | wxICON_QUESTION);
    dialog.SetExtendedMessage(wxGetTranslation(hlv::QUIT_STORE_EXPLANATION));
    dialog.SetYesNoCancelLabels(wxGetTranslation(hlv::STORE_AND_QUIT_BUTTON),
                                wxGetTranslation(hlv::QUIT_WITHOUT_STORING_BUTTON), wxGetTranslation(hlv::CANCEL_BUTTON));
    const int answer = AskToQuit(dialog);
    // Storing that fails keeps the window open, with the reason in the log.
    const bool stay = answer == wxID_CANCEL || (answer == wxID_YES && !StoreInController());
    if (stay && !quitWhenAnswered) {
      event.Veto();
      return;
    }
  } else if (question == hlv::QuitQuestion::NeverReached) {
    wxMessageDialog dialog(this, wxGetTranslation(hlv::QUIT_NEVER_REACHED), wxGetTranslation(hlv::QUIT_CAPTION),
                           wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING);
    dialog.SetExtendedMessage(wxGetTranslation(hlv::QUIT_NEVER_REACHED_EXPLANATION));
    dialog.SetOKCancelLabels(wxGetTranslation(hlv::QUIT_WITHOUT_STORING_BUTTON), wxGetTranslation(hlv::CANCEL_BUTTON));
    if (AskToQuit(dialog) != wxID_OK && !quitWhenAnswered) {
      event.Veto();
      return;
    }
  }
  Destroy();
}

int MidiMainFrame::AskToQuit(wxMessageDialog& question) {
  quitQuestionOpen = true;
  const int answer = question.ShowModal();
  quitQuestionOpen = false;
  return answer;
}

void MidiMainFrame::OnAbout(wxCommandEvent&) {
  wxMessageDialog dialog(this, ProgramLine() + "\n" + wxGetTranslation(COPYRIGHT_LINE),
                         wxString::Format(_("About %s"), MAIN_TITLE), wxOK | wxICON_INFORMATION);
  dialog.ShowModal();
}

void MidiMainFrame::OnToggleAlwaysOnTop(wxCommandEvent&) {
  long style = GetWindowStyleFlag();
  if (alwaysOnTop) {
    alwaysOnTop = false;
    style &= ~wxSTAY_ON_TOP;
  } else {
    alwaysOnTop = true;
    style |= wxSTAY_ON_TOP;
  }
  SetWindowStyleFlag(style);
}

void MidiMainFrame::OnUpdateAlwaysOnTop(wxUpdateUIEvent& event) { event.Check(alwaysOnTop); }
