// What the browser page calls: the core's functions behind C entry points
// that take and give JSON text (hlv_core.mjs turns it into objects), and the
// controller transport, whose reports the page sends and receives over
// WebHID while the core waits (Asyncify).
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/text.h"
#include "device/controller.h"
#include "device/discovery.h"
#include "device/setting_edits.h"
#include "device/protocol.h"
#include "device/timing.h"
#include "device/transport.h"
#include "device/upload.h"
#include "plot/live_cursor.h"
#include "plot/palette.h"
#include "plot/readouts.h"
#include "preset/preset_bytes.h"
#include "preset/preset_format.h"
#include "preset/preset_json.h"
#include "settings/midi_rules.h"
#include "settings/response_curve.h"
#include "settings/sensor_settings.h"
#include "settings/slot_description.h"
#include "settings/undo_history.h"

using nlohmann::json;

// The page's transport (hlv_core.mjs keeps it on the module). A rejection's
// text goes into `error`, so that the core's message can name it.
EM_ASYNC_JS(int, hlv_js_send_report, (const uint8_t* data, int length, char* error, int errorCapacity), {
  try {
    const written = await Module.hlvTransport.sendReport(HEAPU8.slice(data, data + length));
    return typeof written === "number" ? written : length;
  } catch (e) {
    stringToUTF8(String(e && e.message ? e.message : e), error, errorCapacity);
    return -1;
  }
});

EM_ASYNC_JS(int, hlv_js_receive_report, (uint8_t* data, int length, int timeoutMs, char* error, int errorCapacity), {
  try {
    const report = await Module.hlvTransport.receiveReport(timeoutMs);
    if (report === null || report === undefined) return 0;
    const bytes = report instanceof Uint8Array ? report : new Uint8Array(report);
    const count = Math.min(bytes.length, length);
    HEAPU8.set(bytes.subarray(0, count), data);
    return count;
  } catch (e) {
    stringToUTF8(String(e && e.message ? e.message : e), error, errorCapacity);
    return -1;
  }
});

namespace hlv {
namespace {

// A failure of the page's arguments, not of the controller or a file.
class BadArgument : public std::exception {
 public:
  explicit BadArgument(std::string text) : text(std::move(text)) {}
  const char* what() const noexcept override { return text.c_str(); }

 private:
  std::string text;
};

// A request the user's values cannot take: a preset value out of range. The
// text is for the user.
class Refusal : public std::exception {
 public:
  explicit Refusal(std::string text) : text(std::move(text)) {}
  const char* what() const noexcept override { return text.c_str(); }

 private:
  std::string text;
};

class PageTransport : public ControllerTransport {
 public:
  int Write(const uint8_t* data, std::size_t length) override {
    return Recorded(hlv_js_send_report(data, int(length), errorBuffer.data(), int(errorBuffer.size())));
  }

  int Read(uint8_t* data, std::size_t length, int timeoutMs) override {
    return Recorded(
        hlv_js_receive_report(data, int(length), timeoutMs, errorBuffer.data(), int(errorBuffer.size())));
  }

  std::string ErrorText() override { return lastError; }

 private:
  int Recorded(int result) {
    if (result < 0) lastError = errorBuffer.data();
    errorBuffer[0] = '\0';
    return result;
  }

  std::array<char, 512> errorBuffer{};
  std::string lastError;
};

// The session with the controller the page has open: what the page shows and
// how far the upload has come.
struct Session {
  bool open = false;
  PageTransport transport;
  std::array<SensorSettings, SENSOR_SLOTS> settings;
  int uploadSlot = SENSOR_SLOTS;
  int uploadStep = 0;
  int failedAttempts = 0;
  // What the user changed since the controller last held the page's settings.
  SettingEdits edits;
  bool sendingAfterConnect = false;

  Session() {
    for (int s = 0; s < SENSOR_SLOTS; ++s) {
      settings[s] = DefaultSensorSettings(s);
      UpdateCurveTable(settings[s]);
    }
  }

  ControllerTransport* Device() { return open ? &transport : nullptr; }

