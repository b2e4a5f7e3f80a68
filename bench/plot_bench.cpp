// The plot's two hot paths: a slider movement hands over all four curves
// (four AddCurve calls, one render of the cached image), and every live value
// moves a marker (SetMarker with its immediate repaint). Needs a display:
//   tests/support/with-display <build>/bench/plot_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>

#include "plot/xy_plot.h"

namespace {

const wxColour SLOT_COLOURS[4] = {{255, 0, 0}, {0, 191, 0}, {0, 0, 255}, {0, 191, 255}};
const wxSize LARGE(1600, 1000);

void Pump(int times) {
  for (int i = 0; i < times; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// One shown frame per plot size, kept for the whole run.
struct PlotWindow {
  wxFrame* frame = nullptr;
  XYPlot* plot = nullptr;
  long paints = 0;
};

PlotWindow& Window(bool large) {
  static PlotWindow windows[2];
  PlotWindow& w = windows[large];
  if (w.frame) return w;
  w.frame = new wxFrame(nullptr, wxID_ANY, "plot bench");
  w.plot = new XYPlot(w.frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "Sensitivity");
  w.plot->SetXRange(0, 1);
  w.plot->SetYRange(0, 1);
  w.plot->SetGridSteps(0.1f, 0.1f);
  const wxSize size = large ? LARGE : w.plot->GetMinSize();
  w.frame->SetClientSize(size);
  w.plot->SetSize(size);
  w.plot->Bind(wxEVT_PAINT, [&w](wxPaintEvent& event) {
    ++w.paints;
    event.Skip();
  });
  w.frame->Show();
  Pump(50);
  return w;
}

// Four synthetic response curves of 128 points; `shape` bends them the way
// a slider does.
struct Curves {
  float x[128];
  float y[4][128];
  void Shape(int step) {
    const double e = 0.2 + (step % 50) / 10.0;
    for (int i = 0; i < 128; ++i) {
      x[i] = i / 127.0f;
      for (int s = 0; s < 4; ++s) y[s][i] = static_cast<float>(std::pow(x[i], e + 0.3 * s));
    }
  }
};

void AddFour(XYPlot* plot, const Curves& curves) {
  for (int s = 0; s < 4; ++s)
    plot->AddCurve(curves.x, curves.y[s], 128, s == 0 ? XYPLOT_REFRESH : XYPLOT_REFRESH | XYPLOT_APPEND,
                   SLOT_COLOURS[s], 2, wxPENSTYLE_SOLID);
}

// The machine is shared: the fastest repetition is the least disturbed one.
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

void Label(benchmark::State& state, XYPlot* plot) {
  const wxSize size = plot->GetClientSize();
  state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y));
}

// The image work of a slider movement, without the screen update: the four
// curves and the render the next paint would do.
void BM_FourCurves(benchmark::State& state) {
  PlotWindow& w = Window(state.range(0) != 0);
  Curves curves;
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    curves.Shape(step++);
    state.ResumeTiming();
    AddFour(w.plot, curves);
    w.plot->RenderIfNeeded();
  }
  w.plot->Update();
  Label(state, w.plot);
}
BENCHMARK(BM_FourCurves)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

// The same followed by the full repaint it asks for.
void BM_FourCurvesAndPaint(benchmark::State& state) {
  PlotWindow& w = Window(state.range(0) != 0);
  Curves curves;
  int step = 0;
  const long paints = w.paints;
  for (auto _ : state) {
    state.PauseTiming();
    curves.Shape(step++);
    state.ResumeTiming();
    AddFour(w.plot, curves);
    w.plot->Update();
  }
  state.counters["paints/iter"] =
      benchmark::Counter(double(w.paints - paints) / double(state.iterations()));
  Label(state, w.plot);
}
BENCHMARK(BM_FourCurvesAndPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

// One live value: the marker moves to the next point and is repainted.
void BM_MarkerMove(benchmark::State& state) {
  PlotWindow& w = Window(state.range(0) != 0);
  Curves curves;
  curves.Shape(0);
  AddFour(w.plot, curves);
  w.plot->Update();
  int point = 0;
  const long paints = w.paints;
  for (auto _ : state) {
    w.plot->SetMarker(point, 0.25f, 0);  // a new rounded position every time
    point = (point + 1) % 127;
  }
  state.counters["paints/iter"] =
      benchmark::Counter(double(w.paints - paints) / double(state.iterations()));
  Label(state, w.plot);
}
BENCHMARK(BM_MarkerMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

}  // namespace
