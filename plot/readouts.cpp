/*
 * Turns live cursor positions and curve values into the numbers and sentences shown or described
 * for the plot. LiveInput and LiveOutput convert a cursor into an input and output pair, the two
 * numbers a LiveReading carries. The text functions only format such pairs, and a missing reading
 * is worded as such rather than shown as zero.
 */
#include "plot/readouts.h"

#include <cmath>

#include "app/text.h"

namespace hlv {

namespace {
const char* const ARROW = "\u2192";  // →
const char* const DASH = "\u2013";   // –
}  // namespace

// Rounds to the nearest curve point, halves upwards: point 63 with fraction 0.5 reads as 64. The
// result is held within the curve's points.
int LiveInput(const LiveCursor& cursor) {
  const int input = static_cast<int>(std::lround(cursor.pointIndex + double(cursor.fraction)));
  return input < 0 ? 0 : input > CURVE_POINTS - 1 ? CURVE_POINTS - 1 : input;
}

int LiveOutput(const CurveTable& table, const LiveCursor& cursor) {
  const int k = cursor.pointIndex < 0 ? 0 : cursor.pointIndex > CURVE_POINTS - 1 ? CURVE_POINTS - 1 : cursor.pointIndex;
  // The last point has no successor, so returning here also keeps the interpolation below from
  // reading past the table.
  if (cursor.fraction <= 0 || k == CURVE_POINTS - 1) return table[std::size_t(k)];
  // Entries 40 and 50 with fraction 0.25 give 42.5, which rounds to 43.
  const double between = table[std::size_t(k)] + double(cursor.fraction) * (table[std::size_t(k + 1)] - table[std::size_t(k)]);
  return static_cast<int>(std::lround(between));
}

std::string LiveReadoutText(const std::string& name, const std::optional<LiveReading>& reading) {
  if (!reading) return name + " " + DASH;
  return name + " " + std::to_string(reading->input) + " " + ARROW + " " + std::to_string(reading->output);
}

// Without points the text ends at the colon.
std::string HoverReadoutText(int input, const std::vector<HoverPoint>& points) {
  std::string text = FillIn(Tr("Input %s:"), {std::to_string(input)});
  for (size_t i = 0; i < points.size(); ++i) {
    text += (i == 0 ? " " : ", ") + points[i].name + " " + ARROW + " " + std::to_string(points[i].output);
  }
  return text;
}

std::string PlotDescriptionText(const std::vector<CurveDescription>& curves) {
  if (curves.empty()) return Tr("Response curves: none.");
  std::string names = curves[0].name;
  // Stops before the last name, which the next line joins with "and": three curves read "A, B and
  // C", and a single curve skips both steps.
  for (size_t i = 1; i + 1 < curves.size(); ++i) names += ", " + curves[i].name;
  if (curves.size() > 1) names = FillIn(Tr("%1$s and %2$s"), {names, curves.back().name});
  std::string text = FillIn(Tr("Response curves of %s, MIDI output 0 to 127 against sensor input 0 to 127."), {names});
  for (const CurveDescription& curve : curves) {
    if (curve.live) {
      text += " " + FillIn(Tr("%1$s: input %2$s gives output %3$s."),
                           {curve.name, std::to_string(curve.live->input), std::to_string(curve.live->output)});
    } else {
      text += " " + FillIn(Tr("%s: no live value."), {curve.name});
    }
  }
  return text;
}

}  // namespace hlv
