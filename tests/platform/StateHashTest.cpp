#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/StateHash.h"

namespace {

using Platform::StateHasher;

// What a value of `bytes` little-endian bytes hashes to.
std::uint64_t OfBytes(std::vector<unsigned char> bytes) {
    StateHasher h;
    h.Bytes(bytes.data(), bytes.size());
    return h.Value();
}

template <class T>
std::uint64_t Of(const T& value) {
    StateHasher h;
    Platform::HashValue(h, value);
    return h.Value();
}

}  // namespace

// The browser's 32-bit WebAssembly has a 4-byte long and size_t; the desktop
// 8 bytes. Both must feed the hash the same 8 bytes, or the same match hashes
// differently in the two.
TEST(StateHash, TargetSizedIntegersGoInAsEightBytes) {
    const std::vector<unsigned char> five{5, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<unsigned char> minusTwo{0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(Of(std::size_t{5}), OfBytes(five));
    EXPECT_EQ(Of(5ul), OfBytes(five));
    EXPECT_EQ(Of(5ull), OfBytes(five));
    EXPECT_EQ(Of(std::uint64_t{5}), OfBytes(five));
    EXPECT_EQ(Of(-2l), OfBytes(minusTwo));
    EXPECT_EQ(Of(-2ll), OfBytes(minusTwo));
    EXPECT_EQ(Of(std::ptrdiff_t{-2}), OfBytes(minusTwo));
    // Fixed-width values keep their own width; lengths go in as 8 bytes.
    EXPECT_EQ(Of(std::uint32_t{5}), OfBytes({5, 0, 0, 0}));
    EXPECT_EQ(Of(true), OfBytes({1}));
    EXPECT_EQ(Of(std::string("ab")), OfBytes({2, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'}));
    EXPECT_EQ(Of(std::vector<std::int32_t>{7}), OfBytes({1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}));
}
