// The window keeping the controller in step: the debounced upload, polling
// with live markers, disconnection and reconnection, the three controller
// buttons and the title's change mark.
#include <algorithm>
#include <cmath>

#include <wx/gauge.h>
#include <wx/stattext.h>

#include "device/upload.h"
#include "plot/live_cursor.h"
#include "app/midi_ipc.h"
#include "main_window_fixture.h"
#include "ui/calibration_dialog_ui.h"

namespace uitest {
namespace {

const char* const kPath = "/dev/hidraw4";

std::string Hex(const hlv::Request& r) {
  std::string s;
  char byte[4];
  for (uint8_t b : r) {
    snprintf(byte, sizeof byte, "%02X ", b);
    s += byte;
  }
  return s;
}

bool IsPoll(const hlv::Request& r) { return r[1] == hlv::CMD_POLL; }

class MonitorTest : public MainWindowTest {
 protected:
  void Connect(const std::array<SlotScript, kSlots>& slots = FourSlots(), bool unsaved = false) {
    device = bus->AddController(21, 0x0500, "Aero Breath", kPath);
    ScriptConnection(*device, slots, unsaved);
    Open();
    ASSERT_TRUE(frame->device);
  }

  // Counts the plot's paints in plotPaints from here on, and waits for the
  // first. That may be over already (Windows paints while the window is
  // built): one is asked for, painted at once where the window is on screen
  // and when it is mapped where it is not yet.
  void ShowPlot() {
    plotPaints = 0;
    frame->plot->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
      ++plotPaints;
      event.Skip();
    });
    frame->plot->Refresh();
    frame->plot->Update();
    ASSERT_TRUE(hlvtest::PumpUntil([&] { return plotPaints > 0; }, std::chrono::seconds(30)))
        << "the plot is never shown";
  }
  int plotPaints = 0;

  // Command bytes of the writes from `from` on.
  std::vector<int> WriteCommands(size_t from) const {
    std::vector<int> commands;
    for (const hlv::Request& r : Writes(*device, from)) commands.push_back(r[1]);
    return commands;
  }

  // As the window manager minimizes and restores the window.
  void Iconize(bool iconized) {
    wxIconizeEvent event(frame->GetId(), iconized);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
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

TEST_F(MonitorTest, SliderChangesUploadOnceAfterTheDebounce) {
  Connect();
  EXPECT_FALSE(frame->makePermanentButton->IsEnabled());
  EXPECT_EQ(ArmedFor(frame->uploadTimer), 0) << "a connection uploads nothing";
  const size_t start = device->requests.size();

  // A drag: every movement arms the upload with the whole debounce again, and
  // polling goes on in between.
  for (int value : {150, 180, 200}) {
    MoveSlider(0, hlv::PARAM_BENDING, value);
    EXPECT_EQ(ArmedFor(frame->uploadTimer), hlv::UPLOAD_DELAY_MS);
    const size_t before = device->requests.size();
    EXPECT_EQ(Tick(frame->pollTimer), hlv::POLL_INTERVAL_MS);
    ASSERT_EQ(device->requests.size(), before + 1);
    EXPECT_TRUE(IsPoll(device->requests.back()));
    EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::POLL_INTERVAL_MS);
  }
  MoveSlider(0, hlv::PARAM_SENSOR_MAX, 180);
  EXPECT_EQ(frame->GetTitle(), kBareTitle);
  EXPECT_TRUE(Writes(*device, start).empty()) << "uploaded before the pause";

  // One upload: the debounce, then twelve steps, the last one only enabling
  // "Make permanent".
  EXPECT_EQ(RunUpload(), UploadIntervals(13));
  EXPECT_EQ(WriteCommands(start), FullUploadCommands({0, 1, 2, 3}));
  EXPECT_TRUE(frame->makePermanentButton->IsEnabled());
  EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::POLL_INTERVAL_MS);

