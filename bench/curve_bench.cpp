// The response curve and its table, as computed for every slider movement.
#include <benchmark/benchmark.h>

#include "settings/response_curve.h"

static void BM_ComputeResponseCurve(benchmark::State& state) {
  hlv::CurveParams params = {200, 90, 10, 240, 5, 250, 0, 0};
  float curveX[hlv::CURVE_POINTS];
  float curveY[hlv::CURVE_POINTS];
  hlv::CurveTable table;
  for (auto _ : state) {
    hlv::ComputeResponseCurve(params, curveX, curveY);
    hlv::ComputeCurveTable(curveY, table);
    benchmark::DoNotOptimize(table);
    params[0] = (params[0] + 1) % 255;
  }
}
BENCHMARK(BM_ComputeResponseCurve);
