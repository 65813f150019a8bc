/*
 * Checks the mapping between world points and screen pixels in both directions, and the choice of
 * main camera. Points are built from a camera's own world position and rotation, pushed through
 * WorldToScreenPoint and compared with pixels worked out by hand. Rays from ScreenPointToRay are
 * then walked forward and projected again, which must give back the starting pixel. Further cases
 * vary the screen's shape to pin how the view widens when it is not 9:16.
 */
#include <gtest/gtest.h>

#include "platform/scene/Engine.h"
#include "platform/scene/Projection.h"
#include "support/Near.h"

using namespace Platform;
using TestSupport::Near;

namespace {

// The camera stands off the origin and is turned about two axes, so a mapping that dropped its
// position or rotation would miss the expected pixels.
struct CameraScene {
    CameraScene() {
        camera = engine.CreateObject(
            {.name = "Camera", .localPosition = Vec3(2, 3, -4), .localRotation = Quat(glm::radians(Vec3(30, 20, 0)))});
        engine.scene.Get(camera).Add(Camera{.fieldOfView = 60});
    }
    Engine engine;
    ObjectRef camera;
    Vec2 screen{1080, 1920};
};

}  // namespace

TEST(Projection, PointsAheadLandWhereASpectatorSeesThem) {
    CameraScene s;
    const Scene& scene = s.engine.scene;
    const CameraRef cam{s.camera};
    const Vec3 eye = scene.WorldPosition(s.camera);
    const Quat q = scene.WorldRotation(s.camera);
    // Straight ahead: the middle of the screen, at its distance.
    const Vec3 ahead = WorldToScreenPoint(scene, cam, s.screen, eye + q * Vec3(0, 0, 5));
    EXPECT_TRUE(Near(ahead, Vec3(540, 960, 5), 1e-3f));
    // The camera's own right and up are the screen's right and up.
    const Vec3 right = WorldToScreenPoint(scene, cam, s.screen, eye + q * Vec3(1, 0, 5));
    const Vec3 up = WorldToScreenPoint(scene, cam, s.screen, eye + q * Vec3(0, 1, 5));
    // Screen x grows to the right and y grows upwards, with y = 0 at the bottom, so a point above
    // the axis gets a y over 960.
    EXPECT_GT(right.x, 540);
    EXPECT_NEAR(right.y, 960, 1e-3);
    EXPECT_GT(up.y, 960);
    // The top edge of the view is half the field of view above the axis.
    const float edge = 5 * std::tan(glm::radians(30.0f));
    EXPECT_NEAR(WorldToScreenPoint(scene, cam, s.screen, eye + q * Vec3(0, edge, 5)).y, 1920, 1e-2);
}

TEST(Projection, TheRayThroughAPixelMeetsThePointsThatProjectThere) {
    CameraScene s;
    const Scene& scene = s.engine.scene;
    const CameraRef cam{s.camera};
    for (Vec2 pixel : {Vec2(540, 960), Vec2(10, 20), Vec2(1000, 1800), Vec2(300, 1500)}) {
        const Ray ray = ScreenPointToRay(scene, cam, s.screen, pixel);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        // Any distance along the ray must land on the same pixel, so 7 is arbitrary. The projected
        // z is left out of the comparison below because only the pixel has to match.
        const Vec3 back = WorldToScreenPoint(scene, cam, s.screen, ray.origin + ray.direction * 7.0f);
        EXPECT_TRUE(Near(Vec3(back.x, back.y, 0), Vec3(pixel, 0), 1e-2f));
    }
}

TEST(Projection, TheMainCameraIsTheFirstActiveOne) {
    Engine engine;
    EXPECT_TRUE(FindMainCamera(engine.scene).IsNull());
    // The inactive camera is made first, so taking the first camera without regard to activity
    // would return the wrong one.
    ObjectRef off = engine.CreateObject({.name = "Off", .active = false});
    engine.scene.Get(off).Add(Camera{});
    ObjectRef on = engine.CreateObject({.name = "On"});
    engine.scene.Get(on).Add(Camera{});
    EXPECT_EQ(FindMainCamera(engine.scene).object, on);
}

TEST(Projection, ANarrowPhoneSeesAsFarAcrossAsTheTallestAuthoredScreenAndAWideOneAsHigh) {
    CameraScene s;
    const Scene& scene = s.engine.scene;
    const CameraRef cam{s.camera};
    const Vec3 eye = scene.WorldPosition(s.camera);
    const Quat q = scene.WorldRotation(s.camera);
    // Where the 9:16 screen's right edge falls, 5 ahead.
    const float across = 5 * std::tan(glm::radians(30.0f)) * 9 / 16;
    const float up = 5 * std::tan(glm::radians(30.0f));
    struct Case {
        Vec2 screen;
    };
    const Case cases[] = {
        {{1080, 1920}},  // the authored shape
        {{1080, 2337}},  // a tall phone
        {{3413, 1920}},  // landscape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
        const Vec3 right = WorldToScreenPoint(scene, cam, c.screen, eye + q * Vec3(across, 0, 5));
        const Vec3 top = WorldToScreenPoint(scene, cam, c.screen, eye + q * Vec3(0, up, 5));
        // The tolerance puts 1080x1920 in the exact branch of both checks. At 1080x2337 the width
        // holds, so the point at height up lands near y = 2128, well below the top. At 3413x1920
        // the height holds, and the point at across lands near x = 2247.
        if (c.screen.x / c.screen.y <= 9.0f / 16.0f + 1e-4f)
            EXPECT_NEAR(right.x, c.screen.x, 0.05f) << "the sides are never cut off";
        else
            EXPECT_LT(right.x, c.screen.x - 100);
        if (c.screen.x / c.screen.y >= 9.0f / 16.0f - 1e-4f)
            EXPECT_NEAR(top.y, c.screen.y, 0.05f) << "as high as authored";
        else
            EXPECT_LT(top.y, c.screen.y - 50) << "the view widened upwards too";
        // Whatever the shape, projection and rays agree.
        const Ray ray = ScreenPointToRay(scene, cam, c.screen, c.screen * 0.25f);
        const Vec3 back = WorldToScreenPoint(scene, cam, c.screen, ray.origin + ray.direction * 6.0f);
        EXPECT_TRUE(Near(Vec3(back.x, back.y, 0), Vec3(c.screen * 0.25f, 0), 2e-2f));
    }
}
