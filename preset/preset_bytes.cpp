/*
 * Turns the bytes of a preset into slots, names and a status, and words what went wrong for the
 * user. The caller either names the kind or lets the bytes decide, in which case the enciphered
 * reader goes first and the readable one follows if that fails and the bytes begin as JSON. A
 * result starts out Corrupt with default slots and names, so an early return sets just what
 * differs. PresetSlotsProblem works on slots alone, without a read result.
 */
#include "preset/preset_bytes.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "app/text.h"
#include "settings/midi_rules.h"
#include "settings/slot_description.h"

namespace hlv {

SensorNames DefaultSensorNames() {
  SensorNames names;
  for (int s = 0; s < SENSOR_SLOTS; ++s) names[size_t(s)] = defaultSensorNames[s];
  return names;
}

PresetBytesResult ReadPresetBytesOfKind(const std::vector<uint8_t>& bytes, PresetKind kind) {
  PresetBytesResult result;
  if (kind == PresetKind::Enciphered) {
    const PresetReadResult preset = ReadEncipheredPresetBytes(bytes.data(), bytes.size());
    result.status = preset.status == PresetStatus::Ok      ? PresetFileStatus::Ok
                    : preset.status == PresetStatus::Newer ? PresetFileStatus::Newer
                                                           : PresetFileStatus::Corrupt;
    // After a failure the slots keep their defaults, so callers must go by the status.
    if (result.status == PresetFileStatus::Ok) result.slots = preset.slots;
    return result;
  }

  // ReadPresetFile fetches up to one byte over this limit, so a larger file arrives as 1048577
  // bytes and is refused here, still Corrupt, instead of being parsed cut short.
  if (bytes.size() > READABLE_PRESET_MAX_BYTES) {
    result.detail = Tr("too large for a preset");
    return result;
  }
  JsonPresetResult preset = ReadJsonPreset(std::string(bytes.begin(), bytes.end()));
  if (!preset.ok) {
    result.status = preset.newer ? PresetFileStatus::Newer : PresetFileStatus::Corrupt;
    result.detail = preset.error;
    return result;
  }
  result.status = PresetFileStatus::Ok;
  result.warnings = std::move(preset.warnings);
  result.slots = preset.slots;
  result.names = preset.names;
  return result;
}

PresetBytesResult ReadPresetBytesOfEitherKind(const std::vector<uint8_t>& bytes) {
  // Enciphered bytes decipher to a magic number and a checksum, which text
  // does not; whatever is not such a preset is taken as the readable kind.
  PresetBytesResult enciphered = ReadPresetBytesOfKind(bytes, PresetKind::Enciphered);
  // Newer returns here too: its magic number matched, and a try as text would lose the version
  // message.
  if (enciphered.status != PresetFileStatus::Corrupt) return enciphered;
  // The uint8_t parameter keeps c in 0..255; std::isspace is undefined for other negative values
  // than EOF.
  const auto text = std::find_if(bytes.begin(), bytes.end(), [](uint8_t c) { return !std::isspace(c); });
  // Empty or blank input leaves text at the end, so that test must come before the dereference.
  if (text == bytes.end() || (*text != '{' && *text != '[')) return enciphered;
  return ReadPresetBytesOfKind(bytes, PresetKind::Readable);
}

std::vector<std::string> PresetLoadFailure(const PresetBytesResult& preset, const std::string& path) {
  switch (preset.status) {
    case PresetFileStatus::Ok:
      return {};
    case PresetFileStatus::Newer:
      return {Tr("Unable to load preset file: it was saved by a newer version")};
    case PresetFileStatus::Unreadable:
    case PresetFileStatus::Corrupt:
      break;
  }
  return {preset.detail.empty() ? FillIn(Tr("Cannot load preset file \"%s\""), {path})
                                : FillIn(Tr("Cannot load preset file \"%1$s\": %2$s"), {path, preset.detail}),
          Tr("Error: corrupt or invalid preset file")};
}

namespace {

// Every setting's range starts at 0.
std::string OutOfRange(int slot, const std::string& key, int value, int last) {
  // The key is a preset's: it stays as the file spells it.
  return FillIn(Tr("slot %1$s: \"%2$s\" is %3$s, not in 0..%4$s"),
                {std::to_string(slot), key, std::to_string(value), std::to_string(last)});
}

}  // namespace

std::string PresetSlotsProblem(const PresetSlots& slots) {
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    const PresetSlot& slot = slots[std::size_t(s)];
    const int setting = FirstSettingOutOfRange(slot);
    // A negative index means the whole slot is in range.
    if (setting < 0) continue;
    const SlotSettingDescription& d = DescriptionOf(setting);
    return OutOfRange(s, d.presetKey, RawSettingOf(slot, setting), d.rawMax);
  }
  return std::string();
}

}  // namespace hlv
