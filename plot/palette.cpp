/*
 * Computes the plot's colours from one base colour per slot and measures them by luminance
 * contrast. The light palette takes the base colours as they are; the dark one passes them through
 * LightenToContrast. That function and MixToContrast share one search, MixTowardsContrast, and
 * differ in the colour they mix towards.
 */
#include "plot/palette.h"

#include <algorithm>
#include <cmath>

namespace hlv {

constexpr std::array<Rgb, SENSOR_SLOTS> slotBaseColours = {{{255, 0, 0}, {0, 191, 0}, {0, 0, 255}, {0, 191, 255}}};

namespace {
// A slot added without its colour would be drawn black, like the grid.
constexpr bool EveryColourGiven() {
  // Array entries left out of the initialiser become 0, 0, 0, so a black entry stands for a
  // missing colour and stops the build. Real black therefore can't be a base colour.
  for (const Rgb& c : slotBaseColours)
    if (c.r == 0 && c.g == 0 && c.b == 0) return false;
  return true;
}
static_assert(EveryColourGiven(), "a colour per sensor slot");
}  // namespace

namespace {
// Undoes the sRGB encoding of a channel in 0..255, since luminance weights apply to linear light:
// a straight line near black, a power curve above.
double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
}  // namespace

double RelativeLuminance(const Rgb& c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }

double ContrastRatio(const Rgb& a, const Rgb& b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {
// Tries mixes in steps of 1%, starting with the unchanged colour, and measures the rounded
// candidate it would return. If even the full mix falls short, the target comes back anyway, so
// minRatio is not guaranteed.
Rgb MixTowardsContrast(const Rgb& colour, const Rgb& target, const Rgb& background, double minRatio) {
  for (int step = 0; step <= 100; ++step) {
    const double t = step / 100.0;
    auto mix = [t](int c, int to) { return static_cast<int>(std::lround(c + (to - c) * t)); };
    const Rgb candidate{mix(colour.r, target.r), mix(colour.g, target.g), mix(colour.b, target.b)};
    if (ContrastRatio(candidate, background) >= minRatio) return candidate;
  }
  return target;
}
}  // namespace

Rgb LightenToContrast(const Rgb& colour, const Rgb& background, double minRatio) {
  return MixTowardsContrast(colour, {255, 255, 255}, background, minRatio);
}

Rgb MixToContrast(const Rgb& colour, const Rgb& background, double minRatio) {
  const Rgb black{0, 0, 0}, white{255, 255, 255};
  // Picks the end with more contrast, black on a tie: for grey 128, black reaches about 5.3 and
  // white 3.9.
  const Rgb target = ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
  return MixTowardsContrast(colour, target, background, minRatio);
}

PlotPalette MakePlotPalette(bool dark) {
  PlotPalette p;
  if (!dark) {
    p.background = {255, 255, 255};
    p.frame = {0, 0, 0};
    p.grid = {0, 0, 0};
    p.minorGrid = {128, 128, 128};
    p.text = {0, 0, 0};
    p.slots = slotBaseColours;
    return p;
  }
  p.background = {36, 36, 36};
  p.frame = {200, 200, 200};
  p.grid = {110, 110, 110};
  p.minorGrid = {80, 80, 80};
  p.text = {235, 235, 235};
  // Against this ground red already has about 3.9:1 and stays as it is, while blue has about 1.8:1
  // and is lightened.
  for (size_t s = 0; s < p.slots.size(); ++s) p.slots[s] = LightenToContrast(slotBaseColours[s], p.background, 3.0);
  return p;
}

MarkerShape SlotMarkerShape(int slot) {
  static const MarkerShape shapes[] = {MarkerShape::Circle, MarkerShape::Square, MarkerShape::Triangle,
                                       MarkerShape::Diamond};
  // The mask wraps the slot to 0..3, so slot 4 would be a circle again; it relies on the table
  // having four entries.
  return shapes[slot & 3];
}

}  // namespace hlv
