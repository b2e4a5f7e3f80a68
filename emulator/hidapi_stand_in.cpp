// libbreath-hidapi.so: hidapi 0.13's C interface, answered by the breath
// emulator named in BREATH_EMULATOR_SOCKET instead of by USB devices. Put in
// front of the real library with LD_PRELOAD, so the program under test is the
// unchanged program. Return values and error texts follow hidapi's hidraw
// backend; without the variable it behaves as hidapi with nothing attached.
//
// Every hidapi function is defined here, since any left to the real library
// would be handed this library's device handles.
#include <hidapi/hidapi.h>

#ifndef _WIN32
#include <poll.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/wire.h"

namespace wire = hlv::emu::wire;

// An open device is one open connection to the emulator. hid_open_path creates the handle and
// hid_close frees it, and with it the error text and device info whose pointers were handed out.
struct hid_device_ {
  int fd = -1;
  // Stays set for the life of the handle: later writes fail, and reads fail once the queued
  // reports are used up. The device has to be opened again.
  bool gone = false;  // unplugged, or the emulator went away
  bool nonblocking = false;
  std::deque<std::string> input;  // reports that arrived while a write waited for its result
  bool hasError = false;
  std::wstring error;
  std::wstring manufacturer;
  std::wstring product;
  std::wstring serial;
  // Its strings are heap copies owned by the handle; callers of hid_get_device_info must not free
  // them.
  hid_device_info info{};
  std::string path;
};

namespace {

constexpr const char* SOCKET_VARIABLE = "BREATH_EMULATOR_SOCKET";
constexpr int EMULATOR_ANSWER_MS = 5000;  // enumerate, open and write results
constexpr std::size_t HIDRAW_MAX_REPORT = 16384;
constexpr const wchar_t* NO_ERROR_TEXT = L"Success";

// Guards the two globals below, which hold the error of calls that have no device handle.
std::mutex globalLock;
bool globalHasError = false;
std::wstring globalError;

// Decodes UTF-8 without depending on the process locale. A bad lead byte, a sequence cut off by
// the end or a wrong continuation byte gives one U+FFFD, and decoding resumes at the very next
// byte, so a valid character after a broken start is kept.
std::wstring Widen(const std::string& utf8) {
  std::wstring out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = utf8[i];
    // The top bits of the first byte tell how many bytes follow: 110 means one, 1110 two and 11110
    // three. 0xC3 >> 5 is 6, so one more byte belongs to it.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // i + extra is the index of the last byte of the sequence and must lie inside the text.
    if (extra < 0 || i + extra >= utf8.size()) {
      out += L'\uFFFD';
      ++i;
      continue;
    }
    // Keeps only the payload bits of the first byte. For C3 A9 the mask is 0x1F, which leaves 3,
    // and (3 << 6) | 0x29 gives 0xE9.
    wchar_t code = extra == 0 ? c : c & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = utf8[i + k];
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      out += L'\uFFFD';
      ++i;
      continue;
    }
    out += code;
    i += extra + 1;
  }
  return out;
}

// A null text clears the error, after which hid_error(nullptr) answers "Success" again.
void SetGlobalError(const std::string* text) {
  std::lock_guard<std::mutex> hold(globalLock);
  globalHasError = text != nullptr;
  globalError = text ? Widen(*text) : std::wstring();
}

// Callers that clear the error cast nullptr to the string pointer type, since a bare nullptr would
// fit both overloads.
void SetDeviceError(hid_device* dev, const std::string* text) {
  dev->hasError = text != nullptr;
  dev->error = text ? Widen(*text) : std::wstring();
}

void SetDeviceError(hid_device* dev, const char* text) {
  const std::string copy(text);
  SetDeviceError(dev, &copy);
}

// The emulator's socket, or empty when none is named.
std::string SocketPath() {
  // The variable is looked up for each request. Unset and empty count the same, and Ask then fails
  // without a warning.
  const char* path = std::getenv(SOCKET_VARIABLE);
  return path ? std::string(path) : std::string();
}

