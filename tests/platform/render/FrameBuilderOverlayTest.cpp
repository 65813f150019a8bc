/*
 * Checks what a frame shows beyond the scene's own shapes: flashes, pops and rings from the
 * overlay, bursts for the fallen, glowing pick-up icons and raised picks. A test sets up a few
 * objects, calls Build and reads the resulting draw list. Build makes the frame from the engine's
 * list and again by walking the scene, and expects both to agree, so these tests cover the two
 * ways at once. Several tests also check that the scene's own transforms are left as they were,
 * since such looks belong to the frame alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/FrameBuilder.h"
#include "platform/scene/Engine.h"
#include "platform/render/SameFrame.h"

using namespace Platform;
using namespace Platform::Render;

namespace {

// A camera 4 back and 3 up looking at the origin; what the overlay adds to a frame of it.
class OverlayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        camera = engine.CreateObject({.name = "Camera", .localPosition = {0, 3, -4}});
        engine.scene.Get(camera).Add(Camera{});
        engine.scene.LookAt(camera, {0, 0, 0});
    }

    // The shape's name also names the object. InstanceOf searches by shape, so a test should draw
    // a shape only once if it wants to look it up.
    ObjectRef Drawn(const char* shape, ObjectRef parent = {}, Vec3 at = {0, 0, 0}) {
        ObjectRef o = engine.CreateObject({.name = shape, .parent = parent, .localPosition = at});
        engine.scene.Get(o).mesh = MeshRenderer{.shape = shape};
        return o;
    }
    // From the engine's list, and the same frame from a walk over every object.
    const DrawList& Build(const Overlay* with = nullptr) {
        // Refills the shared list, so a reference obtained from InstanceOf or Build should not be
        // used past the next call.
        builder.Build(engine, list, with);
        DrawList walked;
        walk.Build(engine.scene, engine.screen, walked, with);
        ExpectSameFrame(list, walked);
        return list;
    }
    // Returns the first instance of the shape's batch, and throws when the shape was not drawn, so
    // a missing shape fails the test with its name.
    const MeshInstance& InstanceOf(const char* shape) const {
        for (const MeshBatch& b : list.batches)
            if (b.shape == ShapeLibrary::Get().Find(shape)) return list.instances[b.first];
        throw std::runtime_error(std::string("no ") + shape + " drawn");
    }

    Engine engine;
    ObjectRef camera;
    FrameBuilder builder, walk;
    DrawList list;
    Overlay overlay;
};

}  // namespace

TEST_F(OverlayFixture, AFlashAndAPopReachTheObjectAndWhatItCarriesAndLeaveTheSceneAlone) {
    const ObjectRef unit = engine.CreateObject({.name = "Unit", .localPosition = {0.5f, 0, 0}});
    Drawn("soldierSword", unit);
    Drawn("markShield", unit, {0, 0.1f, 0});
    Drawn("soldierArcher", {}, {-0.5f, 0, 0});
    // The unit has no shape of its own; the look has to pass down to the two children that do.
    overlay.objects[unit] = {.flash = 0.6f, .scale = 1.5f};
    Build(&overlay);
    for (const char* carried : {"soldierSword", "markShield"}) {
        EXPECT_FLOAT_EQ(InstanceOf(carried).flash, 0.6f) << carried;
        // Column 1 of the matrix is the model's y axis, and its length is the scale along it.
        EXPECT_NEAR(glm::length(Vec3(InstanceOf(carried).model[1])), 1.5f, 1e-5f) << carried;
    }
    // Scaled about the object's own feet: it stays where it stands, what it carries moves out with it.
    EXPECT_NEAR(InstanceOf("soldierSword").model[3].x, 0.5f, 1e-5f);
    // The mark sits 0.1 up, and the parent's scale of 1.5 takes it to 0.15.
    EXPECT_NEAR(InstanceOf("markShield").model[3].y, 0.15f, 1e-5f);
    EXPECT_FLOAT_EQ(InstanceOf("soldierArcher").flash, 0);

    // The same builder without an overlay: nothing of the flash or pop may linger from the frame
    // before.
    Build();
    EXPECT_FLOAT_EQ(InstanceOf("soldierSword").flash, 0);
    EXPECT_NEAR(glm::length(Vec3(InstanceOf("soldierSword").model[1])), 1, 1e-5f);
    EXPECT_EQ(engine.scene.Get(unit).localScale, Vec3(1));
}

TEST_F(OverlayFixture, ABoostRingIsLitForTheTimeLeftAndFaintForTheRest) {
    const Color gold{1, 0.8f, 0.1f, 1};
    // The lit part is the fraction left of 48 segments, so 0.25 gives 12. A value above 1, such as
    // 1.7, lights the full ring and no more.
    const struct {
        float left;
        std::size_t litSegments;  // of 48
    } cases[] = {{1, 48}, {0.5f, 24}, {0.25f, 12}, {0, 0}, {1.7f, 48}};
    for (const auto& c : cases) {
        overlay.rings = {{.center = {1, 0, 1}, .radius = 0.5f, .width = 0.06f, .left = c.left, .color = gold}};
        Build(&overlay);
        std::size_t lit = 0;
        for (const LineVertex& v : list.lines) {
            // The ring lies just above the ground at y = 0, within a thin band.
            EXPECT_GT(v.position.y, 0.005f);
            EXPECT_LT(v.position.y, 0.03f);
            // Distance from the ring's centre at (1, 1) on the ground. The radius of 0.5 and half
            // the width, 0.03, give 0.47 to 0.53; the bounds leave a little more for the rim.
            const float r = std::hypot(v.position.x - 1, v.position.z - 1);
            EXPECT_GT(r, 0.45f);
            EXPECT_LT(r, 0.55f);
            // Only vertices of exactly the given colour count as lit, so the spent part and the
            // rim must differ from it.
            lit += v.color == gold;
        }
        // Six vertices, two triangles, make a segment: half a ring is 24 * 6 = 144 lit vertices.
        EXPECT_EQ(lit, c.litSegments * 6) << "left " << c.left;
        EXPECT_GT(list.lines.size(), lit) << "left " << c.left << ": the spent part and the rim show too";
    }
    overlay.rings.clear();
    EXPECT_TRUE(Build(&overlay).lines.empty());
}

TEST_F(OverlayFixture, AFallenSoldierBurstsInItsCrowdsColourAsItsFallBegins) {
    const Color red{0.9f, 0.1f, 0.1f, 1};
    const ObjectRef unit = engine.CreateObject({.name = "Fallen"});
    // The tint goes on the unit and the animator on the model below it, so the burst must find its
    // colour on a parent.
    const ObjectRef model = Drawn("soldierSword", unit);
    engine.scene.Get(model).Add(Animator{});
    const struct {
        const char* state;
        float time;
        // A burst needs the Death state, a tint and an early moment: it still shows at 0.5 and is
        // over by 1.2.
        bool tinted, bursts;
    } cases[] = {{"Death", 0.1f, true, true}, {"Death", 0.5f, true, true},   {"Death", 1.2f, true, false},
                 {"Jump", 0.1f, true, false}, {"Attack", 0.1f, true, false}, {"Death", 0.1f, false, false}};
    for (const auto& c : cases) {
        // One unit serves all the cases, so a tint left from the case before has to be taken off
        // again.
        if (c.tinted)
            engine.scene.Get(unit).Add(Tint{red});
        else
            engine.scene.Get(unit).Remove<Tint>();
        engine.scene.Get(model).animator()->Play(c.state);
        // Set after Play, so the moment wanted holds whatever Play does to the time.
        engine.scene.Get(model).animator()->stateTime = c.time;
        Build();
        EXPECT_EQ(!list.particles.empty(), c.bursts) << c.state << " at " << c.time << (c.tinted ? "" : " untinted");
        int reddish = 0;
        // A sprite counts as reddish when red is its strongest channel. More than half must be,
        // which leaves room for some in other colours.
        for (const Sprite& s : list.particles) reddish += s.color.r > s.color.g && s.color.r > s.color.b;
        if (c.bursts) {
            EXPECT_GT(reddish, static_cast<int>(list.particles.size()) / 2);
        }
    }
}

TEST_F(OverlayFixture, APickupIconFacesTheCameraHoweverItsObjectTurnsAndGlowsInItsColour) {
    const ObjectRef pickup = engine.CreateObject({.name = "Pickup", .localPosition = {0.3f, 0.2f, 0.5f}});
    const ObjectRef icon = Drawn("pickupShield", pickup, {0, 0.35f, 0});
    // Taken before the turns: the icon rotates about its own origin, so this place holds for each
    // of them.
    const Vec3 at = engine.scene.WorldPosition(icon);
    const Vec3 toEye = glm::normalize(engine.scene.WorldPosition(camera) - at);
    for (float turn : {0.0f, 45.0f, 90.0f, 180.0f, 270.0f}) {
        // As the pick-up's turning icon is authored: its z up, spun about it.
        engine.scene.SetLocalRotation(icon, glm::angleAxis(glm::radians(turn), Vec3(0, 1, 0)) *
                                                glm::angleAxis(glm::radians(-90.0f), Vec3(1, 0, 0)));
        Build();
        const Mat4& model = InstanceOf("pickupShield").model;
        // The absolute value accepts the axis pointing to or from the camera, and 0.85 allows it
        // to be about 32 degrees off.
        EXPECT_GT(std::abs(glm::dot(glm::normalize(Vec3(model[1])), toEye)), 0.85f) << "turned " << turn;
        EXPECT_NEAR(glm::distance(Vec3(model[3]), at), 0, 1e-5f);
        ASSERT_FALSE(list.particles.empty());
        // The first sprite of the frame is taken to be the halo; nothing else here emits
        // particles.
        const Sprite& halo = list.particles.front();
        EXPECT_GT(halo.color.b, halo.color.r) << "the shield's blue";
        EXPECT_GT(halo.size, 0.3f);
        EXPECT_FALSE(list.shadows.empty()) << "its spot on the ground";
    }
}

TEST_F(OverlayFixture, APickedModelStandsRaisedWhileItsSelectionPlaysAndTheSceneStaysPut) {
    const ObjectRef stand = engine.CreateObject({.name = "Stand", .localPosition = {0, 0.3f, 0}});
    const ObjectRef glow = engine.CreateObject({.name = "Selection", .parent = stand});
    // Not playing at first, so the first frame gives the resting height to compare with.
    engine.scene.Get(glow).Add(ParticleEffect{.effect = "selection", .playOnStart = false});
    Drawn("soldierWizard", stand);
    Build();
    const float resting = InstanceOf("soldierWizard").model[3].y;
    EXPECT_NEAR(resting, 0.3f, 1e-5f);

    engine.scene.Get(glow).particles()->Play();
    // The engine's clock doesn't run in this test, so the time is set by hand to a moment when the
    // lift shows.
    engine.scene.Get(glow).particles()->time = 1;
    Build();
    const float picked = InstanceOf("soldierWizard").model[3].y;
    EXPECT_GT(picked, resting + 0.15f) << "the pick is raised";
    EXPECT_LT(picked, resting + 0.3f);
    // The effect sits beside the model, under the same stand, and raises what is drawn there
    // without moving the stand itself.
    EXPECT_EQ(engine.scene.Get(stand).localPosition, Vec3(0, 0.3f, 0));
}
