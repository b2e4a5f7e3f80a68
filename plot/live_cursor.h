// Where the live cursor goes for a value the controller reports: the point of
// a sensor's curve that produces that output value.
#pragma once

#include "settings/sensor_settings.h"

namespace hlv {

// How long a marker stays without a new value: shorter when the value sits at
// or beyond one of the curve's flat ends.
constexpr int CURSOR_TIMEOUT_EDGE_MS = 400;
constexpr int CURSOR_TIMEOUT_CURVE_MS = 800;

struct LiveCursor {
  int pointIndex;   // the curve point the marker starts from
  float fraction;   // how far towards the next point, 0..1
  int timeoutMs;    // when to hide the marker if no further value comes
};

// Inverts the curve table: finds where on the curve the output `value`
// (0..255, compared unsigned with the entries) lies. A value at or beyond a
// flat end lands on the edge of that flat part, never inside it.
LiveCursor FindLiveCursor(const CurveTable& table, unsigned value);

}  // namespace hlv