// A program that keeps looking for its device would otherwise print this line at each attempt.
void WarnOnce(const std::string& socketPath, const std::string& why) {
  static bool warned = false;
  if (warned) return;
  warned = true;
  std::fprintf(stderr, "breath-hidapi: no emulator answers on %s (%s); no devices attached\n",
               socketPath.c_str(), why.c_str());
}

// One request and its answer on a fresh connection; -1 when no emulator answers.
int Ask(const std::string& message, std::string& answer, int* keepFd = nullptr) {
  const std::string path = SocketPath();
  if (path.empty()) return -1;
  std::string why;
  const int fd = wire::Connect(path, &why);
  if (fd < 0) {
    WarnOnce(path, why);
    return -1;
  }
  // Receive gives 1 for a message, so a timeout and a lost connection both end here. Refusing an
  // empty answer lets callers look at answer[0] after success. On failure the connection is closed
  // and *keepFd stays untouched.
  if (!wire::Send(fd, message) || wire::Receive(fd, answer, EMULATOR_ANSWER_MS) != 1 ||
      answer.empty()) {
    wire::Close(fd);
    return -1;
  }
  // With keepFd the open connection passes to the caller, who must close it; hid_open_path uses
  // this to keep talking to the device it opened.
  if (keepFd) {
    *keepFd = fd;
  } else {
    wire::Close(fd);
  }
  return 0;
}

wchar_t* CopyWide(const std::wstring& text) {
  // The zeroed extra element is the terminator. The memory has to come from the malloc family
  // because FreeInfoStrings releases it with free.
  auto* copy = static_cast<wchar_t*>(std::calloc(text.size() + 1, sizeof(wchar_t)));
  if (copy) std::wmemcpy(copy, text.c_str(), text.size());
  return copy;
}

// Copies all texts to the heap, so the entry outlives d. Whoever owns the entry must pass it to
// FreeInfoStrings once.
void FillInfo(hid_device_info* entry, const wire::DeviceInfo& d) {
  entry->path = strdup(d.path.c_str());
  entry->vendor_id = d.vendorId;
  entry->product_id = d.productId;
  entry->serial_number = CopyWide(Widen(d.serial));
  entry->release_number = d.releaseNumber;
  entry->manufacturer_string = CopyWide(Widen(d.manufacturer));
  entry->product_string = CopyWide(Widen(d.product));
  entry->usage_page = 0xFF00;  // vendor-defined, as a configuration interface is
  entry->usage = 0x0001;
  entry->interface_number = d.interfaceNumber;
  entry->next = nullptr;
  entry->bus_type = HID_API_BUS_USB;
}

// Leaves the entry itself alone: a list entry is freed separately, while the one inside a handle
// goes with the handle.
void FreeInfoStrings(hid_device_info* entry) {
  std::free(entry->path);
  std::free(entry->serial_number);
  std::free(entry->manufacturer_string);
  std::free(entry->product_string);
}

// Shared by the three string getters. A text that is too long is cut and still counts as success:
// with maxlen 4, "Breath" arrives as "Bre".
int CopyString(hid_device* dev, const std::wstring& text, wchar_t* string, size_t maxlen) {
  if (!dev) return -1;
  if (!string || maxlen == 0) {
    SetDeviceError(dev, std::strerror(EINVAL));
    return -1;
  }
  std::wcsncpy(string, text.c_str(), maxlen);
  // wcsncpy writes no terminator when the text fills the buffer. The index relies on the maxlen
  // check above.
  string[maxlen - 1] = L'\0';
  SetDeviceError(dev, static_cast<const std::string*>(nullptr));
  return 0;
}