  // The upload starts over from the first slot.
  void StartUpload(bool afterConnect) {
    uploadSlot = 0;
    uploadStep = 0;
    failedAttempts = 0;
    sendingAfterConnect = afterConnect;
  }
};

Session session;

MidiSensorNames SessionNames() {
  MidiSensorNames names;
  for (int s = 0; s < SENSOR_SLOTS; ++s) names[s] = Latin1ToUtf8(session.settings[s].sensorName);
  return names;
}

// The catalogue the page loaded: each original text and its translation, or
// for a text that names a number the forms in the catalogue's order.
std::unordered_map<std::string, json> catalogue;

std::string CatalogueText(const char* text) {
  const auto found = catalogue.find(text);
  if (found == catalogue.end()) return text;
  if (found->second.is_string()) return found->second.get<std::string>();
  return text;
}

std::string CataloguePluralText(const char* singular, const char* plural, unsigned long n) {
  const auto found = catalogue.find(singular);
  if (found != catalogue.end() && found->second.is_array() && found->second.size() >= 2 &&
      found->second[n == 1 ? 0 : 1].is_string()) {
    return found->second[n == 1 ? 0 : 1].get<std::string>();
  }
  return n == 1 ? singular : plural;
}

// The answer of the last call, read by the wrapper before its next call.
std::string answer;

const char* Answer(const json& value) {
  // A controller's name may hold bytes that are not UTF-8.
  answer = value.dump(-1, ' ', false, json::error_handler_t::replace);
  return answer.c_str();
}

template <typename Function>
const char* Guarded(Function function) {
  try {
    return Answer(json{{"ok", function()}});
  } catch (const BadArgument& e) {
    return Answer(json{{"error", e.what()}, {"badArgument", true}});
  } catch (const Error& e) {
    // A controller transaction: the line the window logs for it.
    return Answer(json{{"error", e.what()}, {"line", ControllerErrorLine(e.what())}});
  } catch (const std::exception& e) {
    return Answer(json{{"error", e.what()}});
  }
}

// The answer of a call that waits for the controller, in memory of its own
// (hlv_core.mjs frees it): other calls may come between the end of the wait
// and the page reading it.
template <typename Function>
const char* GuardedOwned(Function function) {
  return strdup(Guarded(function));
}

json Parsed(const char* text) {
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) throw BadArgument("the argument is not JSON");
  return value;
}

int IntIn(const json& value, const char* what, int first, int last) {
  if (!value.is_number_integer()) throw BadArgument(std::string(what) + " is not a whole number");
  const long long n = value.get<long long>();
  if (n < first || n > last) {
    throw BadArgument(std::string(what) + " is " + std::to_string(n) + ", not in " + std::to_string(first) +
                      ".." + std::to_string(last));
  }
  return int(n);
}

int SlotIn(const json& value) { return IntIn(value, "slot", 0, SENSOR_SLOTS - 1); }

CurveParams CurveParamsFrom(const json& value) {
  if (!value.is_array() || value.size() != CURVE_PARAMS) throw BadArgument("curveParams are not 8 numbers");
  CurveParams params{};
  for (int i = 0; i < CURVE_PARAMS; ++i) params[i] = IntIn(value[i], curveParamNames[i], 0, SLIDER_MAX);
  return params;
}

// Every field is taken as it is; the range check is PresetSlotsProblem's.
SlotValues SlotValuesFrom(const json& value) {
  if (!value.is_object()) throw BadArgument("a slot is not an object");
  auto number = [&value](const char* key) {
    if (!value.contains(key) || !value[key].is_number_integer()) {
      throw BadArgument(std::string("a slot's ") + key + " is not a whole number");
    }
    return int(std::clamp<long long>(value[key].get<long long>(), INT32_MIN, INT32_MAX));
  };
  SlotValues slot;
  slot.midiChannel = number("midiChannel");
  slot.midiCC = number("midiCC");
  slot.deviceOption = number("deviceOption");
  slot.midiMessage = number("midiMessage");
  if (!value.contains("curveParams") || !value["curveParams"].is_array() ||
      value["curveParams"].size() != CURVE_PARAMS) {
    throw BadArgument("a slot's curveParams are not 8 numbers");
  }
  for (int i = 0; i < CURVE_PARAMS; ++i) {
    const json& p = value["curveParams"][i];
    if (!p.is_number_integer()) throw BadArgument("a slot's curveParams are not 8 numbers");
    slot.curveParams[i] = int(std::clamp<long long>(p.get<long long>(), INT32_MIN, INT32_MAX));
  }
  return slot;
}

PresetSlots PresetSlotsFrom(const json& value) {
  if (!value.is_array() || value.size() != SENSOR_SLOTS) throw BadArgument("slots are not 4 slots");
  PresetSlots slots;
  for (int s = 0; s < SENSOR_SLOTS; ++s) slots[s] = SlotValuesFrom(value[s]);
  return slots;
}

// The page's changes, kept as the window keeps its own.
UndoHistory history;

SettingsSnapshot SnapshotFrom(const json& value) {
  if (!value.is_array() || value.size() != SENSOR_SLOTS) throw BadArgument("the settings are not 4 slots");
  SettingsSnapshot snapshot;
  for (int s = 0; s < SENSOR_SLOTS; ++s) snapshot[s] = SlotValuesFrom(value[s]);
  return snapshot;
}

json HistoryJson() {
  return json{{"canUndo", history.CanUndo()},
              {"canRedo", history.CanRedo()},
              {"undoName", history.UndoName()},
              {"redoName", history.RedoName()}};
}

SensorNames NamesFrom(const json& value) {
  if (!value.is_array() || value.size() != SENSOR_SLOTS) throw BadArgument("names are not 4 texts");
  SensorNames names;
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    if (!value[s].is_string()) throw BadArgument("names are not 4 texts");
    names[s] = value[s].get<std::string>();
  }
  return names;
}