  const auto writes = Writes(*device, start);
  ASSERT_EQ(writes.size(), 32u);
  const char* const slot0[] = {
      "00 20 02 00 00 09 00 00 00  # CC 2, channel 1, CC, option 9",
      "00 24 C8 7F 00 B4 00 FE 00  # bending 200, sensor max 180",
      "00 40 00  00 00 00 00 00 00  # table entries 0, 4, .. 20: flat start of the steep curve",
      "00 40 06  00 00 01 04 10 31  # entries 24 .. 44",
      "00 40 0C  63 77 7D 7E 7F 7F  # entries 48 .. 68",
      "00 40 12  7F 7F 7F 7F 7F 7F",
      "00 40 18  7F 7F 7F 7F 7F 7F",
      "00 40 1E  7F 7F 7F 7F 7F 7F  # entries 120, 124, then 127 as point 32 and padding",
  };
  for (int m = 0; m < 8; ++m) EXPECT_EQ(Hex(writes[m]), Hex(hlvtest::ParseRequest(slot0[m]))) << "write " << m;
}

TEST_F(MonitorTest, ChangeDuringAnUploadStartsItOver) {
  Connect();
  MoveSlider(0, hlv::PARAM_SYMMETRY, 41);
  const std::vector<int> firstTicks = {Tick(frame->uploadTimer), Tick(frame->uploadTimer), Tick(frame->uploadTimer),
                                       Tick(frame->uploadTimer)};
  EXPECT_EQ(firstTicks, UploadIntervals(4));
  ASSERT_EQ(frame->uploadSlot, 1) << "slot 0 sent, slot 1 begun";
  const size_t middle = device->requests.size();

  MoveSlider(1, hlv::PARAM_MIDI_MAX, 30);
  EXPECT_EQ(frame->uploadSlot, 0);
  EXPECT_EQ(frame->uploadStep, 0);
  EXPECT_EQ(ArmedFor(frame->uploadTimer), hlv::UPLOAD_DELAY_MS);
  EXPECT_TRUE(Writes(*device, middle).empty());

  EXPECT_EQ(RunUpload(), UploadIntervals(13));
  EXPECT_EQ(WriteCommands(middle), FullUploadCommands({0, 1, 2, 3}));
  const auto writes = Writes(*device, middle);
  ASSERT_EQ(writes.size(), 32u);
  EXPECT_EQ(writes[1][3], 41) << "slot 0 symmetry";
  EXPECT_EQ(writes[9][7], 30) << "slot 1 MIDI max";
}

TEST_F(MonitorTest, AbsentSlotsCostATickAndNoTraffic) {
  auto slots = FourSlots();
  slots[1].present = false;
  slots[3].present = false;
  Connect(slots);
  const size_t start = device->requests.size();
  MoveSlider(2, hlv::PARAM_MIDI_MIN, 10);
  EXPECT_EQ(RunUpload(), UploadIntervals(9));  // 3 + 1 + 3 + 1 + the closing tick
  EXPECT_EQ(WriteCommands(start), FullUploadCommands({0, 2}));
}

