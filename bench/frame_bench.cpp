// The main window's work for a slider movement (all four curves recomputed
// and redrawn) and for one live value (a marker move with its repaint), at the
// window's opening size and at 1600 x 1000.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/slider.h>

#include "plot/xy_plot.h"
#include "ui/main_frame.h"

namespace {

// A bus with nothing on it: the window opens as without a controller.
class EmptyBus : public hlv::ControllerBus {
 public:
  std::vector<hlv::HidDeviceEntry> Enumerate(uint16_t, uint16_t) override { return {}; }
  std::unique_ptr<hlv::ControllerTransport> Open(const std::string&, hlv::OpenFailure*) override { return nullptr; }
};

MidiMainFrame* MakeFrame(bool large) {
  auto* frame = new MidiMainFrame(MAIN_TITLE, std::make_unique<EmptyBus>(), [] { return false; });
  frame->pollTimer.Stop();
  if (large) frame->SetSize(1600, 1000);
  frame->Show();
  wxTheApp->Yield(true);
  return frame;
}

void BM_SliderMovement(benchmark::State& state) {
  MidiMainFrame* frame = MakeFrame(state.range(0) != 0);
  int value = 0;
  for (auto _ : state) {
    frame->sliders[0][0]->SetValue(value);
    frame->RefreshCurves();
    frame->plot->Update();  // the repaint the refresh asked for
    value = (value + 7) % 255;
  }
  state.counters["plot_w"] = frame->plot->GetClientSize().x;
  state.counters["plot_h"] = frame->plot->GetClientSize().y;
  frame->Destroy();
  wxTheApp->Yield(true);
}
BENCHMARK(BM_SliderMovement)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LiveValue(benchmark::State& state) {
  MidiMainFrame* frame = MakeFrame(state.range(0) != 0);
  unsigned value = 0;
  for (auto _ : state) {
    frame->ShowLiveValue(static_cast<int>(value % 4), value % 128);
    ++value;
  }
  frame->Destroy();
  wxTheApp->Yield(true);
}
BENCHMARK(BM_LiveValue)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
