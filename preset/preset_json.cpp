#include "preset/preset_json.h"

#include <algorithm>
#include <cctype>
#include <set>

#include <nlohmann/json.hpp>

#include "app/text.h"
#include "settings/midi_rules.h"
#include "settings/slot_description.h"

namespace hlv {

namespace {

using Json = nlohmann::ordered_json;

const char* const KEY_FORMAT = "format";
const char* const KEY_VERSION = "version";
const char* const KEY_SLOTS = "slots";
const char* const KEY_SLOT = "slot";
const char* const KEY_SENSOR_NAME = "sensor name";
// A setting's key is the one the slot's description gives it.
const char* KeyOf(int setting) { return DescriptionOf(setting).presetKey; }
const char* const KEY_CHANNEL = KeyOf(SETTING_MIDI_CHANNEL);
const char* const KEY_MESSAGE = KeyOf(SETTING_MIDI_MESSAGE);
const char* const KEY_CC = KeyOf(SETTING_MIDI_CC);
const char* const KEY_DEVICE_OPTION = KeyOf(SETTING_DEVICE_OPTION);
// The controller's own numbers (0..254) of the curve settings that the
// window's scale cannot give back exactly (an odd MIDI Max of 201 shows as
// 100, which is 200): written only for those, so that a file loses nothing.
const char* const KEY_CONTROLLER_VALUES = "controller values";
// Version 1 kept the curve settings as the controller's numbers 0..254.
constexpr int VERSION_OF_CONTROLLER_NUMBERS = 1;
const char* const KEY_NUMBER = "number";
const char* const KEY_NAME = "name";
const char* const CHANNEL_OFF = "off";

// A preset nests four levels deep (the document, "slots", a slot, "MIDI
// CC"); the few more allowed let a mistake such as {"number": [2]} get the
// message that names the setting. Deeper files are refused as they are read.
constexpr std::size_t MAX_NESTING = 8;
// Keys of an object that stands where a preset has a number or a text: more
// than any object of a preset has. The place's own check refuses the object
// once the file is read; the bound keeps it small until then.
constexpr std::size_t MAX_KEYS_ELSEWHERE = 16;
// Entries a list keeps (see WatchfulBuilder): far more than the four slots.
constexpr std::size_t MAX_LIST_ENTRIES = 64;
// How much of a key or value from the file a message repeats, and of the
// JSON parser's message (which repeats the token it stopped in).
constexpr std::size_t QUOTED_BYTES = 60;
constexpr std::size_t PARSER_MESSAGE_BYTES = 200;

// The start of text, at most maxBytes and cut between characters, with
// "..." where something was left out: a message must stay one short line
// whatever the file holds.
std::string Excerpt(const std::string& text, std::size_t maxBytes = QUOTED_BYTES) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

std::string Quoted(const std::string& key) { return "\"" + Excerpt(key) + "\""; }

// "slot 1: ", before what the messages say about that slot.
std::string SlotPlace(int slot) { return FillIn(Tr("slot %s: "), {std::to_string(slot)}); }

bool IsSlotKey(const std::string& key) {
  if (key == KEY_SLOT || key == KEY_SENSOR_NAME || key == KEY_CONTROLLER_VALUES) return true;
  for (const SlotSettingDescription& setting : slotSettings) {
    if (key == setting.presetKey) return true;
  }
  return false;
}

// A problem in the text; the reader stops at the first one.
struct Invalid {
  std::string message;
};

// Invalid derives from nothing, so a handler for Json::exception or std::exception does not catch
// it; it travels up to ReadJsonPreset.
[[noreturn]] void Fail(const std::string& message) { throw Invalid{message}; }

// Where a value sits, for the messages: "slot 1: " once the slot is known.
struct Place {
  std::string prefix;
  std::string Say(const std::string& text) const { return prefix + text; }
};

const Json& Required(const Json& object, const std::string& key, const Place& at) {
  const auto found = object.find(key);
  if (found == object.end()) Fail(at.Say(FillIn(Tr("%s is missing"), {Quoted(key)})));
  return *found;
}

// A whole number first..last; anything else names the key and the range.
int IntegerIn(const Json& value, const std::string& key, int first, int last, const Place& at) {
  const std::string range = std::to_string(first) + ".." + std::to_string(last);
  if (!value.is_number_integer()) Fail(at.Say(FillIn(Tr("%1$s must be a whole number %2$s"), {Quoted(key), range})));
  const bool inRange = value.is_number_unsigned()
                           ? last >= 0 && value.get<uint64_t>() <= uint64_t(last) &&
                                 (first <= 0 || value.get<uint64_t>() >= uint64_t(first))
                           : value.get<int64_t>() >= first && value.get<int64_t>() <= last;
  if (!inRange) Fail(at.Say(FillIn(Tr("%1$s is %2$s, not in %3$s"), {Quoted(key), value.dump(), range})));
  return int(value.get<int64_t>());
}

// "MIDI Message" or "MIDI CC": {"number": n, "name": "..."} with either or
// both. names[n] is entry n's name (empty when it has none).
int NumberOrName(const Json& object, const std::string& key, const std::vector<std::string>& names,
                 const Place& at, std::vector<std::string>& warnings) {
  const int last = int(names.size()) - 1;
  if (!object.is_object())
    Fail(at.Say(FillIn(Tr("%1$s must be an object with \"number\" (0..%2$s), \"name\" or both"),
                       {Quoted(key), std::to_string(last)})));
  const auto number = object.find(KEY_NUMBER);
  const auto name = object.find(KEY_NAME);
  if (number == object.end() && name == object.end())
    Fail(at.Say(FillIn(Tr("%1$s needs \"number\" (0..%2$s), \"name\" or both"), {Quoted(key), std::to_string(last)})));

  int byNumber = -1;
  if (number != object.end()) byNumber = IntegerIn(*number, key + "\" \"number", 0, last, at);
  int byName = -1;
  std::string nameText;
  if (name != object.end()) {
    if (!name->is_string()) Fail(at.Say(FillIn(Tr("%s \"name\" must be a text"), {Quoted(key)})));
    nameText = name->get<std::string>();
    for (int i = 0; i <= last; ++i) {
      if (!names[std::size_t(i)].empty() && AsciiLower(names[std::size_t(i)]) == AsciiLower(nameText)) byName = i;
    }
  }
  if (byNumber < 0) {
    if (byName < 0) Fail(at.Say(FillIn(Tr("%1$s \"name\" %2$s is not a known name"), {Quoted(key), Quoted(nameText)})));
    return byName;
  }
  if (name != object.end() && byName != byNumber) {
    const std::string numbered = names[std::size_t(byNumber)];
    const std::string number = std::to_string(byNumber) + (numbered.empty() ? "" : " (" + numbered + ")");
    warnings.push_back(at.Say(FillIn(Tr("%1$s number %2$s and name %3$s disagree; the number is used"),
                                     {Quoted(key), number, Quoted(nameText)})));
  }
  return byNumber;
}

std::vector<std::string> CCNames() {
  std::vector<std::string> names;
  for (int n = 0; n < MIDI_CC_COUNT; ++n) names.push_back(MidiCCName(n));
  return names;
}

bool IsCurveKey(const std::string& key) {
  for (int j = 0; j < CURVE_PARAMS; ++j) {
    if (key == DescriptionOf(j).presetKey) return true;
  }
  return false;
}

// The eight curve settings: on the scale the window shows (version 2 on), or
// the controller's numbers (version 1). A controller value is taken where it
// shows as the number the file gives; a number changed by hand since wins,
// and a warning says so.
void ReadCurveSettings(const Json& entry, int version, const Place& at, PresetSlot& values,
                       std::vector<std::string>& warnings) {
  const auto controller = entry.find(KEY_CONTROLLER_VALUES);
  if (controller != entry.end() && !controller->is_object())
    Fail(at.Say(FillIn(Tr("%s must be an object"), {Quoted(KEY_CONTROLLER_VALUES)})));
  for (int j = 0; j < CURVE_PARAMS; ++j) {
    const SlotSettingDescription& d = DescriptionOf(j);
    const std::string key = d.presetKey;
    const Json& given = Required(entry, key, at);
    int raw = 0;
    int shown = 0;
    if (version == VERSION_OF_CONTROLLER_NUMBERS) {
      raw = IntegerIn(given, key, d.rawMin, d.rawMax, at);
      shown = raw;
    } else {
      shown = IntegerIn(given, key, d.scale.shownMin, d.scale.shownMax, at);
      raw = RawValue(j, shown);
    }
    if (controller != entry.end()) {
      const auto exact = controller->find(key);
      if (exact != controller->end()) {
        const std::string exactKey = std::string(KEY_CONTROLLER_VALUES) + "\" \"" + key;
        const int value = IntegerIn(*exact, exactKey, d.rawMin, d.rawMax, at);
        const bool agrees = version == VERSION_OF_CONTROLLER_NUMBERS ? value == raw : ShownValue(j, value) == shown;
        if (agrees) {
          raw = value;
        } else {
          warnings.push_back(at.Say(FillIn(Tr("%1$s is %2$s, which does not show as %3$s %4$s; %4$s is used"),
                                           {Quoted(exactKey), std::to_string(value), Quoted(key),
                                            std::to_string(shown)})));
        }
      }
    }
    values.curveParams[std::size_t(j)] = raw;
  }
}

void ReadSlot(const Json& entry, std::size_t position, int version, JsonPresetResult& result, std::set<int>& seen) {
  const Place entryPlace{"slots[" + std::to_string(position) + "]: "};
  if (!entry.is_object()) Fail(entryPlace.Say(Tr("must be an object")));
  const int slot = IntegerIn(Required(entry, KEY_SLOT, entryPlace), KEY_SLOT, 0, SENSOR_SLOTS - 1, entryPlace);
  const Place at{SlotPlace(slot)};
  if (!seen.insert(slot).second) Fail(at.Say(Tr("given twice")));

  const Json& sensorName = Required(entry, KEY_SENSOR_NAME, at);
  if (!sensorName.is_string()) Fail(at.Say(FillIn(Tr("%s must be a text"), {Quoted(KEY_SENSOR_NAME)})));

  PresetSlot values;
  ReadCurveSettings(entry, version, at, values, result.warnings);

  const Json& channel = Required(entry, KEY_CHANNEL, at);
  if (channel.is_string() && channel.get<std::string>() == CHANNEL_OFF) {
    values.midiChannel = CHANNEL_DISABLE;
  } else if (channel.is_number_integer()) {
    values.midiChannel = IntegerIn(channel, KEY_CHANNEL, 1, CHANNEL_DISABLE, at) - 1;
  } else {
    Fail(at.Say(FillIn(Tr("%s must be a whole number 1..16 or \"off\""), {Quoted(KEY_CHANNEL)})));
  }

  values.midiMessage = NumberOrName(Required(entry, KEY_MESSAGE, at), KEY_MESSAGE, MidiMessageNames(), at,
                                    result.warnings);
  values.midiCC = NumberOrName(Required(entry, KEY_CC, at), KEY_CC, CCNames(), at, result.warnings);
  values.deviceOption =
      IntegerIn(Required(entry, KEY_DEVICE_OPTION, at), KEY_DEVICE_OPTION, 0,
                DescriptionOf(SETTING_DEVICE_OPTION).rawMax, at);

  result.slots[std::size_t(slot)] = values;
  result.names[std::size_t(slot)] = sensorName.get<std::string>();
}

// Builds the document from the parser's events as nlohmann's own builder
// does, and watches them so that a hostile file costs time and memory in
// proportion to its length:
// - An object looks a key up by comparing it with each key before it, so
//   every object is kept small: a key its place does not know and a key
//   given twice are refused as soon as they are read. (The parser keeps the
//   last of two equal keys; a person who wrote both meant one of them, so
//   the reader refuses instead of guessing.)
// - Nesting deeper than MAX_NESTING is refused as soon as it is read.
// - A list keeps its first MAX_LIST_ENTRIES entries; the rest are read and
//   watched but not kept. No message can tell: the reader stops at the
//   fifth slot at the latest, and a message quotes only the start of a
//   list. Destroying a document takes memory in proportion to its longest
//   list, so this also keeps a failed allocation from recurring there.
// Each open level keeps its kind, its current key and the keys so far;
// where it sits is spelt out only for a message. (nlohmann's builder with a
// callback searches the enclosing list after every object it ends, which is
// quadratic in a long list.)
class WatchfulBuilder {
 public:
  explicit WatchfulBuilder(Json& document) : dom(document) {}