json SlotValuesJson(const SlotValues& slot) {
  return json{{"midiChannel", slot.midiChannel},
              {"midiCC", slot.midiCC},
              {"deviceOption", slot.deviceOption},
              {"midiMessage", slot.midiMessage},
              {"curveParams", slot.curveParams}};
}

// A slot's settings without its curve table, which the page asks for apart.
json SensorJson(const SensorSettings& slot) {
  json value = SlotValuesJson(slot);
  value["present"] = slot.present;
  value["canCalibrate"] = slot.canCalibrate;
  value["sensorName"] = Latin1ToUtf8(slot.sensorName);
  return value;
}

json SensorSettingsJson(const SensorSettings& slot) {
  json value = SensorJson(slot);
  value["curveTable"] = slot.curveTable;
  return value;
}

std::array<MidiAssignment, SENSOR_SLOTS> AssignmentsFrom(const json& value) {
  if (!value.is_array() || value.size() != SENSOR_SLOTS) throw BadArgument("assignments are not 4 slots");
  std::array<MidiAssignment, SENSOR_SLOTS> slots;
  for (int s = 0; s < SENSOR_SLOTS; ++s) {
    const json& a = value[s];
    if (!a.is_object() || !a.contains("present") || !a["present"].is_boolean()) {
      throw BadArgument("an assignment lacks present");
    }
    slots[s].present = a["present"].get<bool>();
    slots[s].channel = IntIn(a.value("channel", json()), "channel", 0, MIDI_CHANNEL_COUNT - 1);
    slots[s].message = IntIn(a.value("message", json()), "message", 0, MIDI_MESSAGE_COUNT - 1);
    slots[s].cc = IntIn(a.value("cc", json()), "cc", 0, MIDI_CC_COUNT - 1);
  }
  return slots;
}

MidiSensorNames MidiNamesFrom(const json& value) {
  const SensorNames names = NamesFrom(value);
  MidiSensorNames midiNames;
  std::copy(names.begin(), names.end(), midiNames.begin());
  return midiNames;
}

const char* ProgressName(UploadProgress progress) {
  switch (progress) {
    case UploadProgress::NextTick:
      return "next";
    case UploadProgress::Retry:
      return "retry";
    case UploadProgress::Finished:
      return "finished";
    case UploadProgress::GaveUp:
      return "gaveUp";
  }
  return "gaveUp";
}

const char* StatusName(PresetFileStatus status) {
  switch (status) {
    case PresetFileStatus::Ok:
      return "ok";
    case PresetFileStatus::Newer:
      return "newer";
    case PresetFileStatus::Unreadable:
      return "unreadable";
    case PresetFileStatus::Corrupt:
      return "corrupt";
  }
  return "corrupt";
}

int SettingIn(const json& value) { return IntIn(value, "setting", 0, SLOT_SETTINGS - 1); }

CurveTable TableFrom(const json& t) {
  if (!t.is_array() || t.size() != CURVE_POINTS) throw BadArgument("the table is not 128 numbers");
  CurveTable table;
  for (int i = 0; i < CURVE_POINTS; ++i) table[i] = IntIn(t[i], "a table entry", 0, 255);
  return table;
}

std::optional<LiveReading> ReadingFrom(const json& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_object()) throw BadArgument("a reading is not an object or null");
  LiveReading reading;
  reading.input = IntIn(value.value("input", json()), "input", 0, 127);
  reading.output = IntIn(value.value("output", json()), "output", 0, 127);
  reading.reported = unsigned(IntIn(value.value("reported", json(reading.output)), "reported", 0, 255));
  return reading;
}

}  // namespace
}  // namespace hlv

