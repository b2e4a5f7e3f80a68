/*
 * Checks how controllers are found on a bus, told apart by name, read slot by slot and repaired
 * when their stored values fit no list. The discovery tests fill a FakeBus and pass it to
 * ListControllerCandidates, whose result order also numbers the choice entries. The read tests
 * queue replies in a FakeTransport before the call and afterwards compare the requests it
 * recorded, so both the bytes sent and the fields decoded are pinned. The repair test needs no
 * transport: it decodes raw replies into the settings, then runs RepairReadBack over the slots
 * together, because one slot's repair can depend on another's assignment.
 */
#include "device/discovery.h"

#include <gtest/gtest.h>

#include "device/controller.h"
#include "device/protocol.h"
#include "settings/midi_rules.h"
#include "support/fake_transport.h"

namespace {

using hlvtest::Answer;
using hlvtest::FakeTransport;
using hlvtest::ParseRequest;

TEST(Discovery, ProductOrderThenBusOrderAndOnlyCurrentFirmware) {
  hlvtest::FakeBus bus;
  // Added out of product order on purpose.
  bus.AddController(22, 0x0500, "Controller B", "/dev/hidraw4");
  bus.AddController(24, 0x0500, "Controller D", "/dev/hidraw7");
  bus.AddController(21, 0x0600, "Controller A", "/dev/hidraw2");
  bus.AddController(21, 0x04FF, "Legacy A", "/dev/hidraw3");  // older protocol: skipped
  bus.AddController(21, 0x0500, "Controller A", "/dev/hidraw1");  // same name is listed twice
  bus.AddController(25, 0x0600, "Other product", "/dev/hidraw8");
  // The release number is recent enough to pass the firmware check, so only the vendor and product
  // numbers can keep this device out of the list.
  hlv::HidDeviceEntry legacyVendor;
  legacyVendor.path = "/dev/hidraw9";
  legacyVendor.vendorId = hlv::LEGACY_VENDOR_ID;
  legacyVendor.productId = hlv::LEGACY_PRODUCT_ID;
  legacyVendor.releaseNumber = 0x0600;
  bus.AddDevice(legacyVendor);

  const auto candidates = hlv::ListControllerCandidates(bus);

  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& c : candidates) got.emplace_back(c.productString, c.path);
  // Within product 21 the order is that of the bus, not of release or path: hidraw2 was added
  // before hidraw1 and stays first.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"Controller A", "/dev/hidraw2"},
                     {"Controller A", "/dev/hidraw1"},
                     {"Controller B", "/dev/hidraw4"},
                     {"Controller D", "/dev/hidraw7"},
                 }));
  // One query per product, in product order. Product 23 is asked for although none is plugged in,
  // while 25 and the legacy vendor are not asked for.
  EXPECT_EQ(bus.enumerations, (std::vector<std::pair<uint16_t, uint16_t>>{
                                  {0x2B06, 21}, {0x2B06, 22}, {0x2B06, 23}, {0x2B06, 24}}));
  // Listing works from the enumerated entries alone, so it can't disturb a device or fail on one
  // that is locked.
  EXPECT_TRUE(bus.openedPaths.empty());
}