  // Each event goes on to the builder when its value is kept.
  bool null() { return !KeepScalar(-1) || dom.null(); }
  bool boolean(bool value) { return !KeepScalar(-1) || dom.boolean(value); }
  bool number_integer(Json::number_integer_t value) {
    return !KeepScalar(value >= 0 && value < SENSOR_SLOTS ? int(value) : -1) || dom.number_integer(value);
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return !KeepScalar(value < Json::number_unsigned_t(SENSOR_SLOTS) ? int(value) : -1) ||
           dom.number_unsigned(value);
  }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    return !KeepScalar(-1) || dom.number_float(value, text);
  }
  bool string(Json::string_t& value) { return !KeepScalar(-1) || dom.string(value); }
  bool binary(Json::binary_t& value) { return !KeepScalar(-1) || dom.binary(value); }
  bool start_object(std::size_t size) { return !Enter(true) || dom.start_object(size); }
  bool key(Json::string_t& key) { return !Key(key) || dom.key(key); }
  bool end_object() { return !Leave() || dom.end_object(); }
  bool start_array(std::size_t size) { return !Enter(false) || dom.start_array(size); }
  bool end_array() { return !Leave() || dom.end_array(); }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return dom.parse_error(position, token, error);  // throws it
  }

 private:
  enum class Kind {
    Document,  // the object around everything
    SlotList,  // "slots"
    Slot,      // an object in "slots"
    Choice,    // a slot's "MIDI Message" or "MIDI CC"
    ControllerValues,  // a slot's "controller values"
    Other,     // where a preset has no list or object
  };

