#include "settings/response_curve.h"

#include <cmath>

namespace hlv {

namespace {

// Window edges are quantised to the 0..127 grid, so an odd slider value acts
// as the even value below it.
double QuantiseEdge(int p) {
  return std::floor(p / 254.0 * 127.0) / 127.0;
}

// Position of x inside the sensor window, 0..1.
double WindowPosition(double x, double smin, double smax) {
  if (smax > smin) {
    if (x <= smin) return 0.0;
    if (x >= smax) return 1.0;
    return (x - smin) / (smax - smin);
  }
  if (smax < smin) {  // inverted window: the curve falls
    if (x <= smax) return 1.0;
    if (x >= smin) return 0.0;
    return (smin - x) / (smin - smax);
  }
  return x <= smin ? 0.0 : 1.0;  // empty window: a step
}

}  // namespace

void ComputeResponseCurve(const CurveParams& params, float curveX[CURVE_POINTS],
                          float curveY[CURVE_POINTS]) {
  const int bending = params[PARAM_BENDING];
  const double t = 100.0 * std::pow((bending - 127) / 127.0, 4.0);
  const double e = bending >= 127 ? 1.0 + t : 1.0 / (1.0 + t);

  // Both power-law branches meet at the inflection point s with value s.
  const double s = params[PARAM_SYMMETRY] / 254.0;
  const double a = s > 0.0 ? std::pow(s, 1.0 - e) : 0.0;
  const double g = std::pow(1.0 - s, 1.0 - e);  // only used where v > s, so never at s = 1

  const double smin = QuantiseEdge(params[PARAM_SENSOR_MIN]);
  const double smax = QuantiseEdge(params[PARAM_SENSOR_MAX]);
  const double mmin = QuantiseEdge(params[PARAM_MIDI_MIN]);
  const double mmax = QuantiseEdge(params[PARAM_MIDI_MAX]);

  for (int i = 0; i < CURVE_POINTS; ++i) {
    const double x = i / 127.0;
    const double v = WindowPosition(x, smin, smax);
    const double w = v <= s ? a * std::pow(v, e) : 1.0 - g * std::pow(1.0 - v, e);
    curveX[i] = static_cast<float>(x);
    curveY[i] = static_cast<float>(mmin + (mmax - mmin) * w);
  }
}

void ComputeCurveTable(const float curveY[CURVE_POINTS], CurveTable& table) {
  for (int i = 0; i < CURVE_POINTS; ++i) {
    table[i] = static_cast<int>(std::floor(static_cast<double>(curveY[i]) * 127.0 + 0.5));
  }
}

void UpdateCurveTable(SensorSettings& settings) {
  float curveX[CURVE_POINTS];
  float curveY[CURVE_POINTS];
  ComputeResponseCurve(settings.curveParams, curveX, curveY);
  ComputeCurveTable(curveY, settings.curveTable);
}

}  // namespace hlv
