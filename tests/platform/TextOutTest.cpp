/*
 * Holds TextOut to the output of a default std::ostream, so text built through it reads the same.
 * The first test writes one value to both and compares the strings, across floating point,
 * integers, bool, char and several string kinds. The second sends one message to a string, a
 * stream and a C file, then to a TextOut without a target.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/TextOut.h"
#include "platform/scene/Interned.h"

using namespace Platform;

namespace {

// What a default std::ostream writes for the value, and what a TextOut writes.
template <class T>
void ExpectWrittenAsAStreamWritesIt(const T& value) {
    std::ostringstream stream;
    stream << value;
    std::string text;
    TextOut(text) << value;
    EXPECT_EQ(text, stream.str());
}

}  // namespace

// Messages that once went through std::ostream (the data's errors, the
// pointer script's refusals, the stateHash's neighbours in a summary) must
// read the same byte for byte: every kind of piece they are built from.
TEST(TextOut, WritesEachPieceAsADefaultStreamDoes) {
    // The values cover the switches in default formatting, which keeps six significant digits:
    // 100000.0 prints as 100000, but 1234567.0 as 1.23457e+06. -0.0 must keep its sign.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (const double v : {0.0, -0.0, 1.0, -2.5, 0.1, 1.0 / 3, 100000.0, 1234567.0, 1e-5, 1e-7, 1e21, 5e-324, kInf,
                           -kInf, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max()}) {
        SCOPED_TRACE(v);
        ExpectWrittenAsAStreamWritesIt(v);
        ExpectWrittenAsAStreamWritesIt(static_cast<float>(v));
    }
    for (const long long v : {0LL, 7LL, -1LL, std::numeric_limits<long long>::min()}) {
        SCOPED_TRACE(v);
        ExpectWrittenAsAStreamWritesIt(v);
        ExpectWrittenAsAStreamWritesIt(static_cast<int>(v));
        ExpectWrittenAsAStreamWritesIt(static_cast<short>(v));
    }
    ExpectWrittenAsAStreamWritesIt(std::numeric_limits<std::uint64_t>::max());
    ExpectWrittenAsAStreamWritesIt(std::numeric_limits<std::uint32_t>::max());
    ExpectWrittenAsAStreamWritesIt(std::size_t{42});
    ExpectWrittenAsAStreamWritesIt(std::uint16_t{65535});
    ExpectWrittenAsAStreamWritesIt(true);
    ExpectWrittenAsAStreamWritesIt(false);
    ExpectWrittenAsAStreamWritesIt('x');
    ExpectWrittenAsAStreamWritesIt("a literal");
    // The explicit length carries the text past the NUL, where a C-string write would stop.
    ExpectWrittenAsAStreamWritesIt(std::string("a string with a \0 inside", 23));
    // The view ends at "a view" with no terminator after it, so writing by pointer alone would run
    // on into ", cut short".
    ExpectWrittenAsAStreamWritesIt(std::string_view("a view, cut short").substr(0, 6));
    ExpectWrittenAsAStreamWritesIt(Interned("Enemy"));
}

TEST(TextOut, EveryTargetGetsTheSameBytes) {
    // Takes a TextOut by value, so the string, stream and FILE* below convert implicitly.
    const auto write = [](TextOut out) {
        out << "throng: " << 3 << " errors; " << 0.25 << ' ' << std::string("end") << '\n';
    };
    const std::string expected = "throng: 3 errors; 0.25 end\n";

    std::string text = "kept: ";
    write(text);
    EXPECT_EQ(text, "kept: " + expected) << "a string is appended to";

    std::ostringstream stream;
    write(stream);
    EXPECT_EQ(stream.str(), expected);

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    write(file);
    // A C stream must be repositioned between writing and reading; this also sends buffered output
    // to the file.
    std::rewind(file);
    char read[64] = {};
    const std::size_t n = std::fread(read, 1, sizeof read, file);
    std::fclose(file);
    EXPECT_EQ(std::string(read, n), expected);

    TextOut nowhere;
    EXPECT_FALSE(nowhere);
    EXPECT_TRUE(TextOut(text));
    write(nowhere);  // writes nothing, and does not fail
}