using namespace hlv;

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* hlv_constants() {
  return Guarded([] {
    return json{{"SENSOR_SLOTS", SENSOR_SLOTS},
                {"CURVE_PARAMS", CURVE_PARAMS},
                {"CURVE_POINTS", CURVE_POINTS},
                {"SLIDER_MAX", SLIDER_MAX},
                {"UPLOAD_DELAY_MS", UPLOAD_DELAY_MS},
                {"UPLOAD_TICK_MS", UPLOAD_TICK_MS},
                {"UPLOAD_RETRY_DELAY_MS", UPLOAD_RETRY_DELAY_MS},
                {"UPLOAD_ATTEMPTS", UPLOAD_ATTEMPTS},
                {"POLL_INTERVAL_MS", POLL_INTERVAL_MS},
                {"RECONNECT_INTERVAL_MS", RECONNECT_INTERVAL_MS},
                {"REPLY_TIMEOUT_MS", REPLY_TIMEOUT_MS},
                {"CURSOR_TIMEOUT_EDGE_MS", CURSOR_TIMEOUT_EDGE_MS},
                {"CURSOR_TIMEOUT_CURVE_MS", CURSOR_TIMEOUT_CURVE_MS},
                {"OUTPUT_REPORT_SIZE", OUTPUT_REPORT_SIZE},
                {"INPUT_REPORT_SIZE", INPUT_REPORT_SIZE},
                {"CONTROLLER_VENDOR_ID", CONTROLLER_VENDOR_ID},
                {"CONTROLLER_PRODUCT_ID_FIRST", CONTROLLER_PRODUCT_ID_FIRST},
                {"CONTROLLER_PRODUCT_ID_LAST", CONTROLLER_PRODUCT_ID_LAST},
                {"CHANNEL_DISABLE", CHANNEL_DISABLE},
                {"ENCIPHERED_PRESET_MAX_BYTES", ENCIPHERED_PRESET_MAX_BYTES},
                {"READABLE_PRESET_MAX_BYTES", READABLE_PRESET_MAX_BYTES}};
  });
}

// The filler words of the presets saved: different from one page load to the next.
EMSCRIPTEN_KEEPALIVE const char* hlv_seed_random(unsigned seed) {
  return Guarded([seed] {
    std::srand(seed);
    return json(true);
  });
}

EMSCRIPTEN_KEEPALIVE const char* hlv_default_slot_values(int slot) {
  return Guarded([slot] { return SlotValuesJson(DefaultSlotValues(SlotIn(slot))); });
}

// Each slot's colour on a light ground, [r, g, b], as the window draws it.
EMSCRIPTEN_KEEPALIVE const char* hlv_slot_colours() {
  return Guarded([] {
    json colours = json::array();
    for (const Rgb& c : MakePlotPalette(false).slots) colours.push_back({c.r, c.g, c.b});
    return colours;
  });
}

// What the window shows before it has a controller: every slot present,
// with its default name, values and whether it can be calibrated.
EMSCRIPTEN_KEEPALIVE const char* hlv_default_sensor_settings(int slot) {
  return Guarded([slot] { return SensorJson(DefaultSensorSettings(SlotIn(slot))); });
}

EMSCRIPTEN_KEEPALIVE const char* hlv_default_sensor_names() {
  return Guarded([] { return json(DefaultSensorNames()); });
}

EMSCRIPTEN_KEEPALIVE const char* hlv_curve(const char* params) {
  return Guarded([params] {
    const CurveParams p = CurveParamsFrom(Parsed(params));
    float x[CURVE_POINTS];
    float y[CURVE_POINTS];
    ComputeResponseCurve(p, x, y);
    CurveTable table;
    ComputeCurveTable(y, table);
    // Single precision as the plot gets it; JSON carries it exactly as a double.
    std::vector<double> xs(x, x + CURVE_POINTS);
    std::vector<double> ys(y, y + CURVE_POINTS);
    return json{{"x", xs}, {"y", ys}, {"table", table}};
  });
}

EMSCRIPTEN_KEEPALIVE const char* hlv_midi_items() {
  return Guarded([] {
    return json{{"channels", MidiChannelItems()}, {"messages", MidiMessageItems()}, {"ccs", MidiCCItems()}};
  });
}

// The window's rule for a combo's new entry: refused when, with it, two
// present sensors would send the same stream; an unchanged entry fails only
// on a clash already stored, which the note names as such.
EMSCRIPTEN_KEEPALIVE const char* hlv_check_midi_change(const char* request) {
  return Guarded([request] {
    const json r = Parsed(request);
    std::array<MidiAssignment, SENSOR_SLOTS> proposed = AssignmentsFrom(r.value("assignments", json()));
    const MidiSensorNames names = MidiNamesFrom(r.value("names", json()));
    const int slot = SlotIn(r.value("slot", json()));
    const std::string fieldName = r.value("field", "");
    MidiField field;
    int* target;
    int last;
    if (fieldName == "cc") {
      field = MidiField::CC, target = &proposed[slot].cc, last = MIDI_CC_COUNT - 1;
    } else if (fieldName == "message") {
      field = MidiField::Message, target = &proposed[slot].message, last = MIDI_MESSAGE_COUNT - 1;
    } else if (fieldName == "channel") {
      field = MidiField::Channel, target = &proposed[slot].channel, last = MIDI_CHANNEL_COUNT - 1;
    } else {
      throw BadArgument("field is not channel, message or cc");
    }
    const int value = IntIn(r.value("value", json()), "value", 0, last);
    const bool changed = *target != value;
    *target = value;
    if (!AnyMidiConflict(proposed)) return json{{"ok", true}};
    return json{{"ok", false},
                {"refusal", MidiRefusalMessage(field, names[slot])},
                {"note", MidiConflictNote(proposed, names, changed ? slot : -1)}};
  });
}

