// Feeds arbitrary bytes to the preset reader, both as an enciphered file and
// as plaintext: through the cipher almost every mutation dies at the magic,
// so the plaintext run is what reaches the version layouts and checksum.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <wx/mstream.h>

#include "preset/preset_stream.h"

namespace {

bool InSliderRange(const hlv::PresetSlots& slots) {
  for (const hlv::PresetSlot& s : slots)
    for (int p : s.curveParams)
      if (p < 0 || p > hlv::SLIDER_MAX)
        return false;
  return true;
}

bool SameSlots(const hlv::PresetSlots& a, const hlv::PresetSlots& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].midiChannel != b[i].midiChannel || a[i].midiCC != b[i].midiCC ||
        a[i].deviceOption != b[i].deviceOption || a[i].midiMessage != b[i].midiMessage ||
        a[i].curveParams != b[i].curveParams)
      return false;
  }
  return true;
}

// Whatever loads must save and load again unchanged, as long as the sliders
// could hold the positions.
void CheckResave(const hlv::PresetReadResult& first) {
  if (first.status != hlv::PresetStatus::Ok || !InSliderRange(first.slots))
    return;
  wxMemoryOutputStream out;
  if (!hlv::WriteEncipheredPreset(out, first.slots, [] { return 0x5A5A; }))
    std::abort();
  if (out.GetSize() != hlv::PRESET_FILE_SIZE)
    std::abort();
  wxMemoryInputStream in(out);
  const hlv::PresetReadResult second = hlv::ReadEncipheredPreset(in);
  if (second.status != hlv::PresetStatus::Ok || !SameSlots(first.slots, second.slots))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    wxMemoryInputStream file(data, size);
    CheckResave(hlv::ReadEncipheredPreset(file));
  }
  {
    wxMemoryInputStream plain(data, size);
    CheckResave(hlv::ReadPreset(plain));
  }
  return 0;
}