// A failed attempt starts the upload over from its first step; after the
// last attempt one line says so, and the window keeps what the user set.
TEST_F(MonitorTest, FailedUploadIsRetriedThenReported) {
  const Exchange ok = Answer("00 00 00 00 00 00 00 00");
  const Exchange failure = hlvtest::Failure(Exchange::Kind::WriteError, "write failed");
  // The attempt after a failure begins after the retry delay, not the debounce.
  std::vector<int> retriedOnce = {hlv::UPLOAD_DELAY_MS, hlv::UPLOAD_TICK_MS, hlv::UPLOAD_RETRY_DELAY_MS};
  retriedOnce.insert(retriedOnce.end(), 12, hlv::UPLOAD_TICK_MS);
  struct Case {
    const char* name;
    int failures;             // attempts that fail, each at its second transaction
    std::vector<int> ticks;   // intervals of the upload's ticks
    size_t writes;            // write requests in all
    bool gaveUp;
  };
  const Case cases[] = {
      {"one failure, then a full upload", 1, retriedOnce, 2 + 32, false},
      {"every attempt fails", hlv::UPLOAD_ATTEMPTS,
       {hlv::UPLOAD_DELAY_MS, hlv::UPLOAD_TICK_MS, hlv::UPLOAD_RETRY_DELAY_MS, hlv::UPLOAD_TICK_MS,
        hlv::UPLOAD_RETRY_DELAY_MS, hlv::UPLOAD_TICK_MS},
       2 * hlv::UPLOAD_ATTEMPTS, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connect();
    for (int i = 0; i < c.failures; ++i) device->Script({ok, failure});
    const size_t start = device->requests.size();
    const size_t messages = MessageCount();
    MoveSlider(0, hlv::PARAM_BENDING, 10);
    EXPECT_EQ(RunUpload(), c.ticks);

    const auto commands = WriteCommands(start);
    EXPECT_EQ(commands.size(), c.writes);
    for (int attempt = 0; attempt < c.failures; ++attempt) {
      EXPECT_EQ(commands.at(2 * attempt), hlv::CMD_WRITE_MIDI) << "attempt " << attempt + 1 << " starts at the first step";
    }
    const auto logged = Messages(messages);
    if (c.gaveUp) {
      ASSERT_EQ(logged.size(), 2u);
      EXPECT_EQ(logged[0], "Error communicating with controller: write failed");
      EXPECT_EQ(logged[1], hlv::UploadGaveUpMessage());
      EXPECT_FALSE(frame->makePermanentButton->IsEnabled());
      EXPECT_TRUE(frame->settingsUnsent);
    } else {
      EXPECT_TRUE(logged.empty()) << "a retry that works is not worth a message";
      EXPECT_TRUE(frame->makePermanentButton->IsEnabled());
      EXPECT_FALSE(frame->settingsUnsent);
    }
    EXPECT_EQ(SliderValue(0, 0), 10);
    EXPECT_TRUE(frame->device) << "the poll decides about the connection, not the upload";
    Close();
    NewBus();
  }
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
    EXPECT_EQ(Tick(frame->pollTimer), hlv::POLL_INTERVAL_MS);
    ExpectMarkerAt(*frame, 0, 0, 64);
    ExpectMarkerAt(*frame, 2, c.seriesOfSlot2, 90);
    if (c.slot1) {
      EXPECT_FALSE(frame->plot->IsMarkerShown(1)) << "slot 1 was not flagged";
    }
    // Each marker is due to go after its slot's time-out; stale slots arm nothing.
    const int expectedTimeout[kSlots] = {hlv::CURSOR_TIMEOUT_CURVE_MS, 0, hlv::CURSOR_TIMEOUT_CURVE_MS, 0};
    for (int s = 0; s < kSlots; ++s) EXPECT_EQ(ArmedFor(frame->cursorTimers[s]), expectedTimeout[s]) << s;

    // Fresh values keep the markers up: each poll arms their time-outs afresh.
    frame->cursorTimers[0].Stop();
    EXPECT_EQ(Tick(frame->pollTimer), hlv::POLL_INTERVAL_MS);
    EXPECT_EQ(ArmedFor(frame->cursorTimers[0]), hlv::CURSOR_TIMEOUT_CURVE_MS);

    // Once the values stop, polling goes on and the markers stay until their
    // time-outs tick.
    device->defaultReply = ParseReply("40 11 5A 22 00 00 00 00  # nothing fresh");
    EXPECT_EQ(Tick(frame->pollTimer), hlv::POLL_INTERVAL_MS);
    EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::POLL_INTERVAL_MS);
    EXPECT_TRUE(frame->plot->IsMarkerShown(0));
    EXPECT_TRUE(frame->plot->IsMarkerShown(c.seriesOfSlot2));
    Tick(frame->cursorTimers[0]);
    EXPECT_FALSE(frame->plot->IsMarkerShown(0));
    EXPECT_TRUE(frame->plot->IsMarkerShown(c.seriesOfSlot2));
    Tick(frame->cursorTimers[2]);
    EXPECT_FALSE(frame->plot->IsMarkerShown(c.seriesOfSlot2));
    EXPECT_EQ(ArmedFor(frame->cursorTimers[0]), 0);
    EXPECT_EQ(ArmedFor(frame->cursorTimers[2]), 0);
    Close();
    NewBus();
  }
}

