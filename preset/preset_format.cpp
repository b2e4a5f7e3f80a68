#include "preset/preset_format.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "preset/xtea_cipher.h"
#include "preset_cipher.h"
#include "settings/midi_rules.h"
#include "settings/slot_description.h"

namespace hlv {

namespace {

constexpr int PRESET_NEWER_VERSION = PRESET_VERSION + 1;
constexpr int RECORDS_COUNTED = -1;  // a count byte before the records says how many

// The layouts the reader knows. A record is channel, cc, option, the message
// when the layout has one, then as many slider positions as the record has
// words left; sliders it lacks keep their defaults. Versions below the first
// are read as the first.
struct PresetLayout {
  int version;
  int wordsPerRecord;
  int records;  // or RECORDS_COUNTED
  bool hasMessage;
};
constexpr PresetLayout presetLayouts[] = {
    {1, 9, 1, false},                              // slot 0, six sliders
    {2, 10, 1, true},                              // slot 0, six sliders
    {3, PRESET_RECORD_WORDS, 2, true},             // slots 0 and 1
    {4, PRESET_RECORD_WORDS, RECORDS_COUNTED, true},  // the writer's
};
static_assert(std::size(presetLayouts) == PRESET_VERSION, "one layout per version up to the writer's");

const PresetLayout& LayoutOf(int version) {
  const int index = std::clamp(version, 1, PRESET_VERSION) - 1;
  return presetLayouts[index];
}

// Narrows to int32 the way two's-complement hardware does, without relying on
// implementation-defined conversions.
int32_t WrapToInt32(int64_t v) {
  const uint32_t u = uint32_t(uint64_t(v));
  return u <= uint32_t(INT32_MAX) ? int32_t(u) : int32_t(int64_t(u) - (int64_t(1) << 32));
}

// Reads little-endian words and remembers whether every read found all its
// bytes; once one falls short, all later reads count as failed.
class WordReader {
 public:
  WordReader(const uint8_t* data, size_t size) : data(data), size(size) {}

  bool Word(uint32_t& w) {
    w = 0;
    ok = ok && size - next >= sizeof w;
    if (ok) {
      for (size_t i = 0; i < sizeof w; ++i) w |= uint32_t(data[next + i]) << (8 * i);
      next += sizeof w;
    }
    return ok;
  }

  bool Byte(uint8_t& b) {
    b = 0;
    ok = ok && next < size;
    if (ok) b = data[next++];
    return ok;
  }

  bool Ok() const { return ok; }

 private:
  const uint8_t* data;
  size_t size;
  size_t next = 0;
  bool ok = true;
};

// A slot's record as the writer stores it: the layout of the writer's version.
static_assert(PRESET_RECORD_WORDS == 4 + CURVE_PARAMS, "channel, cc, option, message, then the curve parameters");

std::array<int32_t, PRESET_RECORD_WORDS> RecordWords(const PresetSlot& s) {
  std::array<int32_t, PRESET_RECORD_WORDS> words{s.midiChannel, s.midiCC, s.deviceOption, s.midiMessage};
  for (int i = 0; i < CURVE_PARAMS; ++i)
    words[size_t(4 + i)] = SliderToPermille(s.curveParams[size_t(i)]);
  return words;
}

void ApplyRecord(const uint32_t* w, const PresetLayout& layout, int version, PresetSlot& slot) {
  slot.midiChannel = int32_t(w[0]);
  slot.midiCC = int32_t(w[1]);
  slot.deviceOption = int32_t(w[2]);
  slot.midiMessage = layout.hasMessage ? int32_t(w[3]) : 0;
  const int first = layout.hasMessage ? 4 : 3;
  // Sliders the file does not hold keep the defaults (the filters: 0, 0).
  for (int i = 0; first + i < layout.wordsPerRecord; ++i)
    slot.curveParams[size_t(i)] = PermilleToSlider(int32_t(w[first + i]), version);
}

// The MIDI fields are indices into the window's lists and the device option
// travels to the controller as one byte; anything else cannot be shown or sent.
bool FieldsInRange(const PresetSlot& slot) {
  for (int setting = SETTING_MIDI_CHANNEL; setting < SLOT_SETTINGS; ++setting)
    if (!RawInRange(setting, RawSettingOf(slot, setting))) return false;
  return true;
}

}  // namespace

PresetSlot DefaultPresetSlot(int slot) {
  if (slot < 0 || slot >= SENSOR_SLOTS) return PresetSlot();
  return DefaultSlotValues(slot);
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

std::vector<uint8_t> PresetBytes(const PresetSlots& slots, const std::function<int()>& random) {
  std::vector<uint8_t> bytes;
  bytes.reserve(PRESET_FILE_SIZE);
  auto put = [&bytes](uint32_t w) {  // little-endian
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
  };

  for (int i = 0; i < PRESET_FILLER_WORDS; ++i)
    put(uint32_t(random()));
  put(PRESET_MAGIC);
  put(uint32_t(PRESET_VERSION));
  put(0);  // reserved
  bytes.push_back(uint8_t(slots.size()));

  uint32_t checksum = PRESET_CHECKSUM_SEED;
  auto putChecked = [&](int32_t v) {
    put(uint32_t(v));
    checksum ^= uint32_t(v);
  };
  for (const PresetSlot& s : slots) {
    for (int32_t word : RecordWords(s))
      putChecked(word);
  }
  put(checksum);
  return bytes;
}

std::vector<uint8_t> EncipheredPresetBytes(const PresetSlots& slots, const std::function<int()>& random) {
  return XteaCfbEncipher(PresetBytes(slots, random), PresetCipherKey, PresetCipherIV);
}

PresetReadResult ReadPresetBytes(const uint8_t* data, size_t size) {
  PresetReadResult result;
  WordReader in(data, size);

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

  const PresetLayout& layout = LayoutOf(result.version);
  int records = layout.records;  // slot records present in the file
  if (records == RECORDS_COUNTED) {
    uint8_t n = 0;
    if (!in.Byte(n))
      return result;
    records = n;
  }
  const size_t words = size_t(records) * size_t(layout.wordsPerRecord);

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
    ApplyRecord(buffer.data() + size_t(i) * size_t(layout.wordsPerRecord), layout, result.version,
                slots[size_t(i)]);
    if (!FieldsInRange(slots[size_t(i)])) {
      result.coveredSlots = 0;
      return result;
    }
  }
  result.slots = slots;
  result.status = PresetStatus::Ok;
  return result;
}

PresetReadResult ReadEncipheredPresetBytes(const uint8_t* data, size_t size) {
  // Nothing after the largest preset is read.
  const std::vector<uint8_t> plain =
      XteaCfbDecipher(data, std::min(size, PRESET_MAX_READ_SIZE), PresetCipherKey, PresetCipherIV);
  return ReadPresetBytes(plain.data(), plain.size());
}

}  // namespace hlv
