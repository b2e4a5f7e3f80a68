// Prints, as one JSON object, the explanations the window gives its
// controls in the C locale: "settings" lists [label, explanation] of each
// setting in the order of a page, "buttons" maps each button's label to its
// explanation, and "plot" holds the plot's. The end-to-end tests compare them with the descriptions the
// accessibility bus reads.
#include <iostream>

#include <nlohmann/json.hpp>

#include "settings/slot_description.h"
#include "ui/control_help.h"

int main() {
  nlohmann::json texts;
  for (const hlv::SlotSettingDescription& setting : hlv::slotSettings) {
    if (setting.setting > hlv::SETTING_MIDI_CC) continue;  // no control shows it
    texts["settings"].push_back({setting.label, hlv::SettingHelp(setting.setting)});
  }
  texts["buttons"] = {
      {"Make permanent", hlv::MakePermanentHelp()}, {"Save preset", hlv::SavePresetHelp()},
      {"Load preset", hlv::LoadPresetHelp()},       {"Switch to B", hlv::SwitchABHelp()},
      {"Reset sensitivity", hlv::ResetSensitivityHelp()}, {"Shapes", hlv::ShapesHelp()},
      {"Calibrate", hlv::CalibrateHelp()},
  };
  texts["plot"] = hlv::PlotHelp();
  std::cout << texts.dump(1) << "\n";
  return 0;
}
