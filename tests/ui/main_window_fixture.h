// The real main window on a scripted controller bus, with a private home
// folder for its configuration file, a modal-dialog hook that answers the
// dialogs a test expects, helpers that send the events the controls send, and
// the window's timers ticking only when a test fires them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#ifdef __WXMSW__
#include <wx/msw/registry.h>
#endif
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/translation.h>

#include "device/timing.h"
#include "plot/xy_plot.h"
#include "settings/slot_description.h"
#include "support/fake_transport.h"
#include "support/gui_test_support.h"
#include "ui/main_frame.h"
#include "ui/reading_label_ui.h"

namespace uitest {

using namespace std::chrono_literals;
using hlvtest::Answer;
using hlvtest::Exchange;
using hlvtest::FakeBus;
using hlvtest::FakeDeviceState;
using hlvtest::ParseReply;

constexpr int kSlots = hlv::SENSOR_SLOTS;
const wxString kBareTitle = MAIN_TITLE;

inline wxString PresetTitle(const wxString& name) { return kBareTitle + " - " + name; }

// Answers every modal dialog through `answer` instead of showing it. A
// dialog no test expected is a failure; it is cancelled (or, for a choice,
// answered with its first entry) so that no test hangs on it.
class DialogHook : public wxModalDialogHook {
 public:
  std::function<int(wxDialog*)> answer;
  int entered = 0;

  DialogHook() { Register(); }
  ~DialogHook() override { Unregister(); }

 protected:
  int Enter(wxDialog* dialog) override {
    ++entered;
    if (answer) return answer(dialog);
    ADD_FAILURE() << "unexpected dialog \"" << dialog->GetTitle() << "\"";
    if (auto* choice = wxDynamicCast(dialog, wxSingleChoiceDialog)) {
      choice->SetSelection(0);
      return wxID_OK;
    }
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

// Holds back every tick the toolkit delivers to a main window's timers on its
// own and re-arms the timer as it was, so the window's timers tick only when
// a test fires them: what a test sees never depends on how fast the machine
// runs, even when it pumps the event loop for something else.
class TimerGate : public wxEventFilter {
 public:
  bool firing = false;  // a test's own tick is on its way

  TimerGate() { wxEvtHandler::AddFilter(this); }
  ~TimerGate() override { wxEvtHandler::RemoveFilter(this); }

  int FilterEvent(wxEvent& event) override {
    if (firing || event.GetEventType() != wxEVT_TIMER) return Event_Skip;
    wxTimer& timer = static_cast<wxTimerEvent&>(event).GetTimer();
    if (!wxDynamicCast(timer.GetOwner(), MidiMainFrame)) return Event_Skip;
    timer.StartOnce(timer.GetInterval());
    return Event_Processed;
  }
};

// What a controller answers for one slot at connection.
struct SlotScript {
  bool present = true;
  bool canCalibrate = false;
  std::string name;        // at most 7 bytes are sent
  std::string midiReply;   // CMD_READ_MIDI reply: CC, channel, message, option, attack, decay, -, -
  std::string curveReply;  // CMD_READ_CURVE reply: the six curve parameters, -, -
};

inline hlv::Reply IdentifyReply(const SlotScript& slot) {
  hlv::Reply reply{};
  reply[0] = (slot.present ? hlv::IDENTIFY_PRESENT : 0) | (slot.canCalibrate ? hlv::IDENTIFY_CAN_CALIBRATE : 0);
  for (size_t i = 0; i < slot.name.size() && i < hlv::SENSOR_NAME_MAX; ++i) reply[1 + i] = slot.name[i];
  return reply;
}

// Queues the answers of a whole connection: identify and read-back of every
// slot, then the query for unsaved changes.
inline void ScriptConnection(FakeDeviceState& device, const std::array<SlotScript, kSlots>& slots,
                             bool unsavedChanges) {
  for (const SlotScript& slot : slots) {
    device.Script(Answer(IdentifyReply(slot)));
    if (!slot.present) continue;
    device.Script(Answer(slot.midiReply));
    device.Script(Answer(slot.curveReply));
  }
  hlv::Reply query{};
  query[0] = unsavedChanges ? 1 : 0;
  device.Script(Answer(query));
}

// Four present slots with ordinary settings and distinct MIDI streams.
inline std::array<SlotScript, kSlots> FourSlots() {
  return {{
      {true, false, "Blow", "02 00 00 09 00 00 00 00  # CC 2, channel 1, CC message, option 9",
       "7F 7F 00 FE 00 FE 00 00  # sensitivity defaults"},
      {true, false, "Lip", "01 00 00 09 00 00 00 00  # CC 1", "7F 7F 00 FE 00 FE 00 00"},
      {true, true, "Nodder", "0C 00 00 09 00 00 00 00  # CC 12", "7F 7F 00 FE 00 FE 00 00"},
      {true, true, "Tilter", "0D 00 00 09 00 00 00 00  # CC 13", "7F 7F 00 FE 00 FE 00 00"},
  }};
}

inline bool IsWrite(const hlv::Request& r) { return r[1] >= hlv::CMD_WRITE_MIDI && r[1] < hlv::CMD_WRITE_TABLE + 4; }

// The write requests among everything the device was asked, from `from` on.
inline std::vector<hlv::Request> Writes(const FakeDeviceState& device, size_t from = 0) {
  std::vector<hlv::Request> writes;
  for (size_t i = from; i < device.requests.size(); ++i) {
    if (IsWrite(device.requests[i])) writes.push_back(device.requests[i]);
  }
  return writes;
}

#ifdef __WXMSW__
// Windows keeps the configuration in the registry, under the program's name:
// each test starts without that key and leaves none behind.
inline void ForgetRegistryConfig() {
  wxRegKey key(wxRegKey::HKCU, "Software\\" + wxTheApp->GetAppName());
  if (key.Exists()) key.DeleteSelf();
}
#else
// GTK keeps files of its own (settings, recently used files) in the XDG
// folders, which GLib looks up once per process; one scratch folder serves
// the whole run and is removed when the process ends.
inline void UseScratchXdgFolders() {
  static const bool done = [] {
    char pattern[] = "/tmp/hlv-uitest-xdg-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    static const std::string dir = pattern;
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    return true;
  }();
  (void)done;
}
#endif

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef __WXMSW__
    ForgetRegistryConfig();
    home = wxFileName::CreateTempFileName("hlv-uitest").ToStdString();
    wxRemoveFile(home);
    ASSERT_TRUE(wxMkdir(home));
#else
    UseScratchXdgFolders();
    // The configuration file lives in the home folder; keep it private.
    char pattern[] = "/tmp/hlv-uitest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home = pattern;
    savedHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    ASSERT_TRUE(wxFileConfig::GetLocalFileName(wxTheApp->GetAppName()).StartsWith(home));
#endif
    NewBus();
  }

