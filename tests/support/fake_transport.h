// A scripted stand-in for the controller and the HID bus, for tests that need
// no hardware. The test queues one Exchange per expected transaction and
// reads back every request that was written.
//
// Replies are usually written as recorded hex lines with a comment:
//   device.Script({Answer("01 42 72 65 61 74 68 00  # slot present, name Breath")});
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "device/protocol.h"
#include "device/transport.h"

namespace hlvtest {

// Bytes from a hex line such as "00 F0 00  # identify"; everything from '#'
// on is a comment. Throws std::invalid_argument on anything else.
inline std::vector<uint8_t> ParseHexBytes(const std::string& line) {
  std::vector<uint8_t> bytes;
  std::string digits;
  const std::string body = line.substr(0, line.find('#'));
  auto flush = [&] {
    if (digits.empty()) return;
    if (digits.size() > 2) throw std::invalid_argument("hex byte too long in: " + line);
    bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
    digits.clear();
  };
  for (char c : body) {
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      digits += c;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      flush();
    } else {
      throw std::invalid_argument(std::string("unexpected '") + c + "' in: " + line);
    }
  }
  flush();
  return bytes;
}

// Exactly N bytes from a hex line, or std::invalid_argument.
template <std::size_t N>
std::array<uint8_t, N> ParseHex(const std::string& line) {
  const std::vector<uint8_t> bytes = ParseHexBytes(line);
  if (bytes.size() != N) {
    throw std::invalid_argument("expected " + std::to_string(N) + " bytes, got " +
                                std::to_string(bytes.size()) + " in: " + line);
  }
  std::array<uint8_t, N> result{};
  std::copy(bytes.begin(), bytes.end(), result.begin());
  return result;
}

inline hlv::Reply ParseReply(const std::string& line) {
  return ParseHex<hlv::INPUT_REPORT_SIZE>(line);
}

inline hlv::Request ParseRequest(const std::string& line) {
  return ParseHex<hlv::OUTPUT_REPORT_SIZE>(line);
}

// How the device answers one transaction.
struct Exchange {
  enum class Kind {
    Reply,       // write accepted, the reply bytes are read
    Timeout,     // write accepted, Read returns 0 and records no error
    ShortRead,   // Read returns readLength (< 8) after copying that much
    LongRead,    // Read returns readLength (> 8): the device's report is longer
    ReadError,   // Read returns -1
    WriteError,  // Write returns -1, nothing is read
    ShortWrite,  // Write returns writeLength (< 9), nothing is read
    Late,        // write accepted, Read times out; the reply arrives just after
                 // and waits in the input queue, as hidraw keeps it
  };
  Kind kind = Kind::Reply;
  hlv::Reply reply{};
  int readLength = 0;
  int writeLength = 0;
  // Recorded as the device's error text when this exchange fails; a
  // time-out leaves the text that was recorded before.
  std::string errorText;
};

inline Exchange Answer(const hlv::Reply& reply) {
  Exchange e;
  e.reply = reply;
  return e;
}
inline Exchange Answer(const std::string& hexLine) {
  return Answer(ParseReply(hexLine));
}
inline Exchange Timeout() {
  Exchange e;
  e.kind = Exchange::Kind::Timeout;
  return e;
}
inline Exchange Late(const std::string& hexLine) {
  Exchange e = Answer(hexLine);
  e.kind = Exchange::Kind::Late;
  return e;
}
inline Exchange Failure(Exchange::Kind kind, std::string errorText, int length = 0) {
  Exchange e;
  e.kind = kind;
  e.errorText = std::move(errorText);
  e.readLength = length;
  e.writeLength = length;
  return e;
}

// What a fake device answers and what it was asked, shared between the test
// and every transport opened on it.
struct FakeDeviceState {
  // Queues exchanges after those already queued.
  void Script(std::initializer_list<Exchange> exchanges) {
    script.insert(script.end(), exchanges);
  }
  void Script(const Exchange& exchange) { script.push_back(exchange); }

