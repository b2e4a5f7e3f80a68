// What the window shows is what the controller holds, also when the link
// fails: edits made while unplugged, "Make permanent" only with something to
// make permanent.
#include <algorithm>

#include "device/upload.h"
#include "settings/midi_rules.h"
#include "main_window_fixture.h"

namespace uitest {
namespace {

const char* const kPath = "/dev/hidraw7";

class LinkFaultTest : public MainWindowTest {
 protected:
  std::shared_ptr<FakeDeviceState> Plug(const std::array<SlotScript, kSlots>& slots = FourSlots(),
                                        bool unsaved = false) {
    auto device = bus->AddController(22, 0x0500, "Aero Breath", kPath);
    ScriptConnection(*device, slots, unsaved);
    return device;
  }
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
    const size_t messages = MessageCount();
    if (c.edit) {
      MoveSlider(0, hlv::PARAM_BENDING, 30);
      EXPECT_EQ(RunUpload(), UploadIntervals(1));
      EXPECT_EQ(Messages(messages).back(), hlv::WAITING_FOR_CONTROLLER_MESSAGE);
    }

    auto slots = FourSlots();
    slots[0].curveReply = "20 7F 00 FE 00 FE 00 00  # bending 32";
    auto again = Plug(slots);
    EXPECT_EQ(Tick(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
    ASSERT_TRUE(frame->device);
    RunUpload();
    EXPECT_EQ(SliderValue(0, hlv::PARAM_BENDING), c.bendingShown);
    EXPECT_EQ(frame->settings[0].curveParams[hlv::PARAM_BENDING], c.bendingShown);
    EXPECT_EQ(frame->notebook->GetPageText(0), "Blow") << "the identity comes from the controller";
    const auto writes = Writes(*again);
    ASSERT_EQ(writes.size(), c.writes);
    const auto logged = Messages(messages);
    if (c.edit) {
      EXPECT_EQ(writes[1], hlvtest::ParseRequest("00 24 1E 7F 00 FE 00 FE 00  # bending 30"));
      EXPECT_EQ(logged.back(), "Blow Bending 30 was sent; the other settings are the controller's");
      EXPECT_TRUE(MakePermanentEnabled());
    } else {
      EXPECT_EQ(std::count(logged.begin(), logged.end(), hlv::UNSENT_SETTINGS_SENT_MESSAGE), 0);
      EXPECT_FALSE(MakePermanentEnabled());
    }
    EXPECT_FALSE(frame->settingsUnsent);
    Close();
    NewBus();
  }
}

TEST_F(LinkFaultTest, MakePermanentOnlyWhileConnectedAndAfterACompletedUpload) {
  Open();
  EXPECT_FALSE(MakePermanentEnabled()) << "no controller yet";

  Plug(FourSlots(), true);
  EXPECT_EQ(Tick(frame->pollTimer), hlv::RECONNECT_INTERVAL_MS);
  ASSERT_TRUE(frame->device);
  EXPECT_TRUE(MakePermanentEnabled()) << "the controller says it holds unsaved settings";

  MoveSlider(1, hlv::PARAM_SYMMETRY, 60);
  EXPECT_FALSE(MakePermanentEnabled()) << "an upload is on its way";
  RunUpload();
  EXPECT_TRUE(MakePermanentEnabled());

  Unplug();
  EXPECT_FALSE(MakePermanentEnabled());
}

TEST_F(LinkFaultTest, AnErasedControllerGivesValidCombosAndAMessage) {
  auto slots = FourSlots();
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
    if (r[1] < hlv::CMD_WRITE_MIDI || r[1] >= hlv::CMD_WRITE_MIDI + 4) continue;
    EXPECT_LT(r[2], hlv::MIDI_CC_COUNT);
    EXPECT_LT(r[3], hlv::MIDI_CHANNEL_COUNT);
    EXPECT_LT(r[4], hlv::MIDI_MESSAGE_COUNT);
  }
  EXPECT_EQ(writes[0], hlvtest::ParseRequest("00 20 02 00 00 FF FE FE 00  # slot 0: its default assignment, filters at 254"));
}

}  // namespace
}  // namespace uitest
