/*
 * Plays the device side of the controller protocol in memory. Handle takes one request, fits it to
 * a fixed size, picks the command from its second byte and reads or changes the current settings;
 * a poll goes to Poll, which turns SensorMotion's input into output through the slot's table. Two
 * copies of the settings exist: writes touch only current, "make permanent" copies it to saved,
 * and PowerCycle copies saved back. Nothing here writes a file, so the owner has to call
 * TakeSaveRequest after Handle and store Saved() itself.
 */
#include "emulator/controller_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace hlv::emu {
namespace {

constexpr double PI = 3.14159265358979323846;
// Sized by their entries: a slot added without its name or CC does not compile.
constexpr const char* FACTORY_NAMES[] = {"Breath", "Bite", "Nod", "Tilt"};
constexpr uint8_t FACTORY_CC[] = {2, 1, 12, 13};
static_assert(std::size(FACTORY_NAMES) == SENSOR_SLOTS, "a factory name per sensor slot");
static_assert(std::size(FACTORY_CC) == SENSOR_SLOTS, "a factory MIDI CC per sensor slot");

// Rounds before clamping, so 126.6 gives 127 and a slightly negative value gives 0.
int ClampInput(double v) {
  return std::clamp(static_cast<int>(std::lround(v)), 0, 127);
}

// A repeatable number in 0..1 for a phrase, so swells differ in strength.
double PhraseStrength(long phrase) {
  // Keeps the fraction of a large sine product, so the same phrase number gives the same strength
  // on each run. Phrase 0 gives exactly 0.
  const double x = std::sin(static_cast<double>(phrase) * 12.9898) * 43758.5453;
  return x - std::floor(x);
}

std::string Hex(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", b);
  return text;
}

// Joins several remarks with "; ", since one request can be odd in more than one way. A null
// oddity means the caller does not want them.
void Note(std::string* oddity, const std::string& text) {
  if (!oddity) return;
  if (!oddity->empty()) *oddity += "; ";
  *oddity += text;
}

}  // namespace

DeviceConfig::DeviceConfig() {
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    slots[s].present = true;
    // By default only slots 2 and 3 can be calibrated; slots 0 and 1 refuse the command in Handle.
    slots[s].canCalibrate = s >= 2;
    slots[s].name = FACTORY_NAMES[s];
  }
}

Table IdentityTable() {
  Table table{};
  // Points sit four inputs apart, so the last one, at 32, would be 128; it is held at 127, the top
  // of the input range.
  for (int k = 0; k < TABLE_POINTS; ++k) table[k] = static_cast<uint8_t>(std::min(4 * k, 127));
  return table;
}

DeviceSettings FactorySettings() {
  DeviceSettings settings{};
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    settings[s].midi = MidiGroup{FACTORY_CC[s], 0, 0, 9, 0, 0};
    settings[s].curve = CurveGroup{127, 127, 0, 254, 0, 254};
    settings[s].table = IdentityTable();
  }
  return settings;
}

int ApplyTable(const Table& table, int input) {
  input = std::clamp(input, 0, 127);
  // Picks the segment that starts at or below the input. The upper limit keeps k + 1 inside the
  // table.
  const int k = std::min(input / 4, TABLE_POINTS - 2);
  const int x0 = 4 * k;
  // The last segment is only three inputs wide. For input 126, k is 31, x0 is 124 and x1 is 127,
  // so the identity table gives 124 + 3 * 2 / 3 = 126. With x1 at 128, input 127 would come out as
  // 126.
  const int x1 = (k + 1 == TABLE_POINTS - 1) ? 127 : 4 * (k + 1);
  const double y0 = table[k];
  const double y1 = table[k + 1];
  const double y = y0 + (y1 - y0) * (input - x0) / (x1 - x0);
  return std::clamp(static_cast<int>(std::lround(y)), 0, 255);
}

