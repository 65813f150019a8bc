/*
 * Checks that instantiating a template yields an independent copy whose internal references lead
 * to its own parts. The fixture builds a small template, gives it one behaviour that holds each
 * kind of reference, and leaves a second template and a scene object outside it. The tests
 * instantiate that template and compare handles: those that pointed inside must now name the
 * copy's counterpart, the others must be unchanged. Further tests cover the pose and parent given
 * to a copy, and the calls that must throw.
 */
#include <gtest/gtest.h>

#include "platform/scene/Engine.h"

using namespace Platform;

namespace {

// A behaviour whose authored fields point into its own template, at another
// template and at a scene object.
class Wiring : public BehaviourOf<Wiring> {
public:
    TransformRef root;
    SphereColliderRef trigger;
    std::vector<ObjectRef> marks;
    BehaviourRef sibling;
    TemplateRef shot;
    ObjectRef sceneThing;
    int count = 0;
};
THRONG_REFLECT(Wiring, root, trigger, marks, sibling, shot, sceneThing, count)

class Other : public BehaviourOf<Other> {};

class TemplateTest : public ::testing::Test {
protected:
    // Body is made before Trigger, and the tests rely on that order: they look the copies up as
    // child 0 and child 1.
    void SetUp() override {
        leader = engine.CreateTemplate("Leader");
        engine.scene.SetLocalPosition(leader.object, {1, 2, 3});
        shot = engine.CreateTemplate("Shot");
        ObjectDesc d;
        d.parent = leader.object;
        d.name = "Body";
        body = engine.CreateObject(d);
        d.name = "Trigger";
        trigger = engine.CreateObject(d);
        engine.scene.Get(trigger).Add(SphereCollider{.radius = 2.5f, .enabled = false});
        d.name = "Scenery";
        // Without a parent the scenery lies outside the template, so a copy has no counterpart to
        // switch to.
        d.parent = {};
        scenery = engine.CreateObject(d);

        // Made before the wiring because its self() handle is what the sibling field stores.
        other = &engine.AddBehaviour<Other>(trigger);
        auto& w = engine.AddBehaviour<Wiring>(leader.object);
        w.root = TransformRef{leader.object};
        w.trigger = SphereColliderRef{trigger};
        w.marks = {body, trigger};
        w.sibling = other->self();
        w.shot = shot;
        w.sceneThing = scenery;
        w.count = 5;
    }

    Engine engine;
    TemplateRef leader, shot;
    ObjectRef body, trigger, scenery;
    Other* other = nullptr;
};

}  // namespace

TEST_F(TemplateTest, InstanceReferencesPointAtTheInstanceOwnParts) {
    ObjectRef copy = engine.Instantiate(leader, {.position = {5, 0, 5}});
    auto* w = engine.GetBehaviour<Wiring>(copy);
    ASSERT_NE(w, nullptr);
    ObjectRef copyBody = engine.scene.Child(copy, 0);
    ObjectRef copyTrigger = engine.scene.Child(copy, 1);

    EXPECT_EQ(w->root.object, copy);
    EXPECT_EQ(w->trigger.object, copyTrigger);
    EXPECT_EQ(w->marks, (std::vector<ObjectRef>{copyBody, copyTrigger}));
    EXPECT_EQ(w->sibling.object, copyTrigger);
    // Resolving goes one step further than comparing the object: the handle must find the
    // behaviour that was cloned onto the copied trigger.
    EXPECT_EQ(engine.Resolve<Other>(w->sibling), engine.GetBehaviour<Other>(copyTrigger));
    // References outside the template are copied as they are.
    EXPECT_EQ(w->shot, shot);
    EXPECT_EQ(w->sceneThing, scenery);
    EXPECT_EQ(w->count, 5);
    // Parts are deep copies: changing the copy leaves the template alone.
    engine.scene.Get(copyTrigger).sphere()->radius = 9;
    // 2.5 is the radius from SetUp. A collider shared with the copy would read 9 here.
    EXPECT_FLOAT_EQ(engine.scene.Get(trigger).sphere()->radius, 2.5f);
    EXPECT_FALSE(engine.scene.Get(copyTrigger).isTemplate);
    // The template itself is untouched.
    EXPECT_EQ(engine.GetBehaviour<Wiring>(leader.object)->root.object, leader.object);
}

TEST_F(TemplateTest, PlacementModes) {
    ObjectDesc d;
    d.name = "Parent";
    d.localPosition = {10, 0, 0};
    ObjectRef parent = engine.CreateObject(d);

    // The position counts in world space by default, so under a parent at x = 10 the copy's local
    // x has to be -10.
    ObjectRef world = engine.Instantiate(leader, {.parent = parent, .position = {0, 0, 7}});
    EXPECT_EQ(engine.scene.WorldPosition(world), Vec3(0, 0, 7));
    EXPECT_EQ(engine.scene.Parent(world), parent);

    ObjectRef local = engine.Instantiate(leader, {.parent = parent, .worldPose = false});
    EXPECT_EQ(engine.scene.LocalPosition(local), Vec3(1, 2, 3));  // the template's own placement
    // The world-placed copy took index 0, so the second one lands at index 1.
    EXPECT_EQ(engine.scene.Child(parent, 1), local);              // last child
}

TEST_F(TemplateTest, MisuseFailsLoudly) {
    ObjectRef copy = engine.Instantiate(leader);
    // Wrapping an ordinary instance in a TemplateRef compiles, so the mistake has to be caught at
    // run time.
    EXPECT_THROW(engine.Instantiate(TemplateRef{copy}), std::logic_error);  // not a template
    EXPECT_THROW(engine.Destroy(leader.object), std::logic_error);
    EXPECT_THROW(engine.CreateTemplate("Leader"), std::logic_error);
    // The refused duplicate must leave the name bound to the first template.
    EXPECT_EQ(engine.FindTemplate("Leader"), leader);
    EXPECT_TRUE(engine.FindTemplate("Nope").IsNull());
}
