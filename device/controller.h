// The one controller transaction (write a request, wait for its reply), the
// error it throws, and the packing and unpacking of the command set.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <string>

#include "device/protocol.h"
#include "device/transport.h"
#include "settings/sensor_settings.h"

namespace hlv {

// The program's exception: one message text. Thrown by value, caught as
// std::exception.
class Error : public std::exception {
 public:
  explicit Error(std::string message);
  ~Error() override;
  const char* what() const noexcept override;
  virtual std::string Message() const;

 private:
  std::string message;
};

// Reads and drops the input reports already waiting (late replies of earlier
// transactions), writes the request and waits up to REPLY_TIMEOUT_MS for the
// 8-byte reply. A null device throws Error("No controller found") without any
// traffic; every other failure throws Error with a text that says what
// happened (the device's own error text where it recorded one), never an
// empty one. A null reply means the reply is read and dropped.
void SendReport(ControllerTransport* device, const Request& request, Reply* reply);

// The line logged when a transaction failed: "Error communicating with
// controller: " followed by the error's text.
std::string ControllerErrorLine(const std::string& errorText);

// SendReport with the request {0, command, 0, ...}.
void SendCommand(ControllerTransport* device, uint8_t command, Reply* reply);

// Request builders. Every value goes out as its low byte.
Request MakeCommandRequest(uint8_t command);
Request MakeWriteMidiRequest(int slot, const SensorSettings& settings);
Request MakeWriteCurveRequest(int slot, const SensorSettings& settings);
// The 33-point subsample of the table (every fourth entry, then entry 127)
// in six messages with first points 0, 6, ..., 30, padded with entry 127.
std::array<Request, TABLE_MESSAGES> MakeWriteTableRequests(int slot, const CurveTable& table);

// CMD_IDENTIFY reply.
struct SlotIdentity {
  bool present = false;
  bool canCalibrate = false;
  std::string name;  // up to the first 0 byte, at most 7 bytes
};
SlotIdentity DecodeIdentify(const Reply& reply);

// CMD_READ_MIDI reply into midiCC, midiChannel, midiMessage, deviceOption and
// the two filter parameters; nothing else is touched.
void DecodeReadMidi(const Reply& reply, SensorSettings& settings);

// CMD_READ_CURVE reply into the first six curve parameters.
void DecodeReadCurve(const Reply& reply, SensorSettings& settings);

// CMD_POLL reply: the live output of each slot, and whether it is fresh
// (only fresh values move the live cursor).
struct PollValues {
  std::array<int, SENSOR_SLOTS> value{};
  std::array<bool, SENSOR_SLOTS> fresh{};
};
PollValues DecodePoll(const Reply& reply);

// Sends CMD_POLL and decodes the reply; throws Error like SendReport.
PollValues PollController(ControllerTransport* device);

}  // namespace hlv
