// What the window shows is what the controller holds, also when the link
// fails: edits made while unplugged, and "Make permanent" across a
// disconnection.
#include <algorithm>
#include <functional>

#include "device/setting_edits.h"
#include "device/upload.h"
#include "settings/midi_rules.h"
#include "main_window_fixture.h"

namespace uitest {
namespace {

// Drives the real window against a scripted controller that is plugged in and pulled out, then
// compares three views of the same settings: the controls, the frame's stored values and the write
// requests the fake device received. Answers are queued before the window connects, so a test
// plugs first and then either opens the window or fires the poll timer. The poll tick makes or
// drops the connection, and RunUpload then ticks the upload timer until it stays off. Edits made
// without a device wait in the frame and are merged with the read-back at the next connection.
const char* const kPath = "/dev/hidraw7";

class LinkFaultTest : public MainWindowTest {
 protected:
  // Plugging alone connects nothing: the window notices the controller in Open() or at the next
  // poll tick. The returned state keeps the requests the device receives, which Writes() filters
  // later.
  std::shared_ptr<FakeDeviceState> Plug(const std::array<SlotScript, kSlots>& slots = FourSlots(),
                                        bool unsaved = false) {
    auto device = bus->AddController(22, 0x0500, "Aero Breath", kPath);
    ScriptConnection(*device, slots, unsaved);
    return device;
  }
  // Two steps, since the window learns of the loss only when it polls. The tick's interval also
  // shows that the poll was armed at its connected pace. The upload timer is not fired here, so an
  // upload that was waiting is still waiting afterwards.
  void Unplug() {
    bus->Unplug(kPath);
    EXPECT_EQ(Tick(frame->pollTimer), hlv::POLL_INTERVAL_MS);
    ASSERT_FALSE(frame->device);
  }
  bool MakePermanentEnabled() const { return frame->makePermanentButton->IsEnabled(); }
};

TEST_F(LinkFaultTest, EditsMadeWhileUnpluggedAreSentAfterTheReconnection) {
  struct Case {
    const char* name;
    bool edit;
    int bendingShown;  // slot 0 after the reconnection
    size_t writes;
  };
  const Case cases[] = {
      {"bending moved to 30 while unplugged", true, 30, 32},
      {"nothing changed: the read-back stands", false, 32, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plug();
    Open();
    ASSERT_TRUE(frame->device);
    Unplug();
    // Counted after the unplugging, so the messages compared below leave out the one about the
    // disconnection.
    const size_t messages = MessageCount();
    if (c.edit) {
      MoveSlider(0, hlv::PARAM_BENDING, 30);
      // One tick after the debounce is the whole run: the upload finds no controller, says so and
      // stops its timer instead of retrying.
      EXPECT_EQ(RunUpload(), UploadIntervals(1));
      EXPECT_EQ(Messages(messages).back(), hlv::WAITING_FOR_CONTROLLER_MESSAGE);
    }

    auto slots = FourSlots();
    // 32 differs both from the 127 read at the first connection and from the edited 30, so the
    // slider tells which of the three sources won.
    slots[0].curveReply = "20 7F 00 FE 00 FE 00 00  # bending 32";
    auto again = Plug(slots);
    EXPECT_EQ(Tick(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
    ASSERT_TRUE(frame->device);
    RunUpload();
    EXPECT_EQ(SliderValue(0, hlv::PARAM_BENDING), c.bendingShown);
    EXPECT_EQ(frame->settings[0].curveParams[hlv::PARAM_BENDING], c.bendingShown);
    EXPECT_EQ(frame->notebook->GetPageText(0), "Blow") << "the identity comes from the controller";
    const auto writes = Writes(*again);
    // A full upload is 32 writes, eight for each of four slots, even for one moved slider. This
    // must stop the test on a mismatch, because writes[1] is read next.
    ASSERT_EQ(writes.size(), c.writes);
    const auto logged = Messages(messages);
    if (c.edit) {
      EXPECT_EQ(writes[1], hlvtest::ParseRequest("00 24 1E 7F 00 FE 00 FE 00  # bending 30"));
      EXPECT_EQ(logged.back(), "Blow Bending -97 was sent; the other settings are the controller's");
      EXPECT_TRUE(MakePermanentEnabled());
    } else {
      EXPECT_EQ(std::count(logged.begin(), logged.end(), hlv::UNSENT_SETTINGS_SENT_MESSAGE), 0);
      EXPECT_FALSE(MakePermanentEnabled());
    }
    EXPECT_FALSE(frame->settingsUnsent);
    Close();
    // The closed window owned the bus, so the next round's Plug() needs a new one before it can
    // add a controller.
    NewBus();
  }
}

// The controller's stored setup on slot 0, unlike the window's defaults.
std::array<SlotScript, kSlots> StoredSetup() {
  auto slots = FourSlots();
  slots[0].midiReply = "05 03 00 09 07 09 00 00  # CC 5, channel 4, CC message, option 9, filters 7 and 9";
  slots[0].curveReply = "3A D6 00 96 00 FE 00 00  # bending 58, symmetry 214, sensor max 150";
  return slots;
}

// Each edit is made on a window that has never seen a controller, so the merge has to know which
// settings the user touched, not just which values differ from the controller's.
TEST_F(LinkFaultTest, TheFirstConnectionKeepsWhatTheUserChangedAndTakesTheRestFromTheController) {
  // A write is the read reply shifted by two bytes, behind a leading 00 and the command: the reply
  // 05 03 00 09 becomes 00 20 05 03 00 09.
  const hlv::Request storedMidi = hlvtest::ParseRequest("00 20 05 03 00 09 07 09 00  # as stored");
  const hlv::Request storedCurve = hlvtest::ParseRequest("00 24 3A D6 00 96 00 FE 00  # as stored");
  struct Case {
    const char* name;
    std::function<void()> edit;
    hlv::Request midi, curve;  // slot 0's writes
    std::string sent;          // the message; empty: nothing is sent
  };
  // Messages use the shown scale, the requests the raw one: bending 40 reads 40 - 127 = -87, and
  // channel index 10 (0A) reads 11. The reset touches six curve values and both filters, so CC 5
  // and channel 4 stay as stored.
  const Case cases[] = {
      {"bending moved", [&] { MoveSlider(0, hlv::PARAM_BENDING, 40); }, storedMidi,
       hlvtest::ParseRequest("00 24 28 D6 00 96 00 FE 00  # bending 40, the rest as stored"),
       "Blow Bending -87 was sent; the other settings are the controller's"},
      {"channel chosen", [&] { Choose(ID_MIDI_CHANNEL, 0, 10); },
       hlvtest::ParseRequest("00 20 05 0A 00 09 07 09 00  # channel 11"), storedCurve,
       "Blow MIDI Channel 11 was sent; the other settings are the controller's"},
      {"sensitivity reset", [&] { Click(ID_RESET_SENSITIVITY); },
       hlvtest::ParseRequest("00 20 05 03 00 09 00 00 00  # filters reset"),
       hlvtest::ParseRequest("00 24 7F 7F 00 FE 00 FE 00  # sensitivity defaults"),
       "Blow Bending 0, Symmetry 50%, Sensor Min 0, Sensor Max 127, MIDI Min 0, MIDI Max 127, Attack Filter 0% "
       "and Decay Filter 0% were sent; the other settings are the controller's"},
      {"nothing changed", [] {}, {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    ASSERT_FALSE(frame->device);
    c.edit();
    RunUpload();  // finds no controller and waits
    auto device = Plug(StoredSetup());
    const size_t messages = MessageCount();
    EXPECT_EQ(Tick(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
    ASSERT_TRUE(frame->device);
    RunUpload();
    const auto writes = Writes(*device);
    if (c.sent.empty()) {
      EXPECT_TRUE(writes.empty());
      EXPECT_EQ(SliderValue(0, hlv::PARAM_BENDING), 58) << "the read-back stands";
    } else {
      ASSERT_EQ(writes.size(), 32u);
      EXPECT_EQ(writes[0], c.midi);
      EXPECT_EQ(writes[1], c.curve);
      // Eight writes per slot put slot 1's MIDI group at index 8. It was never edited, so it goes
      // back as it was read.
      EXPECT_EQ(writes[8], hlvtest::ParseRequest("00 21 01 00 00 09 00 00 00  # Bite as the controller has it"));
      EXPECT_EQ(Messages(messages).back(), c.sent);
      // The window shows what was sent.
      EXPECT_EQ(SliderValue(0, hlv::PARAM_BENDING), c.curve[2]);
      EXPECT_EQ(SliderValue(0, hlv::PARAM_SENSOR_MAX), c.curve[5]);
      EXPECT_EQ(Combo(ID_MIDI_CHANNEL, 0)->GetSelection(), c.midi[3]);
    }
    Close();
    NewBus();
  }
}

// A completed upload ends the claim of the edits it carried. Symmetry 100 was delivered, so after
// the reconnection the stored 214 (D6) replaces it, while bending 40 (28), moved later, is kept.
TEST_F(LinkFaultTest, AfterACompletedUploadOnlyLaterEditsOutweighTheController) {
  Plug();
  Open();
  ASSERT_TRUE(frame->device);
  MoveSlider(0, hlv::PARAM_SYMMETRY, 100);
  RunUpload();
  ASSERT_FALSE(frame->settingsUnsent);
  Unplug();  // the controller forgets the symmetry it was not told to store
  MoveSlider(0, hlv::PARAM_BENDING, 40);
  RunUpload();
  auto again = Plug(StoredSetup());
  EXPECT_EQ(Tick(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
  ASSERT_TRUE(frame->device);
  RunUpload();
  const auto writes = Writes(*again);
  ASSERT_EQ(writes.size(), 32u);
  EXPECT_EQ(writes[1], hlvtest::ParseRequest("00 24 28 D6 00 96 00 FE 00  # bending 40, symmetry as stored"));
  EXPECT_EQ(LastMessage(), "Blow Bending -87 was sent; the other settings are the controller's");
}

TEST_F(LinkFaultTest, AnEditThatWouldClashWithTheControllersAssignmentsIsNotSent) {
  Open();
  Choose(ID_MIDI_CC, 0, 20);  // CC 20 on channel 1: free in the window
  RunUpload();
  auto slots = StoredSetup();
  // Channel 1 matters here: the user changed just the CC, so the channel comes from the
  // controller. On StoredSetup's channel 4, CC 20 would not meet Lip's CC 20 (hex 14) on channel
  // 1.
  slots[0].midiReply = "05 00 00 09 00 00 00 00  # CC 5, channel 1";
  slots[1].midiReply = "14 00 00 09 00 00 00 00  # Lip sends CC 20 on channel 1";
  auto device = Plug(slots);
  EXPECT_EQ(Tick(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
  ASSERT_TRUE(frame->device);
  RunUpload();
  // The clashing edit is dropped and slot 0 falls back to the controller's CC 5, which leaves no
  // difference to upload.
  EXPECT_TRUE(Writes(*device).empty()) << "nothing else was edited";
  EXPECT_EQ(Combo(ID_MIDI_CC, 0)->GetSelection(), 5);
  const auto messages = Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), hlv::ClashingEditMessage("Blow")), messages.end());
}

// "Make permanent" stands for what the controller may hold unsaved: enabled
// before any controller, set by each connection, and left as it is by a
// disconnection; only a pending upload disables it on the window's own.
TEST_F(LinkFaultTest, MakePermanentKeepsItsStateWhenTheControllerGoes) {
  Open();
  ASSERT_FALSE(frame->device);
  EXPECT_TRUE(MakePermanentEnabled()) << "its state before any controller";
  Click(ID_MAKE_PERMANENT);
  EXPECT_EQ(LastMessage(), "Error communicating with controller: No controller found");
  EXPECT_TRUE(MakePermanentEnabled()) << "a failure leaves it";

  // The order makes both rounds flip the button: it starts enabled, the first connection disables
  // it and the second enables it again, so neither result can be a leftover.
  for (bool unsaved : {false, true}) {
    SCOPED_TRACE(unsaved ? "the controller holds unsaved settings" : "nothing unsaved");
    Plug(FourSlots(), unsaved);
    EXPECT_EQ(Tick(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
    ASSERT_TRUE(frame->device);
    EXPECT_EQ(MakePermanentEnabled(), unsaved);
    Unplug();
    EXPECT_EQ(MakePermanentEnabled(), unsaved) << "a disconnection leaves it as it was";
  }

  Plug(FourSlots(), true);
  EXPECT_EQ(Tick(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
  ASSERT_TRUE(frame->device);
  MoveSlider(1, hlv::PARAM_SYMMETRY, 60);
  EXPECT_FALSE(MakePermanentEnabled()) << "an upload is on its way";
  RunUpload();
  EXPECT_TRUE(MakePermanentEnabled());
  // The move arms a new upload, and Unplug() fires just the poll timer, so the edit is still
  // pending when the device goes.
  MoveSlider(1, hlv::PARAM_SYMMETRY, 61);
  Unplug();
  EXPECT_FALSE(MakePermanentEnabled()) << "the upload has not reached the controller";
}

TEST_F(LinkFaultTest, AnErasedControllerGivesValidCombosAndAMessage) {
  auto slots = FourSlots();
  // FF is 255, outside the lists and one above the sliders' top value. The expected repair is
  // channel index 0, message 0 and CC 2, with the sliders held at 254.
  slots[0].midiReply = "FF FF FF FF FF FF 00 00  # erased";
  slots[0].curveReply = "FF FF FF FF FF FF 00 00";
  auto device = Plug(slots);
  Open();
  ASSERT_TRUE(frame->device);
  EXPECT_EQ(Combo(ID_MIDI_CHANNEL, 0)->GetSelection(), 0);
  EXPECT_EQ(Combo(ID_MIDI_MESSAGE, 0)->GetSelection(), 0);
  EXPECT_EQ(Combo(ID_MIDI_CC, 0)->GetSelection(), 2);
  EXPECT_EQ(SliderValue(0, hlv::PARAM_BENDING), 254);
  const auto messages = Messages();
  EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                         [](const std::string& m) { return m.find("invalid MIDI assignment") != std::string::npos && m.find("sensor 1 (Blow)") != std::string::npos; }),
            messages.end());

  // A later choice on another slot stores and sends only list entries.
  Choose(ID_MIDI_CC, 1, 7);
  RunUpload();
  const auto writes = Writes(*device);
  ASSERT_FALSE(writes.empty());
  for (const hlv::Request& r : writes) {
    // The command byte is the MIDI write command plus the slot number, which gives four values;
    // other writes carry no list indexes in these bytes.
    if (r[1] < hlv::CMD_WRITE_MIDI || r[1] >= hlv::CMD_WRITE_MIDI + 4) continue;
    EXPECT_LT(r[2], hlv::MIDI_CC_COUNT);
    EXPECT_LT(r[3], hlv::MIDI_CHANNEL_COUNT);
    EXPECT_LT(r[4], hlv::MIDI_MESSAGE_COUNT);
  }
  // The option byte goes back as the FF that was read, while the two filters are lowered to FE.
  EXPECT_EQ(writes[0], hlvtest::ParseRequest("00 20 02 00 00 FF FE FE 00  # slot 0: its default assignment, filters at 254"));
}

}  // namespace
}  // namespace uitest