EMSCRIPTEN_KEEPALIVE const char* hlv_midi_cc_users_note(const char* request) {
  return Guarded([request] {
    const json r = Parsed(request);
    return MidiCCUsersNote(AssignmentsFrom(r.value("assignments", json())), MidiNamesFrom(r.value("names", json())),
                           SlotIn(r.value("forSlot", json())));
  });
}

EMSCRIPTEN_KEEPALIVE const char* hlv_tr(const char* text) {
  return Guarded([text] { return Tr(text); });
}

// {kind: "hlv"|"json", slots, names} -> the file's bytes as numbers, or its text.
EMSCRIPTEN_KEEPALIVE const char* hlv_encode_preset(const char* request) {
  return Guarded([request] {
    const json r = Parsed(request);
    const PresetSlots slots = PresetSlotsFrom(r.value("slots", json()));
    const std::string problem = PresetSlotsProblem(slots);
    if (!problem.empty()) throw Refusal(problem);
    const std::string kind = r.value("kind", "");
    if (kind == "json") return json(WriteJsonPreset(slots, NamesFrom(r.value("names", json()))));
    if (kind != "hlv") throw BadArgument("kind is not hlv or json");
    // Sixteen filler words may be given, for a file that is the same every time.
    const json filler = r.value("filler", json());
    if (filler.is_null()) return json(EncipheredPresetBytes(slots));
    if (!filler.is_array() || filler.size() != PRESET_FILLER_WORDS) throw BadArgument("filler is not 16 numbers");
    std::size_t next = 0;
    return json(EncipheredPresetBytes(slots, [&filler, &next] {
      const json& word = filler[next++];
      if (!word.is_number_integer()) throw BadArgument("filler is not 16 numbers");
      return int(uint32_t(word.get<long long>()));
    }));
  });
}

// {kind: "hlv"|"json"|null, fileName}, and the file's bytes in the module's
// memory: a file is passed as it is, not as a number per byte.
EMSCRIPTEN_KEEPALIVE const char* hlv_decode_preset(const char* request, const uint8_t* data, size_t size) {
  return Guarded([request, data, size] {
    const json r = Parsed(request);
    if (size > 0 && !data) throw BadArgument("no bytes");
    const std::vector<uint8_t> bytes(data, data + size);
    const json kindValue = r.value("kind", json());
    PresetBytesResult result;
    if (kindValue.is_null()) {
      result = ReadPresetBytesOfEitherKind(bytes);
    } else if (kindValue == "hlv") {
      result = ReadPresetBytesOfKind(bytes, PresetKind::Enciphered);
    } else if (kindValue == "json") {
      result = ReadPresetBytesOfKind(bytes, PresetKind::Readable);
    } else {
      throw BadArgument("kind is not hlv, json or null");
    }
    json slots = json::array();
    for (const PresetSlot& slot : result.slots) slots.push_back(SlotValuesJson(slot));
    return json{{"status", StatusName(result.status)},
                {"slots", slots},
                {"names", result.names},
                {"warnings", result.warnings},
                {"messages", PresetLoadFailure(result, r.value("fileName", ""))}};
  });
}


// {name, before, after, mergeKey}: a change the user made; answers what
// Undo and Redo would take now.
EMSCRIPTEN_KEEPALIVE const char* hlv_history_record(const char* request) {
  return Guarded([request] {
    const json r = Parsed(request);
    if (!r.value("name", json()).is_string()) throw BadArgument("name is not a text");
    const json mergeKey = r.value("mergeKey", json(""));
    if (!mergeKey.is_string()) throw BadArgument("mergeKey is not a text");
    history.Record(r["name"].get<std::string>(), SnapshotFrom(r.value("before", json())),
                   SnapshotFrom(r.value("after", json())), mergeKey.get<std::string>());
    return HistoryJson();
  });
}

