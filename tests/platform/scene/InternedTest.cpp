#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/scene/Interned.h"

using namespace Platform;

namespace {

// Strings kept by number: enough distinct ones to fill several chunks of the
// table, each read back as its text, the same text always the same number.
TEST(Interned, ManyStringsAcrossChunksKeepTheirTextAndCompareByText) {
    const int count = static_cast<int>(Interned::kChunk) * 3 + 17;
    std::vector<Interned> kept;
    for (int i = 0; i < count; ++i) kept.emplace_back("interned-test-" + std::to_string(i));
    for (int i = 0; i < count; ++i) {
        const std::string text = "interned-test-" + std::to_string(i);
        ASSERT_EQ(kept[static_cast<std::size_t>(i)].str(), text);
        ASSERT_TRUE(kept[static_cast<std::size_t>(i)] == Interned(text)) << text;
        ASSERT_TRUE(kept[static_cast<std::size_t>(i)] == text) << text;
        if (i > 0) {
            ASSERT_FALSE(kept[static_cast<std::size_t>(i)] == kept[static_cast<std::size_t>(i - 1)]) << text;
        }
    }
}

TEST(Interned, EmptyIsTheDefault) {
    const struct {
        const char* name;
        Interned value;
        bool empty;
        const char* text;
    } cases[] = {
        {"default", Interned(), true, ""},
        {"from an empty literal", Interned(""), true, ""},
        {"assigned empty after text",
         [] {
             Interned s("Player");
             s = "";
             return s;
         }(),
         true, ""},
        {"one character", Interned("x"), false, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.empty(), c.empty);
        EXPECT_EQ(c.value.str(), c.text);
        EXPECT_EQ(c.value.size(), std::string(c.text).size());
        EXPECT_EQ(c.value == Interned(), c.empty);
    }
}

// The small sets (tags, layers): a set of 8-bit numbers holds 255 strings, each
// read back as its text; the 256th is refused with the set's name and the
// string, and what the set held before still reads as it did. The set here is
// the test's own, so the program's tags and layers are untouched.
struct TestSet {
    static constexpr const char* kWhat = "test words";
};
using TestWord = InternedIn<std::uint8_t, TestSet>;

TEST(Interned, ASmallSetHoldsAsManyStringsAsItsNumbersAndRefusesTheNext) {
    static_assert(sizeof(TestWord) == 1 && sizeof(InternedTag) == 2 && sizeof(InternedLayer) == 1);
    std::vector<TestWord> kept;
    for (std::size_t i = 0; i < TestWord::kMost; ++i) kept.emplace_back("word-" + std::to_string(i));
    EXPECT_EQ(TestWord("word-7"), kept[7]);  // the same text, the same number
    EXPECT_TRUE(TestWord().empty());
    EXPECT_TRUE(TestWord("") == TestWord());
    try {
        TestWord one("one too many");
        FAIL() << "a 256th string was taken";
    } catch (const std::length_error& e) {
        EXPECT_NE(std::string(e.what()).find("255 distinct test words"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("one too many"), std::string::npos) << e.what();
    }
    for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i].str(), "word-" + std::to_string(i));
    EXPECT_EQ(TestWord("word-254"), kept.back());  // a string already held is still found
}

}  // namespace
