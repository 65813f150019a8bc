/*
 * Walks UTF-8 text one sequence at a time, with a single strict check deciding where each code
 * point ends. The other functions step by the length it returns, or by one byte where it returns
 * 0, so they agree on boundaries and always move forward.
 */
#include "platform/Utf8.h"

namespace Platform::Utf8 {

namespace {

// Length of the well-formed sequence at text[i], or 0 when it is malformed.
std::size_t SequenceAt(std::string_view text, std::size_t i) {
    // Compared as unsigned, since plain char may be signed and 0xE2 would then be negative.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t n;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        n = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        // E0 A0 80 is U+0800, the first value that needs three bytes.
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        // ED A0 80 would be U+D800, the first surrogate.
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        // F4 90 80 80 would be U+110000.
        if (b0 == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else
        return 0;
    // Must come before the reads below, which would otherwise run past a sequence cut off by the
    // end of the text.
    if (i + n > text.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

bool IsValid(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = SequenceAt(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::size_t Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const std::size_t n = SequenceAt(text, i);
        // A truncated E2 82 counts as 2: neither byte starts a whole sequence, so each is stepped
        // over alone.
        i += n ? n : 1;
    }
    return count;
}

std::string Prefix(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t taken = 0; i < text.size() && taken < count; ++taken) {
        const std::size_t n = SequenceAt(text, i);
        i += n ? n : 1;
    }
    return std::string(text.substr(0, i));
}

std::string Sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = SequenceAt(text, i);
        if (n == 0) {
            // Three bytes replace one, so the result can outgrow the reserved size.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string DropLast(std::string_view text) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Ends as the start of the final code point; empty text leaves it 0 and gives an empty
        // result.
        last = i;
        const std::size_t n = SequenceAt(text, i);
        i += n ? n : 1;
    }
    return std::string(text.substr(0, last));
}

std::u32string Decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = SequenceAt(text, i);
        if (n == 0) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k])); };
        // Strips the length bits from the first byte; each later byte adds six bits. E2 82 AC goes
        // 0x2, 0x82, 0x20AC.
        char32_t cp = n == 1 ? byte(0) : n == 2 ? byte(0) & 0x1F : n == 3 ? byte(0) & 0x0F : byte(0) & 0x07;
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (byte(k) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::string Encode(char32_t cp) {
    // Replaced before the size is chosen, so the branches below see only encodable values.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: the top bits 3 go in the first byte, the low six bits 0x29 in the
        // second.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace Platform::Utf8
