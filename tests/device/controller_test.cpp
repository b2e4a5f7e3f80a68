/*
 * Pins the bytes exchanged with the controller and the behaviour of a single transaction. The
 * request tests compare built or recorded requests with hex strings, and the reply tests feed hex
 * strings to the decoders and compare the resulting fields. The transaction tests script a fake
 * transport with answers or failures before the call, then look at the error text, the number of
 * reads and the queue of waiting reports. Each fake lives inside one test or one case, so recorded
 * traffic never carries over between them.
 */
#include "device/controller.h"

#include <gtest/gtest.h>

#include "support/fake_transport.h"

namespace {

using hlvtest::Answer;
using hlvtest::Exchange;
using hlvtest::FakeTransport;
using hlvtest::ParseReply;
using hlvtest::ParseRequest;

// Settings whose every byte is distinct, so a swapped field shows.
hlv::SensorSettings DistinctSettings() {
  hlv::SensorSettings s;
  s.curveParams = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
  s.midiCC = 74;
  s.midiChannel = 16;  // "Disable"
  s.midiMessage = 4;
  // 0x109 & 0xFF is 0x09, which is the value expected in byte 5 of the write-MIDI request below.
  s.deviceOption = 0x109;  // wider than a byte: only the low byte travels
  return s;
}

TEST(ControllerRequests, EveryCommandHasItsBytes) {
  struct CommandCase {
    const char* name;
    uint8_t command;
    const char* request;
  };
  // Byte 0 is 0 and the command sits in byte 1. Slot commands are a base plus the slot number:
  // reading the MIDI group of slot 2 is 0x10 + 2 = 0x12, and identifying slot 3 is 0xF0 + 3 =
  // 0xF3. The seven argument bytes stay zero for these commands.
  const CommandCase cases[] = {
      {"poll", hlv::CMD_POLL, "00 00 00 00 00 00 00 00 00"},
      {"read MIDI slot 2", hlv::CMD_READ_MIDI + 2, "00 12 00 00 00 00 00 00 00"},
      {"read curve slot 3", hlv::CMD_READ_CURVE + 3, "00 17 00 00 00 00 00 00 00"},
      {"make permanent", hlv::CMD_MAKE_PERMANENT, "00 50 00 00 00 00 00 00 00"},
      {"query changes", hlv::CMD_QUERY_CHANGES, "00 51 00 00 00 00 00 00 00"},
      {"calibrate slot 1", hlv::CMD_CALIBRATE + 1, "00 61 00 00 00 00 00 00 00"},
      {"identify slot 3", hlv::CMD_IDENTIFY + 3, "00 F3 00 00 00 00 00 00 00"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport device;
    // Nothing is scripted, so this relies on the fake completing an unscripted transaction; only
    // the recorded request matters here.
    hlv::SendCommand(&device, c.command, nullptr);
    ASSERT_EQ(device.Requests().size(), 1u);
    EXPECT_EQ(device.Requests()[0], ParseRequest(c.request));
  }

  const hlv::SensorSettings s = DistinctSettings();
  // Curve parameters 6 and 7 (0xA7, 0xA8) travel with the MIDI group, while the curve request
  // below carries only parameters 0 to 5. Changing a filter therefore means sending the MIDI group
  // again.
  EXPECT_EQ(hlv::MakeWriteMidiRequest(1, s),
            ParseRequest("00 21 4A 10 04 09 A7 A8 00  # CC 74, Disable, pitch bend both, option, attack, decay"));
  EXPECT_EQ(hlv::MakeWriteCurveRequest(3, s),
            ParseRequest("00 27 A1 A2 A3 A4 A5 A6 00  # the six curve parameters in slider order"));
}

TEST(ControllerRequests, TableIsSubsampledAndPadded) {
  hlv::CurveTable table{};
  // Entry i holds i, so a sent byte names the entry it came from: 0x18 is entry 24, which is point
  // 6.
  for (int i = 0; i < hlv::CURVE_POINTS; ++i) table[i] = i;
  table[126] = 0x55;  // never sent: only every fourth entry and the last one go out
  const auto requests = hlv::MakeWriteTableRequests(2, table);
  const char* expected[] = {
      "00 42 00  00 04 08 0C 10 14  # points 0..5 = entries 0, 4, ..., 20",
      "00 42 06  18 1C 20 24 28 2C",
      "00 42 0C  30 34 38 3C 40 44",
      "00 42 12  48 4C 50 54 58 5C",
      "00 42 18  60 64 68 6C 70 74",
      "00 42 1E  78 7C 7F 7F 7F 7F  # entries 120, 124, then entry 127 as point 32 and padding",
  };
  // Six messages of six points give 36 places for 33 points. The last message starts at point 0x1E
  // = 30, holds points 30 to 32 and fills its three spare places by repeating the last point.
  for (int m = 0; m < hlv::TABLE_MESSAGES; ++m) {
    EXPECT_EQ(requests[m], ParseRequest(expected[m])) << "message " << m;
  }
}

TEST(ControllerReplies, Identify) {
  struct IdentifyCase {
    const char* reply;
    bool present;
    bool canCalibrate;
    const char* name;
  };
  // Bit 0 of the first byte means present and bit 1 means it can be calibrated; the two are
  // decoded independently. 0xFD has bit 0 set and bit 1 clear, so its upper bits must not disturb
  // either result. The name ends at a 0 or after seven characters.
  const IdentifyCase cases[] = {
      {"01 42 72 65 61 74 68 00  # present, Breath", true, false, "Breath"},
      {"03 4E 6F 64 00 58 58 58  # present, can calibrate, Nod; bytes after the 0 ignored", true,
       true, "Nod"},
      {"01 53 65 6E 73 6F 72 37  # seven characters, no terminating 0", true, false, "Sensor7"},
      {"FD 54 69 6C 74 00 00 00  # other flag bits ignored", true, false, "Tilt"},
      {"FC 00 00 00 00 00 00 00  # bits 0 and 1 clear: absent", false, false, ""},
      {"02 00 00 00 00 00 00 00  # calibratable but absent", false, true, ""},
  };
  for (const IdentifyCase& c : cases) {
    SCOPED_TRACE(c.reply);
    const hlv::SlotIdentity id = hlv::DecodeIdentify(ParseReply(c.reply));
    EXPECT_EQ(id.present, c.present);
    EXPECT_EQ(id.canCalibrate, c.canCalibrate);
    EXPECT_EQ(id.name, c.name);
  }
}

TEST(ControllerReplies, ReadBackFillsOnlyItsOwnFields) {
  hlv::SensorSettings s = DistinctSettings();
  // The settings start out filled, so a field the decoder should leave alone would show a change.
  // Bytes 4 and 5 land in curve parameters 6 and 7, and the two 0xEE bytes must turn up nowhere.
  hlv::DecodeReadMidi(ParseReply("0C 01 02 FE C8 03 EE EE  # CC 12, channel 2, pitch bend up, option, attack 200, decay 3"), s);
  EXPECT_EQ(s.midiCC, 12);
  // The stored channel counts from 0, so 1 stands for channel 2.
  EXPECT_EQ(s.midiChannel, 1);
  EXPECT_EQ(s.midiMessage, 2);
  // The old value 0x109 is replaced as a whole; keeping its high part would give 0x1FE.
  EXPECT_EQ(s.deviceOption, 0xFE);
  EXPECT_EQ(s.curveParams, (hlv::CurveParams{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 200, 3}));

  // Decodes into the same settings as before, so the filters 200 and 3 and CC 12 from the MIDI
  // reply have to survive.
  hlv::DecodeReadCurve(ParseReply("FE 00 0A F0 14 E6 EE EE  # curve parameters; 6..7 not read"), s);
  EXPECT_EQ(s.curveParams, (hlv::CurveParams{254, 0, 10, 240, 20, 230, 200, 3}));
  EXPECT_EQ(s.midiCC, 12);
}

TEST(ControllerReplies, PollValuesAndFlags) {
  const hlv::PollValues poll =
      hlv::DecodePoll(ParseReply("10 20 30 FF  01 00 80 00  # values; slots 0 and 2 fresh"));
  EXPECT_EQ(poll.value, (std::array<int, 4>{0x10, 0x20, 0x30, 0xFF}));
  // Any nonzero flag counts as fresh: slot 2 has 0x80 here and slot 3 has 0x05 below, so comparing
  // with 1 would miss them.
  EXPECT_EQ(poll.fresh, (std::array<bool, 4>{true, false, true, false}));

  FakeTransport device;
  device.Script(Answer("00 00 00 7F  00 00 00 05  # only slot 3 fresh"));
  const hlv::PollValues polled = hlv::PollController(&device);
  EXPECT_EQ(device.Requests().at(0), ParseRequest("00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(polled.value[3], 0x7F);
  EXPECT_EQ(polled.fresh, (std::array<bool, 4>{false, false, false, true}));
}

TEST(SendReport, DeliversTheReply) {
  FakeTransport device;
  device.Script(Answer("11 22 33 44 55 66 77 88"));
  hlv::Reply reply{};
  hlv::SendReport(&device, hlv::MakeCommandRequest(hlv::CMD_POLL), &reply);
  EXPECT_EQ(reply, ParseReply("11 22 33 44 55 66 77 88"));
  EXPECT_EQ(device.State().lastReadLength, hlv::INPUT_REPORT_SIZE);
  // This limit is also the "within 1 s" of the time-out message, so the two have to change
  // together.
  EXPECT_EQ(device.State().lastReadTimeoutMs, 1000);

  // Without a buffer the reply is still waited for, then dropped.
  hlv::SendReport(&device, hlv::MakeCommandRequest(hlv::CMD_MAKE_PERMANENT), nullptr);
  // The same device served both transactions, hence two reads.
  EXPECT_EQ(device.State().reads, 2);
}

TEST(SendReport, NoDeviceSendsNothing) {
  try {
    hlv::SendReport(nullptr, hlv::MakeCommandRequest(hlv::CMD_POLL), nullptr);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "No controller found");
  }
}

TEST(SendReport, EveryFailureSaysWhatHappened) {
  using Kind = Exchange::Kind;
  struct FailureCase {
    const char* name;
    Exchange exchange;
    std::string earlierText;  // recorded on the device before the transaction
    std::string message;
    int reads;
  };
  // Text recorded by a failing write or read is passed on, and a fixed sentence stands in when it
  // is empty. Wrong lengths are reported with their counts, such as 5 of 9 bytes. A time-out uses
  // its own sentence even when the device still holds text from an earlier failure.
  const FailureCase cases[] = {
      {"write error", hlvtest::Failure(Kind::WriteError, "write: Broken pipe"), "", "write: Broken pipe", 0},
      {"write error, no text", hlvtest::Failure(Kind::WriteError, ""), "",
       "the controller did not take the request", 0},
      {"short write", hlvtest::Failure(Kind::ShortWrite, "", 5), "",
       "the request reached the controller incomplete (5 of 9 bytes)", 0},
      {"time-out, nothing recorded", hlvtest::Timeout(), "", "no reply from the controller within 1 s", 1},
      {"time-out after an older failure", hlvtest::Timeout(), "earlier failure",
       "no reply from the controller within 1 s", 1},
      {"short read", hlvtest::Failure(Kind::ShortRead, "", 7), "",
       "the controller's reply was 7 bytes long instead of 8", 1},
      {"long read", hlvtest::Failure(Kind::LongRead, "", 9), "",
       "the controller's reply was 9 bytes long instead of 8", 1},
      {"read error", hlvtest::Failure(Kind::ReadError, "read: No such device"), "", "read: No such device", 1},
      {"read error, no text", hlvtest::Failure(Kind::ReadError, ""), "",
       "reading the controller's reply failed", 1},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport device;
    device.SetErrorText(c.earlierText);
    device.Script(c.exchange);
    try {
      hlv::SendCommand(&device, hlv::CMD_POLL, nullptr);
      // Unlike FAIL(), this does not leave the function, so the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const hlv::Error& e) {
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(device.Requests().size(), 1u);
    EXPECT_EQ(device.State().reads, c.reads) << "a failed write is not followed by a read";
  }
}

// A reply that comes after its transaction gave up waits in the input queue;
// it must not be taken as the reply to the next request.
TEST(SendReport, RepliesThatCameLateAreDroppedBeforeTheNextRequest) {
  FakeTransport device;
  device.Script({
      hlvtest::Late("11 11 11 11  01 01 01 01  # poll 1: its reply comes after the time-out"),
      Answer("22 22 22 22  01 01 01 01  # poll 2"),
      Answer("33 33 33 33  01 01 01 01  # poll 3"),
  });
  // The first poll gives up, and its reply then lands in the queue. The second poll has to discard
  // that 0x11 report before sending; otherwise it would return 0x11 and the third poll 0x22, each
  // one reply behind.
  EXPECT_THROW(hlv::PollController(&device), hlv::Error);
  ASSERT_EQ(device.State().waiting.size(), 1u) << "the late reply is queued";
  EXPECT_EQ(hlv::PollController(&device).value[0], 0x22);
  EXPECT_EQ(hlv::PollController(&device).value[0], 0x33) << "no later reply is one behind";
  EXPECT_TRUE(device.State().waiting.empty());

  // Several reports waiting, from any source, all go before the request.
  device.State().waiting.assign(3, ParseReply("EE EE EE EE  01 01 01 01"));
  device.Script(Answer("44 44 44 44  01 01 01 01"));
  EXPECT_EQ(hlv::PollController(&device).value[0], 0x44);
  // Three polls above and this one make four requests, although three reports were discarded.
  EXPECT_EQ(device.Requests().size(), 4u) << "a drain sends nothing";
}

}  // namespace
