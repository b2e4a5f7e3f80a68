// The main window's work for a slider movement (all four curves recomputed
// and redrawn) and for one live value (a marker move with its repaint), at the
// window's opening size and at 1600 x 1000; and for loading a hostile
// readable preset within the size cap, which the window refuses.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/slider.h>

#include <cstdio>
#include <fstream>
#include <string>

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

// Hostile readable presets, each within the size cap (1 MiB): 0: 100,000
// nested brackets; 1: 90,000 distinct keys; 2: 330,000 empty objects in a
// list; 3: a sensor name of nearly a megabyte in a preset that lacks the rest.
std::string HostileText(int kind) {
  std::string text;
  switch (kind) {
    case 0:
      return std::string(100000, '[');
    case 1:
      text = "{";
      for (int i = 0; i < 90000; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%s\"k%05d\":0", i == 0 ? "" : ",", i);
        text += key;
      }
      return text + "}";
    case 2:
      text = "{\"format\": [{}";
      for (int i = 1; i < 330000; ++i) text += ",{}";
      return text + "]}";
    default:
      return R"({"format": "HLVMidiBreathCtrl preset", "version": 1, "slots": [{"slot": 0, "sensor name": ")" +
             std::string(1000000, 'x') + "\"}]}";
  }
}

void BM_LoadHostilePreset(benchmark::State& state) {
  const wxString made = wxFileName::CreateTempFileName("hlv-hostile-");
  wxRemoveFile(made);
  const wxString path = made + ".json";  // read as a readable preset
  std::ofstream(path.utf8_string(), std::ios::binary) << HostileText(int(state.range(0)));
  MidiMainFrame* frame = MakeFrame(false);
  for (auto _ : state) frame->LoadPresetFile(path);
  state.counters["bytes"] = double(wxFileName::GetSize(path).GetValue());
  frame->Destroy();
  wxTheApp->Yield(true);
  wxRemoveFile(path);
}
BENCHMARK(BM_LoadHostilePreset)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
