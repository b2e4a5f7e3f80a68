// A real breath-emulator process per test, reached through plain hidapi
// calls (the stand-in library is preloaded) and through "breath-emulator ctl".
#pragma once

#include <hidapi/hidapi.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace emutest {

using Bytes = std::vector<uint8_t>;

struct CommandResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program to its end without the stand-in preloaded.
CommandResult RunCommand(const std::vector<std::string>& args);

// "00 24 7f" style text of bytes, as the transcript writes them.
std::string HexText(const Bytes& bytes);

class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts "breath-emulator serve" on this test's socket, state file and
  // transcript, with extra device options; returns once it answers.
  void StartEmulator(const std::vector<std::string>& deviceOptions = {});
  // SIGTERM and wait; the emulator must end by itself with status 0.
  void StopEmulator();

  CommandResult Ctl(const std::vector<std::string>& args);
  // ctl dump as key -> value.
  std::string DumpValue(const std::string& key);

  // Opens the first enumerated device with these ids.
  hid_device* Open(uint16_t vendor = 0x2B06, uint16_t product = 22);

  // One program-style transaction: a 9-byte write, an 8-byte read with the
  // 1000 ms time-out. Fails the test unless both succeed.
  Bytes Transact(hid_device* dev, const Bytes& request);

  std::vector<std::string> TranscriptLines() const;
  std::string EmulatorLog() const;

  std::string dir;
  std::string socketPath;
  std::string statePath;
  std::string transcriptPath;
  std::string logPath;
  pid_t emulator = -1;
};

// A request: report id 0, the command byte, then the arguments, zero-padded.
Bytes Req(uint8_t command, const Bytes& args = {});

}  // namespace emutest
