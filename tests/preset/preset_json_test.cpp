/*
 * These tests pin down the readable form of a preset: the text the writer gives, what the reader
 * makes of it, and the exact wording of its refusals and warnings. Most of them take one known set
 * of four slots, write it, parse the text into a JSON document, change one thing and read it again
 * as text. Faults that a parsed document cannot hold, such as a repeated key or broken text, are
 * built as raw strings. The last round trips also go through the enciphered form, to show that the
 * coarser readable numbers lose no setting. Each test builds its own document, so no change
 * carries over to another.
 */
#include "preset/preset_json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>

#include <nlohmann/json.hpp>
#include <wx/mstream.h>

#include "preset/preset_file.h"
#include "preset/preset_stream.h"
#include "preset/test_streams.h"
#include "settings/slot_description.h"
#include "settings/midi_rules.h"

namespace hlv::test {
namespace {

using Json = nlohmann::ordered_json;

// Every slot different, with a disabled channel, a pitch bend and a CC that
// has no name among them.
PresetSlot Slot(int channel, int cc, int option, int message, CurveParams positions) {
  // The arguments are the controller's own numbers, not those in the file: channel 0 is written as
  // 1, and curve positions run 0..254. Nothing is checked here, so a wrong value shows up only
  // once it is written or read.
  PresetSlot slot;
  slot.midiChannel = channel;
  slot.midiCC = cc;
  slot.deviceOption = option;
  slot.midiMessage = message;
  slot.curveParams = positions;
  return slot;
}

// Many expectations below are worked out by hand from these numbers, so a change here must be
// followed through them. The eight positions are Bending, Symmetry, Sensor Min, Sensor Max, MIDI
// Min, MIDI Max, Attack Filter and Decay Filter, in that order.
PresetSlots SampleSlots() {
  return {Slot(0, 2, 9, MSG_CONTROL_CHANGE, {127, 127, 0, 254, 0, 254, 0, 0}),
          Slot(16, 1, 0, MSG_AFTERTOUCH, {0, 254, 10, 200, 20, 230, 5, 6}),
          Slot(15, 4, 255, MSG_PITCH_BEND_BOTH, {1, 2, 3, 4, 5, 6, 7, 8}),
          Slot(7, 127, 3, MSG_PITCH_BEND_DOWN, {254, 0, 254, 0, 254, 0, 254, 254})};
}

const SensorNames SAMPLE_NAMES = {"Breath", "Bite", "Nod", "Tilt"};

// Parsed afresh on each call, so a caller may change its copy freely. The order of the keys is
// kept, because Json is the ordered kind.
Json SampleDocument() { return Json::parse(WriteJsonPreset(SampleSlots(), SAMPLE_NAMES)); }

// Goes through text on purpose, so the reader's parsing is tested along with its checks. dump()
// throws on text that is not UTF-8, which is why such input has to be given to ReadJsonPreset
// directly.
JsonPresetResult Read(const Json& document) { return ReadJsonPreset(document.dump()); }

// The position is the place in the list, which need not be the number under "slot" once a test has
// swapped or renumbered entries. The result is a reference into the document, and using [] on it
// with a key that is not there adds that key; the tests for unknown keys rely on this.
Json& At(Json& document, int position) { return document["slots"][size_t(position)]; }

void ExpectSameSlots(const PresetSlots& actual, const PresetSlots& expected) {
  for (size_t s = 0; s < expected.size(); ++s) {
    // The checks below go on after a failure, so one run lists each field that differs; the trace
    // tells which slot it belongs to.
    SCOPED_TRACE("slot " + std::to_string(s));
    EXPECT_EQ(actual[s].midiChannel, expected[s].midiChannel);
    EXPECT_EQ(actual[s].midiCC, expected[s].midiCC);
    EXPECT_EQ(actual[s].deviceOption, expected[s].deviceOption);
    EXPECT_EQ(actual[s].midiMessage, expected[s].midiMessage);
    EXPECT_EQ(actual[s].curveParams, expected[s].curveParams);
  }
}

TEST(JsonPreset, WritesWhatAPersonReads) {
  // A copy, not a reference, since the document it comes from is a temporary that ends with this
  // line. Being const, it must be asked only for keys that exist: [] on a const object does not
  // add a missing one.
  const Json slot1 = SampleDocument()["slots"][1];
  EXPECT_EQ(SampleDocument()["format"], "HLVMidiBreathCtrl preset");
  // The version the writer gives. When it goes up, the test for a newer version below has to move
  // up too.
  EXPECT_EQ(SampleDocument()["version"], 2);
  EXPECT_EQ(slot1["slot"], 1);
  EXPECT_EQ(slot1["sensor name"], "Bite");
  // The numbers the window shows; the controller's own where they say more.
  EXPECT_EQ(slot1["Bending"], -127);
  // Symmetry is a percentage of the full travel, so position 254 of 254 is 100. Sensor Max and
  // MIDI Max are halves of the position instead: 200 gives 100 and 230 gives 115.
  EXPECT_EQ(slot1["Symmetry"], 100);
  EXPECT_EQ(slot1["Sensor Max"], 100);
  EXPECT_EQ(slot1["MIDI Max"], 115);
  // Positions 5 and 6 both show as 2, being 1.97% and 2.36%. Turned back, 2% is 5.08 and so
  // position 5. Attack Filter is therefore exact, while Decay Filter needs its 6 kept under
  // "controller values".
  EXPECT_EQ(slot1["Attack Filter"], 2);
  EXPECT_EQ(slot1["Decay Filter"], 2);
  EXPECT_EQ(slot1["controller values"], Json::parse(R"({"Decay Filter": 6})")) << "2% is 5";
  EXPECT_EQ(SampleDocument()["slots"][0].count("controller values"), 0u) << "the defaults are shown exactly";
  // The stored 16 lies just past the real channels 0..15, so it becomes a word and not the number
  // 17.
  EXPECT_EQ(slot1["MIDI Channel"], "off");
  EXPECT_EQ(slot1["MIDI Message"], Json::parse(R"({"number": 1, "name": "Aftertouch"})"));
  EXPECT_EQ(slot1["MIDI CC"], Json::parse(R"({"number": 1, "name": "Modulation Wheel"})"));
  EXPECT_EQ(slot1["device option"], 0);
  // Channels count from 1; a number without a well-known use has no name.
  EXPECT_EQ(SampleDocument()["slots"][2]["MIDI Channel"], 16);
  EXPECT_EQ(SampleDocument()["slots"][2]["MIDI CC"], Json::parse(R"({"number": 4})"));
}

TEST(JsonPreset, ReadsBackWhatItWrote) {
  const JsonPresetResult read = ReadJsonPreset(WriteJsonPreset(SampleSlots(), SAMPLE_NAMES));
  // Stops here on a refusal, with the reader's reason, because comparing slots that were not
  // loaded would only add noise.
  ASSERT_TRUE(read.ok) << read.error;
  ExpectSameSlots(read.slots, SampleSlots());
  EXPECT_EQ(read.names, SAMPLE_NAMES);
  // The writer's own output must not set off a warning, even where "controller values" and the
  // shown numbers stand side by side.
  EXPECT_TRUE(read.warnings.empty());
}

// A controller holding an odd MIDI Max: the file gives the number the window
// shows, and loading it gives the controller its own number back.
TEST(JsonPreset, KeepsWhatTheScaleCannotShowAndANumberChangedByHandWins) {
  PresetSlots slots = DefaultPresetSlots();
  // 201 halves to 100.5 and shows as 100, which would come back as 200. Below, Symmetry 128 is
  // 50.4%, shows as 50 and would come back as 127. Neither survives without its entry in
  // "controller values".
  slots[0].curveParams[PARAM_MIDI_MAX] = 201;
  slots[0].curveParams[PARAM_SYMMETRY] = 128;
  Json document = Json::parse(WriteJsonPreset(slots, SAMPLE_NAMES));
  EXPECT_EQ(At(document, 0)["MIDI Max"], 100);
  EXPECT_EQ(At(document, 0)["Symmetry"], 50);
  EXPECT_EQ(At(document, 0)["controller values"], Json::parse(R"({"Symmetry": 128, "MIDI Max": 201})"));
  JsonPresetResult read = Read(document);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.slots[0].curveParams[PARAM_MIDI_MAX], 201);
  EXPECT_EQ(read.slots[0].curveParams[PARAM_SYMMETRY], 128);

