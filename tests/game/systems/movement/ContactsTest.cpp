#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "game/systems/movement/CrowdWorld.h"
#include "game/behaviours/ChangeUnitTypeController.h"
#include "game/behaviours/UnitParentController.h"
#include "game/systems/setup/SetupScene.h"

using namespace Platform;
using namespace Ecs;
using namespace CrowdTest;

namespace {

std::size_t Played(Engine& engine, HapticPattern pattern) {
    const auto& played = dynamic_cast<RecordingHaptics&>(engine.haptics()).Played();
    return static_cast<std::size_t>(std::count(played.begin(), played.end(), pattern));
}

std::size_t CountOf(EcsWorld& world, const RecordMask& mask) { return world.GetFilter(mask, {}).Count(); }

// The level set-up's scene under the game controller, one frame in: every crowd
// is initialised and laid out, its colliders not yet on.
struct GameScene {
    SetupTest::SetupScene s;
    GameScene() {
        CompleteGameScene(s);
        s.StartWithController();
        s.Frame(kFrame);
    }
    ObjectRef Player() { return s.Roots("PlayerLeader").at(0); }
    ObjectRef Rival(int type) { return s.Roots("RivalLeader" + std::to_string(type)).at(0); }
    ObjectRef Neutral(std::size_t i) { return s.engine.scene.Child(s.NeutralsParent(), i); }
    std::size_t Units(ObjectRef leader) { return UnitsOf(s.engine.scene, leader).size(); }
};

}  // namespace

// ---- the whole path, through the game controller ----

TEST(RecruitPath, TheNeutralStandsOnTheRingAsANewUnitTheFrameAfterTheContact) {
    GameScene g;
    Scene& scene = g.s.engine.scene;
    EcsWorld& world = g.s.World();
    const ObjectRef player = g.Player();
    const Entity crowd = g.s.EntityOf(player);
    ASSERT_EQ(g.Units(player), 3u);
    const ObjectRef neutral = g.Neutral(0);

    Touch(g.s.engine, player, neutral);
    // The contact only writes the recruit down; the pipeline makes the unit.
    EXPECT_EQ(CountOf(world, RecordMask::Of<UnitAddedEvent>()), 1u);
    EXPECT_EQ(g.Units(player), 3u);

    g.s.Frame(kFrame);
    EXPECT_FALSE(scene.Exists(neutral));
    const auto units = UnitsOf(scene, player);
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(scene.Get(units[3]).name, "Unit1");  // the crowd's own type, as the last child
    // Ring of 4 / 40 with the newcomer in the highest slot, at 360°.
    const Vec3 ring[] = {{0, 0, 0.1f}, {-0.1f, 0, 0}, {0, 0, -0.1f}, {0.1f, 0, 0}};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(Near(scene.LocalPosition(units[i]), ring[i])) << "unit " << i + 1;
    EXPECT_EQ(world.Get<UnitParentComponent>(crowd).unitsCount, 4);
    EXPECT_FLOAT_EQ(scene.Get(player).capsule()->radius, 4.0f / 18);
    EXPECT_FLOAT_EQ(scene.Get(TriggerOf(g.s.engine, player)).sphere()->radius, 4.0f / 29);

    const auto plusOnes = g.s.Roots("PlusOne");
    ASSERT_EQ(plusOnes.size(), 1u);
    EXPECT_TRUE(Near(scene.WorldPosition(plusOnes[0]), scene.WorldPosition(player) + Vec3(0, 0.5f, 0)));
    EXPECT_EQ(Played(g.s.engine, HapticPattern::Selection), 1u);
    EXPECT_EQ(g.s.engine.telemetry.Get("recruits"), 1);
    EXPECT_EQ(CountOf(world, RecordMask::Of<UnitAddedEvent>()), 0u);
    EXPECT_EQ(CountOf(world, RecordMask::Of<CameraCountEvent>()), 1u);

    // One run later the unit is an entity of its crowd, and the camera has taken its count.
    g.s.Frame(kFrame);
    const Entity recruit = g.s.EntityOf(units[3]);
    EXPECT_EQ(world.Get<UnitComponent>(recruit).parentEntity, crowd);
    const auto& members = world.Get<UnitParentComponent>(crowd).entities;
    EXPECT_NE(std::find(members.begin(), members.end(), recruit), members.end());
    EXPECT_EQ(CountOf(world, RecordMask::Of<CameraCountEvent>()), 0u);
}

