/*
 * Gives the help texts of the controls and the plot, passing each fixed text through Tr anew at
 * the call, so nothing is kept between calls. Slot settings take theirs from their description
 * instead of a text written here. Two helpers join a text with what changes at run time, a note or
 * the plot's present content, and add that part as they get it.
 */
#include "ui/control_help.h"

#include "app/translations.h"
#include "settings/slot_description.h"

namespace hlv {

std::string SettingHelp(int setting) { return Tr(DescriptionOf(setting).explanation); }

std::string MakePermanentHelp() {
  return Tr("Store the settings the controller plays with now in its own memory, so that it keeps them after it is "
            "unplugged");
}

std::string SavePresetHelp() {
  return Tr("Save every sensor's curve and MIDI assignment in a preset file, to load again later or on another "
            "computer");
}

std::string LoadPresetHelp() {
  return Tr("Load every sensor's curve and MIDI assignment from a preset file and send them to the controller");
}

std::string SwitchABHelp() { return Tr("Compare two sets of settings while playing (Ctrl+B)"); }

std::string ResetSensitivityHelp() {
  return Tr("Put this sensor's eight curve settings back to their defaults: a straight line over the full range, "
            "without smoothing. Its MIDI assignment stays");
}

std::string ShapesHelp() {
  return Tr("Start from a ready-made curve, or keep this sensor's settings as a shape of your own");
}

std::string CalibrateHelp() {
  return Tr("Let the controller learn this sensor's range: press, then play through the sensor's full range");
}

std::string PlotHelp() {
  return Tr("How each sensor answers your playing, one curve per sensor in its colour: across, how strongly you "
            "play (the sensor input); up, the MIDI value the controller sends for it. The markers show what you "
            "play now; point at the plot to read the curves' values");
}

std::string HelpWithNote(const std::string& explanation, const std::string& note) {
  // An empty part brings no line break: "A" with "" gives "A", "" with "B" gives "B".
  if (note.empty()) return explanation;
  if (explanation.empty()) return note;
  return explanation + "\n" + note;
}

// PlotHelp's text ends without a full stop, so the one added here closes it before `shown`.
std::string PlotDescriptionWithHelp(const std::string& shown) { return PlotHelp() + ". " + shown; }

}  // namespace hlv
