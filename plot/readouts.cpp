#include "plot/readouts.h"

#include <cmath>

#include "app/translations.h"

namespace hlv {

namespace {
const char* const ARROW = "\u2192";  // →
const char* const DASH = "\u2013";   // –
}  // namespace

int SliderValueMeaning(int param, int position) {
  if (param == PARAM_MIDI_MIN || param == PARAM_MIDI_MAX) return position / 2;
  return position;
}

int SliderValueMax(int param) { return SliderValueMeaning(param, SLIDER_MAX); }

std::optional<int> SliderPositionFromText(int param, const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return std::nullopt;
  const std::string digits = text.substr(begin, end - begin + 1);
  if (digits.size() > 3) return std::nullopt;
  const std::optional<int> value = WholeNumberIn(digits, 0, SliderValueMax(param));
  if (!value) return std::nullopt;
  // The MIDI scale's values are every second position.
  return param == PARAM_MIDI_MIN || param == PARAM_MIDI_MAX ? *value * 2 : *value;
}

std::string SliderValueText(int param, int position) { return std::to_string(SliderValueMeaning(param, position)); }

int LiveInput(const LiveCursor& cursor) {
  const int input = static_cast<int>(std::lround(cursor.pointIndex + double(cursor.fraction)));
  return input < 0 ? 0 : input > CURVE_POINTS - 1 ? CURVE_POINTS - 1 : input;
}

std::string LiveReadoutText(const std::string& name, const std::optional<LiveReading>& reading) {
  if (!reading) return name + " " + DASH;
  return name + " " + std::to_string(reading->input) + " " + ARROW + " " + std::to_string(reading->output);
}

std::string HoverReadoutText(int input, const std::vector<HoverPoint>& points) {
  std::string text = FillIn(Tr("Input %s:"), {std::to_string(input)});
  for (size_t i = 0; i < points.size(); ++i) {
    text += (i == 0 ? " " : ", ") + points[i].name + " " + ARROW + " " + std::to_string(points[i].output);
  }
  return text;
}

std::string FilterNoteText(const std::string& name, int attackFilter, int decayFilter) {
  if (attackFilter == 0 && decayFilter == 0) return FillIn(Tr("%s: no filter, the output follows the curve at once."), {name});
  return FillIn(Tr("%1$s: Attack Filter %2$s and Decay Filter %3$s smooth the output over time, which the curve does not show."),
                {name, std::to_string(attackFilter), std::to_string(decayFilter)});
}

std::string PlotDescriptionText(const std::vector<CurveDescription>& curves) {
  if (curves.empty()) return Tr("Response curves: none.");
  std::string names = curves[0].name;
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
