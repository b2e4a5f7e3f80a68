// What each button and the plot is for, in a player's words: the text of
// the control's tooltip, which assistive technology also reads as the
// control's description. The sliders' and combos' explanations come with
// the description of a slot's settings.
#pragma once

#include <string>

namespace hlv {

// The explanation of a slot's setting (a SlotSetting), for its slider or combo.
std::string SettingHelp(int setting);

std::string MakePermanentHelp();
std::string SavePresetHelp();
std::string LoadPresetHelp();
std::string SwitchABHelp();
std::string ResetSensitivityHelp();
std::string ShapesHelp();
std::string CalibrateHelp();
std::string PlotHelp();

// A control's explanation followed, on a line of its own, by a note about
// its present state (such as which controller numbers other sensors use);
// the explanation alone without a note.
std::string HelpWithNote(const std::string& explanation, const std::string& note);

// The plot's description for assistive technology: its explanation, then
// what it shows now (the curves and each sensor's live value).
std::string PlotDescriptionWithHelp(const std::string& shown);

}  // namespace hlv
