// Named starting points for a sensor's curve: the built-in shapes and the
// user's own (kept as files, preset/shape_files.h).
#pragma once

#include <string>
#include <vector>

#include "settings/sensor_settings.h"

namespace hlv {

struct CurveShape {
  std::string name;
  CurveParams params{};  // the eight settings it gives, in slider order
  // A built-in shape gives the curve only: the sensor's Attack and Decay
  // Filter stay as they are. A user's shape gives all eight.
  bool keepsFilters = false;
};

// Linear, Soft, Hard, Late start, Early full, Capped output, S-curve, Raised
// floor, Inverted; in menu order.
const std::vector<CurveShape>& BuiltInShapes();

// The shape of that name, without regard to case; nullptr when none has it.
const CurveShape* FindShape(const std::vector<CurveShape>& shapes, const std::string& name);

// A sensor's eight settings once `shape` is applied to `current`.
CurveParams ApplyShape(const CurveShape& shape, const CurveParams& current);

}  // namespace hlv
