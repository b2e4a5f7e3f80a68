// The texts of the window-free code: fetching them in the user's language
// and filling them in. Needs no toolkit, so the same code builds for the
// desktop, the command line and the browser; whoever loads a language hands
// its lookup to SetTextLookup (the desktop's is the toolkit's catalogue,
// app/translations.h). Until then every text is its English original.
#pragma once

#include <initializer_list>
#include <string>

// Marks a text for the catalogues where it is defined; it is fetched with Tr
// where it is shown.
#ifndef N_
#define N_(text) (text)
#endif

namespace hlv {

// Where the texts in the user's language come from. Both return UTF-8; the
// plural lookup gets the singular and plural originals and the number.
using TextLookup = std::string (*)(const char* text);
using PluralTextLookup = std::string (*)(const char* singular, const char* plural, unsigned long n);

// Every later Tr and TrPlural goes through these; null for either gives the
// English originals.
void SetTextLookup(TextLookup lookup, PluralTextLookup pluralLookup);

// A text of the window-free code in the user's language, as UTF-8; the text
// itself where no language is loaded or its catalogue lacks it.
std::string Tr(const char* text);
// The same for a text that names a number: the form for n.
std::string TrPlural(const char* singular, const char* plural, unsigned long n);

// The format with each "%s" replaced by the next argument and each "%N$s" by
// the Nth, so that a translation may order them as its language needs.
// Arguments are UTF-8 and taken as they are: never read as a format.
std::string FillIn(const std::string& format, std::initializer_list<std::string> arguments);

// The text with its ASCII capitals made small, to compare names that a user
// may type in any case (language codes, sensor, shape and setting names).
std::string AsciiLower(std::string text);

// The bytes read as Latin-1, as UTF-8: every byte is one character. The
// controller sends its sensor names as plain bytes, and every program shows
// them this way.
std::string Latin1ToUtf8(const std::string& bytes);

}  // namespace hlv