  At(document, 0)["MIDI Max"] = 90;  // edited by a person who did not know
  // The entry 201 is still in the document, but it no longer shows as 90 and is dropped for 90 * 2
  // = 180. Symmetry was not touched, so its 128 still agrees with 50 and is kept: the choice is
  // made for each number by itself.
  read = Read(document);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.slots[0].curveParams[PARAM_MIDI_MAX], 180);
  EXPECT_EQ(read.slots[0].curveParams[PARAM_SYMMETRY], 128);
  EXPECT_EQ(read.warnings, (std::vector<std::string>{"slot 0: \"controller values\" \"MIDI Max\" is 201, which does "
                                                      "not show as \"MIDI Max\" 90; 90 is used"}));
}

// Version 1 held the controller's numbers in the same keys.
TEST(JsonPreset, AVersion1FileLoadsWithTheSameMeaning) {
  Json document = SampleDocument();
  // The version alone decides how the same keys are read, so the numbers have to be replaced along
  // with it.
  document["version"] = 1;
  const PresetSlots expected = SampleSlots();
  for (std::size_t s = 0; s < expected.size(); ++s) {
    // Slot 0 has no such key, since its positions show exactly; erasing a key that is missing does
    // nothing.
    At(document, int(s)).erase("controller values");
    for (int j = 0; j < CURVE_PARAMS; ++j)
      At(document, int(s))[curveParamNames[std::size_t(j)]] = expected[s].curveParams[std::size_t(j)];
  }
  const JsonPresetResult read = Read(document);
  ASSERT_TRUE(read.ok) << read.error;
  ExpectSameSlots(read.slots, expected);
  // The range in the message follows the version as well: 0..254 here, where version 2 says
  // -127..127.
  At(document, 1)["Bending"] = 255;
  EXPECT_EQ(Read(document).error, "slot 1: \"Bending\" is 255, not in 0..254");
}