// A slider's drag or key step ended: the next change is a step of its own.
EMSCRIPTEN_KEEPALIVE const char* hlv_history_end_merge() {
  return Guarded([] {
    history.EndMerge();
    return json(true);
  });
}

// {back, current}: takes the last change back (or makes the last undone one
// again) from the settings shown now; answers the settings to show, the
// change's name and what Undo and Redo would take next. Null settings when
// there is nothing to take.
EMSCRIPTEN_KEEPALIVE const char* hlv_history_step(const char* request) {
  return Guarded([request] {
    const json r = Parsed(request);
    if (!r.value("back", json()).is_boolean()) throw BadArgument("back is not true or false");
    const bool back = r["back"].get<bool>();
    const SettingsSnapshot current = SnapshotFrom(r.value("current", json()));
    if (!(back ? history.CanUndo() : history.CanRedo())) {
      json answer = HistoryJson();
      answer["settings"] = nullptr;
      answer["name"] = "";
      return answer;
    }
    const std::string name = back ? history.UndoName() : history.RedoName();
    const SettingsSnapshot shown = back ? history.Undo(current) : history.Redo(current);
    json slots = json::array();
    for (const SlotValues& slot : shown) slots.push_back(SlotValuesJson(slot));
    json answer = HistoryJson();
    answer["settings"] = slots;
    answer["name"] = name;
    return answer;
  });
}

// {msgid: msgstr} (or [forms] for a text that names a number); {} for English.
EMSCRIPTEN_KEEPALIVE const char* hlv_set_translations(const char* request) {
  return Guarded([request] {
    const json r = Parsed(request);
    if (!r.is_object()) throw BadArgument("the catalogue is not an object");
    std::unordered_map<std::string, json> loaded;
    for (const auto& [text, translation] : r.items()) {
      if (!translation.is_string() && !translation.is_array()) {
        throw BadArgument("the translation of \"" + text + "\" is not a text");
      }
      loaded.emplace(text, translation);
    }
    catalogue = std::move(loaded);
    if (catalogue.empty()) {
      SetTextLookup(nullptr, nullptr);
    } else {
      SetTextLookup(CatalogueText, CataloguePluralText);
    }
    return json(true);
  });
}

// {format, args}: the format with its %s and %N$s filled in.
EMSCRIPTEN_KEEPALIVE const char* hlv_fill_in(const char* request) {
  return Guarded([request] {
    const json r = Parsed(request);
    const json& args = r.value("args", json::array());
    if (!r.value("format", json()).is_string() || !args.is_array() || args.size() > 9) {
      throw BadArgument("fillIn takes a format and up to 9 texts");
    }
    std::vector<std::string> a(9);
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (!args[i].is_string()) throw BadArgument("fillIn takes a format and up to 9 texts");
      a[i] = args[i].get<std::string>();
    }
    const std::string format = r["format"].get<std::string>();
    switch (args.size()) {
      case 0: return json(FillIn(format, {}));
      case 1: return json(FillIn(format, {a[0]}));
      case 2: return json(FillIn(format, {a[0], a[1]}));
      case 3: return json(FillIn(format, {a[0], a[1], a[2]}));
      case 4: return json(FillIn(format, {a[0], a[1], a[2], a[3]}));
      default: return json(FillIn(format, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]}));
    }
  });
}

// The lines the page logs as the window does, in the loaded language.
EMSCRIPTEN_KEEPALIVE const char* hlv_messages() {
  return Guarded([] {
    return json{{"waitingForController", Tr(WAITING_FOR_CONTROLLER_MESSAGE)}};
  });
}

// The slot description: every setting's name, range, scale and explanation.
EMSCRIPTEN_KEEPALIVE const char* hlv_slot_settings() {
  return Guarded([] {
    json table = json::array();
    for (const SlotSettingDescription& d : slotSettings) {
      table.push_back(json{{"setting", int(d.setting)},
                           {"label", Tr(d.label)},
                           {"presetKey", d.presetKey},
                           {"rawMin", d.rawMin},
                           {"rawMax", d.rawMax},
                           {"shownMin", d.scale.shownMin},
                           {"shownMax", d.scale.shownMax},
                           {"shownStep", d.scale.shownStep},
                           {"unit", d.scale.unit},
                           {"explanation", d.explanation ? Tr(d.explanation) : std::string()}});
    }
    return table;
  });
}

