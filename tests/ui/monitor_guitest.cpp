// The window keeping the controller in step: the debounced upload, polling
// with live markers, disconnection and reconnection, the three controller
// buttons and the title's change mark.
#include <cmath>

#include <wx/eventfilter.h>

#include "settings/response_curve.h"
#include "main_window_fixture.h"

namespace uitest {
namespace {

using Clock = std::chrono::steady_clock;

const char* const kPath = "/dev/hidraw4";

// Counts the ticks of one timer on their way to the window.
class TickCounter : public wxEventFilter {
 public:
  explicit TickCounter(int id) : id(id) { wxEvtHandler::AddFilter(this); }
  ~TickCounter() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_TIMER && event.GetId() == id) times.push_back(Clock::now());
    return Event_Skip;
  }
  int Ticks() const { return static_cast<int>(times.size()); }
  std::vector<Clock::time_point> times;

 private:
  int id;
};

hlv::CurveTable TableFor(const hlv::CurveParams& params) {
  float x[hlv::CURVE_POINTS], y[hlv::CURVE_POINTS];
  hlv::ComputeResponseCurve(params, x, y);
  hlv::CurveTable table{};
  hlv::ComputeCurveTable(y, table);
  return table;
}

// The six CMD_WRITE_TABLE requests that carry `table` for `slot`: every
// fourth entry, then entry 127 as padding.
std::vector<hlv::Request> TableRequests(int slot, const hlv::CurveTable& table) {
  std::vector<hlv::Request> requests;
  for (int first = 0; first < 36; first += 6) {
    hlv::Request r{};
    r[1] = static_cast<uint8_t>(hlv::CMD_WRITE_TABLE + slot);
    r[2] = static_cast<uint8_t>(first);
    for (int k = 0; k < 6; ++k) {
      const int point = first + k;
      r[3 + k] = static_cast<uint8_t>(point < 32 ? table[4 * point] : table[127]);
    }
    requests.push_back(r);
  }
  return requests;
}

std::string Hex(const hlv::Request& r) {
  std::string s;
  char byte[4];
  for (uint8_t b : r) {
    snprintf(byte, sizeof byte, "%02X ", b);
    s += byte;
  }
  return s;
}

class MonitorTest : public MainWindowTest {
 protected:
  void Connect(const std::array<SlotScript, kSlots>& slots = FourSlots(), bool unsaved = false) {
    device = bus->AddController(21, 0x0500, "Aero Breath", kPath);
    ScriptConnection(*device, slots, unsaved);
    Open();
    ASSERT_TRUE(frame->device);
  }

  // Command bytes of the writes from `from` on.
  std::vector<int> WriteCommands(size_t from) const {
    std::vector<int> commands;
    for (const hlv::Request& r : Writes(*device, from)) commands.push_back(r[1]);
    return commands;
  }

  std::shared_ptr<FakeDeviceState> device;
};

std::vector<int> FullUploadCommands(std::initializer_list<int> slots) {
  std::vector<int> commands;
  for (int s : slots) {
    commands.push_back(hlv::CMD_WRITE_MIDI + s);
    commands.push_back(hlv::CMD_WRITE_CURVE + s);
    for (int m = 0; m < 6; ++m) commands.push_back(hlv::CMD_WRITE_TABLE + s);
  }
  return commands;
}

TEST_F(MonitorTest, SliderChangesUploadOnceAfterAQuarterSecond) {
  Connect();
  EXPECT_FALSE(frame->makePermanentButton->IsEnabled());
  const hlv::CurveTable before = frame->settings[0].curveTable;
  const size_t start = device->requests.size();
  TickCounter upload(ID_UPLOAD_TIMER);

  // A short drag: every movement pushes the upload back.
  for (int value : {150, 180, 200}) {
    MoveSlider(0, hlv::PARAM_BENDING, value);
    hlvtest::PumpEvents(60ms);
  }
  MoveSlider(0, hlv::PARAM_SENSOR_MAX, 180);
  const auto lastChange = Clock::now();
  EXPECT_EQ(frame->GetTitle(), kBareTitle);

  hlvtest::PumpEvents(150ms);
  EXPECT_TRUE(Writes(*device, start).empty()) << "uploaded before the pause";
  ASSERT_TRUE(hlvtest::PumpUntil([&] { return UploadIdle(); }, 5s));

  ASSERT_GE(upload.Ticks(), 1);
  EXPECT_GE(upload.times[0] - lastChange, 240ms);
  EXPECT_EQ(upload.Ticks(), 13);
  EXPECT_EQ(WriteCommands(start), FullUploadCommands({0, 1, 2, 3}));
  EXPECT_TRUE(frame->makePermanentButton->IsEnabled());

  const auto writes = Writes(*device, start);
  ASSERT_EQ(writes.size(), 32u);
  EXPECT_EQ(Hex(writes[0]), Hex(hlvtest::ParseRequest("00 20 02 00 00 09 00 00 00  # CC 2, channel 1, CC, option 9")));
  EXPECT_EQ(Hex(writes[1]), Hex(hlvtest::ParseRequest("00 24 C8 7F 00 B4 00 FE 00  # bending 200, sensor max 180")));
  const hlv::CurveTable table = TableFor({200, 127, 0, 180, 0, 254, 0, 0});
  ASSERT_NE(TableRequests(0, table), TableRequests(0, before)) << "the change must show in the table";
  const auto expected = TableRequests(0, table);
  for (int m = 0; m < 6; ++m) EXPECT_EQ(Hex(writes[2 + m]), Hex(expected[m])) << "table message " << m;
  // Polling went on throughout.
  EXPECT_TRUE(frame->pollTimer.IsRunning());
}

