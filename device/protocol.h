// The controller's HID command set: report sizes, command bytes and the byte
// layout of every request and reply. Shared by the program and the emulator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace hlv {

// USB identifiers of the controllers this program talks to.
constexpr uint16_t CONTROLLER_VENDOR_ID = 0x2B06;
constexpr uint16_t CONTROLLER_PRODUCT_ID_FIRST = 21;  // 0x15
constexpr uint16_t CONTROLLER_PRODUCT_ID_LAST = 24;   // 0x18
constexpr uint16_t CONTROLLER_MIN_RELEASE = 0x0500;   // older firmware speaks another protocol

// Controllers with legacy firmware, only warned about: 0x2B06:0x15..0x17 and
// 0x04D8:0xF760, both below CONTROLLER_MIN_RELEASE.
constexpr uint16_t LEGACY_VENDOR_ID = 0x04D8;
constexpr uint16_t LEGACY_PRODUCT_ID = 0xF760;

// Unnumbered reports: the output report carries report id 0 in front of its
// 8 data bytes, the input report is the 8 data bytes alone.
constexpr std::size_t OUTPUT_REPORT_SIZE = 9;
constexpr std::size_t INPUT_REPORT_SIZE = 8;
constexpr int REPLY_TIMEOUT_MS = 1000;

constexpr int SENSOR_SLOTS = 4;        // sensor slots a controller can have
constexpr int TABLE_POINTS = 33;        // points of the table the controller keeps
constexpr int TABLE_POINTS_PER_MESSAGE = 6;
constexpr int TABLE_MESSAGES = 6;       // 6 x 6 = 36 >= 33, padded with the last point

using Request = std::array<uint8_t, OUTPUT_REPORT_SIZE>;
using Reply = std::array<uint8_t, INPUT_REPORT_SIZE>;

// Command bytes. Per-slot commands add the slot 0..3 to the base value.
enum Command : uint8_t {
  CMD_POLL = 0x00,
  CMD_READ_MIDI = 0x10,
  CMD_READ_CURVE = 0x14,
  CMD_WRITE_MIDI = 0x20,
  CMD_WRITE_CURVE = 0x24,
  CMD_WRITE_TABLE = 0x40,
  CMD_MAKE_PERMANENT = 0x50,
  CMD_QUERY_CHANGES = 0x51,
  CMD_CALIBRATE = 0x60,
  CMD_IDENTIFY = 0xF0,
};

// Wire layouts. Each is the 7 argument bytes of a request (request bytes 2..8)
// or the 8 bytes of a reply; the size checks keep them honest.

// CMD_POLL reply.
struct PollReply {
  uint8_t value[SENSOR_SLOTS];  // current output value of each slot
  uint8_t flag[SENSOR_SLOTS];   // non-zero: the value of that slot is fresh
};
static_assert(sizeof(PollReply) == INPUT_REPORT_SIZE, "poll reply is one input report");

// The MIDI group, in the order it travels both ways: CMD_READ_MIDI reply bytes
// 0..5 and CMD_WRITE_MIDI request bytes 2..7.
struct MidiGroup {
  uint8_t midiCC;
  uint8_t midiChannel;
  uint8_t midiMessage;
  uint8_t deviceOption;
  uint8_t attackFilter;
  uint8_t decayFilter;
};
static_assert(sizeof(MidiGroup) == 6, "MIDI group is six bytes");

// The six curve parameters in slider order: CMD_READ_CURVE reply bytes 0..5
// and CMD_WRITE_CURVE request bytes 2..7.
struct CurveGroup {
  uint8_t bending;
  uint8_t symmetry;
  uint8_t sensorMin;
  uint8_t sensorMax;
  uint8_t midiMin;
  uint8_t midiMax;
};
static_assert(sizeof(CurveGroup) == 6, "curve group is six bytes");

// CMD_WRITE_TABLE request bytes 2..8.
struct TableChunk {
  uint8_t firstPoint;                          // 0, 6, 12, 18, 24 or 30
  uint8_t points[TABLE_POINTS_PER_MESSAGE];    // table points firstPoint.. (padded)
};
static_assert(sizeof(TableChunk) == 7, "table chunk fills the argument bytes");

// CMD_IDENTIFY reply.
constexpr uint8_t IDENTIFY_PRESENT = 0x01;
constexpr uint8_t IDENTIFY_CAN_CALIBRATE = 0x02;
constexpr std::size_t SENSOR_NAME_MAX = 7;
struct IdentifyReply {
  uint8_t flags;                    // IDENTIFY_PRESENT | IDENTIFY_CAN_CALIBRATE
  char name[SENSOR_NAME_MAX];       // ends at the first 0 byte or after 7 bytes
};
static_assert(sizeof(IdentifyReply) == INPUT_REPORT_SIZE, "identify reply is one input report");

// CMD_QUERY_CHANGES reply byte 0: non-zero while settings are not permanent.

}  // namespace hlv
