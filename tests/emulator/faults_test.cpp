// Each fault kind as the program sees it through hidapi, followed by a
// transaction that works again.
#include <algorithm>
#include <chrono>
#include <cwchar>

#include "emulator_fixture.h"

namespace emutest {
namespace {

using Clock = std::chrono::steady_clock;

const Bytes IDENTIFY_BREATH = {0x01, 'B', 'r', 'e', 'a', 't', 'h', 0};
const Bytes IDENTIFY_BITE = {0x01, 'B', 'i', 't', 'e', 0, 0, 0};

class FaultTest : public EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    StartEmulator();
    dev = Open();
    ASSERT_NE(dev, nullptr);
  }
  void TearDown() override {
    if (dev) hid_close(dev);
    EmulatorTest::TearDown();
  }
  void Inject(const std::vector<std::string>& fault) {
    std::vector<std::string> args = {"fault"};
    args.insert(args.end(), fault.begin(), fault.end());
    ASSERT_EQ(Ctl(args).exitCode, 0);
  }
  int Write(const Bytes& request) { return hid_write(dev, request.data(), request.size()); }
  int Read(Bytes& reply, int timeoutMs = 1000) {
    return hid_read_timeout(dev, reply.data(), reply.size(), timeoutMs);
  }
  hid_device* dev = nullptr;
};

TEST_F(FaultTest, TimeoutGivesNoReplyWithinTheReadTimeout) {
  Inject({"timeout"});
  EXPECT_EQ(Write(Req(0xF0)), 9);
  Bytes reply(8);
  const auto start = Clock::now();
  EXPECT_EQ(Read(reply), 0);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_GE(waited, 950);
  EXPECT_LT(waited, 2500);
  EXPECT_STREQ(hid_error(dev), L"Success") << "a time-out records no error, as with hidraw";
  EXPECT_EQ(Transact(dev, Req(0xF1)), IDENTIFY_BITE);
  EXPECT_EQ(TranscriptLines().at(1), "< none");
}

TEST_F(FaultTest, ShortAndLongRepliesAsHidrawDeliversThem) {
  Inject({"short", "2"});
  Inject({"long", "2"});
  Bytes reply(8);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Write(Req(0xF0)), 9);
    EXPECT_EQ(Read(reply), 7);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 7), Bytes(IDENTIFY_BREATH.begin(), IDENTIFY_BREATH.begin() + 7));
  }
  // Nine bytes: cut to an 8-byte buffer, whole in a larger one.
  ASSERT_EQ(Write(Req(0xF0)), 9);
  EXPECT_EQ(Read(reply), 8);
  EXPECT_EQ(reply, IDENTIFY_BREATH);
  Bytes large(16);
  ASSERT_EQ(Write(Req(0xF0)), 9);
  EXPECT_EQ(Read(large), 9);
  EXPECT_EQ(Transact(dev, Req(0xF1)), IDENTIFY_BITE);
}

TEST_F(FaultTest, WriteErrorFailsTheWrite) {
  Inject({"write-error"});
  EXPECT_EQ(Write(Req(0x20, {99, 0, 0, 9, 0, 0})), -1);
  EXPECT_GT(std::wcslen(hid_error(dev)), 0u);
  EXPECT_STRNE(hid_error(dev), L"Success");
  Bytes reply(8);
  EXPECT_EQ(Read(reply, 100), 0) << "a failed write gets no reply";
  EXPECT_EQ(Transact(dev, Req(0x10))[0], 2) << "the failed write changed nothing";
}

// hidraw keeps a reply that came after the reader gave up; it is read by
// whoever reads next. Nothing is dropped either way.
TEST_F(FaultTest, LateReplyWaitsInTheInputQueue) {
  Bytes reply(8);
  // Asked again at once: the late reply goes out in front of the new one.
  Inject({"late"});
  ASSERT_EQ(Write(Req(0xF0)), 9);
  EXPECT_EQ(Read(reply), 0);
  ASSERT_EQ(Write(Req(0xF1)), 9);
  EXPECT_EQ(Read(reply), 8);
  EXPECT_EQ(reply, IDENTIFY_BREATH) << "the late reply first";
  EXPECT_EQ(Read(reply), 8);
  EXPECT_EQ(reply, IDENTIFY_BITE) << "then the request's own";

  // Not asked again: the late reply comes by itself, after the time-out.
  Inject({"late"});
  ASSERT_EQ(Write(Req(0xF1)), 9);
  EXPECT_EQ(Read(reply), 0);
  EXPECT_EQ(Read(reply, 5000), 8);
  EXPECT_EQ(reply, IDENTIFY_BITE);
  EXPECT_EQ(Transact(dev, Req(0xF0)), IDENTIFY_BREATH) << "later transactions are in step";

  const std::vector<std::string> lines = TranscriptLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "<< late " + HexText(IDENTIFY_BREATH)), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "<< late " + HexText(IDENTIFY_BITE)), 1);
}

// An aimed fault lets other commands through and hits only its own.
TEST_F(FaultTest, AFaultAimedAtACommandWaitsForIt) {
  Inject({"timeout", "1", "on", "0xf1"});
  EXPECT_EQ(Transact(dev, Req(0xF0)), IDENTIFY_BREATH);
  ASSERT_EQ(Write(Req(0xF1)), 9);
  Bytes reply(8);
  EXPECT_EQ(Read(reply), 0);
  EXPECT_EQ(Transact(dev, Req(0xF1)), IDENTIFY_BITE) << "one transaction only";

  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"fault", "timeout", "1", "on", "256"},
        std::vector<std::string>{"fault", "timeout", "1", "at", "0x41"},
        std::vector<std::string>{"fault", "timeout", "1", "on", "0x"},
        std::vector<std::string>{"fault", "timeout", "on", "0x41"}}) {
    EXPECT_EQ(Ctl(refused).exitCode, 1) << refused[3] << " " << refused.back();
  }
}

TEST_F(FaultTest, NoneClearsPendingFaults) {
  Inject({"timeout", "5"});
  Inject({"none"});
  EXPECT_EQ(Transact(dev, Req(0xF0)), IDENTIFY_BREATH);
}

}  // namespace
}  // namespace emutest
