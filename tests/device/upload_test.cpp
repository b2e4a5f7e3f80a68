/*
 * Tests the upload of four sensor slots, driven one timer tick at a time against a FakeTransport
 * that records requests and replays scripted outcomes. UploadTick keeps its position in the
 * caller's slot and step: step 0 writes the MIDI group, step 1 the curve and step 2 the whole
 * table, then the next slot begins. A stopped upload, finished or failed, rests at slot 4, step 0.
 * RetryingUploadTick wraps this with a count of failed attempts, and NextTickDelayMs turns its
 * result into the wait before the next tick.
 */
#include "device/upload.h"

#include <gtest/gtest.h>

#include "device/controller.h"
#include "support/fake_transport.h"

namespace {

using hlv::UploadResult;
using hlvtest::FakeTransport;
using hlvtest::ParseRequest;
using Settings = std::array<hlv::SensorSettings, hlv::SENSOR_SLOTS>;

// Four slots with recognisable values: slot s has CC 20+s and a table of
// i + s clipped at 127, so each slot's bytes differ.
Settings MakeSettings(std::array<bool, 4> present = {true, true, true, true}) {
  Settings settings;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    settings[s] = hlv::DefaultSensorSettings(s);
    settings[s].present = present[s];
    settings[s].midiCC = 20 + s;
    // The clipping matters at the end of the table: in slot 1, entry 124 holds 125 but entry 127
    // would be 128, past the 7-bit MIDI range.
    for (int i = 0; i < hlv::CURVE_POINTS; ++i) settings[s].curveTable[i] = std::min(i + s, 127);
  }
  return settings;
}

// The tick count includes the tick that stopped the upload, which is why a full run is 13 and not
// 12.
struct UploadRun {
  int ticks = 0;
  UploadResult last = UploadResult::Continue;
  std::string error;
};

// Ticks like the upload timer would, until the upload stops.
UploadRun RunUpload(int& slot, int& step, const Settings& settings, hlv::ControllerTransport* device) {
  UploadRun run;
  // The limit of 100 ticks ends the loop if an upload never stops; a run over four present slots
  // needs 13.
  while (run.last == UploadResult::Continue && run.ticks < 100) {
    run.last = hlv::UploadTick(slot, step, settings, device, &run.error);
    ++run.ticks;
  }
  return run;
}

// Byte 0 of a request is the leading 00; byte 1 is the command with the slot number added, so 0x41
// is a table write to slot 1.
std::vector<uint8_t> CommandBytes(const std::vector<hlv::Request>& requests) {
  std::vector<uint8_t> commands;
  for (const auto& r : requests) commands.push_back(r[1]);
  return commands;
}

// Each slot takes three ticks and eight requests (one MIDI group, one curve, six table messages).
// Four slots make 12 ticks and 32 requests, and one more tick reports the end.
TEST(Upload, FourPresentSlotsTakeThirteenTicksAndThirtyTwoTransactions) {
  const Settings settings = MakeSettings();
  FakeTransport device;
  int slot = 0, step = 0;

  // The state after each of the first four ticks.
  const std::pair<int, int> states[] = {{0, 1}, {0, 2}, {1, 0}, {1, 1}};
  // The third tick sends all six table messages at once, so the count jumps from 2 to 8.
  const std::size_t sent[] = {1, 2, 8, 9};
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(hlv::UploadTick(slot, step, settings, &device, nullptr), UploadResult::Continue);
    EXPECT_EQ(std::make_pair(slot, step), states[t]) << "after tick " << t + 1;
    EXPECT_EQ(device.Requests().size(), sent[t]) << "after tick " << t + 1;
  }
  // The run picks up at slot 1, step 1, where the four ticks above left it, so nine ticks remain.
  const UploadRun rest = RunUpload(slot, step, settings, &device);
  EXPECT_EQ(4 + rest.ticks, 13);
  EXPECT_EQ(rest.last, UploadResult::Finished);
  EXPECT_EQ(std::make_pair(slot, step), std::make_pair(4, 0));
  ASSERT_EQ(device.Requests().size(), 32u);

  std::vector<uint8_t> expected;
  for (uint8_t s = 0; s < 4; ++s) {
    expected.insert(expected.end(), {uint8_t(0x20 + s), uint8_t(0x24 + s)});
    expected.insert(expected.end(), 6, uint8_t(0x40 + s));
  }
  EXPECT_EQ(CommandBytes(device.Requests()), expected);

  // Slot 1 in full: MIDI group, curve, then its table (entries i + 1).
  const char* slot1[] = {
      "00 21 15 00 00 09 00 00 00  # CC 21, channel 1, control change, option 9, filters 0",
      "00 25 7F 7F 00 FE 00 FE 00  # sensitivity defaults",
      "00 41 00  01 05 09 0D 11 15",
      "00 41 06  19 1D 21 25 29 2D",
      "00 41 0C  31 35 39 3D 41 45",
      "00 41 12  49 4D 51 55 59 5D",
      "00 41 18  61 65 69 6D 71 75",
      "00 41 1E  79 7D 7F 7F 7F 7F  # entries 120, 124, then 127 (clipped) as point 32 and padding",
  };
  // Slot 0 used requests 0 to 7, so slot 1 starts at 8. Its table lines carry the index of their
  // first point (0, 6, 12 up to 30) and then six points, taken from every fourth table entry.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(device.Requests()[8 + i], ParseRequest(slot1[i])) << i;
}