  struct Level {
    Kind kind = Kind::Other;
    bool isObject = false;
    bool kept = true;               // in the document, not an entry beyond a list's first ones
    std::string key;                // objects: the key being read
    std::vector<std::string> keys;  // objects: the keys so far, a few at most
    std::size_t elements = 0;       // lists: the entries so far
    int slot = -1;                  // slots: the number once read, if it is one
  };

  // Counts a new value in the open level; true when the document keeps it.
  bool KeepValue() {
    if (levels.empty()) return true;
    Level& parent = levels.back();
    if (parent.isObject) return parent.kept;
    return parent.elements++ < MAX_LIST_ENTRIES && parent.kept;
  }

  // A value that is neither list nor object; slotNumber is its value when
  // that is a slot's number, else -1.
  bool KeepScalar(int slotNumber) {
    if (!levels.empty() && levels.back().kind == Kind::Slot && levels.back().key == KEY_SLOT)
      levels.back().slot = slotNumber;
    return KeepValue();
  }

  bool Enter(bool isObject) {
    if (levels.size() == MAX_NESTING)
      Fail(FillIn(Tr("lists and objects nested more than %s deep; a preset needs 4"), {std::to_string(MAX_NESTING)}));
    Level level;
    level.isObject = isObject;
    if (levels.empty()) {
      if (isObject) level.kind = Kind::Document;
    } else {
      const Level& parent = levels.back();
      if (parent.kind == Kind::Document && parent.key == KEY_SLOTS && !isObject)
        level.kind = Kind::SlotList;
      else if (parent.kind == Kind::SlotList && isObject)
        level.kind = Kind::Slot;
      else if (parent.kind == Kind::Slot && isObject && (parent.key == KEY_MESSAGE || parent.key == KEY_CC))
        level.kind = Kind::Choice;
      else if (parent.kind == Kind::Slot && isObject && parent.key == KEY_CONTROLLER_VALUES)
        level.kind = Kind::ControllerValues;
    }
    level.kept = KeepValue();
    levels.push_back(std::move(level));
    return levels.back().kept;
  }

