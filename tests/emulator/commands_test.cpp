// Enumeration and the command set, byte for byte, through hidapi.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>

#include "emulator_fixture.h"

namespace emutest {
namespace {

using Commands = EmulatorTest;

TEST_F(Commands, EnumeratesTheDefaultController) {
  StartEmulator();
  // The caller owns the returned list, and the strings in it live only until hid_free_enumeration.
  hid_device_info* devs = hid_enumerate(0x2B06, 22);
  ASSERT_NE(devs, nullptr);
  EXPECT_EQ(devs->next, nullptr);
  EXPECT_NE(devs->path, nullptr);
  EXPECT_EQ(devs->vendor_id, 0x2B06);
  EXPECT_EQ(devs->product_id, 22);
  EXPECT_EQ(devs->release_number, 0x0500);
  ASSERT_NE(devs->product_string, nullptr);
  EXPECT_STREQ(devs->product_string, L"Halvane Breath Controller");
  EXPECT_EQ(devs->interface_number, 0);
  EXPECT_EQ(devs->bus_type, HID_API_BUS_USB);
  hid_free_enumeration(devs);

  // Filters: other ids find nothing, zero means any.
  EXPECT_EQ(hid_enumerate(0x2B06, 21), nullptr);
  // Product 0 matches any product, but the vendor must still match.
  EXPECT_EQ(hid_enumerate(0x1234, 0), nullptr);
  devs = hid_enumerate(0, 0);
  ASSERT_NE(devs, nullptr);
  EXPECT_EQ(devs->next, nullptr);
  hid_free_enumeration(devs);

  hid_device* dev = Open();
  ASSERT_NE(dev, nullptr);
  wchar_t product[64];
  EXPECT_EQ(hid_get_product_string(dev, product, 64), 0);
  EXPECT_STREQ(product, L"Halvane Breath Controller");
  hid_close(dev);
}

TEST_F(Commands, SeveralControllersWithTheirOwnIdentities) {
  // Options before the first --device describe controller 0, and each --device begins the next
  // one. This gives controller 0 with product 21, controller 1 with 0x17 and controller 2 with
  // 0xf760, which starts unplugged.
  StartEmulator({"--product-id", "21", "--names", "Blow,Seven77", "--slots", "0,1",
                 "--device", "--product-id", "0x17", "--release", "0x0400", "--product", "Old \u00d4ne",
                 "--device", "--vendor-id", "0x04d8", "--product-id", "0xf760", "--unplugged"});
  // With product 0 both plugged controllers of this vendor are listed, in the order of the
  // options. The third has another vendor and could not appear here even when plugged.
  hid_device_info* devs = hid_enumerate(0x2B06, 0);
  ASSERT_NE(devs, nullptr);
  ASSERT_NE(devs->next, nullptr);
  EXPECT_EQ(devs->product_id, 21);
  EXPECT_EQ(devs->next->product_id, 0x17);
  EXPECT_EQ(devs->next->release_number, 0x0400);
  EXPECT_STREQ(devs->next->product_string, L"Old \u00d4ne") << "UTF-8 becomes wide text";
  EXPECT_EQ(devs->next->next, nullptr);
  EXPECT_STRNE(devs->path, devs->next->path);
  hid_free_enumeration(devs);

  EXPECT_EQ(hid_enumerate(0x04D8, 0xF760), nullptr) << "starts unplugged";
  // The number counts controllers from 0 and includes unplugged ones, so 2 is the last one
  // described above.
  ASSERT_EQ(Ctl({"plug", "2"}).exitCode, 0);
  devs = hid_enumerate(0x04D8, 0xF760);
  ASSERT_NE(devs, nullptr);
  hid_free_enumeration(devs);

  // A seven-byte name fills the reply with no terminating zero; absent slots
  // answer as not present.
  hid_device* dev = Open(0x2B06, 21);
  ASSERT_NE(dev, nullptr);
  // The low digit of the command picks the slot: 0xF1 asks slot 1. One leading byte and seven name
  // bytes make up the eight-byte reply, so "Seven77" just fits while "Blow" is followed by three
  // zeros.
  EXPECT_EQ(Transact(dev, Req(0xF1)), (Bytes{0x01, 'S', 'e', 'v', 'e', 'n', '7', '7'}));
  EXPECT_EQ(Transact(dev, Req(0xF0)), (Bytes{0x01, 'B', 'l', 'o', 'w', 0, 0, 0}));
  EXPECT_EQ(Transact(dev, Req(0xF2)), Bytes(8, 0));
  // Writes to one controller leave the others alone.
  Transact(dev, Req(0x20, {40, 1, 2, 3, 4, 5}));
  hid_close(dev);
  // Command 0x20 writes slot 0, and its first argument is the CC number. Controller 1 must still
  // show its default of 2.
  EXPECT_EQ(DumpValue("device0.slot0.midi_cc"), "40");
  EXPECT_EQ(DumpValue("device1.slot0.midi_cc"), "2");
}

TEST_F(Commands, NoEmulatorMeansNothingAttached) {
  // Unset, and naming a socket where nothing listens.
  for (bool named : {false, true}) {
    // SetUp has already set the variable, so each round puts it into the state it needs. No
    // emulator is started in this test, which leaves the named socket path without a listener.
    if (named) {
      setenv("BREATH_EMULATOR_SOCKET", socketPath.c_str(), 1);
    } else {
      unsetenv("BREATH_EMULATOR_SOCKET");
    }
    EXPECT_EQ(hid_enumerate(0, 0), nullptr);
    EXPECT_EQ(hid_open_path("breath-emulator:0"), nullptr);
    ASSERT_NE(hid_error(nullptr), nullptr);
    // A null handle asks for the error of calls made without an open device, here the failed
    // hid_open_path. It has to be read before another such call replaces it.
    EXPECT_NE(std::wcsstr(hid_error(nullptr), L"breath-emulator:0"), nullptr) << hid_error(nullptr);
  }
}

// Each step is one transaction on a fresh default controller; the table is
// read top to bottom, so later replies show what earlier writes did.
TEST_F(Commands, AnswersEveryCommandByteForByte) {
  StartEmulator();
  hid_device* dev = Open();
  ASSERT_NE(dev, nullptr);
  const Bytes zero(8, 0);
  struct Step {
    Bytes request;
    Bytes reply;
  };
  // Rows depend on those above them. The low digit is the slot, so 0x21 writes the MIDI group that
  // 0x11 reads back, and 0x26 writes the curve that 0x16 reads. 0x51 answers 1 in its first byte
  // while changes are unsaved and 0x50 clears that, which is why the last 0x51 proves that the odd
  // requests before it changed nothing.
  const Step steps[] = {
      {Req(0xF0), {0x01, 'B', 'r', 'e', 'a', 't', 'h', 0}},
      {Req(0xF1), {0x01, 'B', 'i', 't', 'e', 0, 0, 0}},
      {Req(0xF2), {0x03, 'N', 'o', 'd', 0, 0, 0, 0}},
      {Req(0xF3), {0x03, 'T', 'i', 'l', 't', 0, 0, 0}},
      {Req(0x10), {2, 0, 0, 9, 0, 0, 0, 0}},
      {Req(0x13), {13, 0, 0, 9, 0, 0, 0, 0}},
      {Req(0x14), {127, 127, 0, 254, 0, 254, 0, 0}},
      {Req(0x17), {127, 127, 0, 254, 0, 254, 0, 0}},
      {Req(0x51), zero},
      // Writes are answered with zeros and read back symmetrically.
      {Req(0x21, {5, 3, 1, 7, 20, 30}), zero},
      {Req(0x11), {5, 3, 1, 7, 20, 30, 0, 0}},
      {Req(0x26, {10, 200, 3, 250, 4, 240}), zero},
      {Req(0x16), {10, 200, 3, 250, 4, 240, 0, 0}},
      {Req(0x51), {1, 0, 0, 0, 0, 0, 0, 0}},
      {Req(0x50), zero},
      {Req(0x51), zero},
      {Req(0x62), zero},  // calibrate marks unsaved changes
      {Req(0x51), {1, 0, 0, 0, 0, 0, 0, 0}},
      {Req(0x50), zero},
      // Odd requests still get an all-zero reply.
      {Req(0x33), zero},
      {Req(0xF4), zero},
      {Req(0x47, {0, 1, 2, 3, 4, 5, 6}), zero},
      {Req(0x51), zero},
  };
  for (const Step& step : steps) {
    // Comparing as text makes a mismatch print as readable hex bytes.
    EXPECT_EQ(HexText(Transact(dev, step.request)), HexText(step.reply))
        << "request " << HexText(step.request);
  }
  hid_close(dev);
  // The client sees only zeros for an unknown command, so the log is where it can be told from an
  // accepted write.
  EXPECT_NE(EmulatorLog().find("unknown command 0x33"), std::string::npos) << EmulatorLog();
}

TEST_F(Commands, KeepsTheTableItLastReceived) {
  StartEmulator();
  hid_device* dev = Open();
  ASSERT_NE(dev, nullptr);
  // Points 0..32 hold 100 - k; the last chunk is padded as the program pads it.
  for (int first = 0; first <= 30; first += 6) {
    Bytes args = {static_cast<uint8_t>(first)};
    // Six chunks start at points 0, 6, 12, 18, 24 and 30. The last covers k = 30 to 35, past the
    // final point 32, and so sends 70, 69, 68, 68, 68, 68: the value of point 32 repeated as
    // padding.
    for (int k = first; k < first + 6; ++k) args.push_back(static_cast<uint8_t>(100 - std::min(k, 32)));
    EXPECT_EQ(Transact(dev, Req(0x41, args)), Bytes(8, 0));
  }
  hid_close(dev);
  std::string expected;
  for (int k = 0; k <= 32; ++k) expected += (k ? " " : "") + std::to_string(100 - k);
  // The dump lists the 33 points only, "100 99 ... 68". Padding that was stored would show up as
  // extra values.
  EXPECT_EQ(DumpValue("device0.slot1.table"), expected);
  // The default table climbs by 4 a point, and its first four points take exactly nine characters
  // with their spaces.
  EXPECT_EQ(DumpValue("device0.slot0.table").substr(0, 9), "0 4 8 12 ") << "other slots untouched";
}

TEST_F(Commands, PollReportsLiveValuesThroughTheTable) {
  StartEmulator({"--slots", "0,1,2"});
  hid_device* dev = Open();
  ASSERT_NE(dev, nullptr);
  // Slot 2 gets a flat table: whatever the sensor does, its output is 77,
  // so it is flagged on the first poll only.
  for (int first = 0; first <= 30; first += 6) {
    // The same six chunks as for a real curve, so all 33 points of slot 2 become 77.
    Transact(dev, Req(0x42, {static_cast<uint8_t>(first), 77, 77, 77, 77, 77, 77}));
  }
  // Fixed values make the replies predictable: slot 0 sends 100 through its default table, and
  // slot 1 is switched off.
  ASSERT_EQ(Ctl({"live", "0", "100"}).exitCode, 0);
  ASSERT_EQ(Ctl({"live", "1", "off"}).exitCode, 0);
  // Bytes 0 to 3 are the outputs of slots 0 to 3 and bytes 4 to 7 their flags. Slot 0 gives 100
  // and is flagged in both polls, slot 1 gives 0 without a flag, and only the flag of slot 2 drops
  // in the second poll.
  EXPECT_EQ(Transact(dev, Req(0x00)), (Bytes{100, 0, 77, 0, 1, 0, 1, 0}));
  EXPECT_EQ(Transact(dev, Req(0x00)), (Bytes{100, 0, 77, 0, 1, 0, 0, 0}));

  // Back to the motion through the identity table: values stay 0..127.
  ASSERT_EQ(Ctl({"live", "auto"}).exitCode, 0);
  const Bytes reply = Transact(dev, Req(0x00));
  ASSERT_EQ(reply.size(), 8u);
  // The moving value is not known in advance, so only its upper bound can be checked.
  EXPECT_LE(reply[0], 127);
  EXPECT_EQ(reply[3], 0);
  EXPECT_EQ(reply[7], 0) << "absent slot 3 is never flagged";
  hid_close(dev);
}

TEST_F(Commands, WritesTheTranscript) {
  StartEmulator();
  hid_device* dev = Open();
  ASSERT_NE(dev, nullptr);
  Transact(dev, Req(0x24, {0x7f, 0x7f, 0x00, 0xfe, 0x00, 0xfe}));
  Transact(dev, Req(0xF2));
  ASSERT_EQ(Ctl({"fault", "short"}).exitCode, 0);
  const Bytes request = Req(0x10);
  // Transact insists on eight bytes, so the shortened reply has to be written and read by hand.
  hid_write(dev, request.data(), request.size());
  uint8_t reply[8];
  EXPECT_EQ(hid_read_timeout(dev, reply, 8, 1000), 7);
  hid_close(dev);
  // Requests are logged with all nine bytes including the report id, replies as they were
  // delivered. The last one therefore has seven bytes, without its final zero.
  const std::vector<std::string> expected = {
      "> 00 24 7f 7f 00 fe 00 fe 00", "< 00 00 00 00 00 00 00 00",
      "> 00 f2 00 00 00 00 00 00 00", "< 03 4e 6f 64 00 00 00 00",
      "> 00 10 00 00 00 00 00 00 00", "< 02 00 00 09 00 00 00"};
  EXPECT_EQ(TranscriptLines(), expected);
}

// Nothing a client sends can stop the emulator: odd report lengths, messages
// it does not know, writes without an open device, a peer that vanishes.
TEST_F(Commands, SurvivesWhatClientsSend) {
  StartEmulator();
  hid_device* dev = Open();
  ASSERT_NE(dev, nullptr);

  struct OddWrite {
    Bytes data;
    int written;
  };
  const OddWrite writes[] = {
      {{0x00, 0xF0, 0x00}, 3},                        // short report, padded
      {Bytes{0x00, 0xF1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}, 12},  // long report, cut
      {{0x00}, -1},                                   // hidraw refuses under two bytes
  };
  // The write reports the length the client passed, even where the emulator pads or cuts the
  // report: 3 and 12.
  for (const OddWrite& w : writes) {
    EXPECT_EQ(hid_write(dev, w.data.data(), w.data.size()), w.written) << HexText(w.data);
    // A refused write has no reply to wait for. An accepted one must be read here, or its reply
    // would stay queued and be taken for the answer to the next request.
    if (w.written > 0) {
      uint8_t reply[8];
      EXPECT_EQ(hid_read_timeout(dev, reply, 8, 1000), 8);
      EXPECT_EQ(reply[0], 0x01);
    }
  }

  // Raw connections with rubbish, then gone without a word.
  for (const std::string& rubbish : {std::string("?"), std::string("W\x00\x10", 3),
                                     std::string("O"), std::string("C"),
                                     std::string(100000, 'x')}) {
    // A SEQPACKET socket keeps message boundaries, so each string arrives as one malformed
    // message.
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure is zeroed and the copy stops one byte early, so the path stays terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Without MSG_NOSIGNAL, a connection closed by the emulator would raise SIGPIPE and end the
    // test program. The result is ignored because only the emulator's survival matters.
    send(fd, rubbish.data(), rubbish.size(), MSG_NOSIGNAL);
    close(fd);
  }
  const int silent = socket(AF_UNIX, SOCK_STREAM, 0);  // the wrong kind of socket
  close(silent);

  // The handle opened before the rubbish must still be in step, and a new control connection must
  // be accepted as well.
  EXPECT_EQ(Transact(dev, Req(0xF3))[0], 0x03);
  hid_close(dev);
  EXPECT_EQ(Ctl({"ping"}).exitCode, 0);
  EXPECT_NE(EmulatorLog().find("request of 3 bytes"), std::string::npos) << EmulatorLog();
}

TEST_F(Commands, ControlErrorsAreClear) {
  StartEmulator();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"fault", "melt"}, "unknown fault"},
      {{"fault", "short", "0"}, "fault count"},
      {{"live", "4", "10"}, "slot must be"},
      {{"live", "0", "300"}, "live value"},
      {{"unplug", "3"}, "no device 3"},
      {{"sing"}, "unknown or malformed command"},
  };
  for (const Case& c : cases) {
    const CommandResult r = Ctl(c.args);
    // Status 1 means the request was understood as a ctl call but failed. Status 2 is kept for
    // usage errors, as the options test below expects.
    EXPECT_EQ(r.exitCode, 1) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The socket is gone after this, so the same ping now has to fail with its own message.
  StopEmulator();
  const CommandResult gone = Ctl({"ping"});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_NE(gone.err.find("no emulator answers"), std::string::npos) << gone.err;
}