TEST(Upload, AbsentSlotsCostOneTickAndNoTraffic) {
  const Settings settings = MakeSettings({true, false, true, false});
  FakeTransport device;

  // Starting on an absent slot isolates its single tick: the position moves to slot 2, step 0, and
  // nothing is sent.
  int slot = 1, step = 0;
  EXPECT_EQ(hlv::UploadTick(slot, step, settings, &device, nullptr), UploadResult::Continue);
  EXPECT_EQ(std::make_pair(slot, step), std::make_pair(2, 0));
  EXPECT_TRUE(device.Requests().empty());

  slot = 0;
  const UploadRun run = RunUpload(slot, step, settings, &device);
  // In slot order: three ticks for slot 0, one for absent slot 1, three for slot 2, one for absent
  // slot 3, and the finishing tick.
  EXPECT_EQ(run.ticks, 3 + 1 + 3 + 1 + 1);
  EXPECT_EQ(run.last, UploadResult::Finished);
  std::vector<uint8_t> expected = {0x20, 0x24, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
                                   0x22, 0x26, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42};
  EXPECT_EQ(CommandBytes(device.Requests()), expected);
}

TEST(Upload, RestartFromTheBeginningResendsEverything) {
  const Settings settings = MakeSettings();
  FakeTransport partial;
  int slot = 0, step = 0;
  // Five ticks stop in the middle of slot 1, with its MIDI group and curve written but its table
  // still to come.
  for (int t = 0; t < 5; ++t) hlv::UploadTick(slot, step, settings, &partial, nullptr);
  ASSERT_EQ(std::make_pair(slot, step), std::make_pair(1, 2));

  FakeTransport restarted;
  slot = 0;
  step = 0;
  const UploadRun run = RunUpload(slot, step, settings, &restarted);

  FakeTransport fresh;
  int freshSlot = 0, freshStep = 0;
  RunUpload(freshSlot, freshStep, settings, &fresh);
  EXPECT_EQ(run.ticks, 13);
  // Equal request lists show that an upload depends only on slot, step and settings, with nothing
  // remembered from the interrupted run.
  EXPECT_EQ(restarted.Requests(), fresh.Requests());
}

