/*
 * Checks the scene's object tree: child order, world poses composed through parents, movement and
 * aiming, detaching, and inherited activity. The fixture gives a test its own engine, builds small
 * hierarchies in it, and compares the poses the scene reports with values worked out by hand.
 * Parents are often scaled, turned or mirrored, so that a step skipped or applied in the wrong
 * order shows in the result.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "platform/scene/Engine.h"

using namespace Platform;

namespace {

class SceneTest : public ::testing::Test {
protected:
    ObjectRef Make(const char* name, ObjectRef parent = {}, Vec3 pos = {0, 0, 0}, Vec3 scale = {1, 1, 1}) {
        ObjectDesc d;
        d.name = name;
        d.parent = parent;
        d.localPosition = pos;
        d.localScale = scale;
        return engine.CreateObject(d);
    }
    // Compares component by component within 1e-4, since rotations leave rounding errors that
    // exact equality would reject.
    static void ExpectNear(Vec3 a, Vec3 b) {
        EXPECT_TRUE(glm::all(glm::epsilonEqual(a, b, 1e-4f)))
            << a.x << "," << a.y << "," << a.z << " vs " << b.x << "," << b.y << "," << b.z;
    }

    // Must stay declared before scene, which binds to a member of it; members are initialised in
    // declaration order.
    Engine engine;
    Scene& scene = engine.scene;
};

}  // namespace

TEST_F(SceneTest, ChildrenKeepTheirOrder) {
    ObjectRef leader = Make("Leader");
    ObjectRef body = Make("Body", leader);
    ObjectRef a = Make("A", leader);
    ObjectRef b = Make("B", leader);
    EXPECT_EQ(scene.ChildCount(leader), 3u);
    EXPECT_EQ(scene.Child(leader, 0), body);
    EXPECT_EQ(scene.Child(leader, 2), b);
    // Taking A out closes the gap: B moves from index 2 to 1, and A later returns behind it.
    scene.Detach(a);
    EXPECT_EQ(scene.Child(leader, 1), b);
    scene.SetParent(a, leader);
    EXPECT_EQ(scene.Child(leader, 2), a);  // re-parented objects go last
    EXPECT_THROW(scene.Child(leader, 3), std::out_of_range);
    EXPECT_THROW(scene.SetParent(leader, a), std::logic_error);  // a cycle
    EXPECT_EQ(scene.FindPath(leader, "B"), b);
}

TEST_F(SceneTest, WorldPoseThroughScaledRotatedParents) {
    ObjectRef root = Make("Root", {}, {10, 0, 0}, {2, 2, 2});
    scene.Rotate(root, {0, 1, 0}, 90);
    ObjectRef child = Make("Child", root, {1, 0, 0});
    // +x of a root turned 90 degrees about y points to -z; scaled by 2.
    ExpectNear(scene.WorldPosition(child), {10, 0, -2});
    // Setting a world position has to undo the parent's pose: the offset (-10, 0, 0) turned back
    // by 90 degrees is (0, 0, -10), and halved for the scale it is (0, 0, -5).
    scene.SetWorldPosition(child, {0, 0, 0});
    ExpectNear(scene.WorldPosition(child), {0, 0, 0});
    ExpectNear(scene.LocalPosition(child), {0, 0, -5});
}

TEST_F(SceneTest, NegativeScaleMirrorsChildren) {
    ObjectRef leader = Make("Leader", {}, {0, 0, 0}, {-1, 1, 1});
    ObjectRef unit = Make("Unit", leader, {3, 0, 1});
    ExpectNear(scene.WorldPosition(unit), {-3, 0, 1});
    // A negative determinant shows that the matrix itself carries the mirroring, not just the
    // position.
    EXPECT_LT(glm::determinant(scene.WorldMatrix(unit)), 0.0f);
}

TEST_F(SceneTest, TranslateAlongOwnAxesAndLookAt) {
    ObjectRef o = Make("O");
    scene.Rotate(o, {0, 1, 0}, 90);  // forward (+z) now points at +x
    scene.Translate(o, {0, 0, 2});
    ExpectNear(scene.WorldPosition(o), {2, 0, 0});
    scene.Translate(o, {0, 0, 2}, Space::World);
    ExpectNear(scene.WorldPosition(o), {2, 0, 2});

    ObjectRef camera = Make("Camera", {}, {0, 10, -10});
    scene.LookAt(camera, {0, 0, 0});
    ExpectNear(scene.Forward(camera), glm::normalize(Vec3(0, -10, 10)));
    ExpectNear(scene.WorldRotation(camera) * Vec3(1, 0, 0), {1, 0, 0});  // no roll
    // The direction to its own position has no length and cannot be normalised, so the rotation
    // has to stay as it was.
    scene.LookAt(camera, {0, 10, -10});                                  // at itself: unchanged
    ExpectNear(scene.Forward(camera), glm::normalize(Vec3(0, -10, 10)));
}

TEST_F(SceneTest, DetachKeepsWorldPose) {
    ObjectRef leader = Make("Leader", {}, {5, 0, 5}, {-1, 1, 1});
    scene.Rotate(leader, {0, 1, 0}, 30);
    ObjectRef unit = Make("Unit", leader, {1, 0.5f, 2}, {0.5f, 0.5f, 0.5f});
    // Read while still parented, as the reference for the pose after detaching.
    const Vec3 before = scene.WorldPosition(unit);
    const Vec3 forwardBefore = scene.Forward(unit);
    scene.Detach(unit);
    EXPECT_TRUE(scene.Parent(unit).IsNull());
    ExpectNear(scene.WorldPosition(unit), before);
    ExpectNear(scene.Forward(unit), forwardBefore);
    // The parent's mirroring cannot be held in a rotation, so it passes into the scale: -1 times
    // 0.5 gives -0.5 on x.
    ExpectNear(scene.LossyScale(unit), {-0.5f, 0.5f, 0.5f});
}

TEST_F(SceneTest, ActivityIsInherited) {
    ObjectRef parent = Make("P");
    ObjectRef child = Make("C", parent);
    scene.SetActive(parent, false);
    // The child's own flag stays set; only the answer that takes its parents into account changes.
    EXPECT_TRUE(scene.ActiveSelf(child));
    EXPECT_FALSE(scene.ActiveInHierarchy(child));
}
