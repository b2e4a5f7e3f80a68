#include "user_guide_settings.h"

#include "settings/sensor_settings.h"

namespace hlv::guide {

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
  for (const char* name : curveParamNames) {
    html += "  <dt>" + Escaped(name) + "</dt>\n";
  }
  html += "</dl>\n";
  return html;
}

}  // namespace hlv::guide