int SensorMotion(int slot, double t) {
  switch (slot % SENSOR_SLOTS) {
    case 0: {  // breath: a swell over 4.5 s, then 1.5 s to take a breath
      const double phraseLength = 6.0;
      const long phrase = static_cast<long>(std::floor(t / phraseLength));
      // Position within the swell, where 1 or more means the rest. At t = 7 the phrase is 1 and p
      // is 1 / 4.5, about 0.22; from t = 10.5 to 12 the result is 0.
      const double p = (t - phrase * phraseLength) / 4.5;
      if (p >= 1.0) return 0;
      const double envelope = std::pow(std::sin(PI * p), 1.5);
      // The peak lies between 85 and 125 and the vibrato adds up to 3, so the sum can reach just
      // past 127 and relies on ClampInput.
      const double strength = 85.0 + 40.0 * PhraseStrength(phrase);
      const double vibrato = 3.0 * std::sin(2 * PI * 5.0 * t);
      return ClampInput(envelope * (strength + vibrato));
    }
    case 1: {  // bite: a short squeeze every few seconds
      // The squeeze fills the first 0.9 s of each 3.7 s. At t = 4.15 the remainder is 0.45, q is
      // 0.5 and the bite peaks at 100.
      const double q = std::fmod(t, 3.7) / 0.9;
      if (q >= 1.0) return 0;
      const double s = std::sin(PI * q);
      return ClampInput(100.0 * s * s);
    }
    case 2:  // nod: a slow swing around the middle
      return ClampInput(64.0 + 45.0 * std::sin(2 * PI * t / 5.0));
    default:  // tilt: a drift with a slight wobble
      return ClampInput(64.0 + 30.0 * std::sin(2 * PI * t / 9.0) +
                        12.0 * std::sin(2 * PI * t / 2.3));
  }
}

EmulatedController::EmulatedController(DeviceConfig config_, DeviceSettings saved_)
    : config(std::move(config_)), current(saved_), saved(saved_) {
  lastPolled.fill(-1);
}

bool EmulatedController::SameSettings(const DeviceSettings& a, const DeviceSettings& b) {
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    // Comparing raw bytes is exact only while both groups have no padding; a field that introduces
    // padding would need a comparison by member.
    if (std::memcmp(&a[s].midi, &b[s].midi, sizeof(MidiGroup)) != 0 ||
        std::memcmp(&a[s].curve, &b[s].curve, sizeof(CurveGroup)) != 0 ||
        a[s].table != b[s].table) {
      return false;
    }
  }
  return true;
}

bool EmulatedController::TakeSaveRequest() {
  // Reading the request also clears it, so one "make permanent" leads to one save.
  const bool requested = saveRequested;
  saveRequested = false;
  return requested;
}

void EmulatedController::PowerCycle() {
  current = saved;
  calibratedSinceSave = false;
  saveRequested = false;
  // Forces the next automatic poll to flag its value as changed. The live modes are left alone, so
  // a fixed or switched-off slot stays so across a power cycle.
  lastPolled.fill(-1);
}

void EmulatedController::SetLive(int slot, LiveMode mode, int value) {
  live[slot] = LiveControl{mode, value};
  lastPolled[slot] = -1;
}

Reply EmulatedController::Poll(double nowSeconds) {
  // Values come first and change flags follow: slot 2 has its value in reply[2] and its flag in
  // reply[SENSOR_SLOTS + 2]. Absent slots and those set to Off keep 0 in both.
  Reply reply{};
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    if (!config.slots[s].present) continue;
    switch (live[s].mode) {
      case LiveMode::Fixed:
        reply[s] = static_cast<uint8_t>(live[s].value);
        reply[SENSOR_SLOTS + s] = 1;
        break;
      case LiveMode::Off:
        break;
      case LiveMode::Auto: {
        const int value = ApplyTable(current[s].table, SensorMotion(s, nowSeconds));
        reply[s] = static_cast<uint8_t>(value);
        // The flag compares the table's output, not the sensor input, so motion that the table
        // flattens is not reported. The starting value of -1 differs from any output, which makes
        // the first poll flag its value.
        reply[SENSOR_SLOTS + s] = value != lastPolled[s] ? 1 : 0;
        lastPolled[s] = value;
        break;
      }
    }
  }
  return reply;
}