TEST(JsonPreset, SlotsInAnyOrderAndNamesInAnyCase) {
  Json document = SampleDocument();
  // The first place now holds slot 3 and the last holds slot 0. The checks below find each under
  // its own number, so the reader goes by "slot" and not by place. Slot 1 stays where it was.
  std::swap(document["slots"][0], document["slots"][3]);
  document["slots"][1]["MIDI Message"] = Json::parse(R"({"name": "pitch bend both"})");
  document["slots"][1]["MIDI CC"] = Json::parse(R"({"name": "Foot Controller"})");
  // The file's first channel, stored as 0.
  document["slots"][1]["MIDI Channel"] = 1;
  const JsonPresetResult read = Read(document);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.slots[0].midiCC, 2);
  EXPECT_EQ(read.slots[3].midiCC, 127);
  EXPECT_EQ(read.slots[1].midiMessage, MSG_PITCH_BEND_BOTH);
  EXPECT_EQ(read.slots[1].midiCC, 3);
  EXPECT_EQ(read.slots[1].midiChannel, 0);
}

TEST(JsonPreset, TheNumberWinsOverADisagreeingNameAndAWarningSaysSo) {
  Json document = SampleDocument();
  document["slots"][2]["MIDI CC"] = Json::parse(R"({"number": 11, "name": "Pan"})");
  // A name that is unknown is refused when it stands alone, but beside a valid number it only
  // causes a warning.
  document["slots"][3]["MIDI Message"] = Json::parse(R"({"number": 0, "name": "no such message"})");
  const JsonPresetResult read = Read(document);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.slots[2].midiCC, 11);
  EXPECT_EQ(read.slots[3].midiMessage, MSG_CONTROL_CHANGE);
  EXPECT_EQ(read.warnings,
            (std::vector<std::string>{
                "slot 2: \"MIDI CC\" number 11 (Expression) and name \"Pan\" disagree; the number is used",
                "slot 3: \"MIDI Message\" number 0 (Control Change) and name \"no such message\" disagree; the "
                "number is used"}));
}

