// The preset codec of preset_format.h on the toolkit's streams. The program
// itself reads and writes presets through the byte API (preset_bytes.h);
// the fuzzers and the tests drive the codec through these streams.
#pragma once

#include <cstdlib>
#include <functional>

#include <wx/stream.h>

#include "preset/preset_format.h"

namespace hlv {

// Writes the plaintext version-4 layout (273 bytes) to `plain`. Returns
// whether every byte was accepted.
bool WritePreset(wxOutputStream& plain, const PresetSlots& slots,
                 const std::function<int()>& random = std::rand);

// Writes the enciphered preset to `file`. Returns true only if all 273 bytes
// reached `file` without error; on false the caller must treat what was
// written as garbage.
bool WriteEncipheredPreset(wxOutputStream& file, const PresetSlots& slots,
                           const std::function<int()>& random = std::rand);

// Parses a plaintext preset from `plain`, reading no more than the largest
// preset holds.
PresetReadResult ReadPreset(wxInputStream& plain);

// Deciphers `file` and parses it, reading no more than the largest preset
// holds.
PresetReadResult ReadEncipheredPreset(wxInputStream& file);

}  // namespace hlv
