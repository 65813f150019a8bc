/*
 * Checks when a trigger contact opens, how long it stays open, how it ends, and which objects are
 * told. Each test builds a scene in a ContactWorld, runs Step, and compares the lines from Take,
 * which hands back what was logged since the previous Take. A line names the receiver, then + for
 * an enter or - for an exit with the other party, then that party's tag/layer; an untagged party
 * leaves the part before the slash empty, as in "Unit +Zone /Default". Where only the set of
 * touching pairs matters, the tests read OpenContacts instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics/ContactWorld.h"

using namespace PhysicsTest;

// Follows one pair through a whole life. The radii add up to 1.5, so the unit is clear of the zone
// at x = 5 and x = -5, and overlaps it at x = 1 and x = 0.
TEST(PhysicsContacts, EnterOnceStayQuietExitOnceThenEnterAgain) {
    ContactWorld w;
    w.Sphere("Zone", 1.0f, true);
    ObjectRef unit = w.Sphere("Unit", 0.5f, false, {.position = {5, 0, 0}, .tag = "Unit"});

    w.Step();
    EXPECT_EQ(w.Take(), Lines{});

    w.engine.scene.SetLocalPosition(unit, {1, 0, 0});
    w.Step();
    EXPECT_EQ(w.Take(), (Lines{"Zone +Unit Unit/Default", "Unit +Zone /Default"}));

    for (int i = 0; i < 3; ++i) w.Step();
    EXPECT_EQ(w.Take(), Lines{}) << "a contact that stays open is not reported again";

    // Two steps run before the log is read, so an exit repeated on the second step would show up
    // as extra lines.
    w.engine.scene.SetLocalPosition(unit, {-5, 0, 0});
    w.Step();
    w.Step();
    EXPECT_EQ(w.Take(), (Lines{"Zone -Unit Unit/Default", "Unit -Zone /Default"}));

    // The centres now coincide, so this also covers a distance of zero. The enter must come again
    // because the earlier exit closed the contact.
    w.engine.scene.SetLocalPosition(unit, {0, 0, 0});
    w.Step();
    EXPECT_EQ(w.Take(), (Lines{"Zone +Unit Unit/Default", "Unit +Zone /Default"}));
}

// A crowd: a leader with a body and a solid capsule, and a trigger sphere child.
TEST(PhysicsContacts, WhichPairsCount) {
    struct Case {
        const char* name;
        std::function<void(ContactWorld&)> build;  // two or more colliders, all overlapping
        std::size_t contacts;
    };
    // Two rules decide a row: at least one of the two colliders is a trigger, and the two do not
    // share an owner. The owner is the nearest object with a body, going up from the collider's
    // own object, or that object itself when there is no body.
    const Case cases[] = {
        {"trigger and solid",
         [](ContactWorld& w) {
             w.Sphere("A", 1, true);
             w.Sphere("B", 1, false);
         },
         1},
        {"two triggers",
         [](ContactWorld& w) {
             w.Sphere("A", 1, true);
             w.Sphere("B", 1, true);
         },
         1},
        {"two solids",
         [](ContactWorld& w) {
             w.Sphere("A", 1, false);
             w.Capsule("B", 1, 3, false);
         },
         0},
        {"a crowd's trigger and its own leader's capsule",
         [](ContactWorld& w) {
             ObjectRef leader = w.Body("Leader");
             w.engine.scene.Get(leader).Add(CapsuleCollider{});
             w.Sphere("Trigger", 2, true, {.parent = leader});
         },
         0},
        {"two colliders deep under one body",
         [](ContactWorld& w) {
             // Ring has no body, so the search for Unit's owner passes through it to Leader, which
             // also owns Trigger. The depth at which a collider sits makes no difference.
             ObjectRef leader = w.Body("Leader");
             ObjectRef ring = w.Object("Ring", {.parent = leader});
             w.Sphere("Trigger", 2, true, {.parent = leader});
             w.Capsule("Unit", 0.5f, 2, false, {.parent = ring});
         },
         0},
        {"capsule and sphere of one object without a body",
         [](ContactWorld& w) {
             // With no body anywhere, the object is the owner of both of its colliders, so its
             // trigger sphere does not report its own capsule.
             ObjectRef o = w.Sphere("A", 1, true);
             w.engine.scene.Get(o).Add(CapsuleCollider{});
         },
         0},
        {"a nested body is an owner of its own",
         [](ContactWorld& w) {
             // The search stops at the first body it meets: Unit belongs to Inner and Trigger to
             // Outer, although Inner is itself a child of Outer.
             ObjectRef outer = w.Body("Outer");
             w.Sphere("Trigger", 2, true, {.parent = outer});
             ObjectRef inner = w.Body("Inner", {.parent = outer});
             w.Capsule("Unit", 0.5f, 2, false, {.parent = inner});
         },
         1},
        {"two crowds",
         [](ContactWorld& w) {
             // Four colliders give six pairs. Two of them lie within one crowd and one is leader
             // with leader, both solid, which leaves three.
             ObjectRef a = w.Body("A");
             w.engine.scene.Get(a).Add(CapsuleCollider{});
             w.Sphere("TriggerA", 2, true, {.parent = a});
             ObjectRef b = w.Body("B", {.position = {1, 0, 0}});
             w.engine.scene.Get(b).Add(CapsuleCollider{});
             w.Sphere("TriggerB", 2, true, {.parent = b});
         },
         3},  // trigger-trigger and each trigger with the other leader; never leader-leader
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row keeps colliders and open contacts of one row out of the next.
        ContactWorld w;
        c.build(w);
        w.Step();
        EXPECT_EQ(w.engine.physics().OpenContacts().size(), c.contacts);
    }
}

// The body and the trigger child belong to a template here, so the copy's colliders have to find
// the copied leader as their owner rather than the template's.
TEST(PhysicsContacts, InstantiatedCrowdKeepsItsBody) {
    ContactWorld w;
    TemplateRef crowd = w.engine.CreateTemplate("Crowd");
    w.engine.scene.Get(crowd.object).Add(RigidBody{});
    w.engine.scene.Get(crowd.object).Add(CapsuleCollider{});
    // Making the trigger a child of the template's object puts it in the tree that Instantiate
    // copies.
    ObjectDesc trigger{.name = "Trigger", .parent = crowd.object};
    ObjectRef t = w.engine.CreateObject(trigger);
    w.engine.scene.Get(t).Add(SphereCollider{.radius = 2, .isTrigger = true});

    w.engine.Instantiate(crowd);
    w.Step();
    // The whole list must be empty, so a contact between the copy and the template's own colliders
    // would fail here too.
    EXPECT_TRUE(w.engine.physics().OpenContacts().empty()) << "the copy's trigger touched the copy's own leader";
}

// A contact reaches the colliders' objects and the body each belongs to; the
// other party is always the object carrying the other collider.
TEST(PhysicsContacts, RoutedToColliderObjectsAndTheirBodies) {
    // Two contacts open in one step. Trigger meets Enemy, 1.2 apart, and Unit meets Bounds, 0.5
    // apart. Leader's and Enemy's capsules are both solid and add nothing, and Trigger is 3.5 from
    // Bounds, beyond their joint reach of 1.5.
    ContactWorld w;
    ObjectRef leader = w.Body("Leader", {.tag = "Player"});
    w.engine.scene.Get(leader).Add(CapsuleCollider{});
    w.Sphere("Trigger", 1, true, {.parent = leader, .tag = "PlayerTrigger"});
    ObjectRef ring = w.Object("Ring", {.parent = leader});
    w.Capsule("Unit", 0.5f, 2, false, {.position = {0, 0, 3}, .parent = ring, .tag = "Player"});
    ObjectRef enemy = w.Body("Enemy", {.position = {1.2f, 0, 0}, .tag = "Enemy", .layer = "Crowd"});
    w.engine.scene.Get(enemy).Add(CapsuleCollider{});
    w.Sphere("Bounds", 0.5f, true, {.position = {0, 0, 3.5f}, .tag = "Bounds"});

    w.Step();
    // Leader is told of both contacts as the body above Trigger and Unit. Enemy carries both the
    // collider and the body and still gets one line, not two. It is told of Trigger, the object
    // with the collider, and not of Leader.
    EXPECT_EQ(w.Take(), (Lines{
                            "Trigger +Enemy Enemy/Crowd",
                            "Leader +Enemy Enemy/Crowd",
                            "Enemy +Trigger PlayerTrigger/Default",
                            "Unit +Bounds Bounds/Default",
                            "Leader +Bounds Bounds/Default",
                            "Bounds +Unit Player/Default",
                        }));
}

// Every way a collider can leave play ends its contact with one exit, to every
// receiver of the enter that still exists, describing the other party as the
// enter did.
TEST(PhysicsContacts, LeavingPlayEndsTheContact) {
    struct Case {
        const char* name;
        std::function<void(ContactWorld&, ObjectRef zone, ObjectRef crowd, ObjectRef unit)> act;
        Lines exits;
    };
    // One line for each receiver: Zone, which has no body above it, then Unit, then Crowd as the
    // body Unit belongs to.
    const Lines all{"Zone -Unit Unit/Default", "Unit -Zone Zone/Default", "Crowd -Zone Zone/Default"};
    // Objects freed here can no longer be told, so the rows using this expect fewer lines. Freeing
    // the crowd takes its child unit along, which leaves only Zone to hear of the exit.
    auto freeNow = [](ContactWorld& w, ObjectRef ref) {
        w.engine.Destroy(ref);
        w.engine.Frame(0);  // no fixed step: the object is freed before contacts run
    };
    const Case cases[] = {
        {"collider disabled",
         [](ContactWorld& w, ObjectRef, ObjectRef, ObjectRef u) { w.engine.scene.Get(u).sphere()->enabled = false; },
         all},
        {"collider removed",
         [](ContactWorld& w, ObjectRef, ObjectRef, ObjectRef u) { w.engine.scene.Get(u).Remove<SphereCollider>(); },
         all},
        {"object inactive",
         [](ContactWorld& w, ObjectRef, ObjectRef, ObjectRef u) { w.engine.scene.SetActive(u, false); }, all},
        {"parent inactive",
         [](ContactWorld& w, ObjectRef, ObjectRef c, ObjectRef) { w.engine.scene.SetActive(c, false); }, all},
        {"zone no longer a trigger",
         [](ContactWorld& w, ObjectRef z, ObjectRef, ObjectRef) { w.engine.scene.Get(z).sphere()->isTrigger = false; },
         all},
        {"unit moved under the zone's own body",
         [](ContactWorld& w, ObjectRef z, ObjectRef, ObjectRef u) {
             // Once Zone has a body and Unit sits below it, both share an owner and the pair stops
             // counting, however close they are. Crowd still gets its exit although Unit has left
             // it, and the line keeps the tag "Unit" because the other party is described as it
             // was at the enter.
             w.engine.scene.Get(z).Add(RigidBody{});
             w.engine.scene.SetParent(u, z);
             w.engine.scene.Get(u).tag = "Recruit";
         },
         all},
        {"unit destroyed this frame, after a re-tag",
         [](ContactWorld& w, ObjectRef, ObjectRef, ObjectRef u) {
             // The new tag must not reach the exit lines, which still say "Unit".
             w.engine.scene.Get(u).tag = "Dead";
             w.engine.Destroy(u);  // still standing when this frame's step runs
         },
         all},
        {"crowd destroyed this frame", [](ContactWorld& w, ObjectRef, ObjectRef c, ObjectRef) { w.engine.Destroy(c); },
         all},
        {"unit freed",
         [freeNow](ContactWorld& w, ObjectRef, ObjectRef, ObjectRef u) { freeNow(w, u); },
         {"Zone -Unit Unit/Default", "Crowd -Zone Zone/Default"}},
        {"zone freed",
         [freeNow](ContactWorld& w, ObjectRef z, ObjectRef, ObjectRef) { freeNow(w, z); },
         {"Unit -Zone Zone/Default", "Crowd -Zone Zone/Default"}},
        {"crowd freed with its unit",
         [freeNow](ContactWorld& w, ObjectRef, ObjectRef c, ObjectRef) { freeNow(w, c); },
         {"Zone -Unit Unit/Default"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactWorld w;
        ObjectRef zone = w.Sphere("Zone", 1, true, {.tag = "Zone"});
        ObjectRef crowd = w.Body("Crowd");
        ObjectRef unit = w.Sphere("Unit", 0.5f, false, {.position = {0.5f, 0, 0}, .parent = crowd, .tag = "Unit"});
        w.Step();
        // Proves that the contact was open, since a row that began without one would test nothing.
        // Taking the three enter lines also clears the log, so that only exits remain to compare.
        ASSERT_EQ(w.Take().size(), 3u);

        c.act(w, zone, crowd, unit);
        w.Step();
        EXPECT_EQ(w.Take(), c.exits);
        // For rows that only call Destroy, the object was still there during the previous step.
        // This step runs after it has gone and must not report the exit again.
        w.Step();
        EXPECT_EQ(w.Take(), Lines{}) << "exit reported twice";
        EXPECT_TRUE(w.engine.physics().OpenContacts().empty());
    }
}

// Two crowds' triggers reach one neutral in the same step; the first crowd's
// callback takes the neutral, and the second still hears of it as it stood.
TEST(PhysicsContacts, BothCrowdsSeeANeutralTheFirstOneTakes) {
    struct Case {
        const char* name;
        std::function<void(ContactWorld&, ObjectRef crowd1, ObjectRef neutral)> take;
        Lines nextStep;
    };
    const Case cases[] = {
        {"destroyed",
         [](ContactWorld& w, ObjectRef, ObjectRef n) { w.engine.Destroy(n); },
         {"Trigger1 -Neutral Neutral/Default", "Crowd1 -Neutral Neutral/Default", "Trigger2 -Neutral Neutral/Default",
          "Crowd2 -Neutral Neutral/Default"}},
        // Now under crowd 1's body its contact with crowd 1's trigger ends; the
        // exit goes to the receivers of the enter, not to crowd 1 a second time.
        {"recruited",
         [](ContactWorld& w, ObjectRef c1, ObjectRef n) {
             // Neutral stays in reach of Trigger2 and has a different owner from it, so that
             // contact remains open and the next step has no line about it.
             w.engine.scene.SetParent(n, c1);
             w.engine.scene.Get(n).tag = "Player";
         },
         {"Trigger1 -Neutral Neutral/Default", "Crowd1 -Neutral Neutral/Default", "Neutral -Trigger1 /Default"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactWorld w;
        // Neutral stands 1 away from each trigger, within the joint reach of 0.9 + 0.5 = 1.4. The
        // triggers are 2 apart, more than 1.8, so they do not touch each other and add no lines.
        ObjectRef crowd1 = w.Body("Crowd1", {.position = {-1, 0, 0}});
        ObjectRef trigger1 = w.Sphere("Trigger1", 0.9f, true, {.parent = crowd1});
        ObjectRef crowd2 = w.Body("Crowd2", {.position = {1, 0, 0}});
        w.Sphere("Trigger2", 0.9f, true, {.parent = crowd2});
        ObjectRef neutral = w.Capsule("Neutral", 0.5f, 2, false, {.tag = "Neutral"});
        // Runs in the middle of delivery, after the step has found both contacts but before
        // Crowd2's side has been told.
        w.Logger(trigger1).onEnter = [&](const TriggerContact& contact) {
            // Destroy does not free the object at once, so the other party can still be looked up
            // while callbacks run.
            ASSERT_TRUE(w.engine.scene.Exists(contact.other));
            c.take(w, crowd1, contact.other);
        };

        w.Step();
        // The same six lines are expected for both rows: neither the destruction nor the new
        // parent and tag may change what is still to be delivered in this step.
        EXPECT_EQ(w.Take(), (Lines{"Trigger1 +Neutral Neutral/Default", "Crowd1 +Neutral Neutral/Default",
                                   "Neutral +Trigger1 /Default", "Trigger2 +Neutral Neutral/Default",
                                   "Crowd2 +Neutral Neutral/Default", "Neutral +Trigger2 /Default"}));
        // From here on the trigger only logs, so the next step shows just the results of the first
        // take.
        w.Logger(trigger1).onEnter = nullptr;
        w.Step();
        EXPECT_EQ(w.Take(), c.nextStep);
        (void)neutral;
    }
}

TEST(PhysicsContacts, ObjectsMadeByACallbackJoinTheNextStep) {
    ContactWorld w;
    ObjectRef zone = w.Sphere("Zone", 1, true);
    w.Sphere("Unit", 0.5f, false);
    bool spawned = false;
    w.Logger(zone).onEnter = [&](const TriggerContact&) {
        // Zone also gets an enter for Spawned, which runs this callback again; the flag keeps it
        // from making another sphere each time. Spawned and Unit are both solid, so they open no
        // contact with each other.
        if (!std::exchange(spawned, true)) w.Sphere("Spawned", 0.5f, false);
    };
    // Spawned overlaps Zone from the moment it is made, yet this step must not mention it.
    w.Step();
    EXPECT_EQ(w.Take(), (Lines{"Zone +Unit /Default", "Unit +Zone /Default"}));
    w.Step();
    EXPECT_EQ(w.Take(), (Lines{"Zone +Spawned /Default", "Spawned +Zone /Default"}));
}

// Delivery follows creation order, not store slots: the objects below reuse
// freed slots in reverse. Within a step every exit comes before any enter.
TEST(PhysicsContacts, DeliveryOrderIsFixed) {
    ContactWorld w;
    std::vector<ObjectRef> fillers;
    for (int i = 0; i < 4; ++i) fillers.push_back(w.Object("Filler"));
    for (ObjectRef f : fillers) w.engine.Destroy(f);
    // The slots become free only when the frame ends, so without this the four objects below would
    // get new slots and the reuse would not happen.
    w.engine.Frame(0);

    ObjectRef gate = w.Sphere("Gate", 1, true, {.position = {10, 0, 0}});
    ObjectRef zone = w.Sphere("Zone", 1, true);
    // One object with two colliders opens two contacts with Zone, so its pair of enter lines
    // appears twice.
    ObjectRef both = w.Capsule("Both", 0.5f, 2, false, {.position = {0.5f, 0, 0}});
    w.engine.scene.Get(both).Add(SphereCollider{.radius = 0.5f});
    ObjectRef runner = w.Sphere("Runner", 0.5f, false, {.position = {-0.5f, 0, 0}});
    ASSERT_LT(runner.index, zone.index) << "slots were not reused as this test needs";

    w.Step();
    EXPECT_EQ(w.Take(), (Lines{"Zone +Both /Default", "Both +Zone /Default", "Zone +Both /Default",
                               "Both +Zone /Default", "Zone +Runner /Default", "Runner +Zone /Default"}));
    const auto& open = w.engine.physics().OpenContacts();
    ASSERT_EQ(open.size(), 3u);
    // The two contacts of Both log identical lines, so only the list itself can show that the
    // capsule's comes before the sphere's.
    EXPECT_EQ(open[0].second.collider.kind, ColliderKind::Capsule);
    EXPECT_EQ(open[1].second.collider.kind, ColliderKind::Sphere);

    // The runner leaves the zone for the gate, which sorts first, in one step.
    w.engine.scene.SetLocalPosition(runner, {10.5f, 0, 0});
    w.Step();
    // Gate was created before Zone, so creation order alone would put its enter on top. The exits
    // from Zone must still come first.
    EXPECT_EQ(w.Take(), (Lines{"Zone -Runner /Default", "Runner -Zone /Default", "Gate +Runner /Default",
                               "Runner +Gate /Default"}));
    (void)gate;
}

TEST(PhysicsContacts, StepFromACallbackIsRefused) {
    ContactWorld w;
    ObjectRef zone = w.Sphere("Zone", 1, true);
    w.Sphere("Unit", 0.5f, false);
    // The inner Step is called while the outer one is still delivering contacts. Its exception has
    // to pass out through the callback and the outer step to reach the check below.
    w.Logger(zone).onEnter = [&](const TriggerContact&) { w.engine.physics().Step(); };
    EXPECT_THROW(w.Step(), std::logic_error);
}
