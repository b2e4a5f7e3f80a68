/*
 * Turns the program's setting descriptions and built-in shapes into text for the user guide.
 * SettingsSection returns finished HTML and escapes its texts on the way, while ShapeSettings
 * returns plain text that the caller must pass through Escaped. Labels go through Tr in both, so
 * they follow the active translation.
 */
#include "user_guide_settings.h"

#include "app/translations.h"
#include "settings/slot_description.h"

namespace hlv::guide {

// Works in one pass over the input, so the ampersands it adds are not escaped again: "<" becomes
// "&lt;", not "&amp;lt;".
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string SettingsSection() {
  std::string html = "<dl class=\"settings\">\n";
  for (const SlotSettingDescription& d : slotSettings) {
    // The device option has no control: nothing to explain to a player.
    if (d.setting == SETTING_DEVICE_OPTION) continue;
    html += "  <dt>" + Escaped(Tr(d.label));
    // Settings numbered below CURVE_PARAMS are the curve parameters, and the same number indexes
    // sensitivityDefaults; the others get no range or reset value.
    if (d.setting < CURVE_PARAMS) {
      const std::string unit = d.scale.unit;
      html += " <span class=\"numbers\">(" + Escaped(ShownRangeText(d.setting) + unit) + ", " +
              "reset to " + Escaped(ShownTextWithUnit(d.setting, sensitivityDefaults[d.setting])) +
              ")</span>";
    }
    html += "</dt>\n  <dd>" + Escaped(Tr(d.explanation)) + ".</dd>\n";
  }
  html += "</dl>\n";
  return html;
}

std::string ShapeSettings(const CurveShape& shape) {
  // Without a Linear shape to compare with, all parameters are listed. A shape equal to Linear
  // gives an empty string.
  const CurveShape* linear = FindShape(BuiltInShapes(), "Linear");
  std::string text;
  for (int j = 0; j < CURVE_PARAMS; ++j) {
    if (linear && shape.params[j] == linear->params[j]) continue;
    if (!text.empty()) text += ", ";
    text += Tr(DescriptionOf(j).label) + " " + ShownTextWithUnit(j, shape.params[j]);
  }
  return text;
}

}  // namespace hlv::guide
