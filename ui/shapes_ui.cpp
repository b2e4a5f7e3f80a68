// Curve shapes on each page: a ready-made curve, or one of the user's own,
// applied to the page's sensor as any other change; and the sensor's
// settings kept as a shape of the user's.
#include <algorithm>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "preset/shape_files.h"
#include "ui/main_frame.h"

namespace {

// Each problem returns its own sentence. None leaves the switch and gives the empty string, as
// would a value without a case, since there is no default.
wxString ShapeNameProblemText(hlv::ShapeNameProblem problem) {
  switch (problem) {
    case hlv::ShapeNameProblem::None:
      break;
    case hlv::ShapeNameProblem::Empty:
      return _("A shape needs a name");
    case hlv::ShapeNameProblem::TooLong:
      return wxString::Format(_("A shape's name has at most %d characters"), static_cast<int>(hlv::SHAPE_NAME_MAX));
    case hlv::ShapeNameProblem::BadCharacter:
      return _("A shape's name cannot begin with a dot, begin or end with a blank, or hold any of / \\ : * ? \" < > |");
    case hlv::ShapeNameProblem::BuiltIn:
      return _("A built-in shape has this name");
  }
  return wxString();
}

// A built-in shape's name as the menu shows it; the user's as they typed it.
wxString ShownName(const hlv::CurveShape& shape) {
  const wxString name = wxString::FromUTF8(shape.name);
  // keepsFilters is what tells the two kinds apart here, so a user's name that happens to match a
  // translatable string is still shown as typed.
  return shape.keepsFilters ? wxGetTranslation(name) : name;
}

}  // namespace

// Reads the user's shapes afresh and returns a new menu that the caller owns. It also refills
// menuShapes, because an item's id less ID_SHAPE_FIRST is the index by which OnApplyShape finds
// its shape.
wxMenu* MidiMainFrame::BuildShapesMenu() {
  std::vector<hlv::ShapeFileProblem> problems;
  const std::vector<hlv::CurveShape> mine = hlv::ReadUserShapes(shapesFolder, &problems);
  for (const hlv::ShapeFileProblem& problem : problems) {
    // Once per file: the menu reads the folder each time it opens.
    if (std::find(reportedShapeFiles.begin(), reportedShapeFiles.end(), problem.path) != reportedShapeFiles.end()) {
      continue;
    }
    reportedShapeFiles.push_back(problem.path);
    LogPlain(wxString::Format(_("Not a shape: %s"), wxString::FromUTF8(problem.path)));
    // An ok outcome means the trouble lies in the content; otherwise the system's error number
    // explains it.
    LogPlain(problem.outcome.ok ? SnippetProblemText(problem.problem)
                                : wxString::FromUTF8(hlv::ErrnoText(problem.outcome.systemError)));
  }
  menuShapes = hlv::AllShapes(mine);
  // Both ends of the id range are usable, hence the + 1: ids 10 to 14 would hold five shapes.
  // Cutting menuShapes to the same count keeps list and menu in step.
  const size_t entries = std::min<size_t>(menuShapes.size(), ID_SHAPE_LAST - ID_SHAPE_FIRST + 1);
  menuShapes.resize(entries);
  auto* menu = new wxMenu;
  for (size_t i = 0; i < entries; ++i) {
    // Reached only when a shape follows the built-in ones, so a user without shapes gets no second
    // separator. This counts on AllShapes putting the built-in ones first.
    if (i == hlv::BuiltInShapes().size()) menu->AppendSeparator();
    menu->Append(ID_SHAPE_FIRST + static_cast<int>(i), ShownName(menuShapes[i]));
  }
  menu->AppendSeparator();
  menu->Append(ID_SAVE_SHAPE, _("Save as Shape..."), _("Keep this sensor's eight settings as a shape of your own"));
  return menu;
}

