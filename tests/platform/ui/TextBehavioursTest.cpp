/*
 * Checks two behaviours that rewrite a label's text as frames pass: one counts a number up to the
 * value written into the label, the other mirrors another label. The tests write text straight
 * into the label, as game code would, run the engine for some time and read the text back.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/scene/Engine.h"
#include "platform/ui/CopyText.h"
#include "platform/ui/CountUp.h"

using namespace Platform;

namespace {

// The members must stay in this order: the label is created through the engine, and the behaviour
// is added to the label.
struct Counter {
    Engine engine;
    ObjectRef label = engine.CreateObject({.name = "Coins"});
    CountUp& count = engine.AddBehaviour<CountUp>(label);

    Counter(const std::string& text, float seconds) {
        engine.scene.Get(label).Add(TextLabel{.text = text});
        count.seconds = seconds;
    }
    std::string& Text() { return engine.scene.Get(label).text()->text; }
    void Run(float seconds) {
        // Subtracting a little absorbs the rounding of repeated 0.05 steps, so 0.2 seconds runs
        // exactly four frames, not five.
        for (float t = 0; t < seconds - 1e-4f; t += 0.05f) engine.Frame(0.05f);
    }
};

}  // namespace

TEST(CountUp, ANumberWrittenIntoTheLabelIsCountedUpToFromWhatItShowed) {
    Counter c("0", 1.0f);
    c.Run(0.2f);
    EXPECT_EQ(c.Text(), "0");
    c.Text() = "40";  // as the result screen's filling writes it
    c.Run(0.3f);
    const int partway = std::stoi(c.Text());
    EXPECT_GT(partway, 0);
    EXPECT_LT(partway, 40);
    // 0.3 and 0.8 seconds together pass the one second the count takes.
    c.Run(0.8f);
    EXPECT_EQ(c.Text(), "40");
    c.Run(0.5f);
    EXPECT_EQ(c.Text(), "40") << "and stays there";
    // A second number counts on from the first.
    c.Text() = "50";
    c.Run(0.1f);
    // Starting again from 0 would show a number far below 40 after a tenth of the time.
    EXPECT_GE(std::stoi(c.Text()), 40);
    c.Run(1.0f);
    EXPECT_EQ(c.Text(), "50");
}

TEST(CountUp, TextThatIsNoNumberIsLeftAloneAndANumberFoundFirstCountsFromNought) {
    Counter words("GAME OVER", 1.0f);
    words.Run(0.5f);
    EXPECT_EQ(words.Text(), "GAME OVER");

    Counter shownLate("12", 0.5f);  // filled before its screen was first shown
    shownLate.Run(0.05f);
    // The first frame finds 12 already there and has no earlier number to start from, so it counts
    // from 0.
    EXPECT_LT(std::stoi(shownLate.Text()), 12);
    shownLate.Run(0.6f);
    EXPECT_EQ(shownLate.Text(), "12");

    // With a duration of zero the full number must show on the next frame.
    Counter atOnce("0", 0);
    atOnce.Run(0.05f);
    atOnce.Text() = "9";
    atOnce.Run(0.05f);
    EXPECT_EQ(atOnce.Text(), "9");
}

TEST(CopyText, ShowsTheSourceLabelAndNothingChangesOnceTheSourceIsGone) {
    Engine engine;
    ObjectRef source = engine.CreateObject({.name = "LevelText"});
    engine.scene.Get(source).Add(TextLabel{.text = "LEVEL 3"});
    ObjectRef copy = engine.CreateObject({.name = "Level"});
    engine.scene.Get(copy).Add(TextLabel{.text = ""});
    engine.AddBehaviour<CopyText>(copy).source = source;
    engine.Frame(0.02f);
    EXPECT_EQ(engine.scene.Get(copy).text()->text, "LEVEL 3");
    engine.scene.Get(source).text()->text = "LEVEL 4";
    engine.Frame(0.02f);
    EXPECT_EQ(engine.scene.Get(copy).text()->text, "LEVEL 4");
    engine.Destroy(source);
    engine.Frame(0.02f);
    // The copy still holds a reference to the destroyed label, so further frames must neither fail
    // nor blank the text.
    engine.Frame(0.02f);
    EXPECT_EQ(engine.scene.Get(copy).text()->text, "LEVEL 4");
}