  std::deque<Exchange> script;
  hlv::Reply defaultReply{};  // answered once the script is used up
  std::vector<hlv::Request> requests;  // every write, also the failed ones
  int reads = 0;                       // Read calls that wait for a reply
  int drainReads = 0;                  // Read calls with no waiting (time-out 0)
  std::size_t lastReadLength = 0;      // arguments of the last waiting Read
  int lastReadTimeoutMs = -1;
  // Input reports that arrived with no read waiting for them (late replies,
  // reports the device sent by itself); every Read takes the oldest first.
  std::deque<hlv::Reply> waiting;
  std::string errorText;               // what ErrorText() returns
  int openTransports = 0;              // transports alive; 0 after the program closed it
  int opens = 0;                       // how often the bus opened it
  bool unplugged = false;              // every write fails with "device unplugged"
  bool writeSeen = false;              // a write is waiting for its read
  Exchange pending;                    // the exchange of the current transaction
};

class FakeTransport : public hlv::ControllerTransport {
 public:
  explicit FakeTransport(std::shared_ptr<FakeDeviceState> state = std::make_shared<FakeDeviceState>())
      : state(std::move(state)) {
    ++this->state->openTransports;
  }
  ~FakeTransport() override { --state->openTransports; }

  void Script(std::initializer_list<Exchange> exchanges) { state->Script(exchanges); }
  void Script(const Exchange& exchange) { state->Script(exchange); }
  void SetDefaultReply(const hlv::Reply& reply) { state->defaultReply = reply; }
  void SetErrorText(const std::string& text) { state->errorText = text; }

  const std::vector<hlv::Request>& Requests() const { return state->requests; }
  std::size_t Remaining() const { return state->script.size(); }
  FakeDeviceState& State() { return *state; }
  std::shared_ptr<FakeDeviceState> SharedState() const { return state; }

  int Write(const uint8_t* data, std::size_t length) override {
    hlv::Request request{};
    std::memcpy(request.data(), data, std::min(length, request.size()));
    state->requests.push_back(request);
    if (length != hlv::OUTPUT_REPORT_SIZE) {
      state->errorText = "fake device: output report of " + std::to_string(length) + " bytes";
      return -1;
    }
    if (state->unplugged) {
      state->errorText = "device unplugged";
      return -1;
    }
    state->pending = Next();
    state->writeSeen = true;
    switch (state->pending.kind) {
      case Exchange::Kind::WriteError:
        state->errorText = state->pending.errorText;
        state->writeSeen = false;
        return -1;
      case Exchange::Kind::ShortWrite:
        state->errorText = state->pending.errorText;
        state->writeSeen = false;
        return state->pending.writeLength;
      default:
        return static_cast<int>(length);
    }
  }

  int Read(uint8_t* data, std::size_t length, int timeoutMs) override {
    if (timeoutMs == 0) {
      ++state->drainReads;
    } else {
      ++state->reads;
      state->lastReadLength = length;
      state->lastReadTimeoutMs = timeoutMs;
    }
    // Reports already waiting come first, as from hidraw's queue.
    if (!state->waiting.empty()) {
      const hlv::Reply report = state->waiting.front();
      state->waiting.pop_front();
      const std::size_t n = std::min(length, report.size());
      std::memcpy(data, report.data(), n);
      return static_cast<int>(n);
    }
    // A read without a request sees nothing, as a quiet controller would; so
    // does a read that does not wait, before the reply has come.
    if (!state->writeSeen || timeoutMs == 0) return 0;
    state->writeSeen = false;
    const Exchange& e = state->pending;
    switch (e.kind) {
      case Exchange::Kind::Reply: {
        const std::size_t n = std::min(length, e.reply.size());
        std::memcpy(data, e.reply.data(), n);
        return static_cast<int>(n);
      }
      case Exchange::Kind::Timeout:
        return 0;
      case Exchange::Kind::Late:
        state->waiting.push_back(e.reply);
        return 0;
      case Exchange::Kind::ShortRead:
      case Exchange::Kind::LongRead: {
        const std::size_t n =
            std::min({length, e.reply.size(), static_cast<std::size_t>(std::max(e.readLength, 0))});
        std::memcpy(data, e.reply.data(), n);
        if (!e.errorText.empty()) state->errorText = e.errorText;
        return e.readLength;
      }
      case Exchange::Kind::ReadError:
        state->errorText = e.errorText;
        return -1;
      default:
        return 0;
    }
  }

