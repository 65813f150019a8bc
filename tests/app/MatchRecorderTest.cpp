#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Replay.h"

// A frame like the one before is written from the line kept for it: each line
// must still say what its own frame had.

namespace {

using Platform::PointerState;

struct Frame {
    float dt;
    PointerState pointer;
    std::optional<std::string> control;  // tapped before the frame
};

class ScriptedPointer : public Platform::IPointerSource {
public:
    PointerState next;
    PointerState Sample(double) override { return next; }
};

std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(MatchRecorder, EachFrameLineHoldsItsOwnPointerTimeAndActions) {
    constexpr float kDt = 1.0f / 60.0f;
    const PointerState still{false, true, {120.5f, 300.25f}};
    const PointerState none{};
    const PointerState negativeZero{false, false, {-0.0f, 0.0f}};
    const std::vector<Frame> frames = {
        {kDt, none, std::nullopt},
        {kDt, none, std::nullopt},    // the same again
        {kDt, none, "StartLevel"},    // the same pointer, with an action
        {kDt, none, std::nullopt},    // and the same after it
        {0.02f, none, std::nullopt},  // the same pointer, another frame time
        {kDt, none, std::nullopt},    // back to the usual time
        {kDt, {true, true, {120.5f, 300.25f}}, std::nullopt},
        {kDt, still, std::nullopt},  // the press is over, the finger still there
        {kDt, still, std::nullopt},
        {kDt, {false, true, {120.5f, 300.5f}}, std::nullopt},  // one coordinate moved
        {kDt, negativeZero, std::nullopt},
        {kDt, none, std::nullopt},  // +0 prints unlike -0
    };

    ScriptedPointer finger;
    App::MatchRecorder recorder;
    recorder.Begin({.source = "headless", .dt = kDt});
    Platform::IPointerSource* pointer = recorder.Pointer(&finger);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].control) recorder.Control(*frames[i].control);
        recorder.BeginFrame(frames[i].dt, {1080, 1920});
        finger.next = frames[i].pointer;
        pointer->Sample(static_cast<double>(i));
    }
    recorder.End(0);

    std::istringstream text(recorder.Text());
    std::string line;
    std::getline(text, line);  // the header
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_TRUE(std::getline(text, line));
        const auto j = nlohmann::json::parse(line);
        const Frame& f = frames[i];
        EXPECT_EQ(j["p"][0], f.pointer.downThisFrame ? 1 : 0);
        EXPECT_EQ(j["p"][1], f.pointer.held ? 1 : 0);
        EXPECT_EQ(Bits(j["p"][2].get<float>()), Bits(f.pointer.position.x));
        EXPECT_EQ(Bits(j["p"][3].get<float>()), Bits(f.pointer.position.y));
        EXPECT_EQ(j.contains("dt"), f.dt != kDt);
        if (j.contains("dt")) {
            EXPECT_EQ(j["dt"].get<float>(), f.dt);
        }
        EXPECT_EQ(j.contains("a"), f.control.has_value());
        if (f.control) {
            EXPECT_EQ(j["a"], nlohmann::json::array({nlohmann::json::array({"control", *f.control})}));
        }
    }
    ASSERT_TRUE(std::getline(text, line));
    EXPECT_EQ(nlohmann::json::parse(line)["end"]["frames"], frames.size());
}

}  // namespace