// {setting, raw} or {setting, shown} or {setting, text}: one call for the scale's conversions.
EMSCRIPTEN_KEEPALIVE const char* hlv_scale(const char* request) {
  return Guarded([request] {
    const json r = Parsed(request);
    const int setting = SettingIn(r.value("setting", json()));
    const std::string what = r.value("what", "");
    if (what == "rawValueFromText") {
      if (!r.value("text", json()).is_string()) throw BadArgument("text is not a text");
      const std::optional<int> raw = RawValueFromText(setting, r["text"].get<std::string>());
      return raw ? json(*raw) : json();
    }
    if (what == "rawValue") return json(RawValue(setting, IntIn(r.value("shown", json()), "shown", INT32_MIN + 1, INT32_MAX)));
    const int raw = IntIn(r.value("raw", json()), "raw", INT32_MIN + 1, INT32_MAX);
    if (what == "shownValue") return json(ShownValue(setting, raw));
    if (what == "shownNumberText") return json(ShownNumberText(setting, ShownValue(setting, raw)));
    if (what == "shownTextWithUnit") return json(ShownTextWithUnit(setting, raw));
    throw BadArgument("no such conversion: " + what);
  });
}

// {table, value}: where a polled value sits on the curve, and what its reading says.
EMSCRIPTEN_KEEPALIVE const char* hlv_live_reading(const char* request) {
  return Guarded([request] {
    const json r = Parsed(request);
    const CurveTable table = TableFrom(r.value("table", json()));
    const unsigned value = unsigned(IntIn(r.value("value", json()), "value", 0, 255));
    const LiveCursor cursor = FindLiveCursor(table, value);
    return json{{"pointIndex", cursor.pointIndex},
                {"fraction", cursor.fraction},
                {"timeoutMs", cursor.timeoutMs},
                {"input", LiveInput(cursor)},
                {"output", LiveOutput(table, cursor)},
                {"reported", value}};
  });
}

// {name, reading}: "Breath 64 → 80", or "Breath –" for a null reading.
EMSCRIPTEN_KEEPALIVE const char* hlv_live_reading_text(const char* request) {
  return Guarded([request] {
    const json r = Parsed(request);
    return LiveReadoutText(r.value("name", ""), ReadingFrom(r.value("reading", json())));
  });
}

// [{name, live}]: the plot in words, for screen readers.
EMSCRIPTEN_KEEPALIVE const char* hlv_plot_description_text(const char* request) {
  return Guarded([request] {
    const json r = Parsed(request);
    if (!r.is_array()) throw BadArgument("the curves are not an array");
    std::vector<CurveDescription> curves;
    for (const json& c : r) curves.push_back({c.value("name", ""), ReadingFrom(c.value("live", json()))});
    return PlotDescriptionText(curves);
  });
}

// {input, points: [{name, output}]}: the readout under the mouse.
EMSCRIPTEN_KEEPALIVE const char* hlv_hover_readout_text(const char* request) {
  return Guarded([request] {
    const json r = Parsed(request);
    std::vector<HoverPoint> points;
    for (const json& p : r.value("points", json::array())) {
      points.push_back({p.value("name", ""), IntIn(p.value("output", json()), "output", 0, 127)});
    }
    return HoverReadoutText(IntIn(r.value("input", json()), "input", 0, 127), points);
  });
}

// ---------------------------------------------------------------------------
// The session with the controller.

EMSCRIPTEN_KEEPALIVE const char* hlv_session_open() {
  return Guarded([] {
    session.open = true;
    session.uploadSlot = SENSOR_SLOTS;
    session.uploadStep = 0;
    session.failedAttempts = 0;
    return json(true);
  });
}

EMSCRIPTEN_KEEPALIVE const char* hlv_session_close() {
  return Guarded([] {
    session.open = false;
    session.uploadSlot = SENSOR_SLOTS;
    return json(true);
  });
}

// The connection's read-back, as the window's: every slot read, the page's
// edits since the controller last held its settings laid over the
// controller's, edits that would clash undone, values no control can show
// replaced. `unsent` says whether the result is to be uploaded
// (uploadAfterConnect).
EMSCRIPTEN_KEEPALIVE const char* hlv_session_read_all() {
  return GuardedOwned([] {
    std::array<SensorSettings, SENSOR_SLOTS> readBack = session.settings;
    std::array<SensorSettings, SENSOR_SLOTS> merged;
    for (int s = 0; s < SENSOR_SLOTS; ++s) {
      ReadSlotSettings(session.Device(), s, readBack[s]);
      merged[s] = readBack[s];
      LayEditsOver(s, session.settings[s], session.edits, merged[s]);
    }
    const bool unsaved = QueryUnsavedChanges(session.Device());
    // Taken only once every transaction went through.
    session.settings = merged;
    // The names in the lines are the ones just read.
    const MidiSensorNames names = SessionNames();
    const SettledSettings settled = SettleMergedSettings(readBack, session.edits, session.settings, names);
    for (SensorSettings& slot : session.settings) UpdateCurveTable(slot);
    json slots = json::array();
    for (const SensorSettings& slot : session.settings) slots.push_back(SensorSettingsJson(slot));
    return json{{"slots", slots}, {"messages", settled.messages}, {"unsent", settled.unsent}, {"unsaved", unsaved}};
  });
}