// A poll moves all its markers in one paint of the plot; values that leave
// the markers where they are cost no paint but still keep them up.
TEST_F(MonitorTest, APollPaintsThePlotOnce) {
  Connect();
  ASSERT_NO_FATAL_FAILURE(ShowPlot());
  hlvtest::PumpEvents(std::chrono::milliseconds(0));

  struct Case {
    const char* reply;
    int paints;
  };
  const Case cases[] = {
      {"40 30 50 60 01 01 01 01  # four markers appear", 1},
      {"41 31 51 61 01 01 01 01  # four markers move", 1},
      {"41 31 51 61 01 01 01 01  # the same values again", 0},
      {"41 31 52 61 00 00 01 00  # one moves", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    device->defaultReply = ParseReply(c.reply);
    plotPaints = 0;
    for (int s = 0; s < kSlots; ++s) frame->cursorTimers[s].Stop();
    EXPECT_EQ(Tick(frame->pollTimer), hlv::POLL_INTERVAL_MS);
    EXPECT_EQ(plotPaints, c.paints);
    const hlv::Reply reply = ParseReply(c.reply);
    for (int s = 0; s < kSlots; ++s) {
      if (!reply[4 + s]) continue;
      ExpectMarkerAt(*frame, s, s, reply[s]);
      EXPECT_EQ(ArmedFor(frame->cursorTimers[s]), hlv::CURSOR_TIMEOUT_CURVE_MS) << s;
    }
  }

  // A new curve moves a marker that the same value then puts on it.
  MoveSlider(0, hlv::PARAM_BENDING, 30);
  device->defaultReply = ParseReply("41 31 52 61 01 00 00 00");
  Tick(frame->pollTimer);
  ExpectMarkerAt(*frame, 0, 0, 0x41);
}

// While nothing of the window can be seen the poll goes on, on a thread of
// its own after the window's next poll, but moves no marker and changes no
// reading; shown again, the window shows at once what the values kept
// meanwhile say, the thread's last ones too, also for a slot whose values
// stopped.
TEST_F(MonitorTest, MarkersAndReadingsAreCurrentRightAfterTheWindowIsShownAgain) {
  struct Case {
    const char* how;
    std::function<void(MidiMainFrame&)> hide, show;
  };
  const Case cases[] = {
      {"minimized and restored", [this](MidiMainFrame&) { Iconize(true); }, [this](MidiMainFrame&) { Iconize(false); }},
#ifdef __WXGTK__
      // As on another workspace: the window is unmapped, and the toolkit
      // reports it.
      {"unmapped and mapped again",
       [](MidiMainFrame& window) {
         window.Hide();
         EXPECT_TRUE(hlvtest::PumpUntil([&] { return window.IsUnseen(); }, 30s)) << "the unmapping is never reported";
       },
       [](MidiMainFrame& window) {
         window.Show();
         EXPECT_TRUE(hlvtest::PumpUntil([&] { return !window.IsUnseen(); }, 30s)) << "the mapping is never reported";
       }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Connect();
    // On the screen for real: the plot has been painted.
    ASSERT_NO_FATAL_FAILURE(ShowPlot());
    device->defaultReply = ParseReply("40 30 50 60 01 01 01 01");
    Tick(frame->pollTimer);
    const wxString breathBefore = frame->liveLabels[0]->GetLabel();
    const double markerBefore = frame->plot->GetMarkerY(0);

    c.hide(*frame);
    ASSERT_TRUE(frame->IsUnseen());
    // All scripted before the thread holds the device.
    device->Script(Answer("20 28 48 61 01 01 01 00  # new values, Tilt's stop"));
    device->defaultReply = ParseReply("22 2A 4A 61 01 01 01 00  # the thread's polls");
    Tick(frame->pollTimer);
    EXPECT_FALSE(frame->pollTimer.IsRunning()) << "the window's thread polls no more";
    ASSERT_TRUE(frame->backgroundPoll.HoldsDevice());
    EXPECT_EQ(frame->liveLabels[0]->GetLabel(), breathBefore);
    EXPECT_EQ(frame->plot->GetMarkerY(0), markerBefore);
    Tick(frame->cursorTimers[3]);
    EXPECT_TRUE(frame->plot->IsMarkerShown(3)) << "nothing of the plot changes while it cannot be seen";
    // A time-out is not armed anew by every value meanwhile: it runs out as
    // armed and starts again when values came.
    EXPECT_EQ(Tick(frame->cursorTimers[0]), hlv::CURSOR_TIMEOUT_CURVE_MS);
    EXPECT_EQ(ArmedFor(frame->cursorTimers[0]), hlv::CURSOR_TIMEOUT_CURVE_MS);
    ASSERT_TRUE(hlvtest::PumpUntil([&] { return frame->backgroundPoll.Polls() > 0; }, 30s))
        << "the thread never polls";

    c.show(*frame);
    ASSERT_FALSE(frame->IsUnseen());
    EXPECT_FALSE(frame->backgroundPoll.HoldsDevice());
    EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::POLL_INTERVAL_MS) << "the window polls again";
    const hlv::Reply reply = ParseReply("22 2A 4A 61 00 00 00 00");
    for (int s = 0; s < 3; ++s) {
      ExpectMarkerAt(*frame, s, s, reply[s]);
      EXPECT_TRUE(frame->liveLabels[s]->GetLabel().EndsWith(wxString::Format(" %d", reply[s]))) << s;
    }
    EXPECT_FALSE(frame->plot->IsMarkerShown(3)) << "Tilt's values stopped meanwhile";
    EXPECT_EQ(frame->liveLabels[3]->GetLabel(), wxString::FromUTF8("Tilter \u2013"));
    Close();
    NewBus();
  }
}

// A poll of the thread's that fails is noticed as one of the window's: the
// controller is closed, the window says so and looks for it again.
TEST_F(MonitorTest, AControllerLostWhileNothingCanBeSeenIsNoticedAtOnce) {
  Connect();
  Iconize(true);
  device->Script({Answer("40 30 50 60 01 01 01 01  # the window's poll"),
                  hlvtest::Failure(Exchange::Kind::WriteError, "device unplugged")});
  Tick(frame->pollTimer);
  ASSERT_TRUE(frame->backgroundPoll.HoldsDevice());
  ASSERT_TRUE(hlvtest::PumpUntil([&] { return !frame->device; }, 30s)) << "the failure is never noticed";
  EXPECT_FALSE(frame->backgroundPoll.HoldsDevice());
  EXPECT_EQ(device->openTransports, 0);
  EXPECT_EQ(LastMessage(), "Controller disconnected");
  EXPECT_EQ(Status(), "Controller disconnected");
  EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
}

// A transaction of the window's own while the thread polls takes the
// controller back first, never in the middle of a poll; the window polls
// until its next poll, which hands the controller over again.
TEST_F(MonitorTest, TheWindowTakesTheControllerBackFromThePollingThreadForItsOwnTransactions) {
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<int> commands;
  };
  const Case cases[] = {
      {"Make permanent", [this] { Click(ID_MAKE_PERMANENT); }, {hlv::CMD_MAKE_PERMANENT}},
      {"a slider moved",
       [this] {
         MoveSlider(1, hlv::PARAM_BENDING, 99);
         RunUpload();
       },
       FullUploadCommands({0, 1, 2, 3})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connect(FourSlots(), true);
    Iconize(true);
    device->defaultReply = ParseReply("00 00 00 00 00 00 00 00  # every poll and command");
    // Read while the device is the window's alone.
    const size_t start = device->requests.size();
    Tick(frame->pollTimer);
    ASSERT_TRUE(hlvtest::PumpUntil([&] { return frame->backgroundPoll.Polls() > 0; }, 30s));
    c.act();
    EXPECT_FALSE(frame->backgroundPoll.HoldsDevice());
    std::vector<int> commands;
    for (size_t i = start; i < device->requests.size(); ++i) {
      if (device->requests[i][1] != hlv::CMD_POLL) commands.push_back(device->requests[i][1]);
    }
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::POLL_INTERVAL_MS);
    Tick(frame->pollTimer);
    EXPECT_TRUE(frame->backgroundPoll.HoldsDevice()) << "handed over again";
    Close();
    NewBus();
  }
}