// Plain TEST, as these runs end while reading their options and need no fixture or running
// emulator.
TEST(EmulatorOptions, BadOptionsGiveUsageAndFail) {
  // Each row breaks one rule. For example 0x10000 is one more than 16 bits hold, "12abc" has text
  // after the number, "TooLongName" exceeds seven bytes, slot 4 lies outside 0 to 3, and the last
  // --product lacks its value.
  const std::vector<std::vector<std::string>> cases = {
      {"serve"},
      {"serve", "--socket", "/tmp/x", "--colour", "red"},
      {"serve", "--socket", "/tmp/x", "--product-id", "0x10000"},
      {"serve", "--socket", "/tmp/x", "--release", "12abc"},
      {"serve", "--socket", "/tmp/x", "--names", "Breath,TooLongName"},
      {"serve", "--socket", "/tmp/x", "--slots", "0,4"},
      {"serve", "--socket", "/tmp/x", "--product"},
      {"ctl", "--socket", "/tmp/x"},
      {"launch"},
  };
  // Taken by value because the program path is inserted in front, which moves the subcommand to
  // args[1].
  for (auto args : cases) {
    args.insert(args.begin(), BREATH_EMULATOR_BIN);
    const CommandResult r = RunCommand(args);
    EXPECT_EQ(r.exitCode, 2) << args[1] << " " << args.back();
    EXPECT_NE(r.err.find("Usage:"), std::string::npos) << r.err;
  }
  // Requested help is a success and goes to standard output, while the usage text after an error
  // goes to standard error.
  const CommandResult help = RunCommand({BREATH_EMULATOR_BIN, "serve", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--calibrate LIST"), std::string::npos);
}

}  // namespace
}  // namespace emutest
