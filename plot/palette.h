// The plot's colours for a light or a dark desktop, chosen by contrast, and
// the marker shape that tells the sensors apart by more than hue.
#pragma once

#include <array>

#include "device/protocol.h"  // SENSOR_SLOTS

namespace hlv {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// WCAG 2 relative luminance (0..1) and contrast ratio (1..21).
double RelativeLuminance(const Rgb& colour);
double ContrastRatio(const Rgb& a, const Rgb& b);

// The same hue mixed towards white just far enough to reach `minRatio`
// against `background` (unchanged when it already does).
Rgb LightenToContrast(const Rgb& colour, const Rgb& background, double minRatio);

// Text in a slot's colour: the same hue mixed towards black on a light
// ground, towards white on a dark one, just far enough to reach `minRatio`.
Rgb MixToContrast(const Rgb& colour, const Rgb& background, double minRatio);

enum class MarkerShape { Circle, Square, Triangle, Diamond };

struct PlotPalette {
  Rgb background;  // plot area and margins
  Rgb frame;       // frame, border and the decade grid lines
  Rgb grid;        // linear grid lines
  Rgb minorGrid;   // logarithmic 2..9 lines
  Rgb text;        // title and axis titles
  std::array<Rgb, SENSOR_SLOTS> slots;  // curves, markers and readouts, one per slot

  bool operator==(const PlotPalette& o) const {
    return background == o.background && frame == o.frame && grid == o.grid && minorGrid == o.minorGrid &&
           text == o.text && slots == o.slots;
  }
};

// Light: white ground, black lines and text, the slots' own colours. Dark: a
// dark ground, light lines and text, the slots' hues lightened to at least
// 3:1 against the ground.
PlotPalette MakePlotPalette(bool dark);

// Slot s's marker: circle, square, triangle, diamond.
MarkerShape SlotMarkerShape(int slot);

// The slots' own colours: red, green, blue, sky blue.
extern const std::array<Rgb, SENSOR_SLOTS> slotBaseColours;

}  // namespace hlv
