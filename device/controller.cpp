#include "device/controller.h"

#include <cstring>
#include <utility>

#include "app/text.h"

namespace hlv {

Error::Error(std::string message) : message(std::move(message)) {}

Error::~Error() = default;

const char* Error::what() const noexcept {
  return message.c_str();
}

std::string Error::Message() const {
  return message;
}

namespace {

// Upper bound on the reports one drain takes, so a device that keeps sending
// cannot hold the program in the drain.
constexpr int MAX_STALE_REPORTS = 64;

// The HID library keeps input reports that nobody read: a reply that came
// after its transaction had given up would be taken as the reply to the next
// request, and every later reply would stay one behind. Reading what is
// already waiting, without waiting for more, keeps requests and replies in
// step.
void DrainStaleReports(ControllerTransport& device) {
  Reply stale;
  for (int i = 0; i < MAX_STALE_REPORTS; ++i) {
    if (device.Read(stale.data(), stale.size(), 0) <= 0) return;
  }
}

// The device's own error text where it recorded one, else what happened.
std::string DeviceErrorOr(ControllerTransport& device, const std::string& fallback) {
  const std::string text = device.ErrorText();
  return text.empty() ? fallback : text;
}

std::string WriteFailureText(ControllerTransport& device, int written) {
  if (written < 0) return DeviceErrorOr(device, Tr("the controller did not take the request"));
  return FillIn(Tr("the request reached the controller incomplete (%1$s of %2$s bytes)"),
                {std::to_string(written), std::to_string(OUTPUT_REPORT_SIZE)});
}

std::string ReadFailureText(ControllerTransport& device, int got) {
  // A time-out records no error of its own; the device's text would be an
  // older failure's or none.
  if (got == 0) return FillIn(Tr("no reply from the controller within %s s"), {std::to_string(REPLY_TIMEOUT_MS / 1000)});
  if (got < 0) return DeviceErrorOr(device, Tr("reading the controller's reply failed"));
  return FillIn(Tr("the controller's reply was %1$s bytes long instead of %2$s"),
                {std::to_string(got), std::to_string(INPUT_REPORT_SIZE)});
}

}  // namespace

void SendReport(ControllerTransport* device, const Request& request, Reply* reply) {
  if (device == nullptr) throw Error(Tr("No controller found"));
  Reply scratch;
  Reply* target = reply != nullptr ? reply : &scratch;
  DrainStaleReports(*device);
  const int written = device->Write(request.data(), request.size());
  if (written != static_cast<int>(OUTPUT_REPORT_SIZE)) throw Error(WriteFailureText(*device, written));
  const int got = device->Read(target->data(), target->size(), REPLY_TIMEOUT_MS);
  if (got != static_cast<int>(INPUT_REPORT_SIZE)) throw Error(ReadFailureText(*device, got));
}

std::string ControllerErrorLine(const std::string& errorText) {
  return FillIn(Tr("Error communicating with controller: %s"), {errorText});
}

void SendCommand(ControllerTransport* device, uint8_t command, Reply* reply) {
  SendReport(device, MakeCommandRequest(command), reply);
}

namespace {

uint8_t LowByte(int value) {
  return static_cast<uint8_t>(value & 0xFF);
}

uint8_t SlotCommand(uint8_t base, int slot) {
  return static_cast<uint8_t>(base + slot);
}

// Copies a wire struct into request bytes 2.. (the bytes it does not cover
// stay 0).
template <typename Args>
Request MakeRequest(uint8_t command, const Args& args) {
  static_assert(sizeof(Args) <= OUTPUT_REPORT_SIZE - 2, "arguments fit the request");
  Request request = MakeCommandRequest(command);
  std::memcpy(request.data() + 2, &args, sizeof(Args));
  return request;
}

template <typename Wire>
Wire ReadWire(const Reply& reply) {
  static_assert(sizeof(Wire) <= INPUT_REPORT_SIZE, "layout fits the reply");
  Wire wire;
  std::memcpy(&wire, reply.data(), sizeof(Wire));
  return wire;
}

}  // namespace

Request MakeCommandRequest(uint8_t command) {
  Request request{};
  request[1] = command;
  return request;
}

Request MakeWriteMidiRequest(int slot, const SensorSettings& settings) {
  MidiGroup midi;
  midi.midiCC = LowByte(settings.midiCC);
  midi.midiChannel = LowByte(settings.midiChannel);
  midi.midiMessage = LowByte(settings.midiMessage);
  midi.deviceOption = LowByte(settings.deviceOption);
  midi.attackFilter = LowByte(settings.curveParams[PARAM_ATTACK_FILTER]);
  midi.decayFilter = LowByte(settings.curveParams[PARAM_DECAY_FILTER]);
  return MakeRequest(SlotCommand(CMD_WRITE_MIDI, slot), midi);
}

Request MakeWriteCurveRequest(int slot, const SensorSettings& settings) {
  const CurveParams& p = settings.curveParams;
  CurveGroup curve;
  curve.bending = LowByte(p[PARAM_BENDING]);
  curve.symmetry = LowByte(p[PARAM_SYMMETRY]);
  curve.sensorMin = LowByte(p[PARAM_SENSOR_MIN]);
  curve.sensorMax = LowByte(p[PARAM_SENSOR_MAX]);
  curve.midiMin = LowByte(p[PARAM_MIDI_MIN]);
  curve.midiMax = LowByte(p[PARAM_MIDI_MAX]);
  return MakeRequest(SlotCommand(CMD_WRITE_CURVE, slot), curve);
}

std::array<Request, TABLE_MESSAGES> MakeWriteTableRequests(int slot, const CurveTable& table) {
  // The controller keeps 33 points: every fourth entry, then the last entry,
  // which also pads the final message.
  constexpr int SUBSAMPLED = TABLE_POINTS - 1;
  std::array<Request, TABLE_MESSAGES> requests;
  int n = 0;
  for (Request& request : requests) {
    TableChunk chunk;
    chunk.firstPoint = static_cast<uint8_t>(n);
    for (uint8_t& point : chunk.points) {
      if (n < SUBSAMPLED) {
        point = LowByte(table[4 * n]);
        ++n;
      } else {
        point = LowByte(table[CURVE_POINTS - 1]);
      }
    }
    request = MakeRequest(SlotCommand(CMD_WRITE_TABLE, slot), chunk);
  }
  return requests;
}

SlotIdentity DecodeIdentify(const Reply& reply) {
  const IdentifyReply wire = ReadWire<IdentifyReply>(reply);
  SlotIdentity identity;
  identity.present = (wire.flags & IDENTIFY_PRESENT) != 0;
  identity.canCalibrate = (wire.flags & IDENTIFY_CAN_CALIBRATE) != 0;
  // A seven-character name fills the reply and has no terminating 0.
  identity.name.assign(wire.name, strnlen(wire.name, SENSOR_NAME_MAX));
  return identity;
}

void DecodeReadMidi(const Reply& reply, SensorSettings& settings) {
  const MidiGroup midi = ReadWire<MidiGroup>(reply);
  settings.midiCC = midi.midiCC;
  settings.midiChannel = midi.midiChannel;
  settings.midiMessage = midi.midiMessage;
  settings.deviceOption = midi.deviceOption;
  settings.curveParams[PARAM_ATTACK_FILTER] = midi.attackFilter;
  settings.curveParams[PARAM_DECAY_FILTER] = midi.decayFilter;
}

void DecodeReadCurve(const Reply& reply, SensorSettings& settings) {
  const CurveGroup curve = ReadWire<CurveGroup>(reply);
  CurveParams& p = settings.curveParams;
  p[PARAM_BENDING] = curve.bending;
  p[PARAM_SYMMETRY] = curve.symmetry;
  p[PARAM_SENSOR_MIN] = curve.sensorMin;
  p[PARAM_SENSOR_MAX] = curve.sensorMax;
  p[PARAM_MIDI_MIN] = curve.midiMin;
  p[PARAM_MIDI_MAX] = curve.midiMax;
}

PollValues DecodePoll(const Reply& reply) {
  const PollReply wire = ReadWire<PollReply>(reply);
  PollValues values;
  for (int k = 0; k < SENSOR_SLOTS; ++k) {
    values.value[k] = wire.value[k];
    values.fresh[k] = wire.flag[k] != 0;
  }
  return values;
}

PollValues PollController(ControllerTransport* device) {
  Reply reply{};
  SendCommand(device, CMD_POLL, &reply);
  return DecodePoll(reply);
}

}  // namespace hlv
