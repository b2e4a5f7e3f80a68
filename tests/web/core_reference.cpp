// Answers, on standard output, one JSON request read from standard input
// with the desktop's code, for the node tests that compare the browser's
// build of the same code with it:
//   {"curves": [[8 parameters], ...]}
//       -> {"y": [[128 floats], ...], "tables": [[128], ...]}
//   {"encode": {"slots": [4 slots], "names": [4], "filler": [16 words]}}
//       -> {"hlv": [bytes], "json": text}
//   {"decode": {"bytes": [bytes], "kind": "hlv"|"json"|null}}
//       -> {"status", "slots", "names", "warnings"}
//   {"upload": {"slots": [4 slots with "present"], "script": [exchanges]}}
//       -> {"requests": [[9 bytes], ...], "progress": [{"progress", "delayMs", "error"}, ...]}
//   An exchange: {"kind": "reply"|"timeout"|"late"|"writeError"|"readError", "reply": [8], "error": text}.
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/upload.h"
#include "preset/preset_bytes.h"
#include "preset/preset_format.h"
#include "preset/preset_json.h"
#include "settings/response_curve.h"
#include "support/fake_transport.h"

using nlohmann::json;

namespace {

// Turns one JSON request into calls of the shared code and the results back into JSON. main()
// parses the input, hands the member it recognises to Curves, Encode, Decode or Upload, and prints
// what that returns. The small converters between JSON and the hlv types serve these four; a slot
// has the same keys when read and when written, so a decoded slot can be encoded again. Missing
// keys and wrong types throw, and main() turns any such exception into an error message and exit
// code 1.
hlv::SlotValues SlotValuesFrom(const json& j) {
  hlv::SlotValues slot;
  slot.midiChannel = j.at("midiChannel").get<int>();
  slot.midiCC = j.at("midiCC").get<int>();
  slot.deviceOption = j.at("deviceOption").get<int>();
  slot.midiMessage = j.at("midiMessage").get<int>();
  slot.curveParams = j.at("curveParams").get<hlv::CurveParams>();
  return slot;
}

json SlotValuesJson(const hlv::SlotValues& slot) {
  return json{{"midiChannel", slot.midiChannel},
              {"midiCC", slot.midiCC},
              {"deviceOption", slot.deviceOption},
              {"midiMessage", slot.midiMessage},
              {"curveParams", slot.curveParams}};
}

// Reads exactly SENSOR_SLOTS entries: a shorter array throws, and further entries are ignored.
hlv::PresetSlots PresetSlotsFrom(const json& j) {
  hlv::PresetSlots slots;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) slots[s] = SlotValuesFrom(j.at(s));
  return slots;
}

json Curves(const json& sets) {
  json ys = json::array();
  json tables = json::array();
  for (const json& set : sets) {
    const hlv::CurveParams params = set.get<hlv::CurveParams>();
    float x[hlv::CURVE_POINTS];
    float y[hlv::CURVE_POINTS];
    hlv::ComputeResponseCurve(params, x, y);
    hlv::CurveTable table;
    // The table is computed from y, so the curve has to come first.
    hlv::ComputeCurveTable(y, table);
    // Every float is exact as a double, so widening changes no value that the comparison sees.
    ys.push_back(std::vector<double>(y, y + hlv::CURVE_POINTS));
    tables.push_back(table);
  }
  return json{{"y", ys}, {"tables", tables}};
}

json Encode(const json& request) {
  const hlv::PresetSlots slots = PresetSlotsFrom(request.at("slots"));
  const std::vector<uint32_t> filler = request.at("filler").get<std::vector<uint32_t>>();
  std::size_t next = 0;
  // Hands out the request's words in order in place of random numbers, so that both builds can
  // produce the same bytes. Asking for more words than were given throws. A word above the int
  // range wraps: 4294967295 becomes -1.
  const auto random = [&] { return int(filler.at(next++)); };
  return json{{"hlv", hlv::EncipheredPresetBytes(slots, random)},
              {"json", hlv::WriteJsonPreset(slots, request.at("names").get<hlv::SensorNames>())}};
}

json Decode(const json& request) {
  const std::vector<uint8_t> bytes = request.at("bytes").get<std::vector<uint8_t>>();
  const json& kind = request.at("kind");
  // A null kind lets the reader tell the kind from the bytes. Any string other than "json" is
  // taken as enciphered.
  const hlv::PresetBytesResult result =
      kind.is_null()   ? hlv::ReadPresetBytesOfEitherKind(bytes)
      : kind == "json" ? hlv::ReadPresetBytesOfKind(bytes, hlv::PresetKind::Readable)
                       : hlv::ReadPresetBytesOfKind(bytes, hlv::PresetKind::Enciphered);
  // Starts as an array, so that a result without slots gives [] and not null.
  json slots = json::array();
  for (const hlv::PresetSlot& slot : result.slots) slots.push_back(SlotValuesJson(slot));
  // Every status other than Ok and Newer is reported as corrupt.
  const char* status = result.status == hlv::PresetFileStatus::Ok      ? "ok"
                       : result.status == hlv::PresetFileStatus::Newer ? "newer"
                                                                       : "corrupt";
  return json{{"status", status}, {"slots", slots}, {"names", result.names}, {"warnings", result.warnings}};
}

