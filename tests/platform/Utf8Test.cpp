/*
 * Checks the Utf8 functions on valid text of one to four bytes per character and on malformed
 * bytes. Counting and cutting treat a malformed byte as one unit, while Sanitize, Decode and
 * Encode put U+FFFD in place of what is invalid. The tables run the same text through several
 * functions, so they must agree on where one character ends.
 */
#include <gtest/gtest.h>

#include "platform/Utf8.h"

using namespace Platform;

TEST(Utf8, CountsAndCutsByCodePoint) {
    struct Case {
        std::string text;
        bool valid;
        std::size_t length;
        std::string firstThree;
    };
    // Lengths are code points, not bytes: "Zoë" takes 4 bytes but counts 3. In the malformed rows,
    // "ab" plus a cut-off two-byte start counts 4, and its prefix of 3 keeps the first stray byte
    // as it is.
    const Case cases[] = {
        {"", true, 0, ""},
        {"abcd", true, 4, "abc"},
        {"Zoë", true, 3, "Zoë"},
        {"ÉÉÉÉ", true, 4, "ÉÉÉ"},
        {"日本語です", true, 5, "日本語"},
        {"🙂🙂🙂🙂", true, 4, "🙂🙂🙂"},
        {"a\xff"
         "bc",
         false, 4,
         "a\xff"
         "b"},                                           // a stray byte counts as one
        {"\xC0\xAF", false, 2, "\xC0\xAF"},              // overlong '/'
        {"\xED\xA0\x80", false, 3, "\xED\xA0\x80"},      // a surrogate
        {"\xF4\x90\x80\x80", false, 4, "\xF4\x90\x80"},  // past U+10FFFF
        {"ab\xE2\x82", false, 4, "ab\xE2"},              // cut short at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utf8::IsValid(c.text), c.valid);
        EXPECT_EQ(Utf8::Length(c.text), c.length);
        EXPECT_EQ(Utf8::Prefix(c.text, 3), c.firstThree);
        EXPECT_TRUE(Utf8::IsValid(Utf8::Sanitize(c.text)));
        if (c.valid) {
            EXPECT_EQ(Utf8::Sanitize(c.text), c.text);
        }
    }
    EXPECT_EQ(Utf8::Sanitize("a\xff"
                             "b"),
              "a\xEF\xBF\xBD"
              "b");
    // The last character goes whole, be it two bytes here or four below; empty text stays empty.
    EXPECT_EQ(Utf8::DropLast("Zoë"), "Zo");
    EXPECT_EQ(Utf8::DropLast("🙂"), "");
    EXPECT_EQ(Utf8::DropLast(""), "");
}

TEST(Utf8, CodePointsComeOutAndGoBackAsTheyWere) {
    struct Case {
        const char* name;
        std::string text;
        std::u32string codePoints;
    };
    const Case cases[] = {
        {"ascii", "LEVEL 1", U"LEVEL 1"},
        {"two bytes", "Zoë", U"Zoë"},
        {"three bytes", "Жанна €", U"Жанна €"},
        {"four bytes", "\xF0\x9F\x8E\xAF", U"\U0001F3AF"},
        {"empty", "", U""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8::Decode(c.text), c.codePoints) << c.name;
        std::string back;
        // Encode handles one code point at a time, so joining the results must rebuild the
        // original bytes.
        for (char32_t cp : c.codePoints) back += Utf8::Encode(cp);
        EXPECT_EQ(back, c.text) << c.name;
    }
}

TEST(Utf8, WhatIsNotUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(Utf8::Decode("a\xFF"
                           "b"),
              U"a\uFFFDb");
    EXPECT_EQ(Utf8::Decode("\xC3"), U"\uFFFD");                      // cut short
    EXPECT_EQ(Utf8::Decode("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");  // a surrogate
    // Encode can't refuse, so a surrogate and the first number past U+10FFFF both give the bytes
    // of U+FFFD.
    EXPECT_EQ(Utf8::Encode(0xD800), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8::Encode(0x110000), "\xEF\xBF\xBD");
}