TEST_F(MonitorTest, ChangeDuringAnUploadStartsItOver) {
  Connect();
  MoveSlider(0, hlv::PARAM_SYMMETRY, 40);
  ASSERT_TRUE(hlvtest::PumpUntil([&] { return frame->uploadSlot >= 2; }, 5s));
  const size_t middle = device->requests.size();

  MoveSlider(1, hlv::PARAM_MIDI_MAX, 30);
  EXPECT_EQ(frame->uploadSlot, 0);
  EXPECT_EQ(frame->uploadStep, 0);
  hlvtest::PumpEvents(150ms);
  EXPECT_TRUE(Writes(*device, middle).empty());
  ASSERT_TRUE(hlvtest::PumpUntil([&] { return UploadIdle(); }, 5s));

  EXPECT_EQ(WriteCommands(middle), FullUploadCommands({0, 1, 2, 3}));
  const auto writes = Writes(*device, middle);
  EXPECT_EQ(writes[1][3], 40) << "slot 0 symmetry";
  EXPECT_EQ(writes[9][7], 30) << "slot 1 MIDI max";
}

TEST_F(MonitorTest, AbsentSlotsCostATickAndNoTraffic) {
  auto slots = FourSlots();
  slots[1].present = false;
  slots[3].present = false;
  Connect(slots);
  const size_t start = device->requests.size();
  TickCounter upload(ID_UPLOAD_TIMER);
  MoveSlider(2, hlv::PARAM_MIDI_MIN, 10);
  ASSERT_TRUE(hlvtest::PumpUntil([&] { return UploadIdle(); }, 5s));
  EXPECT_EQ(WriteCommands(start), FullUploadCommands({0, 2}));
  EXPECT_EQ(upload.Ticks(), 9);  // 3 + 1 + 3 + 1 + the closing tick
}

TEST_F(MonitorTest, FailedUploadIsAbandoned) {
  Connect();
  frame->pollTimer.Stop();  // the scripted failure is for the upload
  device->Script({Answer("00 00 00 00 00 00 00 00"), hlvtest::Failure(Exchange::Kind::WriteError, "write failed")});
  const size_t start = device->requests.size();
  MoveSlider(0, hlv::PARAM_BENDING, 10);
  ASSERT_TRUE(hlvtest::PumpUntil([&] { return frame->uploadSlot == 4; }, 5s));
  hlvtest::PumpEvents(120ms);

  EXPECT_EQ(LastMessage(), "Error communicating with controller: write failed");
  EXPECT_FALSE(frame->uploadTimer.IsRunning());
  EXPECT_EQ(WriteCommands(start).size(), 2u);
  EXPECT_FALSE(frame->makePermanentButton->IsEnabled());
  EXPECT_TRUE(frame->device) << "the poll decides about the connection, not the upload";
}

// Where a live value puts its slot's marker: on the curve, at the output the
// controller reported.
void ExpectMarkerAt(const MidiMainFrame& frame, int slot, int series, unsigned value) {
  SCOPED_TRACE(testing::Message() << "slot " << slot << " value " << value);
  ASSERT_TRUE(frame.plot->IsMarkerShown(series));
  const int point = static_cast<int>(std::lround(frame.plot->GetMarkerX(series) * 127));
  EXPECT_NEAR(frame.settings[slot].curveTable[point], static_cast<int>(value), 1);
  EXPECT_NEAR(frame.plot->GetMarkerY(series) * 127, std::min(value, 127u), 1.0);
}