  void TearDown() override {
    Close();
    // A test that switched the language and stopped half-way must not leave
    // it to the tests after it.
    wxTranslations::Set(nullptr);
    hook.answer = nullptr;
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
#ifdef __WXMSW__
    ForgetRegistryConfig();
#else
    setenv("HOME", savedHome.c_str(), 1);
#endif
  }

  FakeBus* NewBus() {
    pendingBus = std::make_unique<FakeBus>();
    bus = pendingBus.get();
    return bus;
  }

  // Builds and shows the window on the bus prepared so far (a fresh one if
  // the last was handed to an earlier window).
  MidiMainFrame* Open(std::function<bool()> legacyProbe = [] { return false; }) {
    if (!pendingBus) NewBus();
    bus = pendingBus.get();
    frame = new MidiMainFrame(kBareTitle, std::move(pendingBus), std::move(legacyProbe));
    // The tests fire the poll through pollTimer; the one test of quiet
    // polling turns it back on.
    frame->UseQuietPolling(false);
    frame->Show();
    return frame;
  }

  void Close() {
    if (!frame) return;
    frame->Destroy();
    frame = nullptr;
    hlvtest::PumpEvents(0ms);
  }

  // --- What the user sees ---

  // The message area, one entry per line, split into time prefix and text.
  struct LogLine {
    std::string time, text;
  };
  std::vector<LogLine> LogLines() const {
    std::vector<LogLine> lines;
    wxStringTokenizer tokens(frame->logText->GetValue(), "\n", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens()) {
      const wxString line = tokens.GetNextToken();
      const int colon = line.Find(": ");
      if (colon == wxNOT_FOUND) {
        lines.push_back({"", line.ToStdString()});
      } else {
        lines.push_back({line.Left(colon).ToStdString(), line.Mid(colon + 2).ToStdString()});
      }
    }
    return lines;
  }
  std::vector<std::string> Messages(size_t from = 0) const {
    std::vector<std::string> texts;
    const auto lines = LogLines();
    for (size_t i = from; i < lines.size(); ++i) texts.push_back(lines[i].text);
    return texts;
  }
  size_t MessageCount() const { return LogLines().size(); }
  std::string LastMessage() const {
    const auto lines = LogLines();
    return lines.empty() ? "" : lines.back().text;
  }

