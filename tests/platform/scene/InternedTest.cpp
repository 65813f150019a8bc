#include <gtest/gtest.h>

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

}  // namespace
