// The program's own hidapi bus against the emulator: what the window's
// controller code gets from enumeration, opening and failed transactions.
#include <chrono>

#include "device/controller.h"
#include "device/discovery.h"
#include "emulator_fixture.h"

namespace emutest {
namespace {

class ProgramBusTest : public EmulatorTest {
 protected:
  std::unique_ptr<hlv::ControllerTransport> OpenFirst() {
    bus = hlv::MakeHidapiBus();
    const auto candidates = hlv::ListControllerCandidates(*bus);
    EXPECT_EQ(candidates.size(), 1u);
    if (candidates.empty()) return nullptr;
    EXPECT_EQ(candidates[0].productString, "Halvane Breath Controller");
    return bus->Open(candidates[0].path, nullptr);
  }

  std::string FailureText(hlv::ControllerTransport* device) {
    try {
      hlv::SendCommand(device, hlv::CMD_QUERY_CHANGES, nullptr);
    } catch (const std::exception& e) {
      return e.what();
    }
    ADD_FAILURE() << "the transaction did not fail";
    return "(no failure)";
  }

  std::unique_ptr<hlv::ControllerBus> bus;
};

TEST_F(ProgramBusTest, EveryFailureSaysWhatHappened) {
  StartEmulator();
  auto device = OpenFirst();
  ASSERT_NE(device, nullptr);
  hlv::Reply reply{};
  hlv::SendCommand(device.get(), hlv::CMD_IDENTIFY, &reply);
  EXPECT_EQ(reply[0] & hlv::IDENTIFY_PRESENT, hlv::IDENTIFY_PRESENT);

  struct FailureCase {
    const char* fault;
    std::string text;
  };
  const FailureCase cases[] = {
      // hidraw records no error for a time-out ("Success"); the text says what happened.
      {"timeout", "no reply from the controller within 1 s"},
      {"short", "the controller's reply was 7 bytes long instead of 8"},
      {"write-error", "Input/output error"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_EQ(Ctl({"fault", c.fault}).exitCode, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureText(device.get()), c.text);
    if (c.text.rfind("no reply", 0) == 0) {
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    }
  }

  ASSERT_EQ(Ctl({"unplug"}).exitCode, 0);
  EXPECT_NE(FailureText(device.get()), "");
}

// A late reply can still be taken by the very next transaction (it may come
// between the drain and the reply), but never by the one after: the replies
// are back in step instead of staying one behind.
TEST_F(ProgramBusTest, ALateReplyShiftsAtMostOneReply) {
  StartEmulator();
  auto device = OpenFirst();
  ASSERT_NE(device, nullptr);
  auto name = [&](int slot) {
    hlv::Reply reply{};
    hlv::SendCommand(device.get(), static_cast<uint8_t>(hlv::CMD_IDENTIFY + slot), &reply);
    return hlv::DecodeIdentify(reply).name;
  };
  ASSERT_EQ(Ctl({"fault", "late"}).exitCode, 0);
  EXPECT_EQ(FailureText(device.get()), "no reply from the controller within 1 s");
  name(1);  // may get the late reply
  EXPECT_EQ(name(2), "Nod");
  EXPECT_EQ(name(3), "Tilt");
}

}  // namespace
}  // namespace emutest
