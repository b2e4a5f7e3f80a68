// The loopback TCP listener that programs under wine reach the emulator on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "emulator/wire.h"
#include "emulator_fixture.h"

namespace emutest {
namespace {

namespace wire = hlv::emu::wire;

// Fixture for an emulator reached over loopback TCP. StartWithTcp has to run before Open or any
// use of address, which stays empty until the emulator's log has named the port.
class TcpListener : public EmulatorTest {
 protected:
  // Starts the emulator with a TCP listener on a free port and points the
  // stand-in at that port instead of the Unix socket.
  void StartWithTcp() {
    // Port 0 lets the system pick a free port, so the number can only be learned from the log.
    StartEmulator({"--tcp", "0"});
    std::smatch match;
    // Kept in a named string because match holds iterators into it.
    const std::string log = EmulatorLog();
    ASSERT_TRUE(std::regex_search(log, match, std::regex("on (tcp:127\\.0\\.0\\.1:[0-9]+)"))) << log;
    address = match[1];
    setenv("BREATH_EMULATOR_SOCKET", address.c_str(), 1);
  }
  std::string address;
};

TEST_F(TcpListener, TheStandInTalksToTheControllerOverTcp) {
  StartWithTcp();
  hid_device* dev = Open();
  ASSERT_NE(dev, nullptr) << hid_error(nullptr);
  EXPECT_EQ(Transact(dev, Req(0xF0)), (Bytes{0x01, 'B', 'r', 'e', 'a', 't', 'h', 0}));
  // The first payload byte, 40, is looked up in the emulator's own state, which shows that the
  // request arrived intact.
  Transact(dev, Req(0x20, {40, 1, 2, 3, 4, 5}));
  EXPECT_EQ(DumpValue("device0.slot0.midi_cc"), "40");
  // The leading 00 is hidapi's report number, followed by the eight bytes of the first request,
  // 0xF0.
  EXPECT_EQ(TranscriptLines().front(), "> 00 f0 00 00 00 00 00 00 00");

  // Unplugging ends the TCP connection as it ends a Unix one.
  ASSERT_EQ(Ctl({"unplug"}).exitCode, 0);
  const Bytes poll = Req(0x50);
  // The handle outlives the unplugging: writing fails, but it must still be closed, and plugging
  // in again needs a new Open.
  EXPECT_EQ(hid_write(dev, poll.data(), poll.size()), -1);
  hid_close(dev);
  EXPECT_EQ(hid_enumerate(0x2B06, 22), nullptr);
  ASSERT_EQ(Ctl({"plug"}).exitCode, 0);
  dev = Open();
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(Transact(dev, Req(0xF1))[0], 0x01);
  hid_close(dev);

  // ctl takes the TCP address too.
  const CommandResult ping = RunCommand({BREATH_EMULATOR_BIN, "ctl", "--socket", address, "ping"});
  EXPECT_EQ(ping.exitCode, 0) << ping.err;
}

TEST_F(TcpListener, ABrokenFrameClosesOnlyThatConnection) {
  StartWithTcp();
  uint32_t ipv4;
  uint16_t port;
  ASSERT_TRUE(wire::ParseTcpAddress(address, ipv4, port));
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(ipv4);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  // Four length bytes announce a huge message in either byte order. The literal is split because E
  // would otherwise be read as another hex digit of \x7f.
  const char tooLong[] = "\xff\xff\xff\x7f" "E";
  ASSERT_EQ(send(fd, tooLong, 5, 0), 5);
  char byte;
  // A result of 0 means an orderly close; recv blocks until that happens.
  EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "the emulator closes the connection";
  close(fd);
  EXPECT_NE(EmulatorLog().find("message length"), std::string::npos) << EmulatorLog();

  hid_device* dev = Open();
  ASSERT_NE(dev, nullptr) << "other clients are still served";
  hid_close(dev);
}

TEST(TcpAddress, OnlyLoopbackAddressesWithAPortAreTaken) {
  struct Case {
    const char* text;
    bool taken;
    uint32_t ipv4;
    uint16_t port;
  };
  const Case cases[] = {
      {"tcp:127.0.0.1:5000", true, 0x7F000001, 5000},
      {"tcp:127.1.2.3:65535", true, 0x7F010203, 65535},
      {"tcp:10.0.0.1:5000", false, 0, 0},
      {"tcp:127.0.0.1:0", false, 0, 0},
      {"tcp:127.0.0.1:65536", false, 0, 0},
      {"tcp:127.0.0.1:", false, 0, 0},
      {"tcp:127.0.0.1", false, 0, 0},
      {"tcp:127.1:5000", false, 0, 0},
      {"tcp:127.0.0.256:5000", false, 0, 0},
      {"tcp:127.0.0.1.5:5000", false, 0, 0},
      {"tcp:localhost:5000", false, 0, 0},
      {"/tmp/emulator.sock", false, 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t ipv4 = 0;
    uint16_t port = 0;
    EXPECT_EQ(wire::ParseTcpAddress(c.text, ipv4, port), c.taken) << c.text;
    // The outputs are compared only for accepted addresses, so a refused one may leave anything in
    // them.
    if (c.taken) {
      EXPECT_EQ(ipv4, c.ipv4) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

}  // namespace
}  // namespace emutest
