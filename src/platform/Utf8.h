// UTF-8 text as people count it: by code points, never cut inside one.
//
// Use: cut, count and check UTF-8 text only through these: IsValid to check,
// Sanitize to mend, Prefix and DropLast to shorten without splitting a code
// point, Decode for the font. Not here: case, width or normalisation of text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform::Utf8 {

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool IsValid(std::string_view text);
// Number of code points; each malformed byte counts as one.
std::size_t Length(std::string_view text);
// The first `count` code points, cut at a code-point boundary.
std::string Prefix(std::string_view text, std::size_t count);
// The text with every malformed sequence replaced by U+FFFD.
std::string Sanitize(std::string_view text);
// The text without its last code point.
std::string DropLast(std::string_view text);
// The code points of the text; each malformed byte gives U+FFFD.
std::u32string Decode(std::string_view text);
// One code point as UTF-8; values that are no code point give U+FFFD.
std::string Encode(char32_t codePoint);

}  // namespace Platform::Utf8