TEST(RecruitPath, TwoNeutralsInOneStepMakeTwoUnitsAndOneLayout) {
    GameScene g;
    Scene& scene = g.s.engine.scene;
    const ObjectRef player = g.Player();
    Touch(g.s.engine, player, g.Neutral(0));
    Touch(g.s.engine, player, g.Neutral(1));
    EXPECT_EQ(CountOf(g.s.World(), RecordMask::Of<UnitAddedEvent>()), 2u);

    g.s.Frame(kFrame);
    const auto units = UnitsOf(scene, player);
    ASSERT_EQ(units.size(), 5u);
    EXPECT_TRUE(Near(scene.LocalPosition(units[4]), Vec3(0.125f, 0, 0)));
    EXPECT_EQ(g.s.Roots("PlusOne").size(), 2u);
    EXPECT_EQ(Played(g.s.engine, HapticPattern::Selection), 2u);
    EXPECT_EQ(g.s.engine.telemetry.Get("recruits"), 2);
    // Both recruits collapse into one layout, so the camera hears of the crowd once.
    EcsFilter& counts = g.s.World().GetFilter(RecordMask::Of<CameraCountEvent>(), {});
    ASSERT_EQ(counts.Count(), 1u);
    EXPECT_EQ(g.s.World().Get<CameraCountEvent>(counts.First()).unitsCount, 5);
}

TEST(RecruitPath, ANeutralTouchedByTwoCrowdsInOneStepJoinsBoth) {
    GameScene g;
    const ObjectRef player = g.Player();
    const ObjectRef rival = g.Rival(kArcher);
    const std::size_t rivalUnits = g.Units(rival);
    const ObjectRef neutral = g.Neutral(0);
    Touch(g.s.engine, player, neutral);
    // Its destruction waits for the end of the frame, so the second crowd still sees it.
    Touch(g.s.engine, rival, neutral);

    g.s.Frame(kFrame);
    EXPECT_FALSE(g.s.engine.scene.Exists(neutral));
    EXPECT_EQ(g.Units(player), 4u);
    EXPECT_EQ(g.Units(rival), rivalUnits + 1);
    EXPECT_EQ(g.s.engine.telemetry.Get("recruits"), 2);
    // A rival's recruit is felt and shown by nobody.
    EXPECT_EQ(g.s.Roots("PlusOne").size(), 1u);
    EXPECT_EQ(Played(g.s.engine, HapticPattern::Selection), 1u);
}

// A crowd touches nothing in its first fifth of a second: its colliders are
// authored off and only switched on then, and the contacts layer reports
// enabled colliders only. The stand-in below reports the neutral standing in
// the player's sphere once, at the first fixed step the sphere is on.
TEST(RecruitPath, ContactsBeginWhenTheCollidersComeOnAFifthOfASecondIn) {
    SetupTest::SetupScene s;
    CompleteGameScene(s);
    s.StartWithController();
    Engine& engine = s.engine;
    bool reported = false;
    engine.AddFixedStepHook([&](float) {
        const auto players = s.Roots("PlayerLeader");
        if (reported || players.empty() || !engine.scene.Get(TriggerOf(engine, players[0])).sphere()->enabled) return;
        reported = true;
        Touch(engine, players[0], engine.scene.Child(s.NeutralsParent(), 0));
    });

    s.Frame(kFrame);  // the crowd starts
    const double started = engine.time.time;
    const ObjectRef player = s.Roots("PlayerLeader").at(0);
    // Every frame that ends before the fifth of a second is up.
    while (engine.time.time + kFrame < started + 0.2 - 1e-3) {
        s.Frame(kFrame);
        SCOPED_TRACE(engine.time.time - started);
        EXPECT_FALSE(engine.scene.Get(player).capsule()->enabled);
        EXPECT_FALSE(engine.scene.Get(TriggerOf(engine, player)).sphere()->enabled);
        EXPECT_EQ(UnitsOf(engine.scene, player).size(), 3u);
    }
    for (int i = 0; i < 3; ++i) s.Frame(kFrame);
    EXPECT_TRUE(engine.scene.Get(player).capsule()->enabled);
    EXPECT_EQ(UnitsOf(engine.scene, player).size(), 4u);
}

// ---- the trigger sphere's routing ----

