/*
 * Turns the per-slot settings of the emulated controllers into text lines and back. Loading
 * handles one line at a time, and a line takes effect whole or not at all, so a bad one costs only
 * itself. Saving writes a neighbouring file first and then renames it over the real one. Both
 * directions treat the midi and curve groups as raw bytes, so the field order of those structs is
 * the file format.
 */
#include "emulator/state_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace hlv::emu {
namespace {

// The digit and length checks come before std::stoi, which therefore cannot throw. "007" gives 7,
// while "256", "-1" and "0x10" are refused.
bool ReadByte(std::istringstream& in, uint8_t& out) {
  std::string word;
  if (!(in >> word)) return false;
  if (word.empty() || word.size() > 3 || word.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const int value = std::stoi(word);
  if (value > 255) return false;
  out = static_cast<uint8_t>(value);
  return true;
}

// Needs exactly count values: too few or a leftover word fails. On failure out may already be
// partly overwritten, so pass a scratch copy.
bool ReadBytes(std::istringstream& in, uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!ReadByte(in, out[i])) return false;
  }
  std::string extra;
  return !(in >> extra);
}

// One "device D slot S GROUP values..." line; empty result when it was applied.
std::string ApplyLine(const std::string& line, std::vector<DeviceSettings>& devices) {
  std::istringstream in(line);
  std::string deviceWord, slotWord, group;
  int device = -1, slot = -1;
  if (!(in >> deviceWord >> device >> slotWord >> slot >> group) || deviceWord != "device" ||
      slotWord != "slot") {
    return "expected \"device D slot S GROUP VALUES\"";
  }
  // This limit also bounds how far one line can make the vector grow.
  if (device < 0 || device >= STATE_MAX_DEVICES) return "device number out of range";
  if (slot < 0 || slot >= SENSOR_SLOTS) return "slot number out of range";
  // Work on a copy, so that a failed read leaves devices untouched and the slot's other two groups
  // are kept.
  SlotSettings settings = device < static_cast<int>(devices.size())
                              ? devices[device][slot]
                              : FactorySettings()[slot];
  bool ok;
  if (group == "midi") {
    ok = ReadBytes(in, reinterpret_cast<uint8_t*>(&settings.midi), sizeof(MidiGroup));
  } else if (group == "curve") {
    ok = ReadBytes(in, reinterpret_cast<uint8_t*>(&settings.curve), sizeof(CurveGroup));
  } else if (group == "table") {
    ok = ReadBytes(in, settings.table.data(), settings.table.size());
  } else {
    return "unknown group \"" + group + "\"";
  }
  if (!ok) return "expected " + group + " values 0..255";
  while (static_cast<int>(devices.size()) <= device) devices.push_back(FactorySettings());
  // The loop above has made this index valid: with one device loaded, a line for device 3 first
  // adds 1, 2 and 3 with factory settings.
  devices[device][slot] = settings;
  return {};
}

void WriteBytes(std::ostream& out, const uint8_t* bytes, std::size_t count) {
  // Without the cast a uint8_t would be written as a character, not a number.
  for (std::size_t i = 0; i < count; ++i) out << ' ' << static_cast<int>(bytes[i]);
  out << '\n';
}

}  // namespace

void LoadState(const std::string& path, std::vector<DeviceSettings>& devices,
               std::vector<std::string>& warnings) {
  std::ifstream in(path);
  if (!in) {
    if (errno != ENOENT) warnings.push_back(path + ": " + std::strerror(errno));
    return;
  }
  std::string line;
  // Blank and comment lines are counted too, so warnings give the real line number.
  for (int number = 1; std::getline(in, line); ++number) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const std::string problem = ApplyLine(line, devices);
    if (!problem.empty()) {
      warnings.push_back(path + " line " + std::to_string(number) + ": " + problem + "; skipped");
    }
  }
}

bool SaveState(const std::string& path, const std::vector<DeviceSettings>& devices,
               std::string* error) {
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (!out) {
      if (error) *error = temporary + ": " + std::strerror(errno);
      return false;
    }
    out << "# breath-emulator state, written by \"make permanent\"\n";
    for (std::size_t d = 0; d < devices.size(); ++d) {
      for (int s = 0; s < SENSOR_SLOTS; ++s) {
        const SlotSettings& slot = devices[d][s];
        const std::string prefix = "device " + std::to_string(d) + " slot " + std::to_string(s);
        out << prefix << " midi";
        WriteBytes(out, reinterpret_cast<const uint8_t*>(&slot.midi), sizeof(MidiGroup));
        out << prefix << " curve";
        WriteBytes(out, reinterpret_cast<const uint8_t*>(&slot.curve), sizeof(CurveGroup));
        out << prefix << " table";
        WriteBytes(out, slot.table.data(), slot.table.size());
      }
    }
    // Flushing brings out errors of still buffered data while the old file is untouched.
    out.flush();
    if (!out) {
      if (error) *error = temporary + ": write failed";
      std::remove(temporary.c_str());
      return false;
    }
  }
  // The stream was closed at the end of the block above, so the complete file is what gets
  // renamed.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace hlv::emu
