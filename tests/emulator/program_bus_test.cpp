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

TEST_F(ProgramBusTest, ATimeOutCarriesNoTextWhileOtherFailuresCarryTheLibrarysText) {
  StartEmulator();
  auto device = OpenFirst();
  ASSERT_NE(device, nullptr);
  hlv::Reply reply{};
  hlv::SendCommand(device.get(), hlv::CMD_IDENTIFY, &reply);
  EXPECT_EQ(reply[0] & hlv::IDENTIFY_PRESENT, hlv::IDENTIFY_PRESENT);

  // hidraw reports "Success" after a bare time-out; the message stays empty.
  ASSERT_EQ(Ctl({"fault", "timeout"}).exitCode, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FailureText(device.get()), "");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));

  ASSERT_EQ(Ctl({"unplug"}).exitCode, 0);
  EXPECT_NE(FailureText(device.get()), "");
}

}  // namespace
}  // namespace emutest
