/*
 * Tests the two pointer sources that stand in for a real one. ScriptedPointer is parsed from text
 * steps of the form 't:x,y' or 't:up' and then sampled at rising times; ManualPointer is driven by
 * direct calls. Both must report a press on exactly one sample, even when the release came before
 * that sample. The rest covers the parser: which scripts it refuses, with what message, and which
 * separators it accepts.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/PointerInput.h"

using Platform::PointerState;
using Platform::ScriptedPointer;
using Platform::Vec2;

namespace {

// What one sample should return. downThisFrame and held are independent: a tap that ended between
// two samples gives true and false.
struct Expect {
    double time;
    bool downThisFrame;
    bool held;
    Vec2 position;
};

// One script with its expected samples. Sampling changes the pointer's state, so the samples'
// times must not go backwards and their order matters.
struct ScriptCase {
    const char* name;
    const char* script;
    std::vector<Expect> samples;  // taken in order from one pointer
};

// Coordinates and times are exact in binary so positions compare exactly.
const ScriptCase kScripts[] = {
    {"before the first step nothing is pressed", "1:10,20", {{0.0, false, false, {0, 0}}, {0.5, false, false, {0, 0}}}},
    {"press is reported on the first sample at or after it, once",
     "1:10,20",
     {{1.0, true, true, {10, 20}}, {1.5, false, true, {10, 20}}, {9.0, false, true, {10, 20}}}},
    {"press between samples is reported on the next one",
     "0.25:10,20",
     {{0.0, false, false, {0, 0}}, {0.5, true, true, {10, 20}}}},
    {"hold moves linearly between held steps",
     "0:0,0;1:100,-40;3:100,0",
     {{0.0, true, true, {0, 0}},
      {0.25, false, true, {25, -10}},
      {1.0, false, true, {100, -40}},
      {2.5, false, true, {100, -10}},
      {5.0, false, true, {100, 0}}}},
    {"no movement toward a release",
     "0:0,0;1:up",
     {{0.0, true, true, {0, 0}}, {0.5, false, true, {0, 0}}, {1.0, false, false, {0, 0}}}},
    {"release is reported where the pointer was",
     "0:0,0;1:8,8;2:up",
     {{0.0, true, true, {0, 0}}, {2.0, false, false, {8, 8}}, {3.0, false, false, {8, 8}}}},
    {"tap wholly between two samples is still a press, at its position",
     "1:30,40;1.25:up",
     {{0.5, false, false, {0, 0}}, {2.0, true, false, {30, 40}}, {3.0, false, false, {30, 40}}}},
    {"press and release at the same instant is a tap",
     "1:30,40;1:up",
     {{1.0, true, false, {30, 40}}, {2.0, false, false, {30, 40}}}},
    {"second press after release is reported again",
     "0:1,1;1:up;2:5,5;3:up",
     {{0.0, true, true, {1, 1}},
      {1.0, false, false, {1, 1}},
      {2.0, true, true, {5, 5}},
      {2.5, false, true, {5, 5}},
      {3.0, false, false, {5, 5}}}},
    {"skipped frames over a release and a new press give one press, still held",
     "0:1,1;1:up;2:5,5;4:9,5",
     {{0.0, true, true, {1, 1}}, {3.0, true, true, {7, 5}}}},
};

class ScriptedPointerScripts : public ::testing::TestWithParam<ScriptCase> {};

// Replays each script on a single pointer. Positions between held steps are interpolated: with
// 1:100,-40 and 3:100,0, time 2.5 is three quarters of the way, so y is -40 + 0.75 * 40 = -10. In
// the last script, time 3 is halfway from x 5 to x 9, giving 7.
TEST_P(ScriptedPointerScripts, SamplesMatch) {
    const ScriptCase& c = GetParam();
    std::string error;
    std::optional<ScriptedPointer> pointer = ScriptedPointer::Parse(c.script, &error);
    // An ASSERT, because the loop below dereferences the optional.
    ASSERT_TRUE(pointer) << error;
    for (const Expect& e : c.samples) {
        const PointerState s = pointer->Sample(e.time);
        EXPECT_EQ(s.downThisFrame, e.downThisFrame) << "at t=" << e.time;
        EXPECT_EQ(s.held, e.held) << "at t=" << e.time;
        EXPECT_EQ(s.position.x, e.position.x) << "at t=" << e.time;
        EXPECT_EQ(s.position.y, e.position.y) << "at t=" << e.time;
    }
}

// Turns the readable case name into a test name, which googletest restricts to letters, digits and
// underscores. Names must also stay unique after the replacement, so two cases may not differ only
// in punctuation.
std::string CaseName(const ::testing::TestParamInfo<ScriptCase>& info) {
    std::string name;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptedPointerScripts, ::testing::ValuesIn(kScripts), CaseName);

// Each message gives the step's number, counted from 1, and its text, so an author can find the
// mistake in a long script.
TEST(ScriptedPointerParse, RejectsBadStepsNamingThem) {
    struct Case {
        const char* script;
        const char* error;  // expected within the message
    };
    // The first colon ends the time and the first comma ends x, so "0:1,2,3" complains of y '2,3'.
    // A number must be plain decimal and used up entirely, which rules out '+1', '0x10' and '2e'.
    // Empty steps count too: in "0:1,2;;1:up" the empty one is step 2. A semicolon alone on its
    // line is also an empty step, though a line end right after a semicolon is not.
    const Case cases[] = {
        {"0:1,2;oops", "step 2 'oops': expected 't:x,y' or 't:up'"},
        {"0:1,2;;1:up", "step 2 '': empty step"},
        {"x:1,2", "step 1 'x:1,2': time 'x' is not a number"},
        {"0:1", "step 1 '0:1': expected 'x,y' or 'up'"},
        {"0:1,2,3", "y '2,3' is not a number"},
        {"0:,2", "x '' is not a number"},
        {"0:nan,2", "x 'nan' is not finite"},
        {"inf:1,2", "time 'inf' is not finite"},
        {"0:1,1e999", "y '1e999' is not a number"},
        {"+1:1,2", "time '+1' is not a number"},
        {"0:0x10,2", "x '0x10' is not a number"},
        {"0:1,2e", "y '2e' is not a number"},
        {"2:1,1;1:2,2", "step 2 '1:2,2': time 1 is before the previous step's 2"},
        {"0:up", "step 1 '0:up': release without a press"},
        {"0:1,1;1:up;2:up", "step 3 '2:up': release without a press"},
        // Finite as a double but not as the float a position is kept in.
        {"0:1e39,2", "x '1e39' is out of range (-1000000 to 1000000)"},
        {"0:1,-1000001", "y '-1000001' is out of range"},
        {"-0.5:1,2", "time '-0.5' is out of range (0 to 10000000)"},
        {"1e300:1,2", "time '1e300' is out of range"},
        {"0:1,2\n;\n1:up", "step 2 '': empty step"},
        {";", "step 1 '': empty step"},
        {"0:1,2;\n;1:up", "step 2 '': empty step"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ScriptedPointer::Parse(c.script, &error)) << c.script;
        // The expected text only has to occur within the message, so some cases give just its
        // telling part.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.script << " gave: " << error;
    }
}

// Spaces around times, coordinates and separators are ignored. An empty script is valid and gives
// a pointer that is never held.
TEST(ScriptedPointerParse, AcceptsSpacesAndEmptyScripts) {
    std::string error;
    const auto spaced = ScriptedPointer::Parse(" 0 : 1.5 , -2 ; 1:up ", &error);
    ASSERT_TRUE(spaced) << error;
    ASSERT_EQ(spaced->Steps().size(), 2u);
    EXPECT_EQ(spaced->Steps()[0].position, Vec2(1.5f, -2.0f));
    EXPECT_FALSE(spaced->Steps()[1].down);

    auto empty = ScriptedPointer::Parse("", &error);
    ASSERT_TRUE(empty) << error;
    EXPECT_FALSE(empty->Sample(10).held);
}

// Line ends work as separators like ';', blank lines add no steps, and one separator after the
// last step is allowed. Each form must therefore give the same three steps.
TEST(ScriptedPointerParse, LineEndsSeparateStepsAndAFinalSeparatorEndsNone) {
    // Each is the script "0:1,2;0.5:3,4;1:up", as typed, saved by an editor, or
    // written on another system.
    const char* forms[] = {
        "0:1,2;0.5:3,4;1:up",
        "0:1,2;0.5:3,4;1:up;",
        "0:1,2\n0.5:3,4\n1:up\n",
        "0:1,2\r\n0.5:3,4\r\n1:up\r\n",
        "0:1,2;\r\n0.5:3,4;\r\n1:up;\r\n",
        "\n\n0:1,2\n\n0.5:3,4;1:up\n\n",
        "0:1,2\r0.5:3,4\r1:up",
        " 0:1,2 ; \t\n 0.5:3,4 ;1:up ; ",
    };
    for (const char* text : forms) {
        // PrintToString escapes the line ends, so the trace shows which form failed.
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        std::string error;
        const auto pointer = ScriptedPointer::Parse(text, &error);
        ASSERT_TRUE(pointer) << error;
        ASSERT_EQ(pointer->Steps().size(), 3u);
        EXPECT_EQ(pointer->Steps()[0].position, Vec2(1, 2));
        EXPECT_EQ(pointer->Steps()[1].time, 0.5);
        EXPECT_EQ(pointer->Steps()[1].position, Vec2(3, 4));
        EXPECT_FALSE(pointer->Steps()[2].down);
    }
    std::string error;
    EXPECT_TRUE(ScriptedPointer::Parse("\r\n\n", &error)) << "only line ends: never pressed";
}

// The constructor checks the order itself, so steps that do not come from Parse cannot go back in
// time either, here from 1 to 0.5.
TEST(ScriptedPointer, RejectsStepsOutOfTimeOrder) {
    EXPECT_THROW(ScriptedPointer({{1, {0, 0}, true}, {0.5, {0, 0}, false}}), std::invalid_argument);
}

TEST(ManualPointer, ReportsEachPressOnce) {
    Platform::ManualPointer pointer;
    pointer.Press({3, 4});
    pointer.Release();  // released before the frame saw it: still one tap
    PointerState s = pointer.Sample(1);
    EXPECT_TRUE(s.downThisFrame);
    EXPECT_FALSE(s.held);
    EXPECT_EQ(s.position, Vec2(3, 4));
    // The first sample used up the press, so the next one must not report it again.
    EXPECT_FALSE(pointer.Sample(2).downThisFrame);

    pointer.Press({5, 5});
    pointer.Press({6, 6});  // a drag report while held is not a new press
    pointer.MoveTo({7, 7});
    s = pointer.Sample(3);
    EXPECT_TRUE(s.downThisFrame);
    EXPECT_TRUE(s.held);
    // The sample gives the latest reported position, not the one where the press began.
    EXPECT_EQ(s.position, Vec2(7, 7));
    EXPECT_FALSE(pointer.Sample(4).downThisFrame);
    EXPECT_EQ(pointer.LastSampleTime(), 4);
}

}  // namespace