TEST(Upload, FailureAbandonsTheUpload) {
  using Kind = hlvtest::Exchange::Kind;
  const Settings settings = MakeSettings();
  struct FailureCase {
    const char* name;
    int slot, step;
    int failingTransaction;  // 0-based within the tick
    hlvtest::Exchange failure;
    std::string error;
  };
  const FailureCase cases[] = {
      {"MIDI group times out", 2, 0, 0, hlvtest::Timeout(), "no reply from the controller within 1 s"},
      {"curve write fails", 0, 1, 0, hlvtest::Failure(Kind::WriteError, "write failed"), "write failed"},
      {"fourth table message is lost", 3, 2, 3, hlvtest::Failure(Kind::ReadError, "read failed"),
       "read failed"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport device;
    // The timeout case must report its own text, so an older error left in the transport must not
    // show through.
    device.SetErrorText("stale error");
    // Earlier transactions of the tick get a reply so that the failure hits the chosen one. For
    // the lost table message, three are answered and the fourth fails, making four requests in
    // all.
    for (int i = 0; i < c.failingTransaction; ++i) device.Script(hlvtest::Answer(hlv::Reply{}));
    device.Script(c.failure);
    int slot = c.slot, step = c.step;
    std::string error;
    EXPECT_EQ(hlv::UploadTick(slot, step, settings, &device, &error), UploadResult::Failed);
    // A failure leaves the same position as a finished upload, so only the returned result tells
    // the two apart.
    EXPECT_EQ(std::make_pair(slot, step), std::make_pair(4, 0));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(device.Requests().size(), static_cast<std::size_t>(c.failingTransaction + 1))
        << "no transaction after the failing one";
  }

  // The device went away between ticks.
  int slot = 1, step = 1;
  std::string error;
  // A null transport is a valid argument meaning no device: the tick fails with a message of its
  // own, since there is no transport to supply one.
  EXPECT_EQ(hlv::UploadTick(slot, step, settings, nullptr, &error), UploadResult::Failed);
  EXPECT_EQ(std::make_pair(slot, step), std::make_pair(4, 0));
  EXPECT_EQ(error, "No controller found");
}

}  // namespace

// The step the window and hlvctl share: a failed attempt starts over from the
// first step after the retry delay, and the attempt that uses up
// UPLOAD_ATTEMPTS gives up with the last failure's text.
TEST(RetryingUpload, FailedAttemptsStartOverAfterTheRetryDelayUntilTheyAreUsedUp) {
  using hlv::UploadProgress;
  // One present slot keeps the delay lists short: three ticks for slot 0, one for each of three
  // absent slots, then the finishing tick with delay 0.
  const Settings settings = MakeSettings({true, false, false, false});
  const auto failure = hlvtest::Failure(hlvtest::Exchange::Kind::WriteError, "write failed");
  struct Case {
    int failingAttempts;  // each fails at its second transaction, the curve write
    std::vector<int> delays;  // NextTickDelayMs after each tick
    UploadProgress last;
  };
  const int tick = hlv::UPLOAD_TICK_MS;
  const int retry = hlv::UPLOAD_RETRY_DELAY_MS;
  const Case cases[] = {
      {0, {tick, tick, tick, tick, tick, tick, 0}, UploadProgress::Finished},
      {2, {tick, retry, tick, retry, tick, tick, tick, tick, tick, tick, 0}, UploadProgress::Finished},
      {hlv::UPLOAD_ATTEMPTS, {tick, retry, tick, retry, tick, 0}, UploadProgress::GaveUp},
  };
  static_assert(hlv::UPLOAD_ATTEMPTS == 3, "the table counts three attempts");
  ASSERT_NE(hlv::UPLOAD_RETRY_DELAY_MS, hlv::UPLOAD_DELAY_MS) << "the cases tell the two delays apart";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingAttempts);
    FakeTransport device;
    // Each failing attempt uses up two scripted outcomes, a reply to the MIDI group and a failed
    // curve write. Once the script runs out, requests succeed.
    for (int i = 0; i < c.failingAttempts; ++i) device.Script({hlvtest::Answer(hlv::Reply{}), failure});
    int slot = 0, step = 0, failed = 0;
    std::vector<int> delays;
    UploadProgress progress = UploadProgress::NextTick;
    std::string error;
    // A delay of 0 means no further tick. The empty check must come first, because back() on an
    // empty vector is undefined.
    while (delays.size() < 50 && (delays.empty() || delays.back() != 0)) {
      progress = hlv::RetryingUploadTick(slot, step, failed, settings, &device, &error);
      delays.push_back(hlv::NextTickDelayMs(progress));
      if (progress == UploadProgress::Retry) {
        // Unlike a bare UploadTick failure, which rests at slot 4, a retry is already back at the
        // start, so the caller just ticks again.
        EXPECT_EQ(std::make_pair(slot, step), std::make_pair(0, 0));
      }
    }
    EXPECT_EQ(delays, c.delays);
    EXPECT_EQ(progress, c.last);
    // Finishing resets the count, so the two failures of the second case do not carry over into a
    // later upload.
    EXPECT_EQ(failed, c.last == UploadProgress::Finished ? 0 : hlv::UPLOAD_ATTEMPTS);
    if (c.last == UploadProgress::GaveUp) {
      EXPECT_EQ(error, "write failed");
    }
  }
}
