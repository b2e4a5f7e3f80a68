/*
 * Converts the four slots to and from readable JSON text. Writing builds an ordered document slot
 * by slot and dumps it. Reading parses the text while a callback watches for repeated keys, checks
 * the top-level fields, then hands each list entry to ReadSlot, which fills the shared result and
 * records the slot number in a set. The first problem is thrown as Invalid and caught in
 * ReadJsonPreset, which puts the slots, names and warnings back to defaults, so the helpers may
 * leave the result half filled when they fail.
 */
#include "preset/preset_json.h"

#include <cctype>
#include <set>

#include <nlohmann/json.hpp>

#include "settings/midi_rules.h"

namespace hlv {

namespace {

using Json = nlohmann::ordered_json;

const char* const KEY_FORMAT = "format";
const char* const KEY_VERSION = "version";
const char* const KEY_SLOTS = "slots";
const char* const KEY_SLOT = "slot";
const char* const KEY_SENSOR_NAME = "sensor name";
const char* const KEY_CHANNEL = "MIDI Channel";
const char* const KEY_MESSAGE = "MIDI Message";
const char* const KEY_CC = "MIDI CC";
const char* const KEY_DEVICE_OPTION = "device option";
const char* const KEY_NUMBER = "number";
const char* const KEY_NAME = "name";
const char* const CHANNEL_OFF = "off";

std::string Quoted(const std::string& key) { return "\"" + key + "\""; }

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

void RejectUnknownKeys(const Json& object, const std::set<std::string>& known, const Place& at,
                       const std::string& inside = std::string()) {
  for (const auto& item : object.items()) {
    if (known.count(item.key()) == 0)
      Fail(at.Say((inside.empty() ? "" : Quoted(inside) + ": ") + "unknown key " + Quoted(item.key())));
  }
}

// The reference points into the object, so the parsed document must outlive its use.
const Json& Required(const Json& object, const std::string& key, const Place& at) {
  const auto found = object.find(key);
  if (found == object.end()) Fail(at.Say(Quoted(key) + " is missing"));
  return *found;
}

// A whole number first..last; anything else names the key and the range.
int IntegerIn(const Json& value, const std::string& key, int first, int last, const Place& at) {
  const std::string range = std::to_string(first) + ".." + std::to_string(last);
  // The JSON type decides, not the value: 5.0 is parsed as a float and refused even though it is
  // whole.
  if (!value.is_number_integer()) Fail(at.Say(Quoted(key) + " must be a whole number " + range));
  // The parser stores non-negative integers as unsigned and negative ones as signed, and each is
  // compared in its own type. Read as int64, 18446744073709551615 would wrap to -1. Converting the
  // lower bound to unsigned needs it to be non-negative; the callers pass 0 or 1.
  const bool inRange = value.is_number_unsigned()
                           ? value.get<uint64_t>() <= uint64_t(last) && value.get<uint64_t>() >= uint64_t(first)
                           : value.get<int64_t>() >= first && value.get<int64_t>() <= last;
  if (!inRange) Fail(at.Say(Quoted(key) + " is " + value.dump() + ", not in " + range));
  return int(value.get<int64_t>());
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values other than EOF, and a byte of a non-ASCII character
  // can be negative as a plain char, hence the cast. The text is folded byte by byte, not by whole
  // UTF-8 characters.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "MIDI Message" or "MIDI CC": {"number": n, "name": "..."} with either or
// both. names[n] is entry n's name (empty when it has none).
int NumberOrName(const Json& object, const std::string& key, const std::vector<std::string>& names,
                 const Place& at, std::vector<std::string>& warnings) {
  const int last = int(names.size()) - 1;
  if (!object.is_object())
    Fail(at.Say(Quoted(key) + " must be an object with \"number\" (0.." + std::to_string(last) + "), \"name\" or both"));
  RejectUnknownKeys(object, {KEY_NUMBER, KEY_NAME}, at, key);
  const auto number = object.find(KEY_NUMBER);
  const auto name = object.find(KEY_NAME);
  if (number == object.end() && name == object.end())
    Fail(at.Say(Quoted(key) + " needs \"number\" (0.." + std::to_string(last) + "), \"name\" or both"));

  int byNumber = -1;
  // Quoted adds the outer quotes, so this key appears in messages as "MIDI CC" "number".
  if (number != object.end()) byNumber = IntegerIn(*number, key + "\" \"number", 0, last, at);
  int byName = -1;
  std::string nameText;
  if (name != object.end()) {
    if (!name->is_string()) Fail(at.Say(Quoted(key) + " \"name\" must be a text"));
    nameText = name->get<std::string>();
    for (int i = 0; i <= last; ++i) {
      // Entries without a name are skipped, otherwise an empty text would match them. The loop
      // runs to the end, so of two entries with equal names the higher index wins.
      if (!names[std::size_t(i)].empty() && Lower(names[std::size_t(i)]) == Lower(nameText)) byName = i;
    }
  }
  // IntegerIn lets through nothing below 0, so -1 still means that no number was given and the
  // name has to decide.
  if (byNumber < 0) {
    if (byName < 0) Fail(at.Say(Quoted(key) + " \"name\" " + Quoted(nameText) + " is not a known name"));
    return byName;
  }
  // An unknown name leaves byName at -1 and also lands here: beside a valid number it costs a
  // warning, while on its own it is an error.
  if (name != object.end() && byName != byNumber) {
    const std::string numbered = names[std::size_t(byNumber)];
    warnings.push_back(at.Say(Quoted(key) + " number " + std::to_string(byNumber) +
                              (numbered.empty() ? "" : " (" + numbered + ")") + " and name " + Quoted(nameText) +
                              " disagree; the number is used"));
  }
  return byNumber;
}

std::vector<std::string> CCNames() {
  std::vector<std::string> names;
  for (int n = 0; n < MIDI_CC_COUNT; ++n) names.push_back(MidiCCName(n));
  return names;
}

// Reads one entry of the list. The slot number comes first because the later messages name the
// slot; until it is known, they give the position in the list. The values are gathered locally and
// stored at the end, but warnings go into the result as they arise.
void ReadSlot(const Json& entry, std::size_t position, JsonPresetResult& result, std::set<int>& seen) {
  const Place entryPlace{"slots[" + std::to_string(position) + "]: "};
  if (!entry.is_object()) Fail(entryPlace.Say("must be an object"));
  const int slot = IntegerIn(Required(entry, KEY_SLOT, entryPlace), KEY_SLOT, 0, SENSOR_SLOTS - 1, entryPlace);
  const Place at{"slot " + std::to_string(slot) + ": "};
  if (!seen.insert(slot).second) Fail(at.Say("given twice"));

  std::set<std::string> known = {KEY_SLOT, KEY_SENSOR_NAME, KEY_CHANNEL, KEY_MESSAGE, KEY_CC, KEY_DEVICE_OPTION};
  for (const char* name : curveParamNames) known.insert(name);
  // Runs before the values are fetched, so a misspelt key is reported as unknown rather than the
  // right one as missing.
  RejectUnknownKeys(entry, known, at);

  const Json& sensorName = Required(entry, KEY_SENSOR_NAME, at);
  if (!sensorName.is_string()) Fail(at.Say(Quoted(KEY_SENSOR_NAME) + " must be a text"));

  PresetSlot values;
  for (int j = 0; j < CURVE_PARAMS; ++j) {
    const std::string key = curveParamNames[j];
    values.curveParams[std::size_t(j)] = IntegerIn(Required(entry, key, at), key, 0, SLIDER_MAX, at);
  }

  const Json& channel = Required(entry, KEY_CHANNEL, at);
  // The comparison is exact: "Off" is refused, unlike the message and controller names, which
  // ignore case.
  if (channel.is_string() && channel.get<std::string>() == CHANNEL_OFF) {
    values.midiChannel = CHANNEL_DISABLE;
  } else if (channel.is_number_integer()) {
    // The file counts channels from 1 and the slot from 0, so 10 in the file becomes index 9. The
    // index CHANNEL_DISABLE itself can be reached only through "off".
    values.midiChannel = IntegerIn(channel, KEY_CHANNEL, 1, CHANNEL_DISABLE, at) - 1;
  } else {
    Fail(at.Say(Quoted(KEY_CHANNEL) + " must be a whole number 1..16 or \"off\""));
  }

  values.midiMessage = NumberOrName(Required(entry, KEY_MESSAGE, at), KEY_MESSAGE, MidiMessageItems(), at,
                                    result.warnings);
  values.midiCC = NumberOrName(Required(entry, KEY_CC, at), KEY_CC, CCNames(), at, result.warnings);
  values.deviceOption =
      IntegerIn(Required(entry, KEY_DEVICE_OPTION, at), KEY_DEVICE_OPTION, 0, MAX_DEVICE_OPTION, at);

  result.slots[std::size_t(slot)] = values;
  result.names[std::size_t(slot)] = sensorName.get<std::string>();
}

// The parser keeps the last of two equal keys in one object; a person who
// wrote both meant one of them, so the reader refuses instead of guessing.
class DuplicateKeyWatch {
 public:
  // Called by the parser for each event. It keeps a stack with one frame per open object or array,
  // and returns true because false would drop the element from the document.
  bool operator()(int, nlohmann::detail::parse_event_t event, Json& parsed) {
    using Event = nlohmann::detail::parse_event_t;
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        Enter(event == Event::object_start);
        break;
      case Event::object_end:
      case Event::array_end:
        if (!frames.empty()) frames.pop_back();
        break;
      case Event::key:
        if (!frames.empty()) {
          Frame& frame = frames.back();
          frame.key = parsed.get<std::string>();
          if (!frame.keys.insert(frame.key).second && duplicate.empty())
            duplicate = (frame.label.empty() ? "" : frame.label + ": ") + "key " + Quoted(frame.key) + " given twice";
        }
        break;
      case Event::value:
        // Counts plain values in an array; nested objects and arrays are counted in Enter, so
        // mixed lists still get the right index.
        if (!frames.empty() && !frames.back().isObject) ++frames.back().elements;
        break;
    }
    return true;
  }

  std::string duplicate;  // the first one, or empty

 private:
  struct Frame {
    bool isObject = false;
    std::string label;  // where it is: "slots[1]", "slots[1] \"MIDI CC\""
    std::string key;    // the key being read (objects)
    std::set<std::string> keys;
    std::size_t elements = 0;  // entries so far (arrays)
  };

  // Opens a frame and derives its label from the parent. The array under the top-level key slots
  // gets the label slots, its second object slots[1], and an object under MIDI CC in that one
  // slots[1] "MIDI CC".
  void Enter(bool isObject) {
    Frame frame;
    frame.isObject = isObject;
    if (!frames.empty()) {
      Frame& parent = frames.back();
      if (parent.isObject) {
        frame.label = parent.label.empty() ? parent.key : parent.label + " " + Quoted(parent.key);
      } else {
        frame.label = parent.label + "[" + std::to_string(parent.elements++) + "]";
      }
    }
    // Must come after the last use of parent, since growing the vector can move the frames and
    // leave that reference dangling.
    frames.push_back(std::move(frame));
  }

  std::vector<Frame> frames;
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
  // Json is the ordered variant, so keys appear in the file in the order they are assigned below.
  Json document;
  document[KEY_FORMAT] = JSON_PRESET_FORMAT;
  document[KEY_VERSION] = JSON_PRESET_VERSION;
  Json list = Json::array();
  const std::vector<std::string> messages = MidiMessageItems();
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    const PresetSlot& slot = slots[std::size_t(s)];
    Json entry;
    entry[KEY_SLOT] = s;
    entry[KEY_SENSOR_NAME] = names[std::size_t(s)];
    // Slider positions are stored as they are, without the per-mille conversion of the binary
    // format, so they come back without rounding.
    for (int j = 0; j < CURVE_PARAMS; ++j) entry[curveParamNames[j]] = slot.curveParams[std::size_t(j)];
    if (slot.midiChannel == CHANNEL_DISABLE)
      entry[KEY_CHANNEL] = CHANNEL_OFF;
    else
      entry[KEY_CHANNEL] = slot.midiChannel + 1;
    Json message;
    message[KEY_NUMBER] = slot.midiMessage;
    // Guards the list access: a number outside the list is written without a name.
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
  // Without the replace handler, dump throws on a name that is not valid UTF-8. The false leaves
  // non-ASCII characters as they are instead of escaping them.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

JsonPresetResult ReadJsonPreset(const std::string& text) {
  JsonPresetResult result;
  try {
    DuplicateKeyWatch watch;
    Json document;
    try {
      // The parser takes its callback by value; std::ref makes it work on this watch, so that
      // duplicate can be read afterwards.
      document = Json::parse(text, std::ref(watch));
    } catch (const Json::exception& e) {
      Fail("not readable as JSON: " + ParseErrorText(e));
    }
    // Checked before the contents, because the document has already lost one of the two values.
    if (!watch.duplicate.empty()) Fail(watch.duplicate);
    const Place top{""};
    if (!document.is_object()) Fail("not a readable preset: the file holds no JSON object");
    RejectUnknownKeys(document, {KEY_FORMAT, KEY_VERSION, KEY_SLOTS}, top);

    const Json& format = Required(document, KEY_FORMAT, top);
    if (!format.is_string() || format.get<std::string>() != JSON_PRESET_FORMAT)
      Fail(Quoted(KEY_FORMAT) + " is " + format.dump() + ", not " + Quoted(JSON_PRESET_FORMAT));
    const Json& version = Required(document, KEY_VERSION, top);
    if (!version.is_number_integer()) Fail(Quoted(KEY_VERSION) + " must be a whole number");
    if (version.is_number_unsigned() ? version.get<uint64_t>() < 1 : version.get<int64_t>() < 1)
      Fail(Quoted(KEY_VERSION) + " is " + version.dump() + ", not 1 or more");
    // The unsigned read relies on the check above: a negative version would wrap to a huge number
    // and pass for a newer one.
    if (version.get<uint64_t>() > uint64_t(JSON_PRESET_VERSION)) {
      // Set before the throw and left alone by the handler below, so the caller can tell a newer
      // file from a broken one.
      result.newer = true;
      Fail("it was saved by a newer version (" + Quoted(KEY_VERSION) + " " + version.dump() + ")");
    }

    const Json& list = Required(document, KEY_SLOTS, top);
    if (!list.is_array()) Fail(Quoted(KEY_SLOTS) + " must be a list of the four slots");
    std::set<int> seen;
    for (std::size_t i = 0; i < list.size(); ++i) ReadSlot(list[i], i, result, seen);
    // ReadSlot refuses repeated and out-of-range slots, so finding every number here means each
    // slot was given exactly once. An empty list fails at slot 0.
    for (int s = 0; s < SENSOR_SLOTS; ++s) {
      if (seen.count(s) == 0) Fail("slot " + std::to_string(s) + ": missing");
    }
  } catch (const Invalid& invalid) {
    result.error = invalid.message;
    // Earlier entries may already have been stored when a later one failed; this takes them back.
    result.slots = DefaultPresetSlots();
    result.names = SensorNames();
    result.warnings.clear();
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace hlv