  bool Leave() {
    const bool kept = levels.back().kept;
    levels.pop_back();
    return kept;
  }

  bool Key(const std::string& key) {
    Level& level = levels.back();
    bool known = true;
    switch (level.kind) {
      case Kind::Document:
        known = key == KEY_FORMAT || key == KEY_VERSION || key == KEY_SLOTS;
        break;
      case Kind::Slot:
        known = IsSlotKey(key);
        break;
      case Kind::Choice:
        known = key == KEY_NUMBER || key == KEY_NAME;
        break;
      case Kind::ControllerValues:
        known = IsCurveKey(key);
        break;
      case Kind::SlotList:
      case Kind::Other:
        break;
    }
    if (!known) Fail(Where() + FillIn(Tr("unknown key %s"), {Quoted(key)}));
    if (std::find(level.keys.begin(), level.keys.end(), key) != level.keys.end())
      Fail(Label() + FillIn(Tr("key %s given twice"), {Quoted(key)}));
    if (level.keys.size() == MAX_KEYS_ELSEWHERE)
      Fail(Label() + FillIn(Tr("more than %s keys in one object; no object of a preset has as many"),
                            {std::to_string(MAX_KEYS_ELSEWHERE)}));
    level.keys.push_back(key);
    level.key = key;
    return level.kept;
  }

