// What survives an emulator restart and a power cycle (unplug, plug).
#include <cwchar>
#include <fstream>

#include "emulator_fixture.h"

namespace emutest {
namespace {

const Bytes WRITTEN_MIDI = {40, 2, 1, 9, 12, 34, 0, 0};
const Bytes FACTORY_CURVE = {127, 127, 0, 254, 0, 254, 0, 0};

class Persistence : public EmulatorTest {
 protected:
  // Slot 0's MIDI group made permanent, then slot 3's curve changed but not saved.
  void SavedMidiUnsavedCurve(hid_device* dev) {
    Transact(dev, Req(0x20, {40, 2, 1, 9, 12, 34}));
    Transact(dev, Req(0x50));
    Transact(dev, Req(0x27, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Transact(dev, Req(0x51))[0], 1);
  }

  // What a fresh handle finds afterwards: the saved MIDI group, the curve as
  // it was before the unsaved change, and nothing pending.
  void ExpectOnlyTheSavedSettings() {
    hid_device* dev = Open();
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(Transact(dev, Req(0x10)), WRITTEN_MIDI);
    EXPECT_EQ(Transact(dev, Req(0x17)), FACTORY_CURVE);
    EXPECT_EQ(Transact(dev, Req(0x51))[0], 0);
    hid_close(dev);
  }
};

TEST_F(Persistence, MakePermanentSurvivesARestart) {
  StartEmulator();
  hid_device* dev = Open();
  ASSERT_NE(dev, nullptr);
  SavedMidiUnsavedCurve(dev);
  hid_close(dev);
  StopEmulator();

  StartEmulator();
  ExpectOnlyTheSavedSettings();
}

TEST_F(Persistence, UnplugLosesWhatWasNotMadePermanent) {
  StartEmulator();
  hid_device* dev = Open();
  ASSERT_NE(dev, nullptr);
  SavedMidiUnsavedCurve(dev);
  ASSERT_EQ(Ctl({"unplug"}).exitCode, 0);

  // The open handle is dead, as hidraw's is after an unplug.
  const Bytes request = Req(0x00);
  EXPECT_EQ(hid_write(dev, request.data(), request.size()), -1);
  EXPECT_GT(std::wcslen(hid_error(dev)), 0u);
  uint8_t reply[8];
  EXPECT_EQ(hid_read_timeout(dev, reply, 8, 1000), -1);
  EXPECT_NE(std::wcsstr(hid_error(dev), L"disconnected"), nullptr) << hid_error(dev);
  hid_close(dev);
  EXPECT_EQ(hid_enumerate(0x2B06, 22), nullptr);
  EXPECT_EQ(hid_open_path("breath-emulator:0"), nullptr);
  EXPECT_EQ(DumpValue("device0.plugged"), "0");

  ASSERT_EQ(Ctl({"plug"}).exitCode, 0);
  ExpectOnlyTheSavedSettings();
}

TEST_F(Persistence, UnreadableStateLinesAreReportedAndSkipped) {
  std::ofstream(statePath) << "# kept by hand\n"
                           << "device 0 slot 1 midi 50 1 2 3 4 5\n"
                           << "device 0 slot 2 curve 1 2 3\n"
                           << "nonsense\n"
                           << "device 0 slot 9 midi 1 1 1 1 1 1\n";
  StartEmulator();
  hid_device* dev = Open();
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(Transact(dev, Req(0x11)), (Bytes{50, 1, 2, 3, 4, 5, 0, 0}));
  EXPECT_EQ(Transact(dev, Req(0x16)), FACTORY_CURVE);
  hid_close(dev);
  const std::string log = EmulatorLog();
  for (const char* line : {"line 3", "line 4", "line 5"}) {
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace emutest
