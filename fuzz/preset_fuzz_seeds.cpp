// Writes the fuzz seed corpus into the folder given: presets from the
// program's own writer, enciphered and as plaintext.
#include <cstdio>
#include <string>

#include <wx/mstream.h>

#include "preset/preset_stream.h"

namespace {

bool Save(const std::string& path, const wxMemoryOutputStream& out) {
  std::string bytes(out.GetSize(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The close can still fail while flushing buffered bytes, so its result counts too. It stands
  // left of the &&, so the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];

  hlv::PresetSlots varied = hlv::DefaultPresetSlots();
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    // Slots 0 to 2 get channels 0, 5 and 10; slot 3 gets 16 where the formula would give 15.
    varied[size_t(s)].midiChannel = s == 3 ? 16 : s * 5;
    varied[size_t(s)].midiCC = 64 + s;
    varied[size_t(s)].midiMessage = s;
    // The modulo keeps positions within 0..SLIDER_MAX, the range the preset reader's fuzz target
    // requires before it checks that a preset saves and loads unchanged.
    for (int i = 0; i < hlv::CURVE_PARAMS; ++i)
      varied[size_t(s)].curveParams[size_t(i)] = (s * 67 + i * 31) % (hlv::SLIDER_MAX + 1);
  }

  int counter = 0;
  // A scrambled counter, not real randomness: the first call gives 0, the second 506952113, the
  // same in each run. The mask clears the top bit, so the int is never negative. All four writes
  // share the counter, so reordering them changes the bytes.
  auto random = [&counter] { return int((unsigned(counter++) * 2654435761u) & 0x7FFFFFFF); };
  bool ok = true;
  const hlv::PresetSlots defaults = hlv::DefaultPresetSlots();
  const struct {
    const char* name;
    const hlv::PresetSlots& slots;
  } presets[] = {{"default", defaults}, {"varied", varied}};
  for (const auto& p : presets) {
    wxMemoryOutputStream file, plain;
    // With ok on the right of &&, the remaining files are still attempted after a failure, and the
    // failure still reaches the exit status.
    ok = hlv::WriteEncipheredPreset(file, p.slots, random) && ok;
    ok = hlv::WritePreset(plain, p.slots, random) && ok;
    ok = Save(dir + "/" + p.name + ".hlv", file) && ok;
    ok = Save(dir + "/" + p.name + ".plain", plain) && ok;
  }
  if (!ok) {
    std::fprintf(stderr, "could not write the seed corpus to %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