  wxString Status() const { return frame->GetStatusBar()->GetStatusText(1); }

  wxComboBox* Combo(int base, int slot) const {
    return wxDynamicCast(wxWindow::FindWindowById(base + ID_SLOT_STRIDE * slot, frame), wxComboBox);
  }

  // The value the window holds for slider j, as the controller and a preset
  // take it (0..254); the slider itself shows it on the setting's scale.
  int SliderValue(int slot, int j) const { return frame->CurveParamsFromSliders(slot)[j]; }
  // Where the slider stands: the number shown beside it.
  int SliderPosition(int slot, int j) const { return frame->sliders[slot][j]->GetValue(); }

  // --- Sending what the controls send ---

  // Moves slider j to where it shows the raw value (0..254; a value the
  // setting's scale cannot show exactly lands on the nearest it can).
  void MoveSlider(int slot, int j, int value) { MoveSliderTo(slot, j, hlv::ShownValue(j, value)); }
  void MoveSliderTo(int slot, int j, int position) {
    wxSlider* slider = frame->sliders[slot][j];
    slider->SetValue(position);
    wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
    event.SetEventObject(slider);
    event.SetInt(position);
    slider->ProcessWindowEvent(event);
  }

  void Choose(int base, int slot, int index) {
    wxComboBox* combo = Combo(base, slot);
    ASSERT_NE(combo, nullptr);
    combo->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
    event.SetEventObject(combo);
    event.SetInt(index);
    event.SetString(combo->GetString(index));
    combo->ProcessWindowEvent(event);
  }

  void Click(int id) {
    wxWindow* button = wxWindow::FindWindowById(id, frame);
    ASSERT_NE(wxDynamicCast(button, wxButton), nullptr) << "no button " << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
  }

  void Menu(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
  }

  // --- The window's timers ---

  // One tick of an armed timer, as the toolkit delivers it (a one-shot timer
  // is off again when its handler runs). Returns the interval it was armed
  // with; a timer that is not armed cannot tick and fails the test.
  int Tick(wxTimer& timer) {
    if (!timer.IsRunning()) {
      ADD_FAILURE() << "timer " << timer.GetId() << " is not armed";
      return 0;
    }
    const int interval = timer.GetInterval();
    timer.Stop();
    wxTimerEvent event(timer);
    gate.firing = true;
    frame->ProcessWindowEvent(event);
    gate.firing = false;
    return interval;
  }

  // The interval a timer is armed with, 0 when it is off.
  static int ArmedFor(const wxTimer& timer) { return timer.IsRunning() ? timer.GetInterval() : 0; }

  // Ticks the upload timer until it stays off; the interval of every tick.
  std::vector<int> RunUpload() {
    std::vector<int> intervals;
    while (frame->uploadTimer.IsRunning() && intervals.size() < 100) intervals.push_back(Tick(frame->uploadTimer));
    return intervals;
  }

  void UpdateUI() { frame->UpdateWindowUI(wxUPDATE_UI_RECURSE); }

  bool UploadIdle() const { return frame->uploadSlot >= kSlots && !frame->uploadTimer.IsRunning(); }

  std::string home, savedHome;
  std::unique_ptr<FakeBus> pendingBus;
  FakeBus* bus = nullptr;  // owned by the window once it is open
  MidiMainFrame* frame = nullptr;
  DialogHook hook;
  TimerGate gate;
};

// The intervals of an upload of `ticks` ticks: the debounce after the last
// change, then the step interval.
inline std::vector<int> UploadIntervals(int ticks) {
  std::vector<int> intervals(ticks, hlv::UPLOAD_TICK_MS);
  if (ticks > 0) intervals[0] = hlv::UPLOAD_DELAY_MS;
  return intervals;
}

}  // namespace uitest
