// The program and the emulator share device/protocol.h, so a wrong number there
// would go unnoticed on both sides of the link. This pins every constant and
// every byte position of the wire layouts to the literal values of the
// controller's command set, written out here on their own.
#include <gtest/gtest.h>

#include <cstddef>

#include "device/protocol.h"

namespace {

TEST(Protocol, CommandBytesAreTheControllersOwn) {
  struct Case {
    int command, byte;
  };
  const Case cases[] = {
      {hlv::CMD_POLL, 0x00},         {hlv::CMD_READ_MIDI, 0x10},      {hlv::CMD_READ_CURVE, 0x14},
      {hlv::CMD_WRITE_MIDI, 0x20},   {hlv::CMD_WRITE_CURVE, 0x24},    {hlv::CMD_WRITE_TABLE, 0x40},
      {hlv::CMD_MAKE_PERMANENT, 0x50}, {hlv::CMD_QUERY_CHANGES, 0x51}, {hlv::CMD_CALIBRATE, 0x60},
      {hlv::CMD_IDENTIFY, 0xF0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.command, c.byte) << std::hex << c.byte;
}

TEST(Protocol, ReportSizesIdentifiersAndLimits) {
  EXPECT_EQ(hlv::OUTPUT_REPORT_SIZE, 9u);
  EXPECT_EQ(hlv::INPUT_REPORT_SIZE, 8u);
  EXPECT_EQ(hlv::REPLY_TIMEOUT_MS, 1000);
  EXPECT_EQ(hlv::CONTROLLER_VENDOR_ID, 0x2B06);
  EXPECT_EQ(hlv::CONTROLLER_PRODUCT_ID_FIRST, 0x15);
  EXPECT_EQ(hlv::CONTROLLER_PRODUCT_ID_LAST, 0x18);
  EXPECT_EQ(hlv::CONTROLLER_MIN_RELEASE, 0x0500);
  EXPECT_EQ(hlv::LEGACY_VENDOR_ID, 0x04D8);
  EXPECT_EQ(hlv::LEGACY_PRODUCT_ID, 0xF760);
  EXPECT_EQ(hlv::SENSOR_SLOTS, 4);
  EXPECT_EQ(hlv::TABLE_POINTS, 33);
  EXPECT_EQ(hlv::TABLE_POINTS_PER_MESSAGE, 6);
  EXPECT_EQ(hlv::TABLE_MESSAGES, 6);
  EXPECT_EQ(hlv::IDENTIFY_PRESENT, 0x01);
  EXPECT_EQ(hlv::IDENTIFY_CAN_CALIBRATE, 0x02);
  EXPECT_EQ(hlv::SENSOR_NAME_MAX, 7u);
}

// Byte positions inside a reply (0..7) or inside a request's argument bytes
// (request byte 2 on).
TEST(Protocol, WireLayoutsPutEveryFieldAtItsByte) {
  struct Case {
    const char* field;
    std::size_t offset, byte;
  };
  const Case cases[] = {
      {"poll value[0]", offsetof(hlv::PollReply, value), 0},
      {"poll flag[0]", offsetof(hlv::PollReply, flag), 4},
      {"MIDI cc", offsetof(hlv::MidiGroup, midiCC), 0},
      {"MIDI channel", offsetof(hlv::MidiGroup, midiChannel), 1},
      {"MIDI message", offsetof(hlv::MidiGroup, midiMessage), 2},
      {"MIDI device option", offsetof(hlv::MidiGroup, deviceOption), 3},
      {"MIDI attack filter", offsetof(hlv::MidiGroup, attackFilter), 4},
      {"MIDI decay filter", offsetof(hlv::MidiGroup, decayFilter), 5},
      {"curve bending", offsetof(hlv::CurveGroup, bending), 0},
      {"curve symmetry", offsetof(hlv::CurveGroup, symmetry), 1},
      {"curve sensor min", offsetof(hlv::CurveGroup, sensorMin), 2},
      {"curve sensor max", offsetof(hlv::CurveGroup, sensorMax), 3},
      {"curve MIDI min", offsetof(hlv::CurveGroup, midiMin), 4},
      {"curve MIDI max", offsetof(hlv::CurveGroup, midiMax), 5},
      {"table first point", offsetof(hlv::TableChunk, firstPoint), 0},
      {"table points", offsetof(hlv::TableChunk, points), 1},
      {"identify flags", offsetof(hlv::IdentifyReply, flags), 0},
      {"identify name", offsetof(hlv::IdentifyReply, name), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.offset, c.byte) << c.field;
}

}  // namespace
