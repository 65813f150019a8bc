#include <gtest/gtest.h>

#include "Utf8.h"

using namespace Platform;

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
        for (char32_t cp : c.codePoints) back += Utf8::Encode(cp);
        EXPECT_EQ(back, c.text) << c.name;
    }
}

TEST(Utf8, WhatIsNotUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(Utf8::Decode("a\xFF" "b"), U"a\uFFFDb");
    EXPECT_EQ(Utf8::Decode("\xC3"), U"\uFFFD");           // cut short
    EXPECT_EQ(Utf8::Decode("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");  // a surrogate
    EXPECT_EQ(Utf8::Encode(0xD800), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8::Encode(0x110000), "\xEF\xBF\xBD");
}
