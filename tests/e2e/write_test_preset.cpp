// Writes a preset file with the program's own writer:
//   write_test_preset FILE [SLOT:CHANNEL,CC,OPTION,MESSAGE,S0,S1,S2,S3,S4,S5,S6,S7]...
// Slots not named keep their defaults.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/init.h>
#include <wx/wfstream.h>

#include "preset/preset_stream.h"

// Starts from the default slots and applies the arguments left to right, so a slot named twice
// keeps its last values. FILE is opened only after every argument has parsed, so a bad one leaves
// it untouched.
int main(int argc, char** argv) {
  wxInitializer init;
  if (argc < 2) {
    fprintf(stderr, "usage: write_test_preset FILE [SLOT:CHANNEL,CC,OPTION,MESSAGE,S0..S7]...\n");
    return 2;
  }
  hlv::PresetSlots slots = hlv::DefaultPresetSlots();
  for (int i = 2; i < argc; ++i) {
    int slot, v[12];
    // 13 conversions are the slot plus 12 values; testing the count first keeps an unset slot from
    // being compared or used as an index.
    if (sscanf(argv[i], "%d:%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &slot, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
               &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]) != 13 ||
        slot < 0 || slot >= hlv::SENSOR_SLOTS) {
      fprintf(stderr, "write_test_preset: cannot read %s\n", argv[i]);
      return 2;
    }
    slots[slot].midiChannel = v[0];
    slots[slot].midiCC = v[1];
    slots[slot].deviceOption = v[2];
    slots[slot].midiMessage = v[3];
    // S0 to S7 come from v[4] to v[11].
    for (int j = 0; j < 8; ++j) slots[slot].curveParams[j] = v[4 + j];
  }
  wxFileOutputStream file(argv[1]);
  // Close comes last so that an error while closing also yields exit status 1.
  if (!file.IsOk() || !hlv::WriteEncipheredPreset(file, slots) || !file.Close()) {
    fprintf(stderr, "write_test_preset: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
