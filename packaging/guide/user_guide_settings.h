// The parts of the user guide that come from the program's own description
// of each setting, so that the guide says what the window says.
#pragma once

#include <string>

#include "settings/curve_shapes.h"

namespace hlv::guide {

// Text made safe to stand in HTML: & < > " as entities.
std::string Escaped(const std::string& text);

// One entry per setting of a sensor page, in the page's order: its name as
// the window labels it, for a slider the numbers it takes and where "Reset
// sensitivity" puts it, and what it does.
std::string SettingsSection();

// The settings in which `shape` differs from Linear, on the scales the
// window shows: "Bending -37, Symmetry 100%, Sensor Max 64".
std::string ShapeSettings(const CurveShape& shape);

}  // namespace hlv::guide