// Several units of one make: each is named by what tells it apart from the
// others, its serial number where that is its own, else its USB port, else
// its path.
TEST(Discovery, SeveralUnitsAreToldApartBySerialNumberElseByPath) {
  // An empty serial or port stands for a unit that reports none.
  struct Unit {
    std::string product, path, serial, port;
  };
  struct Case {
    const char* name;
    std::vector<Unit> units;
    std::vector<std::string> entries;
  };
  const std::string halvane = "Halvane Breath Controller";
  // The choice is made per unit, not per list: with serials 0001, 0001 and HB-7, the first two
  // fall back to their paths while the third keeps its serial number. A lone unit gets no suffix
  // even though it has a serial number.
  const Case cases[] = {
      {"one unit is named as it is", {{halvane, "/dev/hidraw1", "HB-1001", ""}}, {"1: " + halvane}},
      {"serial numbers",
       {{halvane, "/dev/hidraw1", "HB-1001", ""}, {halvane, "/dev/hidraw2", "HB-1002", ""}},
       {"1: " + halvane + " (serial HB-1001)", "2: " + halvane + " (serial HB-1002)"}},
      {"a unit without one",
       {{halvane, "/dev/hidraw1", "HB-1001", ""}, {halvane, "/dev/hidraw2", "", ""}},
       {"1: " + halvane + " (serial HB-1001)", "2: " + halvane + " (at /dev/hidraw2)"}},
      {"a serial number two units share",
       {{halvane, "/dev/hidraw1", "0001", ""},
        {halvane, "/dev/hidraw2", "0001", ""},
        {halvane, "/dev/hidraw3", "HB-7", ""}},
       {"1: " + halvane + " (at /dev/hidraw1)", "2: " + halvane + " (at /dev/hidraw2)",
        "3: " + halvane + " (serial HB-7)"}},
      {"the USB port where the system names it",
       {{halvane, "/dev/hidraw1", "", "1-2"},
        {halvane, "/dev/hidraw2", "", "1-3.4"},
        {halvane, "/dev/hidraw3", "X", ""}},
       {"1: " + halvane + " (USB port 1-2)", "2: " + halvane + " (USB port 1-3.4)", "3: " + halvane + " (serial X)"}},
      {"no product string", {{"", "/dev/hidraw1", "A", ""}, {halvane, "/dev/hidraw2", "B", ""}},
       {"1: Controller (serial A)", "2: " + halvane + " (serial B)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hlvtest::FakeBus bus;
    // Product and release are the same throughout, so candidates come back in the order added and
    // entry i belongs to unit i.
    for (const Unit& unit : c.units) bus.AddController(22, 0x0500, unit.product, unit.path, unit.serial, unit.port);
    const auto candidates = hlv::ListControllerCandidates(bus);
    // Fatal on a mismatch, because the loop below indexes the expected entries by candidate.
    ASSERT_EQ(candidates.size(), c.units.size());
    EXPECT_EQ(hlv::ControllerChoiceEntries(candidates), c.entries);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      // The name in the log is the entry without its number.
      EXPECT_EQ(std::to_string(i + 1) + ": " + hlv::ControllerUnitName(candidates, i), c.entries[i]);
    }
  }
}

TEST(Discovery, NothingPluggedIn) {
  hlvtest::FakeBus bus;
  // Release 0x0400 is below 0x0500, so a bus holding only old firmware gives the same empty list
  // as an empty bus.
  bus.AddController(23, 0x0400, "Legacy C", "/dev/hidraw0");
  EXPECT_TRUE(hlv::ListControllerCandidates(bus).empty());
}

// Other tests drive whole connection attempts through the fake bus, so its
// open, failure and unplug behaviour has to hold.
TEST(FakeBus, OpenSharesTheScriptAndUnplugFailsTheDevice) {
  hlvtest::FakeBus bus;
  auto device = bus.AddController(21, 0x0500, "Controller", "/dev/hidraw1");
  bus.AddController(22, 0x0500, "Locked", "/dev/hidraw2");
  bus.FailOpen("/dev/hidraw2", hlv::OpenFailure::PermissionDenied);

  hlv::OpenFailure why = hlv::OpenFailure::Other;
  EXPECT_EQ(bus.Open("/dev/hidraw2", &why), nullptr);
  EXPECT_EQ(why, hlv::OpenFailure::PermissionDenied);
  // The variable still holds PermissionDenied from the call before, so reading Other afterwards
  // shows that this failure was written too.
  EXPECT_EQ(bus.Open("/dev/nothing", &why), nullptr);
  EXPECT_EQ(why, hlv::OpenFailure::Other);

  // Scripted on the device before any transport exists; the transport opened next must draw on
  // this same script.
  device->Script(Answer("01 41 00 00 00 00 00 00"));
  auto transport = bus.Open("/dev/hidraw1", &why);
  ASSERT_NE(transport, nullptr);
  EXPECT_EQ(why, hlv::OpenFailure::None);
  EXPECT_EQ(device->openTransports, 1);
  EXPECT_EQ(hlv::QueryUnsavedChanges(transport.get()), true);
  EXPECT_EQ(device->requests.size(), 1u);

  bus.Unplug("/dev/hidraw1");
  // The transport outlives the unplugging, and its next request must throw rather than return an
  // answer.
  EXPECT_THROW(hlv::QueryUnsavedChanges(transport.get()), hlv::Error);
  // What remains is the locked controller: it can't be opened but is still listed.
  EXPECT_EQ(hlv::ListControllerCandidates(bus).size(), 1u);
  transport.reset();
  EXPECT_EQ(device->openTransports, 0);
}

// A recorded conversation: the request the program must send, and the reply.
struct Step {
  const char* request;
  const char* reply;
};

// Queues the replies only. It has to run before the code under test, and the requests are checked
// afterwards by ExpectRequests.
void Replay(FakeTransport& device, const std::vector<Step>& steps) {
  for (const Step& step : steps) device.Script(Answer(step.reply));
}

void ExpectRequests(const FakeTransport& device, const std::vector<Step>& steps) {
  // Guards the indexing below. A fatal failure here leaves only this helper, so the calling test
  // carries on.
  ASSERT_EQ(device.Requests().size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(device.Requests()[i], ParseRequest(steps[i].request)) << "request " << i;
  }
}

TEST(ReadSlotSettings, PresentSlotIsReadBack) {
  // The slot number is part of the command byte: F2 asks for slot 2 here, F1 for slot 1 in the
  // next test. In the first reply, 03 sets both the present and the calibrate bit, and the name
  // fills the other seven bytes with no terminator.
  const std::vector<Step> talk = {
      {"00 F2 00 00 00 00 00 00 00", "03 4E 6F 64 64 69 6E 67  # present, can calibrate, Nodding"},
      {"00 12 00 00 00 00 00 00 00", "0B 05 01 07 28 32 00 00  # CC 11, channel 6, aftertouch, option 7, attack 40, decay 50"},
      {"00 16 00 00 00 00 00 00 00", "C8 64 02 FC 0A F0 00 00  # bending 200, symmetry 100, windows"},
  };
  FakeTransport device;
  Replay(device, talk);
  hlv::SensorSettings s = hlv::DefaultSensorSettings(2);
  hlv::ReadSlotSettings(&device, 2, s);
  ExpectRequests(device, talk);

  EXPECT_TRUE(s.present);
  EXPECT_TRUE(s.canCalibrate);
  EXPECT_EQ(s.sensorName, "Nodding");
  EXPECT_EQ(s.midiCC, 11);
  // Channels are held counting from 0, so 5 is channel 6.
  EXPECT_EQ(s.midiChannel, 5);
  EXPECT_EQ(s.midiMessage, 1);
  EXPECT_EQ(s.deviceOption, 7);
  // Put together from two replies: the first six values come from the curve reply (C8 is 200, FC
  // is 252), the last two, attack 28 and decay 32 in hex, from bytes 4 and 5 of the MIDI reply.
  EXPECT_EQ(s.curveParams, (hlv::CurveParams{200, 100, 2, 252, 10, 240, 40, 50}));
}

TEST(ReadSlotSettings, AbsentSlotKeepsItsOtherFields) {
  const std::vector<Step> talk = {
      {"00 F1 00 00 00 00 00 00 00", "00 42 69 74 65 00 00 00  # absent; the name is not taken"},
  };
  FakeTransport device;
  Replay(device, talk);
  hlv::SensorSettings s = hlv::DefaultSensorSettings(1);
  // Set to true so that the false expected below proves the field was cleared; the CC and curve
  // values are likewise unusual ones, to show they were left alone.
  s.canCalibrate = true;
  s.midiCC = 99;
  s.curveParams = {1, 2, 3, 4, 5, 6, 7, 8};
  hlv::ReadSlotSettings(&device, 1, s);
  // A single request: once the slot reports itself absent, its MIDI and curve settings are not
  // asked for.
  ExpectRequests(device, talk);

  EXPECT_FALSE(s.present);
  EXPECT_FALSE(s.canCalibrate);
  EXPECT_EQ(s.sensorName, "");
  EXPECT_EQ(s.midiCC, 99);
  EXPECT_EQ(s.curveParams, (hlv::CurveParams{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(s.deviceOption, hlv::DEFAULT_DEVICE_OPTION);
}

TEST(ReadSlotSettings, FailedReadBackThrowsAndKeepsTheIdentity) {
  FakeTransport device;
  device.Script({Answer("01 42 72 65 61 74 68 00  # present, Breath"), hlvtest::Timeout()});
  device.SetErrorText("read timed out");
  hlv::SensorSettings s = hlv::DefaultSensorSettings(0);
  s.sensorName = "Old";
  // The identity is stored before the second request times out, so the caller is left with the new
  // name beside the old MIDI values.
  EXPECT_THROW(hlv::ReadSlotSettings(&device, 0, s), hlv::Error);
  EXPECT_EQ(device.Requests().size(), 2u) << "nothing after the failed transaction";
  EXPECT_EQ(s.sensorName, "Breath");
  EXPECT_EQ(s.midiCC, hlv::defaultMidiCC[0]);

  EXPECT_THROW(hlv::ReadSlotSettings(nullptr, 0, s), hlv::Error);
}

TEST(QueryUnsavedChanges, ReadsByteZeroOnly) {
  FakeTransport device;
  device.Script({Answer("01 00 00 00 00 00 00 00"), Answer("00 FF FF FF FF FF FF FF  # 1..7 not read")});
  EXPECT_TRUE(hlv::QueryUnsavedChanges(&device));
  EXPECT_FALSE(hlv::QueryUnsavedChanges(&device));
  EXPECT_EQ(device.Requests().at(0), ParseRequest("00 51 00 00 00 00 00 00 00"));
}

}  // namespace

namespace {

// An erased controller answers 0xFF bytes; no combo entry or slider position
// stands for them, so they are replaced and the slot is named.
TEST(RepairReadBack, ValuesOutsideTheListsAreReplaced) {
  std::array<hlv::SensorSettings, hlv::SENSOR_SLOTS> settings;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) settings[s] = hlv::DefaultSensorSettings(s);
  hlv::DecodeReadMidi(hlvtest::ParseReply("FF FF FF FF FF FF 00 00  # slot 0 erased"), settings[0]);
  // Completes the eight curve values: this reply gives six, and attack and decay were already set
  // to FF by the MIDI reply above.
  hlv::DecodeReadCurve(hlvtest::ParseReply("FF FF FF FF FF FF 00 00"), settings[0]);
  hlv::DecodeReadMidi(hlvtest::ParseReply("0C 00 00 09 00 00 00 00  # slot 1: CC 12 on channel 1, valid"), settings[1]);
  hlv::DecodeReadMidi(hlvtest::ParseReply("01 00 07 09 00 00 00 00  # slot 2: message 7 is no entry"), settings[2]);
  hlv::DecodeReadMidi(hlvtest::ParseReply("FF FF FF FF 00 00 00 00  # slot 3 erased but absent"), settings[3]);
  settings[3].present = false;

  // Changes the settings in place and returns, per slot, which of the two groups was replaced.
  const auto repairs = hlv::RepairReadBack(settings);

  EXPECT_TRUE(repairs[0].midi);
  EXPECT_TRUE(repairs[0].curve);
  EXPECT_EQ(settings[0].midiChannel, 0);
  EXPECT_EQ(settings[0].midiMessage, 0);
  EXPECT_EQ(settings[0].midiCC, 2) << "slot 0's default CC";
  // Each 255 is lowered to the highest allowed value, 254, not reset to a default.
  EXPECT_EQ(settings[0].curveParams, (hlv::CurveParams{254, 254, 254, 254, 254, 254, 254, 254}));

  EXPECT_FALSE(repairs[1].midi || repairs[1].curve) << "a valid slot is left alone";
  EXPECT_EQ(settings[1].midiCC, 12);

  EXPECT_TRUE(repairs[2].midi);
  EXPECT_FALSE(repairs[2].curve);
  // The invalid message discards the whole assignment, including the CC 1 that was read. The
  // default would double slot 1's output, so the channel is switched off while CC 12 is kept.
  EXPECT_EQ(settings[2].midiChannel, hlv::CHANNEL_DISABLE)
      << "its default (CC 12 on channel 1) is what slot 1 sends";
  EXPECT_EQ(settings[2].midiMessage, 0);
  EXPECT_EQ(settings[2].midiCC, 12);

  EXPECT_FALSE(repairs[3].midi) << "absent slots are not shown and not sent";

  // The text counts sensors from 1, so index 0 reads as sensor 1, and it joins both groups because
  // both flags are set.
  EXPECT_EQ(hlv::RepairMessage(0, "Breath", repairs[0]),
            "The controller held an invalid MIDI assignment and response settings above their highest values "
            "for sensor 1 (Breath); the window shows valid values instead, and they are sent to the controller");
  EXPECT_EQ(hlv::RepairMessage(1, "Bite", repairs[1]), "");
}

}  // namespace