TEST_F(MonitorTest, PollsMoveTheMarkersOfFlaggedSlots) {
  struct Case {
    bool slot1, slot3;  // present?
    int seriesOfSlot2;
  };
  for (const Case& c : {Case{true, true, 2}, Case{false, false, 1}}) {
    SCOPED_TRACE(c.seriesOfSlot2);
    auto slots = FourSlots();
    slots[1].present = c.slot1;
    slots[3].present = c.slot3;
    Connect(slots);
    device->defaultReply = ParseReply("40 11 5A 22 01 00 07 00  # slot 0 at 64, slot 2 at 90 fresh; 1 and 3 stale");
    ASSERT_TRUE(hlvtest::PumpUntil(
        [&] { return frame->plot->IsMarkerShown(0) && frame->plot->IsMarkerShown(c.seriesOfSlot2); }, 3s));
    ExpectMarkerAt(*frame, 0, 0, 64);
    ExpectMarkerAt(*frame, 2, c.seriesOfSlot2, 90);
    if (c.slot1) {
      EXPECT_FALSE(frame->plot->IsMarkerShown(1)) << "slot 1 was not flagged";
    }

    // Fresh values keep the markers up, well past their time-out.
    hlvtest::PumpEvents(1000ms);
    EXPECT_TRUE(frame->plot->IsMarkerShown(0));
    EXPECT_TRUE(frame->plot->IsMarkerShown(c.seriesOfSlot2));

    // Once the values stop, the markers go; polling does not.
    device->defaultReply = ParseReply("40 11 5A 22 00 00 00 00  # nothing fresh");
    const auto stopped = Clock::now();
    EXPECT_TRUE(hlvtest::PumpUntil(
        [&] { return !frame->plot->IsMarkerShown(0) && !frame->plot->IsMarkerShown(c.seriesOfSlot2); }, 3s));
    EXPECT_GE(Clock::now() - stopped, 350ms);
    EXPECT_TRUE(frame->pollTimer.IsRunning());
    EXPECT_EQ(frame->pollTimer.GetInterval(), 50);
    Close();
    NewBus();
  }
}

TEST_F(MonitorTest, UnpluggedControllerIsNoticedAndReconnectedASecondLater) {
  Connect();
  MoveSlider(0, hlv::PARAM_BENDING, 99);
  bus->Unplug(kPath);
  ASSERT_TRUE(hlvtest::PumpUntil([&] { return !frame->device; }, 2s));
  const auto lost = Clock::now();

  EXPECT_EQ(device->openTransports, 0);
  const auto messages = Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Controller disconnected"), messages.end());
  EXPECT_EQ(Status(), "Controller disconnected");
  EXPECT_EQ(frame->pollTimer.GetInterval(), 1000);
  // What the window shows stays.
  EXPECT_EQ(frame->notebook->GetPageCount(), 4u);
  EXPECT_EQ(SliderValue(0, 0), 99);

  // Plugged in again: the next attempt finds it and shows its settings.
  auto again = bus->AddController(21, 0x0500, "Aero Breath", kPath);
  auto slots = FourSlots();
  slots[0].curveReply = "20 7F 00 FE 00 FE 00 00  # bending 32";
  ScriptConnection(*again, slots, false);
  ASSERT_TRUE(hlvtest::PumpUntil([&] { return frame->device != nullptr; }, 3s));
  EXPECT_GE(Clock::now() - lost, 900ms);
  EXPECT_EQ(Status(), "Aero Breath connected");
  // The upload of the edit made before the unplugging found no controller;
  // the controller's own value is shown again.
  const auto all = Messages();
  const auto disconnected = std::find(all.begin(), all.end(), "Controller disconnected");
  EXPECT_NE(std::find(disconnected, all.end(), "Error communicating with controller: No controller found"), all.end());
  EXPECT_EQ(SliderValue(0, 0), 32);
}

TEST_F(MonitorTest, MakePermanentReportsAndFollowsTheOutcome) {
  struct Case {
    const char* name;
    bool connected;
    Exchange reply;
    const char* message;
    bool enabledAfter;
  };
  const Case cases[] = {
      {"success", true, Answer("00 00 00 00 00 00 00 00"), "Permanent changes successful", false},
      {"no reply", true, hlvtest::Failure(Exchange::Kind::ReadError, "no reply"),
       "Error communicating with controller: no reply", true},
      {"no controller", false, {}, "Error communicating with controller: No controller found", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.connected) {
      Connect(FourSlots(), true);
      device->Script(c.reply);
    } else {
      Open();
    }
    ASSERT_TRUE(frame->makePermanentButton->IsEnabled());
    const size_t start = c.connected ? device->requests.size() : 0;
    Click(ID_MAKE_PERMANENT);
    EXPECT_EQ(LastMessage(), c.message);
    EXPECT_EQ(frame->makePermanentButton->IsEnabled(), c.enabledAfter);
    if (c.connected) {
      ASSERT_EQ(device->requests.size(), start + 1);
      EXPECT_EQ(device->requests.back()[1], hlv::CMD_MAKE_PERMANENT);
    }
    Close();
    NewBus();
  }
}