void MidiMainFrame::OnShapesButton(wxCommandEvent& event) {
  const int slot = SlotOf(event.GetId(), ID_SHAPES);
  if (slot < 0 || slot >= hlv::SENSOR_SLOTS) return;
  // The menu items identify a shape but no sensor, so the slot is noted before the menu opens.
  shapesSlot = slot;
  std::unique_ptr<wxMenu> menu(BuildShapesMenu());
  auto* button = wxDynamicCast(event.GetEventObject(), wxWindow);
  // The button's lower left corner, turned from screen into frame coordinates because the frame
  // pops the menu up. Without a button the menu opens at the mouse.
  const wxPoint at = button ? ScreenToClient(button->GetScreenPosition() + wxPoint(0, button->GetSize().y))
                            : wxDefaultPosition;
  PopupMenu(menu.get(), at);
}

// Returns false and changes nothing for a slot out of range or a sensor that is not present. The
// target starts as a copy of all current settings, so the other slots keep theirs.
bool MidiMainFrame::ApplyShapeTo(int slot, const hlv::CurveShape& shape) {
  if (slot < 0 || slot >= hlv::SENSOR_SLOTS || !settings[slot].present) return false;
  hlv::SettingsSnapshot target = CurrentSettings();
  target[slot].curveParams = hlv::ApplyShape(shape, target[slot].curveParams);
  ShowSettings(target);
  RecordChange(ChangeName(wxString::Format(_("Shape %s"), ShownName(shape)), slot));
  LogPlain(wxString::Format(_("Shape %s applied to %s"), ShownName(shape), SensorNameText(settings[slot].sensorName)));
  return true;
}

void MidiMainFrame::OnApplyShape(wxCommandEvent& event) {
  // An id below ID_SHAPE_FIRST wraps to a huge index, -1 to the largest size_t, so the single
  // comparison below rejects both ends.
  const size_t index = static_cast<size_t>(event.GetId() - ID_SHAPE_FIRST);
  if (index >= menuShapes.size()) return;
  ApplyShapeTo(shapesSlot >= 0 ? shapesSlot : CurrentSlot(), menuShapes[index]);
}

void MidiMainFrame::OnSaveShape(wxCommandEvent&) {
  const int slot = shapesSlot >= 0 ? shapesSlot : CurrentSlot();
  if (slot < 0) return;
  const wxString sensor = SensorNameText(settings[slot].sensorName);
  wxTextEntryDialog ask(this, wxString::Format(_("Name of the shape that keeps the settings of %s:"), sensor),
                        _("Save as Shape"));
  if (ask.ShowModal() != wxID_OK) return;
  const wxString name = ask.GetValue();
  const hlv::ShapeNameProblem problem = hlv::CheckShapeName(name.utf8_string());
  if (problem != hlv::ShapeNameProblem::None) {
    LogPlain(wxString::Format(_("Shape %s not saved"), name));
    LogPlain(ShapeNameProblemText(problem));
    return;
  }
  if (shapesFolder.empty()) {
    LogPlain(wxString::Format(_("Shape %s not saved"), name));
    LogPlain(_("No configuration folder is known for this user"));
    return;
  }
  // Read again after the name dialog, so the check sees the folder as it is now. File problems are
  // not asked for here, as the menu reports them.
  const std::vector<hlv::CurveShape> mine = hlv::ReadUserShapes(shapesFolder, nullptr);
  if (hlv::FindShape(mine, name.utf8_string())) {
    wxMessageDialog replace(this, wxString::Format(_("A shape named %s exists already. Replace it?"), name),
                            _("Save as Shape"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    // Closing the dialog counts as No and leaves the existing shape untouched.
    if (replace.ShowModal() != wxID_YES) return;
  }
  // The values come from the sliders as they stand once the dialogs are closed.
  const hlv::FileOutcome outcome = hlv::SaveUserShape(shapesFolder, name.utf8_string(), CurveParamsFromSliders(slot));
  if (!outcome.ok) {
    LogPlain(wxString::Format(_("Shape %s not saved"), name));
    if (outcome.systemError) LogPlain(wxString::FromUTF8(hlv::ErrnoText(outcome.systemError)));
    return;
  }
  LogPlain(wxString::Format(_("Shape %s saved in %s"), name, wxString::FromUTF8(shapesFolder)));
}
