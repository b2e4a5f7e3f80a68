// The floors for the program's start-up, shown as soon as they are built and
// run until they are closed or ended:
//   startup_floor             a bare frame holding a notebook with one page
//                             and a slider on it;
//   startup_floor controls    a frame with the controls the program's window
//                             has (menus, status line, message area, four
//                             sensor pages with their sliders, labels, value
//                             fields, buttons and MIDI lists, the readings
//                             and the line under them, the row of buttons,
//                             the hidden message bar), built the
//                             plain way, with a blank window where the plot is.
// The second shows what the toolkit's controls cost by themselves, so that
// the program's own share of its start-up can be told apart.
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "settings/midi_rules.h"
#include "settings/sensor_settings.h"
#include "settings/slot_description.h"

namespace {

// Builds the frame without showing it; OnInit does that. Nothing here is deleted by hand: each
// window belongs to its parent and the sizer to the page. The page has to be a child of the
// notebook before AddPage takes it.
wxFrame* BareFrame() {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "start-up floor");
  auto* notebook = new wxNotebook(frame, wxID_ANY);
  auto* page = new wxPanel(notebook);
  auto* slider = new wxSlider(page, wxID_ANY, 127, 0, 254);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(slider, 0, wxEXPAND | wxALL, 8);
  page->SetSizer(sizer);
  notebook->AddPage(page, "Page");
  return frame;
}

// Decodes the items as UTF-8 explicitly, since a plain conversion from std::string would depend on
// the locale's encoding.
wxArrayString ToArray(const std::vector<std::string>& items) {
  wxArrayString result;
  for (const auto& item : items) result.Add(wxString::FromUTF8(item));
  return result;
}