TEST_F(MonitorTest, CalibrateNamesTheSensorAndEnablesMakePermanent) {
  Connect(FourSlots(), false);
  ASSERT_FALSE(frame->makePermanentButton->IsEnabled());
  Click(ID_CALIBRATE + 2 * ID_SLOT_STRIDE);
  EXPECT_EQ(device->requests.back()[1], hlv::CMD_CALIBRATE + 2);
  EXPECT_EQ(LastMessage(), "Nodder calibration successful");
  EXPECT_TRUE(frame->makePermanentButton->IsEnabled());

  device->Script(hlvtest::Failure(Exchange::Kind::ReadError, "timed out"));
  Click(ID_CALIBRATE + 3 * ID_SLOT_STRIDE);
  EXPECT_EQ(device->requests.back()[1], hlv::CMD_CALIBRATE + 3);
  EXPECT_EQ(LastMessage(), "Error communicating with controller: timed out");
  // Calibration reads nothing back and uploads nothing.
  EXPECT_FALSE(frame->uploadTimer.IsRunning());
}

TEST_F(MonitorTest, ResetSensitivityResetsOneSlotAndUploadsAll) {
  auto slots = FourSlots();
  for (auto& slot : slots) {
    slot.midiReply.replace(12, 5, "11 22");  // attack 17, decay 34
    slot.curveReply = "10 20 30 C0 08 F0 00 00";
  }
  Connect(slots);
  const size_t start = device->requests.size();
  Click(ID_RESET_SENSITIVITY + ID_SLOT_STRIDE);

  const int defaults[8] = {127, 127, 0, 254, 0, 254, 0, 0};
  const int kept[8] = {16, 32, 48, 192, 8, 240, 17, 34};
  for (int s = 0; s < kSlots; ++s) {
    for (int j = 0; j < 8; ++j) EXPECT_EQ(SliderValue(s, j), s == 1 ? defaults[j] : kept[j]) << s << "/" << j;
  }
  EXPECT_TRUE(frame->uploadTimer.IsRunning());
  ASSERT_TRUE(hlvtest::PumpUntil([&] { return UploadIdle(); }, 5s));
  const auto writes = Writes(*device, start);
  ASSERT_EQ(writes.size(), 32u);
  EXPECT_EQ(Hex(writes[0]), Hex(hlvtest::ParseRequest("00 20 02 00 00 09 11 22 00")));
  EXPECT_EQ(Hex(writes[1]), Hex(hlvtest::ParseRequest("00 24 10 20 30 C0 08 F0 00")));
  EXPECT_EQ(Hex(writes[8]), Hex(hlvtest::ParseRequest("00 21 01 00 00 09 00 00 00  # filters back to 0")));
  EXPECT_EQ(Hex(writes[9]), Hex(hlvtest::ParseRequest("00 25 7F 7F 00 FE 00 FE 00")));
}

// The title marks a changed preset once; the bare title is never marked.
TEST_F(MonitorTest, TitleGainsOneMarkForAChangedPreset) {
  struct Case {
    wxString before;
    int changes;
    wxString after;
  };
  const Case cases[] = {
      {kBareTitle, 1, kBareTitle},
      {kBareTitle, 3, kBareTitle},
      {PresetTitle("x"), 1, PresetTitle("x*")},
      {PresetTitle("x"), 3, PresetTitle("x*")},
      {PresetTitle("x*"), 1, PresetTitle("x*")},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + " + " + std::to_string(c.changes));
    frame->SetTitle(c.before);
    for (int i = 0; i < c.changes; ++i) MoveSlider(1, hlv::PARAM_BENDING, 10 + i);
    EXPECT_EQ(frame->GetTitle(), c.after);
  }
  // "Reset sensitivity" is a change as well.
  frame->SetTitle(PresetTitle("y"));
  Click(ID_RESET_SENSITIVITY + 3 * ID_SLOT_STRIDE);
  EXPECT_EQ(frame->GetTitle(), PresetTitle("y*"));
}

}  // namespace
}  // namespace uitest