// One change to a valid document, and the message the reader must give.
struct BadCase {
  const char* what;
  // Changes a fresh sample document in place, and may even replace it as a whole.
  std::function<void(Json&)> change;
  // The complete message, compared word for word, so rewording one in the reader means changing it
  // here.
  const char* error;
};

// The place in a message depends on what is known by then. A slot without a usable number is named
// by its place in the list, as "slots[2]", and one with a number as "slot 2". Some changes break
// two rules and fix which is reported: renumbering slot 3 as 1 also leaves slot 3 missing, yet the
// message is "given twice". The value 18446744073709551615 is the largest unsigned 64-bit number,
// and must be neither wrapped to -1 nor cut short.
const BadCase BAD_CASES[] = {
    // Every key of a slot, missing.
    {"slot missing", [](Json& d) { At(d, 2).erase("slot"); }, "slots[2]: \"slot\" is missing"},
    {"sensor name missing", [](Json& d) { At(d, 1).erase("sensor name"); }, "slot 1: \"sensor name\" is missing"},
    {"Bending missing", [](Json& d) { At(d, 0).erase("Bending"); }, "slot 0: \"Bending\" is missing"},
    {"Symmetry missing", [](Json& d) { At(d, 0).erase("Symmetry"); }, "slot 0: \"Symmetry\" is missing"},
    {"Sensor Min missing", [](Json& d) { At(d, 1).erase("Sensor Min"); }, "slot 1: \"Sensor Min\" is missing"},
    {"Sensor Max missing", [](Json& d) { At(d, 1).erase("Sensor Max"); }, "slot 1: \"Sensor Max\" is missing"},
    {"MIDI Min missing", [](Json& d) { At(d, 2).erase("MIDI Min"); }, "slot 2: \"MIDI Min\" is missing"},
    {"MIDI Max missing", [](Json& d) { At(d, 2).erase("MIDI Max"); }, "slot 2: \"MIDI Max\" is missing"},
    {"Attack Filter missing", [](Json& d) { At(d, 3).erase("Attack Filter"); },
     "slot 3: \"Attack Filter\" is missing"},
    {"Decay Filter missing", [](Json& d) { At(d, 3).erase("Decay Filter"); }, "slot 3: \"Decay Filter\" is missing"},
    {"channel missing", [](Json& d) { At(d, 3).erase("MIDI Channel"); }, "slot 3: \"MIDI Channel\" is missing"},
    {"message missing", [](Json& d) { At(d, 3).erase("MIDI Message"); }, "slot 3: \"MIDI Message\" is missing"},
    {"CC missing", [](Json& d) { At(d, 3).erase("MIDI CC"); }, "slot 3: \"MIDI CC\" is missing"},
    {"device option missing", [](Json& d) { At(d, 0).erase("device option"); },
     "slot 0: \"device option\" is missing"},
    {"number and name missing", [](Json& d) { At(d, 1)["MIDI CC"] = Json::object(); },
     "slot 1: \"MIDI CC\" needs \"number\" (0..127), \"name\" or both"},
    // Every key of the document, missing.
    {"format missing", [](Json& d) { d.erase("format"); }, "\"format\" is missing"},
    {"version missing", [](Json& d) { d.erase("version"); }, "\"version\" is missing"},
    {"slots missing", [](Json& d) { d.erase("slots"); }, "\"slots\" is missing"},
    {"a slot missing", [](Json& d) { d["slots"].erase(2); }, "slot 2: missing"},

    // Out of range, at both ends where there are two.
    {"slot 4", [](Json& d) { At(d, 3)["slot"] = 4; }, "slots[3]: \"slot\" is 4, not in 0..3"},
    {"Bending 255", [](Json& d) { At(d, 1)["Bending"] = 255; }, "slot 1: \"Bending\" is 255, not in -127..127"},
    {"Decay Filter -1", [](Json& d) { At(d, 2)["Decay Filter"] = -1; },
     "slot 2: \"Decay Filter\" is -1, not in 0..100"},
    {"huge", [](Json& d) { At(d, 2)["MIDI Min"] = 18446744073709551615u; },
     "slot 2: \"MIDI Min\" is 18446744073709551615, not in 0..127"},
    {"channel 0", [](Json& d) { At(d, 0)["MIDI Channel"] = 0; }, "slot 0: \"MIDI Channel\" is 0, not in 1..16"},
    {"channel 17", [](Json& d) { At(d, 0)["MIDI Channel"] = 17; }, "slot 0: \"MIDI Channel\" is 17, not in 1..16"},
    {"message 5", [](Json& d) { At(d, 1)["MIDI Message"]["number"] = 5; },
     "slot 1: \"MIDI Message\" \"number\" is 5, not in 0..4"},
    {"CC 128", [](Json& d) { At(d, 2)["MIDI CC"] = Json::parse(R"({"number": 128})"); },
     "slot 2: \"MIDI CC\" \"number\" is 128, not in 0..127"},
    {"controller value 255", [](Json& d) { At(d, 1)["controller values"]["Decay Filter"] = 255; },
     "slot 1: \"controller values\" \"Decay Filter\" is 255, not in 0..254"},
    {"controller values as a number", [](Json& d) { At(d, 1)["controller values"] = 6; },
     "slot 1: \"controller values\" must be an object"},
    {"controller value of a combo", [](Json& d) { At(d, 1)["controller values"]["MIDI CC"] = 6; },
     "slot 1: \"controller values\": unknown key \"MIDI CC\""},
    {"device option 256", [](Json& d) { At(d, 3)["device option"] = 256; },
     "slot 3: \"device option\" is 256, not in 0..255"},
    {"version 0", [](Json& d) { d["version"] = 0; }, "\"version\" is 0, not 1 or more"},

    // Of the wrong type.
    {"Bending as text", [](Json& d) { At(d, 0)["Bending"] = "127"; },
     "slot 0: \"Bending\" must be a whole number -127..127"},
    {"Symmetry as fraction", [](Json& d) { At(d, 0)["Symmetry"] = 12.5; },
     "slot 0: \"Symmetry\" must be a whole number 0..100"},
    {"MIDI Max as true", [](Json& d) { At(d, 0)["MIDI Max"] = true; },
     "slot 0: \"MIDI Max\" must be a whole number 0..127"},
    {"Sensor Min null", [](Json& d) { At(d, 0)["Sensor Min"] = nullptr; },
     "slot 0: \"Sensor Min\" must be a whole number 0..127"},
    {"channel as other text", [](Json& d) { At(d, 1)["MIDI Channel"] = "Disable"; },
     "slot 1: \"MIDI Channel\" must be a whole number 1..16 or \"off\""},
    {"message as number", [](Json& d) { At(d, 1)["MIDI Message"] = 1; },
     "slot 1: \"MIDI Message\" must be an object with \"number\" (0..4), \"name\" or both"},
    {"CC number as text", [](Json& d) { At(d, 1)["MIDI CC"]["number"] = "2"; },
     "slot 1: \"MIDI CC\" \"number\" must be a whole number 0..127"},
    {"CC name as number", [](Json& d) { At(d, 1)["MIDI CC"]["name"] = 2; },
     "slot 1: \"MIDI CC\" \"name\" must be a text"},
    {"unknown name alone", [](Json& d) { At(d, 1)["MIDI CC"] = Json::parse(R"({"name": "Breath"})"); },
     "slot 1: \"MIDI CC\" \"name\" \"Breath\" is not a known name"},
    {"sensor name as number", [](Json& d) { At(d, 2)["sensor name"] = 7; },
     "slot 2: \"sensor name\" must be a text"},
    {"slot as text", [](Json& d) { At(d, 2)["slot"] = "2"; }, "slots[2]: \"slot\" must be a whole number 0..3"},
    {"slot entry not an object", [](Json& d) { d["slots"][1] = 1; }, "slots[1]: must be an object"},
    {"slots not a list", [](Json& d) { d["slots"] = Json::object(); },
     "\"slots\" must be a list of the four slots"},
    {"format other", [](Json& d) { d["format"] = "preset"; },
     "\"format\" is \"preset\", not \"HLVMidiBreathCtrl preset\""},
    {"version as text", [](Json& d) { d["version"] = "1"; }, "\"version\" must be a whole number"},
    {"not an object", [](Json& d) { d = Json::array(); }, "not a readable preset: the file holds no JSON object"},

    // Unknown keys, at every level.
    {"unknown top key", [](Json& d) { d["comment"] = "x"; }, "unknown key \"comment\""},
    {"unknown slot key", [](Json& d) { At(d, 2)["Bendng"] = 3; }, "slot 2: unknown key \"Bendng\""},
    {"unknown key in CC", [](Json& d) { At(d, 3)["MIDI CC"]["value"] = 3; },
     "slot 3: \"MIDI CC\": unknown key \"value\""},

    // A slot given twice.
    {"slot twice", [](Json& d) { At(d, 3)["slot"] = 1; }, "slot 1: given twice"},
};

