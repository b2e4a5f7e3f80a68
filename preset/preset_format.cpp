#include "preset/preset_format.h"

#include <algorithm>
#include <vector>

#include <wx/datstrm.h>
#include <wx/debug.h>

#include "preset/xtea_stream.h"
#include "preset_cipher.h"
#include "settings/midi_rules.h"

namespace hlv {

namespace {

constexpr int PRESET_NEWER_VERSION = PRESET_VERSION + 1;
constexpr int PRESET_RECORD_SLIDERS_OFFSET = 4;  // channel, cc, option, message
constexpr int PRESET_V2_WORDS = 10;              // channel, cc, option, message, six sliders
constexpr int PRESET_V1_WORDS = 9;               // as version 2 without the message
constexpr int PRESET_OLD_SLIDERS = 6;            // versions 1 and 2 stop before the filters

// Narrows to int32 the way two's-complement hardware does, without relying on
// implementation-defined conversions.
int32_t WrapToInt32(int64_t v) {
  const uint32_t u = uint32_t(uint64_t(v));
  return u <= uint32_t(INT32_MAX) ? int32_t(u) : int32_t(int64_t(u) - (int64_t(1) << 32));
}

// Reads little-endian words and remembers whether every read delivered all
// its bytes; once one falls short, all later reads count as failed.
class WordReader {
 public:
  explicit WordReader(wxInputStream& in) : in(in), data(in) {}

  bool Word(uint32_t& w) {
    w = 0;
    if (ok) {
      data.Read32(&w, 1);
      ok = in.LastRead() == sizeof w;
    }
    return ok;
  }

  bool Byte(uint8_t& b) {
    b = 0;
    if (ok) {
      data.Read8(&b, 1);
      ok = in.LastRead() == sizeof b;
    }
    return ok;
  }

  bool Ok() const { return ok; }

