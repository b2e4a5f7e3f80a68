#include "device/background_poll.h"

#include <future>

#include <gtest/gtest.h>

#include "support/fake_transport.h"

namespace {

using hlvtest::Answer;
using hlvtest::Exchange;
using hlvtest::Failure;
using hlvtest::FakeTransport;
using hlvtest::ParseReply;
using namespace std::chrono_literals;

// Waits, without a deadline of its own (ctest's time-out is the limit), for
// the thread to have polled `polls` times.
void WaitForPolls(const hlv::BackgroundPoll& poll, int polls) {
  while (poll.Polls() < polls) std::this_thread::sleep_for(1ms);
}

// The poll keeps each slot's last fresh value; a stale value leaves the
// fresh one before it; Stop waits for the poll under way, so the device is
// the caller's once it returns.
TEST(BackgroundPoll, KeepsEachSlotsLastFreshValueUntilStopped) {
  FakeTransport device;
  device.Script({
      Answer("10 20 30 40 01 00 00 00  # Breath fresh"),
      Answer("11 21 31 41 01 01 00 00  # Breath and Bite fresh"),
      Answer("12 22 32 42 00 00 00 00  # nothing fresh"),
  });
  device.SetDefaultReply(ParseReply("13 23 33 43 00 00 00 00  # nothing fresh"));
  bool failed = false;
  hlv::BackgroundPoll poll([&] { failed = true; });
  poll.Start(&device, 1ms);
  EXPECT_TRUE(poll.HoldsDevice());
  WaitForPolls(poll, 4);
  EXPECT_FALSE(poll.Failed());
  const std::optional<hlv::BackgroundPoll::Seen> seen = poll.Stop();
  ASSERT_TRUE(seen);
  EXPECT_FALSE(poll.HoldsDevice());
  EXPECT_FALSE(failed);
  EXPECT_FALSE(seen->failed);
  EXPECT_GE(seen->polls, 4);
  EXPECT_EQ(device.Requests().size(), static_cast<size_t>(seen->polls)) << "a poll after Stop, or one not counted";
  for (const hlv::Request& request : device.Requests()) EXPECT_EQ(request[1], hlv::CMD_POLL);
  ASSERT_TRUE(seen->fresh[0]);
  EXPECT_EQ(seen->fresh[0]->value, 0x11);
  ASSERT_TRUE(seen->fresh[1]);
  EXPECT_EQ(seen->fresh[1]->value, 0x21);
  EXPECT_LE(seen->fresh[0]->when, seen->fresh[1]->when);
  EXPECT_FALSE(seen->fresh[2]);
  EXPECT_FALSE(seen->fresh[3]);
  EXPECT_FALSE(poll.Stop()) << "it holds no device any more";
}

// A failed poll is the last: the thread says so once, with the device's
// error, and polls no more; Stop hands back what it saw.
TEST(BackgroundPoll, AFailedPollEndsThePollingAndIsReportedOnce) {
  struct Case {
    const char* what;
    Exchange failure;
    const char* errorContains;
  };
  const Case cases[] = {
      {"unplugged", Failure(Exchange::Kind::WriteError, "device unplugged"), "device unplugged"},
      {"no reply", hlvtest::Timeout(), "no reply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTransport device;
    device.Script({Answer("10 20 30 40 01 01 01 01  # all fresh"), c.failure});
    std::promise<void> reported;
    int reports = 0;
    hlv::BackgroundPoll poll([&] {
      if (++reports == 1) reported.set_value();
    });
    poll.Start(&device, 1ms);
    ASSERT_EQ(reported.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(poll.HoldsDevice()) << "the device is the thread's until Stop";
    EXPECT_TRUE(poll.Failed());
    const std::optional<hlv::BackgroundPoll::Seen> seen = poll.Stop();
    EXPECT_FALSE(poll.Failed()) << "a failure belongs to its run";
    ASSERT_TRUE(seen);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(seen->failed);
    EXPECT_FALSE(seen->error.empty());
    EXPECT_NE(seen->error.find(c.errorContains), std::string::npos) << seen->error;
    EXPECT_EQ(seen->polls, 1);
    EXPECT_EQ(device.Requests().size(), 2u) << "no poll after the failed one";
    ASSERT_TRUE(seen->fresh[3]);
    EXPECT_EQ(seen->fresh[3]->value, 0x40);
  }
}

TEST(BackgroundPoll, StartWhileHoldingADeviceAndStopWithoutOneChangeNothing) {
  FakeTransport first, second;
  hlv::BackgroundPoll poll([] {});
  EXPECT_FALSE(poll.Stop());
  poll.Start(&first, 1ms);
  poll.Start(&second, 1ms);
  WaitForPolls(poll, 2);
  ASSERT_TRUE(poll.Stop());
  EXPECT_TRUE(second.Requests().empty());
  EXPECT_FALSE(first.Requests().empty());
}

}  // namespace
