/*
 * Turns the words of a command line into a sensor slot, a setting and a stored value, and carries
 * such a request as text from one process to the window. SettingByName picks the setting,
 * SettingValue reads its value, and SettingValueText and SettingValueRange write values and ranges
 * back for messages. EncodeHandOff and DecodeHandOff must agree on prefix, field order and stored
 * form, since the decoder refuses what does not fit. Failure is reported as -1, an empty string or
 * nullopt, depending on the function.
 */
#include "settings/setting_request.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "app/text.h"

namespace hlv {

namespace {

const char* const HAND_OFF_PREFIX = "hlvctl:";

// Lower case without blanks, '-' and '_'.
std::string Folded(const std::string& text) {
  std::string folded;
  for (unsigned char c : text) {
    if (c == ' ' || c == '-' || c == '_' || c == '\t') continue;
    folded += static_cast<char>(std::tolower(c));
  }
  return folded;
}

}  // namespace

int SettingByName(const std::string& name) {
  // Name and label are folded alike, so "sensor-min" and "Sensor Min" both become "sensormin"; a
  // name of only blanks and dashes folds to nothing and is refused.
  const std::string folded = Folded(name);
  if (folded.empty()) return -1;
  for (int j = 0; j <= SETTING_MIDI_CC; ++j) {
    if (folded == Folded(DescriptionOf(j).label)) return j;
  }
  if (folded == "channel") return SETTING_MIDI_CHANNEL;
  if (folded == "message") return SETTING_MIDI_MESSAGE;
  if (folded == "cc") return SETTING_MIDI_CC;
  return -1;
}

std::string SettingName(int setting) {
  // The device option is named nowhere the user sets it.
  if (setting >= 0 && setting <= SETTING_MIDI_CC) return Tr(DescriptionOf(setting).label);
  return std::string();
}

std::optional<int> SettingValue(int setting, const std::string& text) {
  // The number the window shows beside the slider: "-87", "50%".
  if (setting >= 0 && setting < CURVE_PARAMS) return RawValueFromText(setting, text);
  // Channels are typed from 1 but stored from 0: "16" gives 15, while "0" and "17" are refused.
  if (setting == SETTING_MIDI_CHANNEL) {
    if (Folded(text) == "disable") return CHANNEL_DISABLE;
    const auto channel = WholeNumberIn(text, 1, 16);
    if (channel) return *channel - 1;
    return std::nullopt;
  }
  if (setting == SETTING_MIDI_MESSAGE) {
    // A command line names them in English, whatever the user's language.
    const std::vector<std::string> items = MidiMessageNames();
    for (size_t i = 0; i < items.size(); ++i) {
      if (Folded(items[i]) == Folded(text)) return static_cast<int>(i);
    }
    return std::nullopt;
  }
  // The controller number is stored as typed, so no conversion follows the range check.
  if (setting == SETTING_MIDI_CC) return WholeNumberIn(text, 0, MIDI_CC_COUNT - 1);
  return std::nullopt;
}

std::string SettingValueText(int setting, int value) {
  // at() throws std::out_of_range for an index outside the list, so value must be a stored index,
  // not the channel number a user types.
  if (setting == SETTING_MIDI_CHANNEL) return MidiChannelItems().at(static_cast<size_t>(value));
  if (setting == SETTING_MIDI_MESSAGE) return MidiMessageItems().at(static_cast<size_t>(value));
  if (setting >= 0 && setting < CURVE_PARAMS) return ShownTextWithUnit(setting, value);
  return std::to_string(value);
}

std::string SettingValueRange(int setting) {
  if (setting >= 0 && setting < CURVE_PARAMS) return ShownRangeText(setting);
  // TRANSLATORS: the values hlvctl takes for a MIDI channel; %s is the word
  // typed to switch the sensor off, which stays as it is.
  if (setting == SETTING_MIDI_CHANNEL) return FillIn(Tr("1..16 or %s"), {"disable"});
  if (setting == SETTING_MIDI_MESSAGE) {
    std::string list;
    for (const std::string& item : MidiMessageNames()) list += (list.empty() ? "" : ", ") + item;
    return list;
  }
  return "0..127";
}

// Stores the value without a range check, so it must already be in stored form, as SettingValue
// returns it; a setting outside 0..SETTING_MIDI_CC changes nothing.
void SetSetting(SlotValues& values, int setting, int value) {
  // A request never carries the device option.
  if (setting >= 0 && setting <= SETTING_MIDI_CC) SettingField(values, setting) = value;
}

int ResolveSensor(const std::string& sensor, const MidiSensorNames& names,
                  const std::array<bool, SENSOR_SLOTS>& present) {
  const auto number = WholeNumberIn(sensor, 0, SENSOR_SLOTS - 1);
  // A number in range is final: an absent slot gives -1 without trying the names, so a sensor
  // named "2" cannot be reached by that name. Other words, an out-of-range "7" included, are
  // compared with the names.
  if (number) return present[static_cast<size_t>(*number)] ? *number : -1;
  std::string lower = sensor;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    std::string name = names[static_cast<size_t>(s)];
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // When two present sensors share a name, the lower slot wins.
    if (present[static_cast<size_t>(s)] && !name.empty() && name == lower) return s;
  }
  return -1;
}