Reply EmulatedController::Handle(const std::vector<uint8_t>& request, double nowSeconds,
                                 std::string* oddity) {
  Request req{};
  // A short request is filled up with zeros and a long one is cut, so the code below can read
  // fixed positions. The wrong size is noted, yet the request is still carried out.
  std::copy_n(request.begin(), std::min(request.size(), req.size()), req.begin());
  if (request.size() != OUTPUT_REPORT_SIZE) {
    Note(oddity, "request of " + std::to_string(request.size()) + " bytes, expected " +
                     std::to_string(OUTPUT_REPORT_SIZE));
  }
  if (req[0] != 0) Note(oddity, "report id " + Hex(req[0]) + ", expected 0x00");

  Reply reply{};
  const uint8_t cmd = req[1];
  const uint8_t* args = req.data() + 2;
  // The low two bits are the slot only as long as the command groups start at multiples of four.
  const int slot = cmd & 0x03;

  if (cmd == CMD_POLL) return Poll(nowSeconds);
  if (cmd >= CMD_READ_MIDI && cmd < CMD_READ_MIDI + SENSOR_SLOTS) {
    std::memcpy(reply.data(), &current[slot].midi, sizeof(MidiGroup));
  } else if (cmd >= CMD_READ_CURVE && cmd < CMD_READ_CURVE + SENSOR_SLOTS) {
    std::memcpy(reply.data(), &current[slot].curve, sizeof(CurveGroup));
  } else if (cmd >= CMD_WRITE_MIDI && cmd < CMD_WRITE_MIDI + SENSOR_SLOTS) {
    std::memcpy(&current[slot].midi, args, sizeof(MidiGroup));
  } else if (cmd >= CMD_WRITE_CURVE && cmd < CMD_WRITE_CURVE + SENSOR_SLOTS) {
    std::memcpy(&current[slot].curve, args, sizeof(CurveGroup));
  } else if (cmd >= CMD_WRITE_TABLE && cmd < CMD_WRITE_TABLE + SENSOR_SLOTS) {
    TableChunk chunk;
    std::memcpy(&chunk, args, sizeof chunk);
    // Checked before anything is written, because the starting point comes straight from the
    // request.
    if (chunk.firstPoint >= TABLE_POINTS) {
      Note(oddity, "table chunk starting at point " + std::to_string(chunk.firstPoint) +
                       " of " + std::to_string(TABLE_POINTS) + "; ignored");
    } else {
      // Points past the end are the padding of the last chunk.
      for (int i = 0; i < TABLE_POINTS_PER_MESSAGE && chunk.firstPoint + i < TABLE_POINTS; ++i) {
        current[slot].table[chunk.firstPoint + i] = chunk.points[i];
      }
    }
  } else if (cmd == CMD_MAKE_PERMANENT) {
    saved = current;
    calibratedSinceSave = false;
    saveRequested = true;
  } else if (cmd == CMD_QUERY_CHANGES) {
    reply[0] = HasUnsavedChanges() ? 1 : 0;
  } else if (cmd >= CMD_CALIBRATE && cmd < CMD_CALIBRATE + SENSOR_SLOTS) {
    if (config.slots[slot].present && config.slots[slot].canCalibrate) {
      // No calibration result is kept; the flag alone makes HasUnsavedChanges true until the next
      // save or power cycle.
      calibratedSinceSave = true;
    } else {
      Note(oddity, "calibrate for slot " + std::to_string(slot) + ", which cannot be calibrated");
    }
  } else if (cmd >= CMD_IDENTIFY && cmd < CMD_IDENTIFY + SENSOR_SLOTS) {
    const SlotIdentity& id = config.slots[slot];
    // An absent slot answers with zeros throughout, so its present bit is clear.
    if (id.present) {
      reply[0] = IDENTIFY_PRESENT | (id.canCalibrate ? IDENTIFY_CAN_CALIBRATE : 0);
      // A seven-byte name fills the reply and goes without a terminating 0.
      std::memcpy(reply.data() + 1, id.name.data(), std::min(id.name.size(), SENSOR_NAME_MAX));
    }
  } else if (cmd > CMD_IDENTIFY + SENSOR_SLOTS - 1 || (cmd >= CMD_CALIBRATE + SENSOR_SLOTS && cmd <= 0x6F) ||
             (cmd >= CMD_WRITE_TABLE + SENSOR_SLOTS && cmd <= 0x4F)) {
    Note(oddity, "command " + Hex(cmd) + " names slot " + std::to_string(cmd & 0x0F) +
                     ", which the controller does not have");
  } else {
    Note(oddity, "unknown command " + Hex(cmd));
  }
  return reply;
}

}  // namespace hlv::emu