EMSCRIPTEN_KEEPALIVE const char* hlv_session_poll() {
  return GuardedOwned([] {
    const PollValues values = PollController(session.Device());
    return json{{"value", values.value}, {"fresh", values.fresh}};
  });
}

// [4 x {present, ...SlotValues}]: what the page shows, for the upload.
EMSCRIPTEN_KEEPALIVE const char* hlv_session_set_slots(const char* request) {
  return Guarded([request] {
    const json r = Parsed(request);
    const PresetSlots values = PresetSlotsFrom(r);
    const std::string problem = PresetSlotsProblem(values);
    if (!problem.empty()) throw BadArgument(problem);
    std::array<SensorSettings, SENSOR_SLOTS> settings = session.settings;
    SettingEdits edits = session.edits;
    for (int s = 0; s < SENSOR_SLOTS; ++s) {
      // What the user changed is laid over the controller's at the next connection.
      for (int setting = 0; setting < SLOT_SETTINGS; ++setting) {
        if (RawSettingOf(values[s], setting) != RawSettingOf(settings[s], setting)) edits.Mark(s, setting);
      }
      static_cast<SlotValues&>(settings[s]) = values[s];
      if (r[s].contains("present")) {
        if (!r[s]["present"].is_boolean()) throw BadArgument("a slot's present is not true or false");
        settings[s].present = r[s]["present"].get<bool>();
      }
      UpdateCurveTable(settings[s]);
    }
    session.settings = settings;
    session.edits = edits;
    json tables = json::array();
    for (const SensorSettings& slot : session.settings) tables.push_back(slot.curveTable);
    return tables;
  });
}

EMSCRIPTEN_KEEPALIVE const char* hlv_session_schedule_upload() {
  return Guarded([] {
    session.StartUpload(false);
    return json(UPLOAD_DELAY_MS);
  });
}

// The upload of what a connection found to send: it starts after one tick,
// and its end says what was sent.
EMSCRIPTEN_KEEPALIVE const char* hlv_session_upload_after_connect() {
  return Guarded([] {
    session.StartUpload(true);
    return json(UPLOAD_TICK_MS);
  });
}

EMSCRIPTEN_KEEPALIVE const char* hlv_session_upload_tick() {
  return GuardedOwned([] {
    std::string error;
    const UploadProgress progress = RetryingUploadTick(session.uploadSlot, session.uploadStep,
                                                       session.failedAttempts, session.settings,
                                                       session.Device(), &error);
    json result{{"progress", ProgressName(progress)}, {"delayMs", NextTickDelayMs(progress)}};
    if (progress == UploadProgress::Retry || progress == UploadProgress::GaveUp) result["error"] = error;
    if (progress == UploadProgress::GaveUp) {
      result["errorLine"] = ControllerErrorLine(error);
      result["gaveUpMessage"] = UploadGaveUpMessage();
    }
    if (progress == UploadProgress::Finished) {
      if (session.sendingAfterConnect) {
        const std::string sent = EditsSentMessage(session.settings, session.edits, SessionNames());
        result["sentMessage"] = sent.empty() ? Tr(UNSENT_SETTINGS_SENT_MESSAGE) : sent;
      }
      session.sendingAfterConnect = false;
      // The controller holds what the page shows: from here on, an edit is
      // what differs from it.
      session.edits.Clear();
    }
    return result;
  });
}

// A preset's settings replace all of the controller's at the next connection.
EMSCRIPTEN_KEEPALIVE const char* hlv_session_mark_all_edited() {
  return Guarded([] {
    session.edits.MarkAll();
    return json(true);
  });
}

EMSCRIPTEN_KEEPALIVE const char* hlv_session_make_permanent() {
  return GuardedOwned([] {
    SendCommand(session.Device(), CMD_MAKE_PERMANENT, nullptr);
    return json{{"message", Tr("Permanent changes successful")}};
  });
}

EMSCRIPTEN_KEEPALIVE const char* hlv_session_calibrate(int slot) {
  return GuardedOwned([slot] {
    const int s = SlotIn(slot);
    SendCommand(session.Device(), static_cast<uint8_t>(CMD_CALIBRATE + s), nullptr);
    const std::string name = Latin1ToUtf8(session.settings[s].sensorName);
    return json{{"message", CalibrationMessage(name)}, {"hint", CalibrationHint(name)}};
  });
}

}  // extern "C"