TEST(JsonPreset, EveryMissingWrongOrUnknownValueIsRefusedWithItsPlace) {
  for (const BadCase& bad : BAD_CASES) {
    SCOPED_TRACE(bad.what);
    // Built anew for each case, so one change cannot hide or cause the error of the next.
    Json document = SampleDocument();
    bad.change(document);
    const JsonPresetResult read = Read(document);
    EXPECT_FALSE(read.ok);
    // A damaged file must not be taken for one from a newer version, which is a separate answer to
    // the caller.
    EXPECT_FALSE(read.newer);
    EXPECT_EQ(read.error, bad.error);
    // A refused file leaves the default slots in the result, not the part that was read before the
    // fault.
    ExpectSameSlots(read.slots, DefaultPresetSlots());
  }
}

TEST(JsonPreset, TextThatIsNoJsonOrRepeatsAKeyIsRefused) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "not readable as JSON: "},
      {"{\"format\": ", "not readable as JSON: "},
      {"{} trailing", "not readable as JSON: "},
      {"{\"format\": \"\xff\"}", "not readable as JSON: "},
  };
  for (const auto& [text, start] : cases) {
    SCOPED_TRACE(text);
    const JsonPresetResult read = ReadJsonPreset(text);
    EXPECT_FALSE(read.ok);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the message begins with the text. The rest is the JSON library's wording and is left open.
    EXPECT_EQ(read.error.rfind(start, 0), 0u) << read.error;
    // The library puts its own tag in front of its messages; a person should not see it.
    EXPECT_EQ(read.error.find("[json.exception"), std::string::npos) << read.error;
  }

  // Written twice, a key keeps neither value.
  std::string text = WriteJsonPreset(SampleSlots(), SAMPLE_NAMES);
  // This relies on the writer's spacing after the colon and on a comma following the value. If the
  // layout changes, the search fails at the check below rather than leaving the text as it was.
  const std::string bending = "\"Bending\": -127,";
  const size_t at = text.find(bending);  // slot 1's is the first -127
  ASSERT_NE(at, std::string::npos);
  // The added 200 comes first and is itself outside -127..127, yet the repeated key is what gets
  // reported. The slot is named by its place in the list.
  text.insert(at, "\"Bending\": 200, ");
  const JsonPresetResult read = ReadJsonPreset(text);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, "slots[1]: key \"Bending\" given twice");
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  // Reserved at once, as some callers ask for hundreds of thousands of pieces.
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// An object of `count` distinct keys: {"k00000":0,"k00001":0,...}.
std::string DistinctKeys(size_t count) {
  std::string text = "{";
  for (size_t i = 0; i < count; ++i) {
    // A key takes 10 characters with its quotes, colon and zero, plus the closing null, so 16 is
    // enough. With five digits each entry has the same length: 90,000 of them with commas and
    // braces make 990,001 bytes, still below 1 MiB.
    char key[16];
    std::snprintf(key, sizeof key, "\"k%05zu\":0", i);
    text += (i == 0 ? "" : ",") + std::string(key);
  }
  return text + "}";
}

