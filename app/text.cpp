/*
 * Fetches texts through two replaceable lookups, fills arguments into formats and converts byte
 * strings. Tr and TrPlural read the shared pointers at each call, so a text fetched before
 * SetTextLookup keeps its old wording. FillIn uses neither pointer.
 */
#include "app/text.h"

#include <cctype>
#include <vector>

namespace hlv {

namespace {

TextLookup textLookup = nullptr;
PluralTextLookup pluralTextLookup = nullptr;

}  // namespace

void SetTextLookup(TextLookup lookup, PluralTextLookup pluralLookup) {
  textLookup = lookup;
  pluralTextLookup = pluralLookup;
}

std::string Tr(const char* text) { return textLookup ? textLookup(text) : std::string(text); }

std::string TrPlural(const char* singular, const char* plural, unsigned long n) {
  if (pluralTextLookup) return pluralTextLookup(singular, plural, n);
  return std::string(n == 1 ? singular : plural);
}

std::string FillIn(const std::string& format, std::initializer_list<std::string> arguments) {
  const std::vector<std::string> args(arguments);
  std::string text;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      text += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      text += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::size_t position = 0;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) {
      position = position * 10 + std::size_t(format[j] - '0');
      ++j;
    }
    std::size_t index = next;
    if (position > 0 && j < format.size() && format[j] == '$') {
      index = position - 1;
      ++j;
    } else {
      // Digits without a $ are no position: "%5s" goes back to the 5, finds no s and stays as
      // written.
      j = i + 1;
    }
    if (j < format.size() && format[j] == 's') {
      // A placeholder beyond the last argument vanishes from the text.
      if (index < args.size()) text += args[index];
      // A plain %s after "%2$s" takes the third argument.
      next = index + 1;
      i = j;
    } else {
      text += format[i];
    }
  }
  return text;
}

std::string AsciiLower(std::string text) {
  // tolower is undefined for negative char values, hence the cast.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += char(c);
    } else {
      // 0xE9 becomes 0xC3 0xA9: its top two bits, then its low six.
      text += char(0xC0 | (c >> 6));
      text += char(0x80 | (c & 0x3F));
    }
  }
  return text;
}

}  // namespace hlv
