// Preset files: the version-4 writer and the reader for versions 1..4, on
// bytes in memory (preset_stream.h puts them on the toolkit's streams); file
// handling (dialogs, temporary file and rename, logging) stays with the window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "settings/sensor_settings.h"

namespace hlv {

constexpr uint32_t PRESET_MAGIC = 0x484C5600;  // "HLV\0" read big-endian
constexpr int32_t PRESET_VERSION = 4;          // what the writer produces
constexpr uint32_t PRESET_CHECKSUM_SEED = 0x12345678;
constexpr int PRESET_FILLER_WORDS = 16;
constexpr int PRESET_RECORD_WORDS = 12;
constexpr size_t PRESET_FILE_SIZE = 273;  // a version-4 file of four records
// The most a reader takes: a version-4 file of 255 records.
constexpr size_t PRESET_MAX_READ_SIZE = 16 * 4 + 3 * 4 + 1 + 255 * PRESET_RECORD_WORDS * 4 + 4;

// What a preset holds for one sensor slot: its values, with the curve
// parameters 0..254 in a saved preset.
using PresetSlot = SlotValues;

using PresetSlots = std::array<PresetSlot, SENSOR_SLOTS>;

// What a slot gets when a file does not cover it.
PresetSlot DefaultPresetSlot(int slot);
PresetSlots DefaultPresetSlots();

// Slider position 0..254 to the per-mille value stored in files.
int32_t SliderToPermille(int position);
// Stored per-mille value back to a slider position, by the formula of the
// file's version. Any int32 is accepted; the result may lie outside 0..254.
int PermilleToSlider(int32_t value, int version);

// The plaintext version-4 layout (273 bytes). `random` supplies the sixteen
// filler words.
std::vector<uint8_t> PresetBytes(const PresetSlots& slots, const std::function<int()>& random = std::rand);

// The same enciphered with PresetCipherKey/PresetCipherIV, final partial
// block included: the bytes of a preset file.
std::vector<uint8_t> EncipheredPresetBytes(const PresetSlots& slots,
                                           const std::function<int()>& random = std::rand);

enum class PresetStatus {
  Ok,       // slots hold the file's values (defaults where it has none)
  Corrupt,  // wrong magic, wrong checksum, the file ended early, or a MIDI
            // field or device option outside its range
  Newer,    // version 5 or more
};

struct PresetReadResult {
  PresetStatus status = PresetStatus::Corrupt;
  // Meaningful only when status is Ok; otherwise all defaults. Apply nothing
  // unless status is Ok, and nothing changes on failure.
  PresetSlots slots = DefaultPresetSlots();
  int coveredSlots = 0;  // slots 0..coveredSlots-1 came from the file
  int version = 0;       // version field as read (0 if the magic was wrong)
};

// Parses a plaintext preset. Stops after the checksum: bytes after it are
// not looked at.
PresetReadResult ReadPresetBytes(const uint8_t* data, size_t size);

// Deciphers the bytes of a preset file with PresetCipherKey/PresetCipherIV
// and parses them.
PresetReadResult ReadEncipheredPresetBytes(const uint8_t* data, size_t size);

}  // namespace hlv
