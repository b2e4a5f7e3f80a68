/*
 * Walks the text once with a shared position: each helper moves it past what it matched, and the
 * || chain stops at the first mismatch.
 */
#include "device/hardware_id.h"

#include <cctype>

namespace hlv {

namespace {

// Expects `literal` (upper case) at text[at], letters compared without case.
bool Expect(const std::string& text, std::size_t& at, const char* literal) {
  for (; *literal; ++literal, ++at) {
    if (at >= text.size() || std::toupper(static_cast<unsigned char>(text[at])) != *literal) return false;
  }
  return true;
}

bool HexNumber(const std::string& text, std::size_t& at, uint16_t& value) {
  unsigned number = 0;
  int digits = 0;
  // At most four digits keep the number within 16 bits: "2B06" grows as 2, 43, 688, 11014. A fifth
  // digit stays unread, so after the vendor or product number the next Expect fails on it.
  while (digits < 4 && at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]))) {
    const int c = std::toupper(static_cast<unsigned char>(text[at]));
    number = number * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
    ++digits;
    ++at;
  }
  value = static_cast<uint16_t>(number);
  return digits > 0;
}

}  // namespace

bool ParseHardwareId(const std::string& text, UsbDeviceId& id) {
  std::size_t at = 0;
  UsbDeviceId parsed;
  if (!Expect(text, at, "USB\\VID_") || !HexNumber(text, at, parsed.vendorId) || !Expect(text, at, "&PID_") ||
      !HexNumber(text, at, parsed.productId) || !Expect(text, at, "&REV_") || !HexNumber(text, at, parsed.release)) {
    return false;
  }
  // Stored only on full success, so a failed parse leaves the caller's id unchanged.
  id = parsed;
  return true;
}

}  // namespace hlv