  std::string ErrorText() override { return state->errorText; }

 private:
  Exchange Next() {
    if (state->script.empty()) return Answer(state->defaultReply);
    Exchange e = state->script.front();
    state->script.pop_front();
    return e;
  }

  std::shared_ptr<FakeDeviceState> state;
};

// A bus with a fixed list of entries per (vendor, product) and a fake device
// (or an open failure) behind each path.
class FakeBus : public hlv::ControllerBus {
 public:
  // Adds an entry; the returned state scripts and records the device that
  // Open hands out for its path.
  std::shared_ptr<FakeDeviceState> AddDevice(const hlv::HidDeviceEntry& entry) {
    entries[{entry.vendorId, entry.productId}].push_back(entry);
    auto& device = devices[entry.path];
    if (!device) device = std::make_shared<FakeDeviceState>();
    return device;
  }

  // Convenience for a controller of this program's vendor.
  std::shared_ptr<FakeDeviceState> AddController(uint16_t productId, uint16_t release,
                                                 const std::string& productString,
                                                 const std::string& path,
                                                 const std::string& serialNumber = "",
                                                 const std::string& usbPort = "") {
    hlv::HidDeviceEntry entry;
    entry.serialNumber = serialNumber;
    entry.usbPort = usbPort;
    entry.path = path;
    entry.vendorId = hlv::CONTROLLER_VENDOR_ID;
    entry.productId = productId;
    entry.releaseNumber = release;
    entry.productString = productString;
    return AddDevice(entry);
  }

  // The device behind the path disappears: it is no longer listed, it cannot
  // be opened and transports already open on it fail every write.
  void Unplug(const std::string& path) {
    for (auto& list : entries) {
      auto& v = list.second;
      v.erase(std::remove_if(v.begin(), v.end(),
                             [&](const hlv::HidDeviceEntry& e) { return e.path == path; }),
              v.end());
    }
    auto device = devices.find(path);
    if (device != devices.end()) {
      device->second->unplugged = true;
      devices.erase(device);
    }
  }

  // Makes Open of this path fail.
  void FailOpen(const std::string& path, hlv::OpenFailure why) { openFailures[path] = why; }

  void Clear() {
    entries.clear();
    devices.clear();
    openFailures.clear();
  }

  std::vector<hlv::HidDeviceEntry> Enumerate(uint16_t vendorId, uint16_t productId) override {
    enumerations.push_back({vendorId, productId});
    auto it = entries.find({vendorId, productId});
    return it == entries.end() ? std::vector<hlv::HidDeviceEntry>{} : it->second;
  }

  std::unique_ptr<hlv::ControllerTransport> Open(const std::string& path,
                                                 hlv::OpenFailure* why) override {
    openedPaths.push_back(path);
    auto failure = openFailures.find(path);
    auto device = devices.find(path);
    if (failure != openFailures.end() || device == devices.end()) {
      if (why) {
        *why = failure != openFailures.end() ? failure->second : hlv::OpenFailure::Other;
      }
      return nullptr;
    }
    if (why) *why = hlv::OpenFailure::None;
    ++device->second->opens;
    return std::make_unique<FakeTransport>(device->second);
  }

  // What the program asked for, in order.
  std::vector<std::pair<uint16_t, uint16_t>> enumerations;
  std::vector<std::string> openedPaths;

 private:
  std::map<std::pair<uint16_t, uint16_t>, std::vector<hlv::HidDeviceEntry>> entries;
  std::map<std::string, std::shared_ptr<FakeDeviceState>> devices;
  std::map<std::string, hlv::OpenFailure> openFailures;
};

}  // namespace hlvtest