  // Where an unknown key sits, as the messages about a slot's values say it:
  // "slot 1: " or, inside a choice, "slot 1: \"MIDI CC\": "; a slot whose
  // number is not read yet is named by its place in the list, "slots[1]: ".
  std::string Where() const {
    const std::size_t last = levels.size() - 1;
    const Kind kind = levels[last].kind;
    const bool inSlot = kind == Kind::Choice || kind == Kind::ControllerValues;
    if (kind != Kind::Slot && !inSlot) return std::string();
    const std::size_t slotLevel = kind == Kind::Slot ? last : last - 1;
    const Level& slot = levels[slotLevel];
    std::string where = slot.slot >= 0 ? SlotPlace(slot.slot)
                                       : "slots[" + std::to_string(levels[slotLevel - 1].elements - 1) + "]: ";
    if (inSlot) where += Quoted(slot.key) + ": ";
    return where;
  }

  // Where the open object sits, from the top: "slots[1] \"MIDI CC\": ".
  std::string Label() const {
    std::string label;
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
      const Level& parent = levels[i];
      if (!parent.isObject)
        label += "[" + std::to_string(parent.elements - 1) + "]";
      else
        label = label.empty() ? Excerpt(parent.key) : label + " " + Quoted(parent.key);
    }
    return label.empty() ? label : label + ": ";
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom;
  std::vector<Level> levels;
};

// nlohmann's message without its "[json.exception...] " tag.
std::string ParseErrorText(const std::exception& e) {
  std::string text = e.what();
  const std::size_t tag = text.find("] ");
  // A text starting with "[json.exception.parse_error.101] " loses that part; one without the tag
  // is returned unchanged.
  if (text.rfind("[json.exception", 0) == 0 && tag != std::string::npos) text = text.substr(tag + 2);
  return text;
}

}  // namespace