TEST_F(MonitorTest, UnpluggedControllerIsNoticedAndReconnectedASecondLater) {
  Connect();
  MoveSlider(0, hlv::PARAM_BENDING, 99);
  bus->Unplug(kPath);
  EXPECT_EQ(Tick(frame->pollTimer), hlv::POLL_INTERVAL_MS);
  ASSERT_FALSE(frame->device);

  EXPECT_EQ(device->openTransports, 0);
  const auto messages = Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Controller disconnected"), messages.end());
  EXPECT_EQ(Status(), "Controller disconnected");
  EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
  // What the window shows stays.
  EXPECT_EQ(frame->notebook->GetPageCount(), 4u);
  EXPECT_EQ(SliderValue(0, 0), 99);

  // The upload of the edit made before the unplugging waits for the controller.
  EXPECT_EQ(RunUpload(), UploadIntervals(1));
  EXPECT_EQ(LastMessage(), hlv::WAITING_FOR_CONTROLLER_MESSAGE);
  EXPECT_FALSE(frame->makePermanentButton->IsEnabled());

  // Still unplugged: the attempt finds nothing and tries again a second later.
  EXPECT_EQ(Tick(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
  EXPECT_FALSE(frame->device);
  EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);

  // Plugged in again: the next attempt finds it and shows its settings.
  auto again = bus->AddController(21, 0x0500, "Aero Breath", kPath);
  auto slots = FourSlots();
  slots[0].curveReply = "20 7F 00 FE 00 FE 00 00  # bending 32";
  ScriptConnection(*again, slots, false);
  EXPECT_EQ(Tick(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
  ASSERT_TRUE(frame->device);
  EXPECT_EQ(Status(), "Aero Breath connected");
  EXPECT_EQ(ArmedFor(frame->pollTimer), hlv::POLL_INTERVAL_MS);
  // The edit survives the read-back and is sent; the log says so.
  EXPECT_EQ(SliderValue(0, 0), 99);
  std::vector<int> immediate(13, hlv::UPLOAD_TICK_MS);
  EXPECT_EQ(RunUpload(), immediate);
  const auto writes = Writes(*again);
  ASSERT_EQ(writes.size(), 32u);
  EXPECT_EQ(writes[1][2], 99) << "slot 0 bending";
  EXPECT_EQ(LastMessage(), "Blow Bending -28 was sent; the other settings are the controller's");
  EXPECT_TRUE(frame->makePermanentButton->IsEnabled());
}

#ifdef __WXGTK__
// With quiet polling, as the program runs, the poll re-arms itself without
// pollTimer, notices an unplugged controller and finds it again. Only GTK has
// a quiet timeout; elsewhere the poll is pollTimer's, as the other tests see.
TEST_F(MonitorTest, QuietPollingPollsLosesAndFindsTheControllerWithoutThePollTimer) {
  Connect();
  frame->UseQuietPolling(true);
  ASSERT_TRUE(frame->quietPoll.IsRunning());
  EXPECT_FALSE(frame->pollTimer.IsRunning());
  const auto polls = [this] { return std::count_if(device->requests.begin(), device->requests.end(), IsPoll); };
  const auto before = polls();
  device->defaultReply = ParseReply("40 11 5A 22 01 00 00 00  # slot 0 at 64");
  ASSERT_TRUE(hlvtest::PumpUntil(
      [&] { return polls() >= before + 3 && frame->plot->IsMarkerShown(0); }, 30s))
      << "the poll does not go on by itself";
  ExpectMarkerAt(*frame, 0, 0, 64);
  EXPECT_FALSE(frame->pollTimer.IsRunning());
  EXPECT_EQ(frame->quietPoll.Interval(), hlv::POLL_INTERVAL_MS);

  bus->Unplug(kPath);
  ASSERT_TRUE(hlvtest::PumpUntil([&] { return !frame->device; }, 30s)) << "the unplugging is never noticed";
  EXPECT_EQ(Status(), "Controller disconnected");
  EXPECT_EQ(device->openTransports, 0);
  ASSERT_TRUE(frame->quietPoll.IsRunning()) << "no next attempt";
  EXPECT_EQ(frame->quietPoll.Interval(), hlv::RECONNECT_INTERVAL_MS);
  EXPECT_FALSE(frame->pollTimer.IsRunning());

  auto again = bus->AddController(21, 0x0500, "Aero Breath", kPath);
  ScriptConnection(*again, FourSlots(), false);
  ASSERT_TRUE(hlvtest::PumpUntil([&] { return frame->device != nullptr; }, 30s)) << "never found again";
  EXPECT_EQ(Status(), "Aero Breath connected");
  EXPECT_EQ(frame->quietPoll.Interval(), hlv::POLL_INTERVAL_MS);
  EXPECT_FALSE(frame->pollTimer.IsRunning());
}
#endif

// Plugged in again while the musician is busy elsewhere: the first page is
// shown and the keyboard focus stays where it was (taking it would also
// bring a window that is not the active one to the front).
TEST_F(MonitorTest, AReconnectionShowsTheFirstPageAndLeavesTheFocusWhereItIs) {
  Connect();
  frame->notebook->SetSelection(2);
  frame->plot->SetFocus();
  ASSERT_EQ(wxWindow::FindFocus(), frame->plot);
  bus->Unplug(kPath);
  Tick(frame->pollTimer);
  ASSERT_FALSE(frame->device);
  auto again = bus->AddController(21, 0x0500, "Aero Breath", kPath);
  ScriptConnection(*again, FourSlots(), false);
  Tick(frame->pollTimer);
  ASSERT_TRUE(frame->device);
  EXPECT_EQ(frame->notebook->GetSelection(), 0);
  EXPECT_EQ(wxWindow::FindFocus(), frame->plot);
}

TEST_F(MonitorTest, MakePermanentReportsAndFollowsTheOutcome) {
  struct Case {
    const char* name;
    Exchange reply;
    const char* message;
    bool enabledAfter;
  };
  const Case cases[] = {
      {"success", Answer("00 00 00 00 00 00 00 00"), "Permanent changes successful", false},
      {"no reply", hlvtest::Failure(Exchange::Kind::ReadError, "no reply"),
       "Error communicating with controller: no reply", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connect(FourSlots(), true);
    device->Script(c.reply);
    ASSERT_TRUE(frame->makePermanentButton->IsEnabled());
    const size_t start = device->requests.size();
    Click(ID_MAKE_PERMANENT);
    EXPECT_EQ(LastMessage(), c.message);
    EXPECT_EQ(frame->makePermanentButton->IsEnabled(), c.enabledAfter);
    ASSERT_EQ(device->requests.size(), start + 1);
    EXPECT_EQ(device->requests.back()[1], hlv::CMD_MAKE_PERMANENT);
    Close();
    NewBus();
  }
}

TEST_F(MonitorTest, CalibrateNamesTheSensorSaysWhatToDoAndEnablesMakePermanent) {
  Connect(FourSlots(), false);
  ASSERT_FALSE(frame->makePermanentButton->IsEnabled());
  const size_t messages = MessageCount();
  // The command has gone and is logged before the dialog guides the player.
  std::vector<std::string> loggedWhenShown;
  hook.answer = [&](wxDialog* dialog) {
    EXPECT_NE(dynamic_cast<CalibrationDialog*>(dialog), nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Calibrate Nodder");
    loggedWhenShown = Messages(messages);
    return wxID_OK;
  };
  Click(ID_CALIBRATE + 2 * ID_SLOT_STRIDE);
  EXPECT_EQ(device->requests.back()[1], hlv::CMD_CALIBRATE + 2);
  const std::vector<std::string> calibrated = {"Nodder calibration successful",
                                               "Now nod through the sensor's full range"};
  EXPECT_EQ(loggedWhenShown, calibrated);
  EXPECT_EQ(Messages(messages), calibrated);
  EXPECT_TRUE(frame->makePermanentButton->IsEnabled());

  // A command the controller did not take opens no dialog.
  hook.answer = nullptr;
  device->Script(hlvtest::Failure(Exchange::Kind::ReadError, "timed out"));
  Click(ID_CALIBRATE + 3 * ID_SLOT_STRIDE);
  EXPECT_EQ(device->requests.back()[1], hlv::CMD_CALIBRATE + 3);
  EXPECT_EQ(LastMessage(), "Error communicating with controller: timed out");
  // Calibration reads nothing back and uploads nothing.
  EXPECT_EQ(ArmedFor(frame->uploadTimer), 0);
}

// The dialog is shown for real: the test goes on inside its modal loop, with
// the poll ticking as the toolkit would tick it, and ends it with "Done".
TEST_F(MonitorTest, CalibrationDialogFollowsTheLiveValueUntilDoneAndHoldsHandOffsBack) {
  Connect(FourSlots(), false);
  const std::string absent = home + "/handed.hlv";  // logged if it were taken
  // What a second start's path meets: the answer to the hand-off, and
  // whether it was taken. A DDE conversation cannot be had without a
  // partner, so on Windows nothing is handed over: there this checks only
  // that ModalDialogOpen() sees the dialog, and that nothing is logged
  // holds trivially.
  const auto handOff = [&]() -> std::string {
#ifdef __WXMSW__
    return ModalDialogOpen() ? HAND_OFF_DIALOG_OPEN : HAND_OFF_TAKEN;
#else
    MidiConnection connection;
    connection.OnExecute("HLVMidiBreathCtrl", absent.c_str(), absent.size() + 1, wxIPC_UTF8TEXT);
    size_t size = 0;
    const std::string answer = static_cast<const char*>(connection.OnRequest("", HAND_OFF_QUERY, &size, wxIPC_TEXT));
    connection.SetConnected(false);  // it has no socket to say goodbye on
    return answer;
#endif
  };
  struct Seen {
    int gauge;
    std::string reading;
    std::string underPlot;  // the sensor's reading under the plot then
  };
  std::vector<Seen> seen;
  std::string handOffAnswer;
  size_t loggedWhileOpen = 0;
  bool closedByDone = false;
  hook.answer = [&](wxDialog* dialog) {
    auto* calibration = dynamic_cast<CalibrationDialog*>(dialog);
    if (!calibration) {
      ADD_FAILURE() << "not the calibration dialog";
      return int(wxID_CANCEL);
    }
    wxTheApp->CallAfter([&, calibration] {
      const size_t before = MessageCount();
      // The last input lies beyond the curve's end: the gauge stops there.
      for (const char* poll : {"00 00 20 00 00 00 01 00", "00 00 70 00 00 00 01 00", "00 00 F0 00 00 00 01 00"}) {
        device->Script(Answer(poll));
        Tick(frame->pollTimer);
        seen.push_back({calibration->gauge->GetValue(), calibration->readingText->GetLabel().utf8_string(),
                        frame->liveLabels[2]->GetLabel().utf8_string()});
      }
      handOffAnswer = handOff();
      loggedWhileOpen = MessageCount() - before;
      auto* done = wxDynamicCast(calibration->FindWindow(wxID_OK), wxButton);
      EXPECT_NE(done, nullptr);
      if (done) {
        EXPECT_EQ(done->GetLabel(), "Done");
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(done);
        done->ProcessWindowEvent(click);
      }
      // Ended with Done's answer (the loop itself ends after this returns).
      closedByDone = calibration->GetReturnCode() == wxID_OK;
      if (!closedByDone) calibration->EndModal(wxID_CANCEL);  // never hang
    });
    return int(wxID_NONE);
  };
  Click(ID_CALIBRATE + 2 * ID_SLOT_STRIDE);
  EXPECT_EQ(hook.entered, 1);
  EXPECT_TRUE(closedByDone);
  EXPECT_EQ(frame->calibrationDialog, nullptr);

  // The value moves as the controller reports it, read as under the plot.
  ASSERT_EQ(seen.size(), 3u);
  const int gauges[] = {0x20, 0x70, hlv::CURVE_POINTS - 1};
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].gauge, gauges[i]);
    EXPECT_EQ(seen[i].reading, seen[i].underPlot);
  }
  EXPECT_NE(seen[0].reading, seen[1].reading);
  EXPECT_NE(seen[1].reading, seen[2].reading);

  // While it was open a second start's preset was refused as busy.
  EXPECT_EQ(handOffAnswer, HAND_OFF_DIALOG_OPEN);
  EXPECT_EQ(loggedWhileOpen, 0u);
  // Closed, the same hand-off is taken (and the missing file said).
  EXPECT_EQ(handOff(), HAND_OFF_TAKEN);
#ifndef __WXMSW__
  EXPECT_NE(LastMessage().find("corrupt"), std::string::npos) << LastMessage();
#endif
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
  EXPECT_EQ(RunUpload(), UploadIntervals(13));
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
