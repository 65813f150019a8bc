/*
 * Builds frames from small scenes and checks what lands in the draw list: batches, instances,
 * shadows, lines, particles and interface quads. The fixture owns an engine, a camera and a list;
 * a test adds objects and components, then calls Build, which fills the list and checks it against
 * a second way of finding the objects. Meshes are looked up by shape through BatchOf, whose
 * `first` indexes the list's instances. A new build replaces the list's contents, so values
 * compared across frames are copied out first. Tests that need other options or a clock drive a
 * FrameBuilder themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/FrameBuilder.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Projection.h"
#include "platform/render/SameFrame.h"

using namespace Platform;
using namespace Platform::Render;

namespace {

// A camera 4 back and 3 up looking at the origin, and helpers to put things in front of it.
class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        camera = engine.CreateObject({.name = "Camera", .localPosition = {0, 3, -4}});
        engine.scene.Get(camera).Add(Camera{});
        engine.scene.LookAt(camera, {0, 0, 0});
    }

    // An empty parent makes a root object. The position is local, so under a parent it is an
    // offset from that parent.
    ObjectRef Object(const char* name, ObjectRef parent = {}, Vec3 at = {0, 0, 0}) {
        return engine.CreateObject({.name = name, .parent = parent, .localPosition = at});
    }
    // The shape's name doubles as the object's name. Apart from the shape, the renderer keeps its
    // defaults, so a test that cares about colour or `enabled` sets them afterwards.
    ObjectRef Drawn(const char* shape, ObjectRef parent = {}, Vec3 at = {0, 0, 0}) {
        ObjectRef o = Object(shape, parent, at);
        engine.scene.Get(o).mesh = MeshRenderer{.shape = shape};
        return o;
    }
    ObjectRef Canvas(int order) {
        ObjectRef o = Object("Canvas");
        // Qualified because inside this class the plain name means the helper method, which hides
        // the component type.
        engine.scene.Get(o).Add(Platform::Canvas{.order = order});
        return o;
    }
    // From the engine's list of drawn objects, as the game builds; and the
    // same frame from a walk over every object, which it must equal.
    const DrawList& Build(Font* font = nullptr) {
        // Both builders are new on each call, so nothing a builder remembers passes from one frame
        // to the next. A test about change over time has to keep its own builder instead.
        FrameBuilder builder(font);
        builder.Build(engine, list);
        FrameBuilder walk(font);
        DrawList walked;
        walk.Build(engine.scene, engine.screen, walked);
        // The fatal checks inside return from the comparison alone; the calling test is marked
        // failed but still runs on with the list.
        ExpectSameFrame(list, walked);
        return list;
    }
    // Null when nothing with that shape was drawn, which is how tests ask for absence. The pointer
    // goes into the fixture's list, so look it up again after another build.
    const MeshBatch* BatchOf(const char* shape) const {
        for (const MeshBatch& b : list.batches)
            if (b.shape == ShapeLibrary::Get().Find(shape)) return &b;
        return nullptr;
    }

    Engine engine;
    ObjectRef camera;
    DrawList list;
};

std::unique_ptr<Font> BundledFont() {
    std::string error;
    auto font = Font::Load(std::string(THRONG_DEFAULT_DATA_DIR) + "/fonts/DejaVuSans-Bold.ttf", &error);
    // A fatal assertion cannot be used in a function that returns a value, so this one only
    // records the failure and callers assert on the pointer before using it.
    EXPECT_TRUE(font) << error;
    return font;
}

}  // namespace

TEST_F(FrameFixture, DrawCallsDependOnTheShapesInViewNotOnHowMany) {
    ObjectRef crowd = Object("Crowd");
    Drawn("soldierSword", crowd);
    Drawn("soldierNeutral");
    // Build returns the fixture's own list, so the triangle count on the next line belongs to this
    // same frame. Both numbers are copied before the crowd grows.
    const int few = Build().DrawCalls();
    const std::size_t fewTriangles = list.Triangles();
    // Fills a grid 40 wide and 50 deep at steps of 0.01, so x stays within 0.39 and z within 0.49,
    // close enough to the origin for the whole crowd to be in view.
    for (int i = 0; i < 2000; ++i)
        Drawn("soldierSword", crowd, {0.01f * static_cast<float>(i % 40), 0, 0.01f * static_cast<float>(i / 40)});
    EXPECT_EQ(Build().DrawCalls(), few);
    // With s triangles in the sword soldier and n in the neutral one, this asks for 2001s + n >
    // 100(s + n), which holds while n is less than about 19 times s.
    EXPECT_GT(list.Triangles(), fewTriangles * 100);
    ASSERT_NE(BatchOf("soldierSword"), nullptr);
    EXPECT_EQ(BatchOf("soldierSword")->count, 2001u);
}

// A soldier whose centre is just past the right edge of the screen, at the
// depth of the origin: its sword arm still reaches in.
Vec3 JustPastTheRightEdge(const Engine& engine, ObjectRef camera) {
    const CameraRef lens{camera};
    // Walks right in steps of 0.005 at roughly mid-body height until the projected point leaves
    // the screen. It ends because screen x grows with world x for this camera.
    Vec3 at(0, 0.15f, 0);
    while (WorldToScreenPoint(engine.scene, lens, engine.screen, at).x <= engine.screen.x) at.x += 0.005f;
    // Goes a further 0.02 out, so the centre is between 0.02 and about 0.025 past the edge, and
    // takes the 0.15 off again so that the soldier stands on the ground.
    return at + Vec3(0.02f, -0.15f, 0);
}

TEST_F(FrameFixture, WhatLiesWhollyOutOfViewIsLeftOutWithItsShadowAndItsParticles) {
    Drawn("soldierSword");
    const Vec3 edge = JustPastTheRightEdge(engine, camera);
    Drawn("soldierNeutral", {}, edge);
    const Vec3 away[] = {
        {40, 0, 0}, {0, 0, -30}, {-25, 0, 10}, {0, 0, 900}};  // aside, behind, aside, past the far plane
    for (const Vec3& at : away) {
        ObjectRef o = Drawn("soldierArcher", {}, at);
        engine.scene.Get(o).Add(ParticleEffect{.effect = "spawn"});
        engine.scene.Get(o).particles()->Play();
        // Nothing here advances time, so the effect is put partway through by hand; otherwise an
        // empty particle list might only mean that it had just begun.
        engine.scene.Get(o).particles()->time = 0.2f;
    }
    ObjectRef ring = Object("Ring", {}, {60, 0, 0});
    engine.scene.Get(ring).Add(LineRenderer{.points = {{-1, 0, 0}, {1, 0, 0}}, .width = 0.1f});
    Build();
    EXPECT_EQ(BatchOf("soldierArcher"), nullptr);
    ASSERT_NE(BatchOf("soldierSword"), nullptr);
    ASSERT_NE(BatchOf("soldierNeutral"), nullptr) << "partly on the screen at x " << edge.x;
    // One for the sword soldier and one for the neutral at the edge; the four archers leave none.
    EXPECT_EQ(list.shadows.size(), 2u);
    EXPECT_TRUE(list.particles.empty());
    EXPECT_TRUE(list.lines.empty());
    // With culling on, what was kept and what counts as in view must be the same triangles.
    EXPECT_EQ(list.TrianglesInView(), list.Triangles());

    // Asked to keep everything, it does: and most of it is then out of view.
    FrameBuilder everything(nullptr, FrameOptions{.cull = false, .lowDetail = false});
    // Run directly, because Build takes no options. It refills the fixture's list, so the checks
    // below see this frame and no longer the culled one.
    everything.Build(engine.scene, engine.screen, list);
    ASSERT_NE(BatchOf("soldierArcher"), nullptr);
    EXPECT_EQ(BatchOf("soldierArcher")->count, 4u);
    // The two from before and the four archers' own.
    EXPECT_EQ(list.shadows.size(), 6u);
    EXPECT_FALSE(list.particles.empty());
    EXPECT_FALSE(list.lines.empty());
    EXPECT_LT(3 * list.TrianglesInView(), list.Triangles());
}

TEST_F(FrameFixture, ASoldierSmallOnTheScreenIsDrawnAsItsStandInAndOnlyThen) {
    const Shape& sword = ShapeLibrary::Get()[ShapeLibrary::Get().Find("soldierSword")];
    ASSERT_FALSE(sword.lowDetail.empty());
    // Its ball at depth d stands (across / 2 tan 30°) / d of the height of a 60° view.
    const float across = glm::length(sword.bounds.max - sword.bounds.min);
    // The depth at which that fraction equals lowDetailBelow. If across were 0.4 and the limit
    // 0.05, it would be 0.4 / 1.155 / 0.05, or about 6.9.
    const float threshold = across / (2 * std::tan(glm::radians(30.0f))) / sword.lowDetailBelow;
    // At 0.7 of the threshold the soldier looks about 1.43 times the limit and keeps its full
    // shape; at 1.4 it is about 0.71 of it and is swapped. The third case repeats the far depth
    // with the option off, so distance alone must not cause the swap.
    const struct {
        float depth;
        FrameOptions options;
        bool standIn;
    } cases[] = {{0.7f * threshold, {}, false},
                 {1.4f * threshold, {}, true},
                 {1.4f * threshold, {.cull = true, .lowDetail = false}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        // Level with the ground, looking along +z at a soldier straight ahead.
        Engine fresh;
        ObjectRef eye = fresh.CreateObject({.name = "Camera", .localPosition = {0, 0.2f, 0}});
        // The 60° view has to match the 30° half angle in the threshold. The distant far plane
        // keeps the soldier from being culled before its detail is judged.
        fresh.scene.Get(eye).Add(Camera{.fieldOfView = 60, .farPlane = 5000});
        ObjectRef o = fresh.CreateObject({.name = "Soldier", .localPosition = {0, 0, c.depth}});
        fresh.scene.Get(o).mesh = MeshRenderer{.shape = "soldierSword"};
        FrameBuilder builder(nullptr, c.options);
        builder.Build(fresh.scene, {1080, 1920}, list);
        ASSERT_EQ(list.batches.size(), 1u);
        EXPECT_EQ(ShapeLibrary::Get()[list.batches[0].shape].name, c.standIn ? sword.lowDetail : "soldierSword");
        EXPECT_EQ(list.shadows.size(), 1u) << "the stand-in keeps the soldier's shadow";
    }
}

TEST_F(FrameFixture, ABatchSaysWhichWayItsInstancesWindSoTheirFacesAreCulledTheRightWay) {
    ObjectRef leader = Object("Leader");
    Drawn("soldierArcher", leader);
    ObjectRef facingLeft = Drawn("soldierArcher", leader);
    // A negative scale on one axis turns triangles inside out, so this archer winds opposite to
    // the one beside it, and their shared batch becomes Mixed.
    engine.scene.SetLocalScale(facingLeft, {-1, 1, 1});
    ObjectRef wizard = Drawn("soldierWizard", leader);
    engine.scene.SetLocalScale(wizard, {-1, 1, 1});
    // Mirrored twice is plain again.
    ObjectRef twice = Object("Twice", wizard);
    // Its parent, the wizard, already has -1 in x, and -1 times -1 is 1. Winding therefore follows
    // the whole chain of parents, not the object's own scale.
    engine.scene.SetLocalScale(twice, {-1, 1, 1});
    Drawn("soldierNeutral", twice);
    Build();
    const struct {
        const char* shape;
        Winding winding;
        std::uint32_t count;
    } cases[] = {{"soldierArcher", Winding::Mixed, 2},
                 {"soldierWizard", Winding::Mirrored, 1},
                 {"soldierNeutral", Winding::Plain, 1}};
    for (const auto& c : cases) {
        const MeshBatch* batch = BatchOf(c.shape);
        ASSERT_NE(batch, nullptr) << c.shape;
        EXPECT_EQ(batch->winding, c.winding) << c.shape;
        EXPECT_EQ(batch->count, c.count) << c.shape;
    }
    EXPECT_EQ(list.batches.size(), 3u);  // one call for each shape, whichever way its instances wind
}

TEST_F(FrameFixture, ShapesWearTheNearestTintAboveThemElseTheirOwnColour) {
    const Color blue{0.1f, 0.4f, 0.9f, 1}, red{0.9f, 0.1f, 0.1f, 1}, grey{0.8f, 0.8f, 0.6f, 1};
    ObjectRef leader = Object("Leader");
    // The blue must pass through Unit, which has no tint, and win over the model's own grey.
    // Guest's red is nearer to the archer than this blue, and the neutral has no tint above it at
    // all.
    engine.scene.Get(leader).Add(Tint{blue});
    ObjectRef unit = Object("Unit", leader);
    ObjectRef model = Drawn("soldierSword", unit);
    engine.scene.Get(model).mesh->color = grey;
    ObjectRef guest = Object("Guest", leader);
    engine.scene.Get(guest).Add(Tint{red});
    Drawn("soldierArcher", guest);
    ObjectRef neutral = Drawn("soldierNeutral");
    engine.scene.Get(neutral).mesh->color = grey;
    Build();
    // Each of these shapes is drawn once, so the batch's first instance is the one meant.
    EXPECT_EQ(list.instances[BatchOf("soldierSword")->first].color, blue);
    EXPECT_EQ(list.instances[BatchOf("soldierArcher")->first].color, red);
    EXPECT_EQ(list.instances[BatchOf("soldierNeutral")->first].color, grey);
}

TEST_F(FrameFixture, OnlyWhatIsActiveAndEnabledIsDrawn) {
    ObjectRef unit = Object("Unit");
    ObjectRef mark = Drawn("markShield", unit);
    engine.scene.SetActive(mark, false);  // a boost mark waits, inactive, for its boost
    ObjectRef hidden = Drawn("markSpeed");
    // Here the object stays active and only its renderer is off, unlike the mark above.
    engine.scene.Get(hidden).mesh->enabled = false;
    ObjectRef away = Object("Away");
    // The child drawn below is active itself; it must vanish because its parent is not.
    engine.scene.SetActive(away, false);
    Drawn("markDamage", away);
    Drawn("soldierWizard", unit);
    Build();
    EXPECT_NE(BatchOf("soldierWizard"), nullptr);
    EXPECT_EQ(BatchOf("markShield"), nullptr);
    EXPECT_EQ(BatchOf("markSpeed"), nullptr);
    EXPECT_EQ(BatchOf("markDamage"), nullptr);

    // The unit was in view all along, so only the flag changes. Build's comparison also checks
    // that the engine's list of drawn objects picks up the return.
    engine.scene.SetActive(mark, true);
    Build();
    EXPECT_NE(BatchOf("markShield"), nullptr);
}

TEST_F(FrameFixture, AnAnimatedModelAndWhatItHoldsArePosedTogether) {
    ObjectRef model = Drawn("soldierSword");
    engine.scene.Get(model).Add(Animator{});
    Drawn("markDamage", model);
    engine.scene.Get(model).animator()->Play("Jump");
    engine.scene.Get(model).animator()->stateTime = 0.15f;
    Build();
    // Column 3 of the matrix is its translation, so y is the height of the instance. The mark sits
    // at the model's local origin and must be lifted by the same amount.
    const float hop = list.instances[BatchOf("soldierSword")->first].model[3].y;
    EXPECT_GT(hop, 0.03f);
    EXPECT_NEAR(list.instances[BatchOf("markDamage")->first].model[3].y, hop, 1e-5f);
}

TEST_F(FrameFixture, AreaCirclesBecomeFlatRibbonsAndShadowsLieUnderSoldiers) {
    ObjectRef circle = Object("AreaCircle");
    std::vector<Vec3> points;
    // 45 points 8° apart make a full turn without repeating the first; `loop` adds the closing
    // segment.
    for (int k = 0; k < 45; ++k)
        points.emplace_back(std::cos(glm::radians(8.0f * k)), 0.02f, std::sin(glm::radians(8.0f * k)));
    engine.scene.Get(circle).Add(LineRenderer{.points = points, .width = 0.05f, .loop = true});
    ObjectRef collapsed = Object("Collapsed");  // a crowd of no known type leaves its points at the origin
    engine.scene.Get(collapsed).Add(LineRenderer{.points = std::vector<Vec3>(45, Vec3(0)), .loop = true});
    Drawn("soldierSword", {}, {1, 0, 1});
    Build();
    // 45 segments of two triangles, six vertices each, make 270. The collapsed line has no length
    // anywhere and must add nothing.
    EXPECT_EQ(list.lines.size(), 45u * 6u);
    for (const LineVertex& v : list.lines) EXPECT_NEAR(v.position.y, 0.02f, 1e-5f);
    ASSERT_EQ(list.shadows.size(), 1u);
    EXPECT_NEAR(list.shadows[0].position.x, 1, 1e-5f);
    // Below the circles' 0.02, so a ribbon lies over a shadow.
    EXPECT_LT(list.shadows[0].position.y, 0.02f);
}

TEST_F(FrameFixture, PlayingEffectsShowTheirParticles) {
    ObjectRef fx = Object("FX");
    engine.scene.Get(fx).Add(ParticleEffect{.effect = "spawn"});
    Build();
    EXPECT_TRUE(list.particles.empty());  // not playing yet
    engine.scene.Get(fx).particles()->Play();
    engine.scene.Get(fx).particles()->time = 0.2f;
    Build();
    EXPECT_FALSE(list.particles.empty());
}

TEST_F(FrameFixture, InterfaceLayersAreDrawnInOrderAndLabelsBehindTheCameraAreNot) {
    auto font = BundledFont();
    ASSERT_TRUE(font);
    // The higher layer is created first on purpose of the check below: creation order alone would
    // put its text ahead of the panel.
    ObjectRef top = Canvas(5);
    ObjectRef bottom = Canvas(1);
    ObjectRef panel = Object("Panel", bottom, {540, 960, 0});
    engine.scene.Get(panel).Add(Panel{.size = {400, 100}, .color = {0.2f, 0.2f, 0.3f, 1}});
    ObjectRef title = Object("Title", top, {540, 1500, 0});
    engine.scene.Get(title).Add(TextLabel{.text = "VICTORY", .size = 2});
    ObjectRef behind = Object("Behind", top, {540, 300, -4});
    engine.scene.Get(behind).Add(TextLabel{.text = "Hidden"});
    Build(font.get());
    ASSERT_FALSE(list.ui.empty());
    EXPECT_EQ(list.ui.front().kind, UiQuad::kBox);  // the lower layer first
    int glyphs = 0;
    for (const UiQuad& q : list.ui)
        if (q.kind == UiQuad::kGlyph) {
            ++glyphs;
            EXPECT_GT(q.min.y, 1400);  // all of them the title's
        }
    // The seven letters of VICTORY. Had the six of the other label been drawn, there would be 13,
    // and their low position would fail the check above.
    EXPECT_EQ(glyphs, 7);
}

TEST_F(FrameFixture, ALabelOverAPlayingEffectRisesWithIt) {
    auto font = BundledFont();
    ASSERT_TRUE(font);
    ObjectRef fx = Object("PlusOne");
    engine.scene.Get(fx).Add(ParticleEffect{.effect = "plusOne"});
    ObjectRef label = Object("Label", fx);
    engine.scene.Get(label).Add(TextLabel{.text = "+1"});
    // The bottom edge of the lowest quad. Starting at 1e9 lets the first quad replace it; if
    // neither frame had quads, both would give 1e9 and the final comparison would fail.
    auto lowest = [&] {
        float y = 1e9f;
        for (const UiQuad& q : list.ui) y = std::min(y, q.min.y);
        return y;
    };
    // The effect is not playing yet, so this frame gives the label's height at rest.
    Build(font.get());
    const float still = lowest();
    engine.scene.Get(fx).particles()->Play();
    engine.scene.Get(fx).particles()->time = 0.5f;
    Build(font.get());
    EXPECT_GT(lowest(), still + 20);
}

namespace {

// Undoes the sRGB curve per channel and weighs the results. The weights add up to 1, so black
// gives 0 and white 1; alpha is ignored. A grey of 0.46 comes to about 0.179.
float RelativeLuminance(Color c) {
    auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

// Runs from 1 for equal colours to 1.05 / 0.05 = 21 for black against white, in either order of
// arguments.
float Contrast(Color a, Color b) {
    const float la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

}  // namespace

TEST_F(FrameFixture, AnOutlinedLabelOfAnyColourIsRimmedInWhicheverOfBlackAndWhiteStandsOut) {
    auto font = BundledFont();
    ASSERT_TRUE(font);
    struct Case {
        const char* name;
        Color color;
        float shade;  // of the rim
    };
    // A shade of 0 expects a black rim and 1 a white one; -1 accepts either, since grey 0.46 has
    // about 4.58 against black and 4.59 against white.
    const Case cases[] = {
        {"white", {0.96f, 0.96f, 0.96f, 1}, 0},
        {"yellow", {0.98f, 0.86f, 0.12f, 1}, 0},
        {"near black", {0.16f, 0.16f, 0.16f, 1}, 1},
        {"maroon", {0.51f, 0.08f, 0.18f, 1}, 1},
        {"brown", {0.51f, 0.31f, 0.12f, 1}, 1},
        {"purple", {0.57f, 0.24f, 0.8f, 1}, 1},
        // The colour furthest from both: either rim clears 4.5:1.
        {"mid grey", {0.46f, 0.46f, 0.46f, 1}, -1},
    };
    ObjectRef ui = Canvas(0);
    ObjectRef label = Object("Label", ui, {500, 500, 0});
    for (const Case& c : cases) {
        engine.scene.Get(label).Add(TextLabel{.text = "Kato 12", .color = c.color, .outline = true});
        FrameBuilder builder(font.get());
        builder.Build(engine.scene, engine.screen, list);
        ASSERT_FALSE(list.ui.empty()) << c.name;
        for (const UiQuad& q : list.ui) {
            EXPECT_GT(q.outline, 0.3f) << c.name << ": a rim a tenth of the text's height";
            const Color rim{q.rimShade, q.rimShade, q.rimShade, 1};
            // For purple, luminance about 0.138, white gives about 5.6 and black about 3.75, so
            // the wrong rim would fail here as well.
            EXPECT_GE(Contrast(c.color, rim), 4.5f) << c.name;
            if (c.shade >= 0) {
                EXPECT_EQ(q.rimShade, c.shade) << c.name;
            }
        }
    }
}

TEST_F(FrameFixture, APunchingLabelGrowsForAMomentWhenItsTextChangesAndNotWhenFirstShown) {
    auto font = BundledFont();
    ASSERT_TRUE(font);
    ObjectRef ui = Canvas(0);
    ObjectRef counter = Object("KillCounter", ui, {900, 1800, 0});
    engine.scene.Get(counter).Add(TextLabel{.text = "4", .punch = 0.6f});
    ObjectRef still = Object("LevelText", ui, {500, 1800, 0});
    engine.scene.Get(still).Add(TextLabel{.text = "LEVEL 1"});
    // One builder serves the whole test, since a change of text can only be noticed against an
    // earlier frame.
    FrameBuilder builder(font.get());
    // The heights of the counter's glyph and of the other label's first one.
    auto heights = [&](double time) {
        builder.Build(engine.scene, engine.screen, list, nullptr, time);
        std::vector<float> h;
        for (const UiQuad& q : list.ui) h.push_back(q.max.y - q.min.y);
        // The counter is a single glyph, so quad 1 is the L of the other label. A frame with fewer
        // than two quads throws rather than reading past the end.
        return std::pair{h.at(0), h.at(1)};
    };
    const auto [counter0, still0] = heights(10.0);
    EXPECT_NEAR(heights(10.1).first, counter0, 0.01f) << "no punch for what was there from the start";
    engine.scene.Get(counter).text()->text = "5";
    engine.scene.Get(still).text()->text = "LEVEL 2";
    const auto [counter1, still1] = heights(10.2);
    // The declarations run left to right, so the builder sees time move forwards: 0.1, 0.5 and 1.8
    // after the change.
    const float counter2 = heights(10.3).first, counter3 = heights(10.7).first, settled = heights(12.0).first;
    EXPECT_GT(counter1, 1.4f * settled);
    EXPECT_NEAR(still1, still0, 0.5f) << "a label without a punch stays its size";
    EXPECT_GT(counter2, 1.02f * settled);
    EXPECT_LT(counter2, counter1);
    EXPECT_NEAR(counter3, settled, 0.01f) << "and it is back to its size";
    // Compared loosely because the digit is now 5 and not 4, and the two glyphs need not be
    // equally tall.
    EXPECT_NEAR(settled, counter0, 0.1f * counter0);
    // It flares towards gold while it punches and is back to its colour after.
    engine.scene.Get(counter).text()->text = "6";
    // The first frame with the new text, so the punch starts here. Low blue is what tells gold
    // from the label's white.
    builder.Build(engine.scene, engine.screen, list, nullptr, 13.0);
    EXPECT_LT(list.ui.at(0).color.b, 0.5f);
    builder.Build(engine.scene, engine.screen, list, nullptr, 14.0);
    EXPECT_EQ(list.ui.at(0).color, (Color{1, 1, 1, 1}));
}