// Lays one page out on a three-column grid: the parameter rows from row 0, the buttons in row 9
// and the lists in rows 13 to 15. CURVE_PARAMS must therefore not exceed 9, or a parameter row
// would claim the cells of the buttons. The caller adds the returned page to the notebook.
wxPanel* SensorPage(wxNotebook* notebook) {
  auto* page = new wxPanel(notebook);
  auto* grid = new wxGridBagSizer(0, 0);
  // Rows without an item get this height, so the skipped rows 10 to 12 form a gap of 3 x 5 = 15
  // pixels between the buttons and the lists.
  grid->SetEmptyCellSize(wxSize(5, 5));
  for (int j = 0; j < hlv::CURVE_PARAMS; ++j) {
    grid->Add(new wxStaticText(page, wxID_ANY, hlv::curveParamNames[j]), wxGBPosition(j, 0), wxDefaultSpan,
              wxALIGN_CENTER_VERTICAL);
    auto* slider = new wxSlider(page, wxID_ANY, 127, 0, 254);
    slider->SetMinSize(wxSize(150, -1));
    grid->Add(slider, wxGBPosition(j, 1), wxDefaultSpan, wxEXPAND);
    // The text repeats the slider's starting value by hand; nothing links the two controls, so a
    // change to one start value needs the other changed too.
    grid->Add(new wxTextCtrl(page, wxID_ANY, "127", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_RIGHT),
              wxGBPosition(j, 2), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
  }
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(page, wxID_ANY, "Reset sensitivity"), 1, wxEXPAND);
  buttons->Add(new wxButton(page, wxID_ANY, "Shapes"), 1, wxEXPAND | wxLEFT, 5);
  buttons->Add(new wxButton(page, wxID_ANY, "Calibrate"), 1, wxEXPAND | wxLEFT, 5);
  grid->Add(buttons, wxGBPosition(9, 0), wxGBSpan(1, 3), wxEXPAND);
  const std::pair<const char*, std::vector<std::string>> lists[] = {
      {"MIDI Channel", hlv::MidiChannelItems()},
      {"MIDI Message", hlv::MidiMessageItems()},
      {"MIDI CC", hlv::MidiCCItems()},
  };
  int row = 13;
  // The label and its list share a row, and the increment in the second Add moves on for the next
  // pair: 13, 14, 15.
  for (const auto& [text, items] : lists) {
    grid->Add(new wxStaticText(page, wxID_ANY, text), wxGBPosition(row, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    auto* combo = new wxComboBox(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, ToArray(items),
                                 wxCB_READONLY);
    // The box is created with an empty value, so an entry is selected to have it show text. This
    // needs at least one item in each list.
    combo->SetSelection(0);
    grid->Add(combo, wxGBPosition(row++, 1), wxGBSpan(1, 2), wxEXPAND);
  }
  // Spare width goes to the slider column alone; the labels and value fields keep their natural
  // widths.
  grid->AddGrowableCol(1);
  page->SetSizerAndFit(grid);
  return page;
}

// Builds from the inside out: the panel's columns are filled and fitted first, so that the frame's
// own sizer can then take its size from the finished panel. No event handlers are bound, as only
// creating and laying out the controls matters here. The caller shows the frame.
wxFrame* FrameWithTheControls() {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "start-up floor with the controls");
  auto* fileMenu = new wxMenu;
  fileMenu->Append(wxID_OPEN, "&Load Preset");
  fileMenu->Append(wxID_SAVE, "&Save Preset");
  fileMenu->Append(wxID_EXIT, "E&xit");
  auto* editMenu = new wxMenu;
  editMenu->Append(wxID_UNDO, "&Undo\tCtrl+Z");
  editMenu->Append(wxID_REDO, "&Redo\tCtrl+Shift+Z");
  editMenu->AppendSeparator();
  editMenu->Append(wxID_ANY, "&Copy Sensor Settings\tCtrl+Shift+C");
  editMenu->Append(wxID_ANY, "Copy Sensor Settings with &MIDI");
  editMenu->Append(wxID_ANY, "&Paste Sensor Settings\tCtrl+Shift+V");
  editMenu->AppendSeparator();
  editMenu->Append(wxID_ANY, "Switch to &B\tCtrl+B");
  auto* viewMenu = new wxMenu;
  viewMenu->AppendCheckItem(wxID_ANY, "Always on &Top\tCTRL-T");
  auto* helpMenu = new wxMenu;
  helpMenu->Append(wxID_HELP, "&User Guide\tF1");
  helpMenu->Append(wxID_ABOUT, "&About...");
  auto* menuBar = new wxMenuBar;
  menuBar->Append(fileMenu, "&File");
  menuBar->Append(editMenu, "&Edit");
  menuBar->Append(viewMenu, "&View");
  menuBar->Append(helpMenu, "&Help");
  frame->SetMenuBar(menuBar);
  // Fields count from 0, so the text below lands in the middle one of the three.
  frame->CreateStatusBar(3);
  frame->SetStatusText("No controller detected", 1);

  auto* panel = new wxPanel(frame);
  // The given size also serves as the minimum in the layout, so the frame cannot be fitted smaller
  // than this area needs.
  auto* blank = new wxWindow(panel, wxID_ANY, wxDefaultPosition, wxSize(500, 450));
  blank->SetBackgroundColour(*wxWHITE);
  auto* readings = new wxBoxSizer(wxHORIZONTAL);
  // The names share the width equally, and the empty fifth label takes a share too, leaving the
  // last fifth of the row blank.
  for (const char* name : {"Breath –", "Bite –", "Nod –", "Tilt –", ""}) {
    readings->Add(new wxStaticText(panel, wxID_ANY, name), 1, wxLEFT, 4);
  }
  auto* plotColumn = new wxBoxSizer(wxVERTICAL);
  plotColumn->Add(blank, 1, wxEXPAND);
  plotColumn->Add(readings, 0, wxEXPAND | wxTOP | wxBOTTOM, 2);
  plotColumn->Add(new wxStaticText(panel, wxID_ANY, "Breath: no filter, the output follows the curve at once."), 0,
                  wxEXPAND | wxTOP | wxBOTTOM, 2);

  auto* notebook = new wxNotebook(panel, wxID_ANY);
  // Each page is a complete set of controls of its own, so this loop creates the bulk of the
  // window's controls.
  for (const char* name : {"Breath", "Bite", "Nod", "Tilt"}) notebook->AddPage(SensorPage(notebook), name);
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  for (const char* text : {"Make permanent", "Save preset", "Load preset", "Switch to B"}) {
    buttonRow->Add(new wxButton(panel, wxID_ANY, text), 1, wxEXPAND | wxLEFT, 5);
  }
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(notebook, 0, wxEXPAND);
  column->Add(buttonRow, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);

  auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);
  // Only the plot's column stretches when the window widens; the notebook and buttons stay at
  // their fitted width.
  panelSizer->Add(plotColumn, 1, wxEXPAND);
  panelSizer->Add(column, 0, wxEXPAND | wxLEFT, 5);
  panel->SetSizerAndFit(panelSizer);

  auto* log = new wxTextCtrl(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, 80),
                             wxTE_MULTILINE | wxTE_READONLY);
  log->AppendText("Welcome\n");
  // The window's message bar, hidden until there is something to say.
  auto* infoBar = new wxInfoBar(frame);
  auto* frameSizer = new wxBoxSizer(wxVERTICAL);
  // A new info bar starts hidden, and a sizer gives hidden windows no room, so it adds its
  // creation cost but no height.
  frameSizer->Add(infoBar, 0, wxEXPAND);
  frameSizer->Add(panel, 1, wxEXPAND);
  frameSizer->Add(log, 0, wxEXPAND);
  frame->SetSizerAndFit(frameSizer);
  return frame;
}

class StartupFloorApp : public wxApp {
 public:
  // The base class's OnInit is left out on purpose of the argument: its standard command line
  // parsing would reject the bare word "controls". Without an argument, or with a different one,
  // the bare frame is built. Returning true lets the event loop start, which by default runs until
  // the last top-level window is closed.
  bool OnInit() override {
    const bool withControls = argc > 1 && argv[1] == "controls";
    wxFrame* frame = withControls ? FrameWithTheControls() : BareFrame();
    frame->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(StartupFloorApp);