TEST(TriggerController, RoutesEachKindOfContactAndUsesUpWhatItTakes) {
    struct Case {
        const char* tag;
        const char* effect;  // shown where the object was taken; none
        bool usedUp;
        int recruits;
        BoostedEvent boosted;
        ShieldEvent shield;
        DamageEvent damage;
        std::optional<int> changeType;
    };
    // The crowd has a sword dash, a shield and double damage pending; a new pick-up
    // of a kind overwrites that kind's event and leaves the others be.
    const BoostedEvent dash{1.5f, true};
    const ShieldEvent shield{2, true};
    const DamageEvent damage{3, true};
    const Case cases[] = {
        {"SpeedBoost", "TakeSpeed", true, 0, {5, false}, shield, damage, std::nullopt},
        {"ShieldBoost", "TakeShield", true, 0, dash, {7, false}, damage, std::nullopt},
        {"DamageBoost", "TakeDamage", true, 0, dash, shield, {5, false}, std::nullopt},
        {"ChangeType", nullptr, false, 0, dash, shield, damage, kWizard},
        {"Neutral", nullptr, true, 1, dash, shield, damage, std::nullopt},
        {"Rock", nullptr, false, 0, dash, shield, damage, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        CrowdWorld w;
        const Crowd crowd = w.AddCrowd({.units = 2, .playerId = 3, .changed = false});
        w.world.Get<BoostedEvent>(crowd.entity) = dash;
        w.world.Get<ShieldEvent>(crowd.entity) = shield;
        w.world.Get<DamageEvent>(crowd.entity) = damage;
        const Vec3 at(1.5f, 0.25f, -2);
        const ObjectRef other = w.AddObject(c.tag, at);
        w.engine.AddBehaviour<ChangeUnitTypeController>(other).unitType = kWizard;

        Touch(w.engine, crowd.leader, other);

        const auto& b = w.world.Get<BoostedEvent>(crowd.entity);
        EXPECT_EQ(b.timer, c.boosted.timer);
        EXPECT_EQ(b.isSwordBoost, c.boosted.isSwordBoost);
        const auto& s = w.world.Get<ShieldEvent>(crowd.entity);
        EXPECT_EQ(s.timer, c.shield.timer);
        EXPECT_EQ(s.boosted, c.shield.boosted);
        const auto& d = w.world.Get<DamageEvent>(crowd.entity);
        EXPECT_EQ(d.timer, c.damage.timer);
        EXPECT_EQ(d.boosted, c.damage.boosted);
        const auto* change = w.world.TryGet<ChangeUnitTypeEvent>(crowd.entity);
        EXPECT_EQ(change ? std::optional<int>(change->unitType) : std::nullopt, c.changeType);

        EXPECT_EQ(w.Count<UnitAddedEvent>(), static_cast<std::size_t>(c.recruits));
        const Entity recruit = w.world.GetFilter(RecordMask::Of<UnitAddedEvent>(), {}).First();
        if (!recruit.IsNull()) {
            EXPECT_EQ(w.world.Get<UnitAddedEvent>(recruit).playerId, 3);
        }
        // Nothing else gives birth to a unit: the crowd itself is unchanged until the pipeline runs.
        EXPECT_EQ(UnitsOf(w.engine.scene, crowd.leader).size(), 2u);

        for (const char* name : {"TakeSpeed", "TakeShield", "TakeDamage"}) {
            const auto shown = w.Roots(name);
            const bool expected = c.effect && std::string(c.effect) == name;
            ASSERT_EQ(shown.size(), expected ? 1u : 0u) << name;
            if (!expected) continue;
            EXPECT_TRUE(Near(w.engine.scene.WorldPosition(shown[0]), at));
            EXPECT_EQ(w.engine.scene.WorldRotation(shown[0]), EffectTemplateRotation());
        }

        // Pick-ups taken are counted by kind for the headless report; neutrals count as recruits later.
        const bool pickup = std::string(c.tag) != "Neutral" && std::string(c.tag) != "Rock";
        EXPECT_EQ(w.engine.telemetry.Get(std::string("taken.") + c.tag), pickup ? 1 : 0);

        w.engine.Frame(kFrame);
        EXPECT_EQ(w.engine.scene.Exists(other), !c.usedUp);
    }
}

TEST(TriggerController, AChangeTypePickUpStaysAndGrantsItsTypeOnEveryNewEntry) {
    CrowdWorld w;
    const Crowd crowd = w.AddCrowd({.units = 2, .changed = false});
    const ObjectRef pickup = w.AddObject("ChangeType", Vec3(1, 0, 1));
    w.engine.AddBehaviour<ChangeUnitTypeController>(pickup).unitType = kArcher;

    Touch(w.engine, crowd.leader, pickup);
    ASSERT_TRUE(w.world.Has<ChangeUnitTypeEvent>(crowd.entity));
    w.world.Del<ChangeUnitTypeEvent>(crowd.entity);  // as the type change consumes it
    w.engine.Frame(kFrame);
    ASSERT_TRUE(w.engine.scene.Exists(pickup));

    Touch(w.engine, crowd.leader, pickup);
    ASSERT_TRUE(w.world.Has<ChangeUnitTypeEvent>(crowd.entity));
    EXPECT_EQ(w.world.Get<ChangeUnitTypeEvent>(crowd.entity).unitType, kArcher);
}

// An eliminated crowd's leader lingers for half a second; what it touches then
// is used up to no effect.
TEST(TriggerController, AGoneCrowdStillUsesUpWhatItTouchesToNoEffect) {
    CrowdWorld w;
    const Crowd crowd = w.AddCrowd({.units = 0, .unitType = kSword, .changed = false});
    w.world.Destroy(crowd.entity);
    const std::size_t entities = w.world.EntityCount();
    const ObjectRef neutral = w.AddObject("Neutral", Vec3(0.2f, 0, 0));
    const ObjectRef speed = w.AddObject("SpeedBoost", Vec3(-0.2f, 0, 0));
    const ObjectRef change = w.AddObject("ChangeType", Vec3(0, 0, 0.2f));
    w.engine.AddBehaviour<ChangeUnitTypeController>(change).unitType = kArcher;

    Touch(w.engine, crowd.leader, neutral);
    Touch(w.engine, crowd.leader, speed);
    Touch(w.engine, crowd.leader, change);
    TouchLeader(w.engine, crowd.leader, w.AddObject("Player", Vec3(0)), "Player");
    TouchLeader(w.engine, crowd.leader, w.AddObject("Bounds", Vec3(0)), "Bounds");

    EXPECT_EQ(w.world.EntityCount(), entities);
    EXPECT_EQ(w.Roots("TakeSpeed").size(), 1u);
    w.engine.Frame(kFrame);
    EXPECT_FALSE(w.engine.scene.Exists(neutral));
    EXPECT_FALSE(w.engine.scene.Exists(speed));
    EXPECT_TRUE(w.engine.scene.Exists(change));
}

// ---- the leader's own contacts ----

TEST(UnitParentController, OnlyASwordCrowdWithNoBoostPendingDashesAtACrowdItTouches) {
    struct Case {
        const char* name;
        int unitType;
        const char* tag;
        std::optional<BoostedEvent> pending;
        std::optional<BoostedEvent> expected;
    };
    const Case cases[] = {
        {"sword", kSword, "Player", std::nullopt, BoostedEvent{2, true}},
        {"archer", kArcher, "Player", std::nullopt, std::nullopt},
        {"wizard", kWizard, "Player", std::nullopt, std::nullopt},
        {"sword on a speed boost", kSword, "Player", BoostedEvent{4, false}, BoostedEvent{4, false}},
        {"sword already dashing", kSword, "Player", BoostedEvent{0.5f, true}, BoostedEvent{0.5f, true}},
        // The leader hears its trigger sphere's contacts too; neutrals are the sphere's business.
        {"sword touching a neutral", kSword, "Neutral", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrowdWorld w;
        const Crowd crowd = w.AddCrowd({.units = 3, .unitType = c.unitType, .changed = false});
        const Crowd other = w.AddCrowd({.units = 3, .playerId = 2, .changed = false, .at = Vec3(0.3f, 0, 0)});
        if (c.pending) w.world.Get<BoostedEvent>(crowd.entity) = *c.pending;

        TouchLeader(w.engine, crowd.leader, other.leader, c.tag);

        const auto* boost = w.world.TryGet<BoostedEvent>(crowd.entity);
        ASSERT_EQ(boost != nullptr, c.expected.has_value());
        if (boost) {
            EXPECT_EQ(boost->timer, c.expected->timer);
            EXPECT_EQ(boost->isSwordBoost, c.expected->isSwordBoost);
        }
        EXPECT_EQ(w.Count<UnitAddedEvent>(), 0u);
    }
}

TEST(UnitParentController, MarksTheCrowdWhileItIsInsideAnEdgeVolume) {
    CrowdWorld w;
    const Crowd crowd = w.AddCrowd({.units = 2, .changed = false});
    const ObjectRef edge = w.AddObject("Bounds", Vec3(0));
    const ObjectRef other = w.AddCrowd({.units = 2, .playerId = 2, .changed = false}).leader;

    TouchLeader(w.engine, crowd.leader, edge, "Bounds");
    EXPECT_TRUE(w.world.Has<BoundedEvent>(crowd.entity));
    LeaveLeader(w.engine, crowd.leader, other, "Player");
    EXPECT_TRUE(w.world.Has<BoundedEvent>(crowd.entity));
    LeaveLeader(w.engine, crowd.leader, edge, "Bounds");
    EXPECT_FALSE(w.world.Has<BoundedEvent>(crowd.entity));
}