// Fields are separated by newlines: channel 3 for sensor "Nod" becomes "hlvctl:set", "Nod", "8"
// and "2" on four lines, the channel being setting 8 with stored index 2.
std::string EncodeHandOff(const SettingRequest& request) {
  if (request.kind == SettingRequest::Kind::Shape) {
    return std::string(HAND_OFF_PREFIX) + "shape\n" + request.sensor + "\n" + request.shape;
  }
  return std::string(HAND_OFF_PREFIX) + "set\n" + request.sensor + "\n" + std::to_string(request.setting) + "\n" +
         std::to_string(request.value);
}

// rfind from position 0 can match only at the very start, which makes this a prefix test without
// searching the whole text.
bool IsHandedRequest(const std::string& text) { return text.rfind(HAND_OFF_PREFIX, 0) == 0; }

std::optional<SettingRequest> DecodeHandOff(const std::string& text) {
  if (!IsHandedRequest(text)) return std::nullopt;
  std::vector<std::string> fields;
  std::istringstream in(text.substr(std::string(HAND_OFF_PREFIX).size()));
  for (std::string field; std::getline(in, field, '\n');) fields.push_back(field);
  SettingRequest request;
  if (fields.size() == 3 && fields[0] == "shape" && !fields[1].empty() && !fields[2].empty()) {
    request.kind = SettingRequest::Kind::Shape;
    request.sensor = fields[1];
    request.shape = fields[2];
    return request;
  }
  if (fields.size() != 4 || fields[0] != "set" || fields[1].empty()) return std::nullopt;
  // The upper bound keeps the device option, which comes after the MIDI settings, out of a handed
  // request.
  const auto setting = WholeNumberIn(fields[2], 0, SETTING_MIDI_CC);
  if (!setting) return std::nullopt;
  // The value travels as stored: a channel as its index, a curve setting as
  // the controller's number.
  const auto stored = *setting == SETTING_MIDI_CHANNEL    ? WholeNumberIn(fields[3], 0, CHANNEL_DISABLE)
                      : *setting == SETTING_MIDI_MESSAGE ? WholeNumberIn(fields[3], 0, MIDI_MESSAGE_COUNT - 1)
                      : *setting < CURVE_PARAMS          ? WholeNumberIn(fields[3], 0, SLIDER_MAX)
                                                         : SettingValue(*setting, fields[3]);
  // SettingValue would read a channel "2" as the typed number and return 1, so only the controller
  // number, which is the same typed and stored, goes through it.
  if (!stored) return std::nullopt;
  request.sensor = fields[1];
  request.setting = *setting;
  request.value = *stored;
  return request;
}

}  // namespace hlv
