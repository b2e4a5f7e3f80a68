// Grid spacing of the plot's axes, free of any window.
#pragma once

#include <string>

namespace hlv {

// Grid spacing in data units for `range` spread over `pixelSpan` pixels, at
// least `minSpacing` pixels apart: a multiple of `preferred` when that is
// positive, else 1, 2 or 5 times a power of ten. No range counts as 1 and no
// pixels as 100.
float GridStep(float range, float preferred, int pixelSpan, int minSpacing);

// The number at a grid line: `value` with as many decimals as the spacing
// `step` between the lines needs to tell them apart (none for whole steps,
// at most six), with a point, never the locale's comma. "-0" and "-0.0" show
// without the sign.
std::string TickText(double value, double step);

}  // namespace hlv
