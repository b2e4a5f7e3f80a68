// The response curve of one sensor slot and the 0..127 table derived from it.
#pragma once

#include "settings/sensor_settings.h"

namespace hlv {

// Turns the first six curve parameters (bending, symmetry, sensor window,
// MIDI window) into 128 points: curveX[i] = i / 127 and curveY[i] the output
// on the 0..1 scale. The two filter parameters play no part. Pure.
void ComputeResponseCurve(const CurveParams& params, float curveX[CURVE_POINTS],
                          float curveY[CURVE_POINTS]);

// table[i] = floor(curveY[i] * 127 + 0.5), from the single-precision value.
void ComputeCurveTable(const float curveY[CURVE_POINTS], CurveTable& table);

// The slot's curveTable from its curveParams, as the window computes it; the
// curve itself is not kept.
void UpdateCurveTable(SensorSettings& settings);

}  // namespace hlv