// Files made to cost the reader time or memory, each within the size cap of
// readable presets (1 MiB): refused where they go wrong, with a message of
// one short line. What they cost is measured by bench/hostile-presets.
TEST(JsonPreset, HostileTextIsRefusedWhereItGoesWrongInOneShortLine) {
  // Long values are quoted up to 60 bytes, which the expected messages below spell out. An opening
  // quote and 59 letters make 60, as do "[", 19 times "{}," and a last "{}". With two-byte
  // characters, the quote and 29 of them make 59, and a thirtieth would be split, so the cut comes
  // before it.
  const std::string longText(1000000, 'a');
  // The document, the slot list, a slot and a choice inside it are the 4 levels of a preset. The
  // case with five brackets inside "number" therefore reaches level 9.
  const std::string tooDeep = "lists and objects nested more than 8 deep; a preset needs 4";
  const struct {
    const char* what;
    std::string text;
    std::string error;
  } cases[] = {
      {"100,000 nested brackets", std::string(100000, '['), tooDeep},
      {"nesting inside a slot", R"({"slots": [{"MIDI CC": {"number": [[[[[1]]]]]}}]})", tooDeep},
      {"90,000 distinct keys", DistinctKeys(90000), "unknown key \"k00000\""},
      {"an unknown key before the slot's number", R"({"slots": [{}, {"Bendng": 1, "slot": 1}]})",
       "slots[1]: unknown key \"Bendng\""},
      {"an unknown key in a choice of a slot not numbered yet", R"({"slots": [{"MIDI CC": {"value": 3}}]})",
       "slots[0]: \"MIDI CC\": unknown key \"value\""},
      {"80,000 keys where a text belongs", "{\"format\": " + DistinctKeys(80000) + "}",
       "format: more than 16 keys in one object; no object of a preset has as many"},
      {"a key given twice, then many times more", "{" + Repeat("\"version\": 1, ", 70000) + "\"format\": 1}",
       "key \"version\" given twice"},
      {"300,000 objects in a list", "{\"format\": [" + Repeat("{},", 300000) + "{}]}",
       "\"format\" is [" + Repeat("{},", 19) + "{}..., not \"HLVMidiBreathCtrl preset\""},
      {"a long value", "{\"format\": \"" + longText + "\"}",
       "\"format\" is \"" + std::string(59, 'a') + "..., not \"HLVMidiBreathCtrl preset\""},
      {"a long unknown key", "{\"" + longText + "\": 1}", "unknown key \"" + std::string(60, 'a') + "...\""},
      {"a long name cut between characters", R"({"format": ")" + Repeat("\u00e9", 100000) + "\"}",
       "\"format\" is \"" + Repeat("\u00e9", 29) + "..., not \"HLVMidiBreathCtrl preset\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Keeps a new case from growing past the cap, where its size and not its content would be the
    // matter.
    ASSERT_LE(c.text.size(), size_t(1) << 20);
    const JsonPresetResult read = ReadJsonPreset(c.text);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, c.error);
  }

  // The parser's own message repeats the token it stopped in; not all of it.
  const JsonPresetResult unterminated = ReadJsonPreset("{\"format\": \"" + longText);
  EXPECT_EQ(unterminated.error.rfind("not readable as JSON: ", 0), 0u) << unterminated.error;
  EXPECT_LT(unterminated.error.size(), 250u);
}

