#include "plot/grid_step.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace hlv {

float GridStep(float range, float preferred, int pixelSpan, int minSpacing) {
  const double span = pixelSpan > 0 ? pixelSpan : 100;
  const double r = range > 0 && std::isfinite(range) ? range : 1;
  auto wideEnough = [&](double step) { return span * step / r >= minSpacing; };

  if (preferred > 0 && std::isfinite(preferred)) {
    // The smallest multiple l >= 1 of the preferred step that is wide enough,
    // found directly rather than by counting up, which could take forever for
    // a tiny step over a huge range; the nudges fix rounding of the estimate.
    const double p = preferred;
    double l = std::max(1.0, std::ceil(minSpacing * r / (span * p)));
    for (int n = 0; n < 4 && l > 1 && wideEnough((l - 1) * p); ++n) l -= 1;
    for (int n = 0; n < 4 && !wideEnough(l * p); ++n) l += 1;
    return static_cast<float>(l * p);
  }

  double s = std::pow(10.0, std::floor(std::log10(r)) - 2);
  for (;;) {
    for (double m : {1.0, 2.0, 5.0}) {
      if (wideEnough(m * s)) return static_cast<float>(m * s);
    }
    s *= 10;
  }
}

std::string TickText(double value, double step) {
  if (!std::isfinite(value)) return std::string();
  const double s = std::isfinite(step) && step > 0 ? step : 1;
  int decimals = 0;
  while (decimals < 6) {
    const double scaled = s * std::pow(10.0, decimals);
    if (std::fabs(scaled - std::round(scaled)) < 1e-4 * std::max(1.0, scaled)) break;
    ++decimals;
  }
  // The classic locale: printf would follow LC_NUMERIC and write a comma.
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::fixed << std::setprecision(decimals) << value;
  std::string shown = out.str();
  // A value a hair below zero must not read as a negative zero.
  if (shown.find_first_not_of("-0.") == std::string::npos && shown[0] == '-') shown.erase(0, 1);
  return shown;
}

}  // namespace hlv
