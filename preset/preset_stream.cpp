/*
 * Moves presets between wx streams and the byte codec. A write builds the whole preset in memory
 * and hands it over in one call; a read first gathers a bounded buffer and then parses it. Layout
 * and ciphering are left to the byte functions, so the helpers here only deal with short
 * transfers.
 */
#include "preset/preset_stream.h"

#include <vector>

namespace hlv {

namespace {

bool WriteAll(wxOutputStream& out, const std::vector<uint8_t>& bytes) {
  out.Write(bytes.data(), bytes.size());
  return out.IsOk() && out.LastWrite() == bytes.size();
}

std::vector<uint8_t> ReadAtMost(wxInputStream& in, size_t limit) {
  std::vector<uint8_t> bytes(limit);
  size_t got = 0;
  // A stream may deliver less than asked before its end; read on until it
  // gives nothing.
  while (got < limit) {
    in.Read(bytes.data() + got, limit - got);
    if (in.LastRead() == 0) break;
    got += in.LastRead();
  }
  // Cuts off the unfilled tail, so the parser gets the real length; an empty stream gives an empty
  // vector.
  bytes.resize(got);
  return bytes;
}

}  // namespace

bool WritePreset(wxOutputStream& plain, const PresetSlots& slots, const std::function<int()>& random) {
  return WriteAll(plain, PresetBytes(slots, random));
}

bool WriteEncipheredPreset(wxOutputStream& file, const PresetSlots& slots, const std::function<int()>& random) {
  return WriteAll(file, EncipheredPresetBytes(slots, random));
}

PresetReadResult ReadPreset(wxInputStream& plain) {
  const std::vector<uint8_t> bytes = ReadAtMost(plain, PRESET_MAX_READ_SIZE);
  return ReadPresetBytes(bytes.data(), bytes.size());
}

PresetReadResult ReadEncipheredPreset(wxInputStream& file) {
  const std::vector<uint8_t> bytes = ReadAtMost(file, PRESET_MAX_READ_SIZE);
  return ReadEncipheredPresetBytes(bytes.data(), bytes.size());
}

}  // namespace hlv