TEST(JsonPreset, ANewerVersionIsToldApart) {
  Json document = SampleDocument();
  // One above the version the writer gives. The rest of the document is valid, so the number alone
  // leads to the refusal.
  document["version"] = 3;
  const JsonPresetResult read = Read(document);
  EXPECT_FALSE(read.ok);
  // Lets the caller tell a file that needs a newer program from one that is broken, though both
  // are refused.
  EXPECT_TRUE(read.newer);
  EXPECT_EQ(read.error, "it was saved by a newer version (\"version\" 3)");
}

// Random settings through the enciphered file, the readable one and back
// give the same file, byte for byte, when the filler words are the same.
TEST(JsonPreset, EncipheredToReadableAndBackKeepsEverySetting) {
  // A fixed seed, so a failing round can be run again with the same settings.
  std::mt19937 random(20261216);
  // Both ends are included, so the limits themselves come up as well, such as the disabled channel
  // and position 254.
  auto in = [&](int first, int last) { return std::uniform_int_distribution<int>(first, last)(random); };
  for (int round = 0; round < 200; ++round) {
    PresetSlots slots;
    for (PresetSlot& slot : slots) {
      slot.midiChannel = in(0, CHANNEL_DISABLE);
      slot.midiCC = in(0, MIDI_CC_COUNT - 1);
      slot.deviceOption = in(0, 255);
      slot.midiMessage = in(0, MIDI_MESSAGE_COUNT - 1);
      for (int& position : slot.curveParams) position = in(0, SLIDER_MAX);
    }
    // Makes sure the random slots are valid to begin with, so a failure further down points at the
    // conversion.
    ASSERT_EQ(PresetSlotsProblem(slots), "");
    // Each call gives a new counter that starts over from 0, so both writes draw the same words:
    // 0x1234567, then 0x2468ace and so on. Sharing one counter would make the files differ even
    // with equal settings.
    auto filler = [] {
      int word = 0;
      return [word]() mutable { return word += 0x1234567; };
    };

    wxMemoryOutputStream first;
    ASSERT_TRUE(WriteEncipheredPreset(first, slots, filler()));
    const Bytes firstBytes = ToBytes(first);
    // The stream reads straight from this buffer without taking a copy, so firstBytes has to
    // outlive it. It is also needed for the comparison at the end.
    wxMemoryInputStream firstIn(firstBytes.data(), firstBytes.size());
    const PresetReadResult hlv = ReadEncipheredPreset(firstIn);
    ASSERT_EQ(hlv.status, PresetStatus::Ok);

    // Starts from the slots read back, not from the random ones, so each step works on the result
    // of the step before.
    const JsonPresetResult json = ReadJsonPreset(WriteJsonPreset(hlv.slots, SAMPLE_NAMES));
    ASSERT_TRUE(json.ok) << json.error;

    wxMemoryOutputStream second;
    ASSERT_TRUE(WriteEncipheredPreset(second, json.slots, filler()));
    // Comparing the files covers every setting they store at once. Many random positions do not
    // fit the shown scale, so this fails if "controller values" leaves one out.
    ASSERT_EQ(ToBytes(second), firstBytes) << "round " << round;
  }
}

TEST(JsonPreset, NamesThatAreNotUtf8AreWrittenReadably) {
  SensorNames names = SAMPLE_NAMES;
  // In UTF-8 the byte e9 opens a three-byte character, but "v" cannot continue one, so the byte
  // stands alone as an error.
  names[2] = "N\xe9v";  // Latin-1, as a controller may send it
  const JsonPresetResult read = ReadJsonPreset(WriteJsonPreset(SampleSlots(), names));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.names[2], "N\xef\xbf\xbdv");
}

}  // namespace
}  // namespace hlv::test