std::string WriteJsonPreset(const PresetSlots& slots, const SensorNames& names) {
  Json document;
  document[KEY_FORMAT] = JSON_PRESET_FORMAT;
  document[KEY_VERSION] = JSON_PRESET_VERSION;
  Json list = Json::array();
  const std::vector<std::string> messages = MidiMessageNames();
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    const PresetSlot& slot = slots[std::size_t(s)];
    Json entry;
    entry[KEY_SLOT] = s;
    entry[KEY_SENSOR_NAME] = names[std::size_t(s)];
    // The numbers the window shows; the controller's own where they say more.
    Json controller = Json::object();
    for (int j = 0; j < CURVE_PARAMS; ++j) {
      const int raw = slot.curveParams[std::size_t(j)];
      const int shown = ShownValue(j, raw);
      entry[KeyOf(j)] = shown;
      if (RawValue(j, shown) != raw) controller[KeyOf(j)] = raw;
    }
    if (!controller.empty()) entry[KEY_CONTROLLER_VALUES] = controller;
    if (slot.midiChannel == CHANNEL_DISABLE)
      entry[KEY_CHANNEL] = CHANNEL_OFF;
    else
      entry[KEY_CHANNEL] = slot.midiChannel + 1;
    Json message;
    message[KEY_NUMBER] = slot.midiMessage;
    if (slot.midiMessage >= 0 && slot.midiMessage < MIDI_MESSAGE_COUNT)
      message[KEY_NAME] = messages[std::size_t(slot.midiMessage)];
    entry[KEY_MESSAGE] = message;
    Json cc;
    cc[KEY_NUMBER] = slot.midiCC;
    const std::string ccName = MidiCCName(slot.midiCC);
    if (!ccName.empty()) cc[KEY_NAME] = ccName;
    entry[KEY_CC] = cc;
    entry[KEY_DEVICE_OPTION] = slot.deviceOption;
    list.push_back(entry);
  }
  document[KEY_SLOTS] = list;
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

JsonPresetResult ReadJsonPreset(const std::string& text) {
  JsonPresetResult result;
  try {
    Json document;
    try {
      WatchfulBuilder builder(document);
      Json::sax_parse(text, &builder);
    } catch (const Json::exception& e) {
      Fail(FillIn(Tr("not readable as JSON: %s"), {Excerpt(ParseErrorText(e), PARSER_MESSAGE_BYTES)}));
    }
    const Place top{""};
    if (!document.is_object()) Fail(Tr("not a readable preset: the file holds no JSON object"));

    const Json& format = Required(document, KEY_FORMAT, top);
    if (!format.is_string() || format.get<std::string>() != JSON_PRESET_FORMAT)
      Fail(FillIn(Tr("%1$s is %2$s, not %3$s"), {Quoted(KEY_FORMAT), Excerpt(format.dump()), Quoted(JSON_PRESET_FORMAT)}));
    const Json& version = Required(document, KEY_VERSION, top);
    if (!version.is_number_integer()) Fail(FillIn(Tr("%s must be a whole number"), {Quoted(KEY_VERSION)}));
    if (version.is_number_unsigned() ? version.get<uint64_t>() < 1 : version.get<int64_t>() < 1)
      Fail(FillIn(Tr("%1$s is %2$s, not 1 or more"), {Quoted(KEY_VERSION), version.dump()}));
    if (version.get<uint64_t>() > uint64_t(JSON_PRESET_VERSION)) {
      result.newer = true;
      Fail(FillIn(Tr("it was saved by a newer version (%1$s %2$s)"), {Quoted(KEY_VERSION), version.dump()}));
    }

    const Json& list = Required(document, KEY_SLOTS, top);
    if (!list.is_array()) Fail(FillIn(Tr("%s must be a list of the four slots"), {Quoted(KEY_SLOTS)}));
    std::set<int> seen;
    const int versionNumber = int(version.get<int64_t>());
    for (std::size_t i = 0; i < list.size(); ++i) ReadSlot(list[i], i, versionNumber, result, seen);
    for (int s = 0; s < SENSOR_SLOTS; ++s) {
      if (seen.count(s) == 0) Fail(SlotPlace(s) + Tr("missing"));
    }
  } catch (const Invalid& invalid) {
    result.error = invalid.message;
    result.slots = DefaultPresetSlots();
    result.names = SensorNames();
    result.warnings.clear();
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace hlv