// Takes one message from the emulator; false when the device is gone.
bool ReceiveOne(hid_device* dev, std::string& message, int timeoutMs, bool& timedOut) {
  // False has two meanings: with timedOut set nothing arrived in time and the handle stays usable,
  // otherwise the connection is lost and the handle is marked as gone.
  timedOut = false;
  const int got = wire::Receive(dev->fd, message, timeoutMs);
  if (got == 0) {
    timedOut = true;
    return false;
  }
  if (got < 0) {
    dev->gone = true;
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

// Makes no contact with the emulator, so it succeeds even when none is running.
int HID_API_EXPORT HID_API_CALL hid_init(void) {
  SetGlobalError(nullptr);
  return 0;
}

// Open handles are not closed here; each still needs its own hid_close.
int HID_API_EXPORT HID_API_CALL hid_exit(void) {
  SetGlobalError(nullptr);
  return 0;
}

// Asks for a new listing at each call and keeps the devices that match; an id of 0 matches any.
// The caller owns the returned list and frees it with hid_free_enumeration.
struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate(unsigned short vendor_id,
                                                                  unsigned short product_id) {
  hid_device_info* first = nullptr;
  // tail points at the link to fill next, so entries keep the order of the listing without a
  // search for the end.
  hid_device_info** tail = &first;
  std::string listing;
  if (Ask(std::string(1, wire::LIST), listing) == 0 && listing[0] == wire::LISTING) {
    std::size_t start = 1;
    while (start < listing.size()) {
      // After the tag byte the listing has one device per line, and the last line may lack its
      // newline. Lines that do not decode are left out.
      std::size_t end = listing.find('\n', start);
      if (end == std::string::npos) end = listing.size();
      wire::DeviceInfo d;
      if (wire::DecodeDeviceInfo(listing.substr(start, end - start), d) &&
          (vendor_id == 0 || vendor_id == d.vendorId) &&
          (product_id == 0 || product_id == d.productId)) {
        auto* entry = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
        if (entry) {
          FillInfo(entry, d);
          *tail = entry;
          tail = &entry->next;
        }
      }
      start = end + 1;
    }
  }
  // A missing emulator and a listing without a match look alike to the caller: a null list and one
  // of these texts.
  if (first) {
    SetGlobalError(nullptr);
  } else {
    const std::string text = vendor_id == 0 && product_id == 0
                                 ? "No HID devices found in the system."
                                 : "No HID devices with requested VID/PID found in the system.";
    SetGlobalError(&text);
  }
  return first;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info* devs) {
  while (devs) {
    // The link must be read before the entry that holds it is freed.
    hid_device_info* next = devs->next;
    FreeInfoStrings(devs);
    std::free(devs);
    devs = next;
  }
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open_path(const char* path) {
  if (!path) {
    const std::string text = "Failed to open a device with path '(null)': Invalid argument";
    SetGlobalError(&text);
    return nullptr;
  }
  std::string answer;
  int fd = -1;
  wire::DeviceInfo d;
  // The order of the tests matters: answer[0] and the rest of the answer are looked at only after
  // Ask has succeeded.
  if (Ask(wire::OPEN + std::string(path), answer, &fd) != 0 || answer[0] != wire::OPENED ||
      !wire::DecodeDeviceInfo(answer.substr(1), d)) {
    // fd is set only when Ask succeeded, so this closes the connection of a refused or unreadable
    // open.
    if (fd >= 0) wire::Close(fd);
    // A refusal carries its reason after the tag byte; in the other cases the text is that of
    // ENOENT, as for a missing device node.
    const std::string reason =
        !answer.empty() && answer[0] == wire::OPEN_FAILED ? answer.substr(1) : std::strerror(ENOENT);
    const std::string text = "Failed to open a device with path '" + std::string(path) + "': " + reason;
    SetGlobalError(&text);
    return nullptr;
  }
  auto* dev = new hid_device_();
  dev->fd = fd;
  dev->path = d.path;
  dev->manufacturer = Widen(d.manufacturer);
  dev->product = Widen(d.product);
  dev->serial = Widen(d.serial);
  FillInfo(&dev->info, d);
  SetGlobalError(nullptr);
  return dev;
}

// Opens the first listed device that matches. A null serial number accepts any device, and one
// without a serial never matches a given one.
HID_API_EXPORT hid_device* HID_API_CALL hid_open(unsigned short vendor_id, unsigned short product_id,
                                                 const wchar_t* serial_number) {
  hid_device_info* devs = hid_enumerate(vendor_id, product_id);
  std::string path;
  for (hid_device_info* d = devs; d; d = d->next) {
    if (!serial_number || (d->serial_number && std::wcscmp(serial_number, d->serial_number) == 0)) {
      // The path is copied because the list is freed before the open.
      path = d->path;
      break;
    }
  }
  hid_free_enumeration(devs);
  if (path.empty()) {
    const std::string text = "Device with requested VID/PID/(SerialNumber) not found";
    SetGlobalError(&text);
    return nullptr;
  }
  return hid_open_path(path.c_str());
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data, size_t length) {
  if (!dev) return -1;
  // A report needs its id byte and at least one byte of data.
  if (!data || length < 2 || length > HIDRAW_MAX_REPORT) {
    SetDeviceError(dev, std::strerror(EINVAL));
    return -1;
  }
  if (dev->gone) {
    SetDeviceError(dev, std::strerror(ENODEV));
    return -1;
  }
  std::string message(1, wire::WRITE);
  message.append(reinterpret_cast<const char*>(data), length);
  if (!wire::Send(dev->fd, message)) {
    dev->gone = true;
    SetDeviceError(dev, std::strerror(ENODEV));
    return -1;
  }
  // Reports queued before the result stay queued for the reader.
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole wait, so input reports that arrive in between do not prolong it.
  const auto deadline = Clock::now() + std::chrono::milliseconds(EMULATOR_ANSWER_MS);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    std::string answer;
    bool timedOut;
    if (!ReceiveOne(dev, answer, left > 0 ? static_cast<int>(left) : 0, timedOut)) {
      SetDeviceError(dev, std::strerror(timedOut ? ETIMEDOUT : ENODEV));
      return -1;
    }
    if (answer[0] == wire::INPUT_REPORT) {
      dev->input.push_back(answer.substr(1));
      continue;
    }
    if (answer[0] != wire::WRITE_RESULT) continue;
    // The result is a decimal number, for a failure optionally followed by a tab and a text: "65"
    // returns 65, and "-1", a tab and "No such device" returns -1 with that text. Without a tab
    // the error is that of EIO.
    const std::string result = answer.substr(1);
    const std::size_t tab = result.find('\t');
    const int written = std::atoi(result.substr(0, tab).c_str());
    if (written < 0) {
      SetDeviceError(dev, tab == std::string::npos ? std::strerror(EIO) : result.substr(tab + 1).c_str());
      return -1;
    }
    SetDeviceError(dev, static_cast<const std::string*>(nullptr));
    return written;
  }
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* dev, unsigned char* data, size_t length,
                                                 int milliseconds) {
  if (!dev) return -1;
  // Cleared first, so a read that merely times out returns 0 with no error recorded.
  SetDeviceError(dev, static_cast<const std::string*>(nullptr));
  const auto deliver = [&](const std::string& report) {
    // hidraw hands over at most the reader's buffer and drops the rest.
    const std::size_t n = std::min(length, report.size());
    if (n && data) std::memcpy(data, report.data(), n);
    return static_cast<int>(n);
  };
  // Reports set aside by hid_write are older than anything still in the socket, so they go first.
  // They are delivered even when the device has since gone.
  if (!dev->input.empty()) {
    const std::string report = dev->input.front();
    dev->input.pop_front();
    return deliver(report);
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
  for (;;) {
    // Catches a handle that was lost earlier as well as one lost in ReceiveOne below, which comes
    // back here through continue.
    if (dev->gone) {
      SetDeviceError(dev, "hid_read_timeout: unexpected poll error (device disconnected)");
      return -1;
    }
    int wait = -1;
    // The remaining time is worked out anew in each round, so messages that are not input reports
    // cannot stretch the timeout. A negative timeout passes -1 on instead.
    if (milliseconds >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    std::string message;
    bool timedOut;
    if (!ReceiveOne(dev, message, wait, timedOut)) {
      if (timedOut) return 0;
      continue;  // gone: reported above
    }
    if (message[0] == wire::INPUT_REPORT) return deliver(message.substr(1));
  }
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device* dev, unsigned char* data, size_t length) {
  if (!dev) return -1;
  // A blocking handle waits with -1, a nonblocking one only takes what is already there.
  return hid_read_timeout(dev, data, length, dev->nonblocking ? 0 : -1);
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device* dev, int nonblock) {
  if (!dev) return -1;
  dev->nonblocking = nonblock != 0;
  return 0;
}

// The controller has no feature reports; the control transfer stalls.
int HID_API_EXPORT HID_API_CALL hid_send_feature_report(hid_device* dev, const unsigned char*, size_t) {
  if (!dev) return -1;
  // EPIPE is how Linux reports a stalled USB control transfer; a lost device gives ENODEV instead.
  SetDeviceError(dev, std::strerror(dev->gone ? ENODEV : EPIPE));
  return -1;
}

int HID_API_EXPORT HID_API_CALL hid_get_feature_report(hid_device* dev, unsigned char*, size_t) {
  if (!dev) return -1;
  SetDeviceError(dev, std::strerror(dev->gone ? ENODEV : EPIPE));
  return -1;
}

int HID_API_EXPORT HID_API_CALL hid_get_input_report(hid_device* dev, unsigned char*, size_t) {
  if (!dev) return -1;
  SetDeviceError(dev, std::strerror(dev->gone ? ENODEV : EPIPE));
  return -1;
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev) {
  if (!dev) return;
  if (dev->fd >= 0) wire::Close(dev->fd);
  // The strings hang on the info inside the handle, so they must be freed before the handle is
  // deleted.
  FreeInfoStrings(&dev->info);
  delete dev;
}

int HID_API_EXPORT_CALL hid_get_manufacturer_string(hid_device* dev, wchar_t* string, size_t maxlen) {
  // The null test comes before the member access; CopyString then answers -1 for a null handle.
  return CopyString(dev, dev ? dev->manufacturer : std::wstring(), string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_product_string(hid_device* dev, wchar_t* string, size_t maxlen) {
  return CopyString(dev, dev ? dev->product : std::wstring(), string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_serial_number_string(hid_device* dev, wchar_t* string, size_t maxlen) {
  return CopyString(dev, dev ? dev->serial : std::wstring(), string, maxlen);
}

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_get_device_info(hid_device* dev) {
  // Points into the handle, so it is valid until hid_close and must not go to
  // hid_free_enumeration.
  return dev ? &dev->info : nullptr;
}

int HID_API_EXPORT_CALL hid_get_indexed_string(hid_device* dev, int, wchar_t*, size_t) {
  if (!dev) return -1;
  SetDeviceError(dev, "hid_get_indexed_string: not supported by hidraw");
  return -1;
}

// The returned text belongs to the library and holds only until the next call that sets or clears
// the same error, or until the handle is closed.
HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device* dev) {
  if (dev) return dev->hasError ? dev->error.c_str() : NO_ERROR_TEXT;
  std::lock_guard<std::mutex> hold(globalLock);
  return globalHasError ? globalError.c_str() : NO_ERROR_TEXT;
}

HID_API_EXPORT const struct hid_api_version* HID_API_CALL hid_version(void) {
  // The numbers come from the hidapi header used for the build, not from an installed hidapi
  // library.
  static const hid_api_version version = {HID_API_VERSION_MAJOR, HID_API_VERSION_MINOR,
                                          HID_API_VERSION_PATCH};
  return &version;
}

HID_API_EXPORT const char* HID_API_CALL hid_version_str(void) { return HID_API_VERSION_STR; }

}  // extern "C"
