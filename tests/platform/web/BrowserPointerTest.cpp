/*
 * Checks how browser touch and mouse events become the pointer state that the game samples once a
 * frame. Most tests are rows of a table: each row is a sequence of events with expected samples in
 * between, played on a fresh pointer. Events arrive in page pixels with y down, and samples come
 * out in canvas pixels with y up, so a canvas size has to be set first. Separate tests cover
 * resizing, interface scaling and a canvas without a size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/BrowserPointer.h"

using Platform::BrowserPointer;
using Platform::PointerState;
using Platform::Vec2;

namespace {

// A canvas of 100 x 200 page pixels drawn at a device pixel ratio of 3.
const Vec2 kCss{100, 200};
// Three canvas pixels to a page pixel: page point (10, 20) becomes (30, 600 - 60) = (30, 540).
const Vec2 kPixels{300, 600};

// Canvas pixels (y up) of a page point on that canvas.
Vec2 Px(float x, float y) { return Vec2(x * 3, 600 - y * 3); }

// One entry of a row, either an event to send or a sample to compare. The kind decides which of
// the other fields are read.
struct Step {
    enum Kind { TouchStart, TouchMove, TouchEnd, TouchCancel, MouseDown, MouseMove, MouseUp, MouseLeave, Sample };
    Kind kind;
    int id = 0;         // touches
    Vec2 css{0, 0};     // events
    PointerState want;  // samples
};

Step Start(int id, float x, float y) { return {Step::TouchStart, id, {x, y}, {}}; }
Step Move(int id, float x, float y) { return {Step::TouchMove, id, {x, y}, {}}; }
Step End(int id, float x, float y) { return {Step::TouchEnd, id, {x, y}, {}}; }
// Cancelling carries no position, nor does the mouse leaving: the pointer stays where it last was.
Step Cancel(int id) { return {Step::TouchCancel, id, {}, {}}; }
Step Down(float x, float y) { return {Step::MouseDown, 0, {x, y}, {}}; }
Step Hover(float x, float y) { return {Step::MouseMove, 0, {x, y}, {}}; }
Step Up(float x, float y) { return {Step::MouseUp, 0, {x, y}, {}}; }
Step Leave() { return {Step::MouseLeave, 0, {}, {}}; }
// Only builds an entry. The comparison happens when the row is played, and taking the sample also
// uses up a pending press, so two of these in a row differ in their first value.
Step Expect(bool down, bool held, Vec2 position) { return {Step::Sample, 0, {}, {down, held, position}}; }

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Rules the rows pin down: a press is remembered until the next sample, even if the finger lifted
// or left first, so down can be true while held is false. One finger or the mouse owns the drag
// until it ends, and others are ignored meanwhile. A finger ignored once stays ignored; just a new
// touch start takes over. The canvas is 100 x 200, so x = -1, x = 101 or y = 201 is off it; the
// drag then ends at the last point inside, and coming back does not resume it.
const Case kCases[] = {
    {"a touch presses at its canvas pixel, y up, and the press shows once",
     {Start(1, 10, 20), Expect(true, true, Px(10, 20)), Expect(false, true, Px(10, 20))}},
    {"the drag follows the finger",
     {Start(1, 10, 20), Expect(true, true, Px(10, 20)), Move(1, 50, 100), Expect(false, true, Px(50, 100)),
      End(1, 60, 110), Expect(false, false, Px(60, 110))}},
    {"a tap between two frames is still a press, where it landed",
     {Start(1, 30, 40), End(1, 30, 40), Expect(true, false, Px(30, 40)), Expect(false, false, Px(30, 40))}},
    {"a second finger neither moves nor ends the drag",
     {Start(1, 10, 20), Start(2, 90, 190), Move(2, 80, 180), Expect(true, true, Px(10, 20)), End(2, 80, 180),
      Expect(false, true, Px(10, 20)), Move(1, 20, 30), Expect(false, true, Px(20, 30))}},
    {"a finger that was down before the first lifted does not take over",
     {Start(1, 10, 20), Start(2, 90, 190), End(1, 10, 20), Expect(true, false, Px(10, 20)), Move(2, 50, 50),
      Expect(false, false, Px(10, 20)), Start(3, 70, 80), Expect(true, true, Px(70, 80))}},
    {"moving off the canvas ends the drag where the finger last was",
     {Start(1, 10, 20), Move(1, 5, 20), Expect(true, true, Px(5, 20)), Move(1, -1, 20), Expect(false, false, Px(5, 20)),
      Move(1, 10, 20), End(1, 10, 20), Expect(false, false, Px(5, 20))}},
    {"off the bottom or the right edge ends it too",
     {Start(1, 10, 20), Move(1, 10, 201), Expect(true, false, Px(10, 20)), Start(2, 10, 20), Move(2, 101, 20),
      Expect(true, false, Px(10, 20))}},
    {"a cancelled touch ends the drag and a new touch presses again",
     {Start(1, 10, 20), Expect(true, true, Px(10, 20)), Cancel(1), Expect(false, false, Px(10, 20)), Start(1, 40, 50),
      Expect(true, true, Px(40, 50))}},
    {"cancelling another finger changes nothing", {Start(1, 10, 20), Cancel(2), Expect(true, true, Px(10, 20))}},
    {"the mouse drives the pointer as a finger does",
     {Hover(10, 10), Expect(false, false, Px(10, 10)), Down(10, 20), Expect(true, true, Px(10, 20)), Hover(40, 60),
      Expect(false, true, Px(40, 60)), Up(45, 65), Expect(false, false, Px(45, 65))}},
    {"the mouse leaving the canvas ends its drag",
     {Down(10, 20), Leave(), Expect(true, false, Px(10, 20)), Up(10, 20), Expect(false, false, Px(10, 20))}},
    {"mouse events during a touch are the browser's imitation and are ignored",
     {Start(1, 10, 20), Down(50, 50), Hover(60, 60), Up(60, 60), Expect(true, true, Px(10, 20)), End(1, 10, 20),
      Expect(false, false, Px(10, 20))}},
    {"a touch while the mouse is held is ignored",
     {Down(10, 20), Start(1, 50, 50), Move(1, 60, 60), Expect(true, true, Px(10, 20))}},
};

class BrowserPointerCases : public ::testing::TestWithParam<Case> {};

TEST_P(BrowserPointerCases, SamplesAsTheGameExpects) {
    BrowserPointer pointer;
    // Sizes come before any event, because without them each point converts to the origin.
    pointer.SetCanvasSize(kCss, kPixels);
    int sample = 0;
    for (const Step& s : GetParam().steps) {
        switch (s.kind) {
            case Step::TouchStart: pointer.TouchStart(s.id, s.css); break;
            case Step::TouchMove: pointer.TouchMove(s.id, s.css); break;
            case Step::TouchEnd: pointer.TouchEnd(s.id, s.css); break;
            case Step::TouchCancel: pointer.TouchCancel(s.id); break;
            case Step::MouseDown: pointer.MouseDown(s.css); break;
            case Step::MouseMove: pointer.MouseMove(s.css); break;
            case Step::MouseUp: pointer.MouseUp(s.css); break;
            case Step::MouseLeave: pointer.MouseLeave(); break;
            case Step::Sample: {
                ++sample;
                // Samples are a sixtieth of a second apart, as at 60 frames a second, and are
                // counted from one for the failure messages.
                const PointerState got = pointer.Sample(sample / 60.0);
                EXPECT_EQ(got.downThisFrame, s.want.downThisFrame) << "sample " << sample;
                EXPECT_EQ(got.held, s.want.held) << "sample " << sample;
                EXPECT_EQ(got.position, s.want.position)
                    << "sample " << sample << " at (" << got.position.x << ", " << got.position.y << ")";
                break;
            }
        }
    }
}

// GoogleTest accepts letters, digits and underscores in a parameter's name, so "the drag follows
// the finger" becomes "the_drag_follows_the_finger". Names must also be unique, so two rows may
// not differ in punctuation alone. The cast matters because isalnum is undefined for negative char
// values.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Events, BrowserPointerCases, ::testing::ValuesIn(kCases), CaseName);

// The finger stays down across the resize, so the drag must go on under the new size and ratio.
TEST(BrowserPointer, FollowsTheCanvasWhenThePageResizes) {
    BrowserPointer pointer;
    pointer.SetCanvasSize(kCss, kPixels);
    pointer.TouchStart(1, Vec2(50, 50));
    EXPECT_EQ(pointer.Sample(0).position, Px(50, 50));

    // Turned to landscape, drawn at a ratio of 2.
    pointer.SetCanvasSize(Vec2(200, 100), Vec2(400, 200));
    pointer.TouchMove(1, Vec2(150, 25));
    // At a ratio of 2 on a canvas 200 pixels high, (150, 25) becomes (300, 200 - 50).
    EXPECT_EQ(pointer.Sample(0.1).position, Vec2(300, 150));
    // Where the portrait canvas ended is inside the landscape one.
    pointer.TouchMove(1, Vec2(199, 99));
    // x = 199 is beyond the old width of 100. Edges kept from the portrait size would have ended
    // the drag.
    EXPECT_TRUE(pointer.Sample(0.2).held);
}

TEST(BrowserPointer, ReportsEngineScreenPixelsWhenTheInterfaceIsScaled) {
    BrowserPointer pointer;
    pointer.SetCanvasSize(kCss, kPixels);
    pointer.SetPixelsPerUnit(0.5f);  // a 300-pixel canvas shows 600 screen pixels
    pointer.TouchStart(1, Vec2(10, 20));
    // (30, 540) in canvas pixels divided by 0.5 is (60, 1080) in screen pixels.
    EXPECT_EQ(pointer.Sample(0).position, Px(10, 20) * 2.0f);
    // Dividing by zero would give no usable position, so the result has to be the unscaled (30,
    // 540).
    pointer.SetPixelsPerUnit(0);  // nonsense counts as no scaling
    EXPECT_EQ(pointer.ToScreen(Vec2(10, 20)), Px(10, 20));
}

// With no size set there is no ratio to convert by, so the result is a fixed point instead of a
// division by zero.
TEST(BrowserPointer, AnUnsizedCanvasReportsTheOrigin) {
    BrowserPointer pointer;
    EXPECT_EQ(pointer.ToScreen(Vec2(10, 10)), Vec2(0, 0));
}

}  // namespace