hlvtest::Exchange ExchangeFrom(const json& j) {
  const std::string kind = j.at("kind");
  const std::string error = j.value("error", "");
  // Zeroed, so that an exchange without a "reply" still has defined bytes.
  hlv::Reply reply{};
  if (j.contains("reply")) reply = j.at("reply").get<hlv::Reply>();
  if (kind == "timeout") return hlvtest::Timeout();
  // The default: "reply", and any kind not named here, stays a plain answer. "late" keeps these
  // bytes and changes only the kind, while the two errors replace the whole exchange.
  hlvtest::Exchange e = hlvtest::Answer(reply);
  if (kind == "late") e.kind = hlvtest::Exchange::Kind::Late;
  if (kind == "writeError") e = hlvtest::Failure(hlvtest::Exchange::Kind::WriteError, error);
  if (kind == "readError") e = hlvtest::Failure(hlvtest::Exchange::Kind::ReadError, error);
  return e;
}

const char* ProgressName(hlv::UploadProgress progress) {
  switch (progress) {
    case hlv::UploadProgress::NextTick:
      return "next";
    case hlv::UploadProgress::Retry:
      return "retry";
    case hlv::UploadProgress::Finished:
      return "finished";
    // Leaves the switch for the return below, which also gives the function a result for a value
    // outside the enumeration.
    case hlv::UploadProgress::GaveUp:
      break;
  }
  return "gaveUp";
}

// The upload as the window runs it: the debounce's first tick, then ticks
// until it finishes or gives up.
json Upload(const json& request) {
  std::array<hlv::SensorSettings, hlv::SENSOR_SLOTS> settings;
  for (int s = 0; s < hlv::SENSOR_SLOTS; ++s) {
    const json& slot = request.at("slots").at(s);
    // Assigns only the SlotValues part of the settings; the other members keep their values.
    static_cast<hlv::SlotValues&>(settings[s]) = SlotValuesFrom(slot);
    settings[s].present = slot.at("present").get<bool>();
    // Has to follow the assignment above, since the table is derived from the curve parameters.
    hlv::UpdateCurveTable(settings[s]);
  }
  hlvtest::FakeTransport device;
  // The whole script is queued before the first tick, in the order the exchanges are to be met.
  for (const json& exchange : request.at("script")) device.Script(ExchangeFrom(exchange));
  // These three live outside the loop so that the upload's position and its count of failures
  // carry over from tick to tick.
  int slot = 0;
  int step = 0;
  int failed = 0;
  json progress = json::array();
  for (;;) {
    std::string error;
    const hlv::UploadProgress p = hlv::RetryingUploadTick(slot, step, failed, settings, &device, &error);
    // The delay is reported and not waited for, so a run with many retries still ends at once.
    json tick{{"progress", ProgressName(p)}, {"delayMs", hlv::NextTickDelayMs(p)}};
    if (p == hlv::UploadProgress::Retry || p == hlv::UploadProgress::GaveUp) tick["error"] = error;
    progress.push_back(tick);
    // The only way out of the loop; NextTick and Retry both go round again.
    if (p == hlv::UploadProgress::Finished || p == hlv::UploadProgress::GaveUp) break;
  }
  json requests = json::array();
  for (const hlv::Request& r : device.Requests()) requests.push_back(r);
  return json{{"requests", requests}, {"progress", progress}};
}

}  // namespace

int main() {
  try {
    const json request = json::parse(std::cin);
    // Stays null when no known key is present, which the check below relies on. With several keys
    // each is run, and the last one's answer is printed.
    json answer;
    if (request.contains("curves")) answer = Curves(request.at("curves"));
    if (request.contains("encode")) answer = Encode(request.at("encode"));
    if (request.contains("decode")) answer = Decode(request.at("decode"));
    if (request.contains("upload")) answer = Upload(request.at("upload"));
    if (answer.is_null()) throw std::invalid_argument("no request this program knows");
    // Compact output on one line. Invalid UTF-8 in a string, such as a decoded name, becomes the
    // replacement character; the default handler would throw.
    std::cout << answer.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "hlv_core_reference: " << e.what() << '\n';
    return 1;
  }
}