 private:
  wxInputStream& in;
  wxDataInputStream data;
  bool ok = true;
};

void ApplyRecord(const uint32_t* w, int version, PresetSlot& slot) {
  slot.midiChannel = int32_t(w[0]);
  slot.midiCC = int32_t(w[1]);
  slot.deviceOption = int32_t(w[2]);
  int first = PRESET_RECORD_SLIDERS_OFFSET;
  int sliders = CURVE_PARAMS;
  if (version <= 1) {
    slot.midiMessage = 0;  // no message word: sliders start one word earlier
    first = PRESET_RECORD_SLIDERS_OFFSET - 1;
    sliders = PRESET_OLD_SLIDERS;
  } else {
    slot.midiMessage = int32_t(w[3]);
    if (version == 2)
      sliders = PRESET_OLD_SLIDERS;
  }
  // Sliders the file does not hold keep the defaults (the filters: 0, 0).
  for (int i = 0; i < sliders; ++i)
    slot.sliderPositions[size_t(i)] = PermilleToSlider(int32_t(w[first + i]), version);
}

// The MIDI fields are indices into the window's lists and the device option
// travels to the controller as one byte; anything else cannot be shown or sent.
bool FieldsInRange(const PresetSlot& slot) {
  return slot.midiChannel >= 0 && slot.midiChannel < MIDI_CHANNEL_COUNT && slot.midiMessage >= 0 &&
         slot.midiMessage < MIDI_MESSAGE_COUNT && slot.midiCC >= 0 && slot.midiCC < MIDI_CC_COUNT &&
         slot.deviceOption >= 0 && slot.deviceOption <= MAX_DEVICE_OPTION;
}

}  // namespace

PresetSlot DefaultPresetSlot(int slot) {
  PresetSlot s;
  wxCHECK_MSG(slot >= 0 && slot < SENSOR_SLOTS, s, "sensor slot out of range");
  s.midiChannel = 0;
  s.midiCC = defaultMidiCC[size_t(slot)];
  s.deviceOption = DEFAULT_DEVICE_OPTION;
  s.midiMessage = 0;
  s.sliderPositions = sensitivityDefaults;
  return s;
}

PresetSlots DefaultPresetSlots() {
  PresetSlots slots;
  for (int i = 0; i < SENSOR_SLOTS; ++i)
    slots[size_t(i)] = DefaultPresetSlot(i);
  return slots;
}

int32_t SliderToPermille(int position) {
  // The sliders cannot leave 0..254; clamping keeps the file on 0..1000.
  const int p = std::clamp(position, 0, SLIDER_MAX);
  // floor((p*1000 + 127) / 254): exact in integers for non-negative p.
  return int32_t((p * 1000 + SLIDER_MAX / 2) / SLIDER_MAX);
}

int PermilleToSlider(int32_t value, int version) {
  // The stored value is any int32, so value*254 can overflow 32 bits. The
  // product is formed in 64 bits and then wrapped to 32 bits as two's-
  // complement arithmetic would, so out-of-range values give what the 32-bit
  // formula gives, without undefined behaviour. Values of magnitude up to
  // about 8.4 million are not affected. The division truncates toward zero.
  const int64_t rounding = version >= PRESET_VERSION ? 500 : 0;
  const int32_t scaled = WrapToInt32(int64_t(value) * SLIDER_MAX + rounding);
  return scaled / 1000;
}

bool WritePreset(wxOutputStream& plain, const PresetSlots& slots, const std::function<int()>& random) {
  wxDataOutputStream data(plain);  // little-endian by default
  bool ok = true;
  auto put = [&](uint32_t w) {
    data.Write32(w);
    ok = ok && plain.IsOk() && plain.LastWrite() == sizeof w;
  };

  for (int i = 0; i < PRESET_FILLER_WORDS; ++i)
    put(uint32_t(random()));
  put(PRESET_MAGIC);
  put(uint32_t(PRESET_VERSION));
  put(0);  // reserved
  data.Write8(uint8_t(slots.size()));
  ok = ok && plain.IsOk() && plain.LastWrite() == 1;

  uint32_t checksum = PRESET_CHECKSUM_SEED;
  auto putChecked = [&](int32_t v) {
    put(uint32_t(v));
    checksum ^= uint32_t(v);
  };
  for (const PresetSlot& s : slots) {
    putChecked(s.midiChannel);
    putChecked(s.midiCC);
    putChecked(s.deviceOption);
    putChecked(s.midiMessage);
    for (int pos : s.sliderPositions)
      putChecked(SliderToPermille(pos));
  }
  put(checksum);
  return ok;
}

bool WriteEncipheredPreset(wxOutputStream& file, const PresetSlots& slots, const std::function<int()>& random) {
  XteaOutputStream cipher(file, PresetCipherKey, PresetCipherIV);
  const bool written = WritePreset(cipher, slots, random);
  // Close() sends the final partial block; its failure counts as well.
  const bool closed = cipher.Close();
  return written && closed && file.IsOk();
}

PresetReadResult ReadPreset(wxInputStream& plain) {
  PresetReadResult result;
  WordReader in(plain);

  uint32_t word = 0;
  for (int i = 0; i < PRESET_FILLER_WORDS; ++i)
    in.Word(word);
  if (!in.Word(word) || word != PRESET_MAGIC)
    return result;

  uint32_t version = 0, reserved = 0;
  in.Word(version);
  in.Word(reserved);
  if (!in.Ok())
    return result;
  result.version = int32_t(version);
  if (result.version >= PRESET_NEWER_VERSION) {
    result.status = PresetStatus::Newer;
    return result;
  }

  size_t words = 0;
  int records = 0;  // slot records present in the file
  if (result.version <= 1) {
    words = PRESET_V1_WORDS;
    records = 1;
  } else if (result.version == 2) {
    words = PRESET_V2_WORDS;
    records = 1;
  } else if (result.version == 3) {
    words = 2 * PRESET_RECORD_WORDS;
    records = 2;
  } else {
    uint8_t n = 0;
    if (!in.Byte(n))
      return result;
    records = n;
    words = size_t(n) * PRESET_RECORD_WORDS;
  }

  std::vector<uint32_t> buffer(words);
  uint32_t checksum = PRESET_CHECKSUM_SEED;
  for (uint32_t& w : buffer) {
    in.Word(w);
    checksum ^= w;
  }
  uint32_t stored = 0;
  if (!in.Word(stored) || stored != checksum)
    return result;

  // Records beyond the fourth were only part of the checksum.
  result.coveredSlots = std::min(records, SENSOR_SLOTS);
  PresetSlots slots = DefaultPresetSlots();
  for (int i = 0; i < result.coveredSlots; ++i) {
    ApplyRecord(buffer.data() + size_t(i) * PRESET_RECORD_WORDS, result.version, slots[size_t(i)]);
    if (!FieldsInRange(slots[size_t(i)])) {
      result.coveredSlots = 0;
      return result;
    }
  }
  result.slots = slots;
  result.status = PresetStatus::Ok;
  return result;
}

PresetReadResult ReadEncipheredPreset(wxInputStream& file) {
  XteaInputStream cipher(file, PresetCipherKey, PresetCipherIV);
  return ReadPreset(cipher);
}

}  // namespace hlv
