/*
 * Checks how a crowd leader is set up: it gets an id, name, colour, label, leaderboard row and
 * banner, and its units are gathered from its child objects. The id comes from a counter in the
 * setup record, unless a pending hand-over supplies the id and running boosts of an earlier crowd.
 * Authored lists and stored settings are changed before Start, since the level is built from them.
 * Leaders spawned later need another Frame before they have an entity to look at.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/systems/setup/SetupScene.h"
#include "game/behaviours/UnitController.h"
#include "game/behaviours/UnitParentController.h"

using namespace Platform;
using namespace Ecs;
using SetupTest::SetupScene;

namespace {

// The way back from a leader's entity to its scene object, the reverse of EntityOf.
ObjectRef LeaderObject(SetupScene& s, Entity leader) {
    return s.World().Get<UnitParentComponent>(leader).transform.object;
}

// The first three children of a unit are its boost marks: 0 for speed, 1 for shield, 2 for double
// damage.
bool MarkShown(SetupScene& s, ObjectRef unit, std::size_t mark) {
    return s.engine.scene.ActiveSelf(s.engine.scene.Child(unit, mark));
}

}  // namespace

TEST(UnitParentInitSystem, EveryCrowdGetsItsIdNameColourUnitsLabelAndRow) {
    SetupScene s;
    s.Start();
    s.Frame();
    EcsWorld& world = s.World();
    Scene& scene = s.engine.scene;

    // Leaders are looked up by the name of their root object and not through Crowds, so comparing
    // both below also proves the order in which ids are given. Authored colour channels run from 0
    // to 255 and are divided by 255, so 10 becomes 10 / 255.0f and an alpha of 255 becomes 1.
    struct Expected {
        ObjectRef leader;
        int id;
        const char* name;
        Color color;
        int unitType;
    };
    // The player's crowd is placed first; rivals follow in placement order.
    const Expected expected[] = {
        {s.Roots("PlayerLeader")[0], 0, "Player", {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1}, kArcher},
        {s.Roots("RivalLeader0")[0], 1, "Ann", {1, 0, 0, 1}, kSword},
        {s.Roots("RivalLeader1")[0], 2, "Ben", {0, 1, 0, 1}, kArcher},
        {s.Roots("RivalLeader2")[0], 3, "Cid", {0, 0, 1, 1}, kWizard},
    };
    const auto crowds = s.Crowds();
    ASSERT_EQ(crowds.size(), 4u);
    for (std::size_t i = 0; i < crowds.size(); ++i) {
        const Expected& x = expected[i];
        SCOPED_TRACE(x.name);
        const Entity leader = crowds[i];
        // Stops the test here if the order is off, since the checks that follow would otherwise
        // compare one crowd with the values of another.
        ASSERT_EQ(s.EntityOf(x.leader), leader);
        const auto& crowd = world.Get<UnitParentComponent>(leader);
        EXPECT_EQ(crowd.playerId, x.id);
        EXPECT_EQ(crowd.playerName, x.name);
        EXPECT_EQ(crowd.playerColor, x.color);
        EXPECT_EQ(crowd.unitType, x.unitType);
        EXPECT_EQ(crowd.bounds, 20.5f);
        EXPECT_EQ(crowd.savedStartSpeed, 3.0f);
        EXPECT_FALSE(world.Has<NewObjectEvent>(leader));

        auto* controller = s.engine.GetBehaviour<UnitParentController>(x.leader);
        EXPECT_EQ(controller->_entity, leader);
        EXPECT_EQ(controller->playerName, x.name);

        // A leader's child 0 is its body and not a unit, so the units start at index 1 of the
        // children.
        const auto units = s.UnitsOf(x.leader);
        EXPECT_EQ(crowd.unitsCount, static_cast<int>(units.size()));
        ASSERT_EQ(crowd.entities.size(), units.size());
        for (std::size_t j = 0; j < units.size(); ++j) {
            const Entity unit = s.EntityOf(units[j]);
            EXPECT_EQ(crowd.entities[j], unit);  // in child order
            EXPECT_EQ(world.Get<UnitComponent>(unit).parentEntity, leader);
            EXPECT_EQ(world.Get<UnitComponent>(unit).playerId, x.id);
            auto* unitController = s.engine.GetBehaviour<UnitController>(units[j]);
            EXPECT_EQ(unitController->playerId, x.id);
            // The link is kept twice, in the unit's record and in its behaviour, and both have to
            // name the same leader.
            EXPECT_EQ(unitController->_parentEntity, leader);
        }

        // The two texts are found differently: the label's sits deeper in its copy, under
        // Backdrop/Text, while the leaderboard row carries its text on the row object itself.
        const auto& text = world.Get<TextComponent>(leader);
        EXPECT_EQ(scene.Parent(text.textObject), s.uiParent);
        EXPECT_EQ(text.playerNameText.object, scene.FindPath(text.textObject, "Backdrop/Text"));
        EXPECT_EQ(scene.Parent(text.boardObject), s.boardParent);
        EXPECT_EQ(text.playerNameBoardText.object, text.boardObject);
        EXPECT_EQ(text.playerId, x.id);
        EXPECT_EQ(text.playerName, x.name);
    }
    EXPECT_EQ(scene.ChildCount(s.boardParent), 4u);
    // Ids 0 to 3 have been handed out, so the counter stands at 4, the next free id.
    EXPECT_EQ(s.SetupRecord().playerId, 4);
}

TEST(UnitParentInitSystem, PlayersCrowdTakesTheStoredNickname) {
    struct Case {
        std::optional<std::string> stored;
        std::string name;
    };
    const Case cases[] = {{std::nullopt, "Player"}, {"Zed", "Zed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupScene s;
        // The key is written only when the case has a value, which keeps "never stored" a case of
        // its own; it must be there before Start for the crowd to be named from it.
        if (c.stored) s.settings.SetString("NickName", *c.stored);
        s.Start();
        s.Frame();
        const Entity player = s.Crowds()[0];
        EXPECT_EQ(s.World().Get<UnitParentComponent>(player).playerName, c.name);
        EXPECT_EQ(s.World().Get<TextComponent>(player).playerName, c.name);
        // The first rival keeps its authored name, so the nickname reaches the player's crowd
        // alone.
        EXPECT_EQ(s.World().Get<UnitParentComponent>(s.Crowds()[1]).playerName, "Ann");
    }
}

TEST(UnitParentInitSystem, IdsWithoutAuthoredNameOrColourGetNeutralOnes) {
    SetupScene s;
    // Both lists are cut to two entries while the level still places four crowds, so ids 2 and 3
    // fall past the end and become "Crowd 2" and "Crowd 3" in plain grey.
    s.Setup().playerNames = {"", "Ann"};
    s.Setup().colors = {{10, 20, 30, 255}, {255, 0, 0, 255}};
    s.Start();
    s.Frame();
    const auto crowds = s.Crowds();
    ASSERT_EQ(crowds.size(), 4u);
    EXPECT_EQ(s.World().Get<UnitParentComponent>(crowds[1]).playerName, "Ann");
    for (std::size_t i : {2u, 3u}) {
        const auto& crowd = s.World().Get<UnitParentComponent>(crowds[i]);
        SCOPED_TRACE(crowd.playerId);
        EXPECT_EQ(crowd.playerName, "Crowd " + std::to_string(crowd.playerId));
        EXPECT_EQ(crowd.playerColor, (Color{0.6f, 0.6f, 0.6f, 1}));
        // The label has to show the same made-up name as the crowd record, not an empty one.
        EXPECT_EQ(s.World().Get<TextComponent>(crowds[i]).playerName, crowd.playerName);
    }
}

TEST(UnitParentInitSystem, AreaCirclesAreHiddenPerSetting) {
    struct Case {
        const char* name;
        std::optional<int> aoeCircles, aoeCirclesPlayer;
        bool playerDrawn, rivalsDrawn;
    };
    // With nothing stored the player's circle is drawn and the rivals' are not, so the two
    // settings have opposite defaults. A stored 0 in the second case shows that the player's
    // default can be overridden.
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, true, false},
        {"rivals only", 1, 0, false, true},
        {"both", 1, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupScene s;
        if (c.aoeCircles) s.settings.SetInt("AoeCircles", *c.aoeCircles);
        if (c.aoeCirclesPlayer) s.settings.SetInt("AoeCirclesPlayer", *c.aoeCirclesPlayer);
        s.Start();
        s.Frame();
        Scene& scene = s.engine.scene;
        for (Entity leader : s.Crowds()) {
            const bool isPlayer = s.World().Has<PlayerTag>(leader);
            SCOPED_TRACE(isPlayer ? "player" : "rival");
            // Child 0 of the leader is the body, which holds both the circle and a decal with a
            // line renderer of its own.
            const ObjectRef body = scene.Child(LeaderObject(s, leader), 0);
            EXPECT_EQ(scene.Get(scene.FindChild(body, "Circle")).line()->enabled,
                      isPlayer ? c.playerDrawn : c.rivalsDrawn);
            // Only the first line renderer of the hierarchy is the circle.
            EXPECT_TRUE(scene.Get(scene.FindChild(body, "Decal")).line()->enabled);
        }
    }
}

TEST(UnitParentInitSystem, RivalsOfNewbieLevelsMayNotChangeType) {
    struct Case {
        int storedLevel;
        bool locked;
    };
    // The two values sit on either side of the limit: a stored 5 still locks the rivals, 6 no
    // longer does. The player's crowd is unlocked in both.
    const Case cases[] = {{5, true}, {6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.storedLevel));
        SetupScene s;
        s.settings.SetInt("CurrentLevel", c.storedLevel);
        s.Start();
        s.Frame();
        for (Entity leader : s.Crowds()) {
            const bool isPlayer = s.World().Has<PlayerTag>(leader);
            EXPECT_EQ(s.World().Has<DontAllowChangeTypeState>(leader), c.locked && !isPlayer);
        }
    }
}

TEST(UnitParentInitSystem, ReplacementCrowdTakesOverIdAndRunningBoosts) {
    struct Case {
        const char* name;
        bool speed, shield, doubleDamage;
    };
    // The timers in the hand-over are filled in for all three cases, so it must be the flags that
    // decide which boosts carry over. Their values differ from one another, so a mix-up between
    // two timers would show.
    const Case cases[] = {
        {"shield only", false, true, false},
        {"speed and double damage", true, false, true},
        {"nothing running", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupScene s;
        s.Start();
        EcsWorld& world = s.World();
        // Added before the first frame, so that the four level crowds could wrongly take it; the
        // checks after that frame make sure they did not.
        const Entity handOver = s.AddHandOver({.playerId = 2,
                                               .isShielded = c.shield,
                                               .isDoubleDamaged = c.doubleDamage,
                                               .isSpeeded = c.speed,
                                               .shieldTimer = 4.2f,
                                               .doubleDamagTimer = 1.5f,
                                               .speedTimer = 2.5f});
        s.Frame();
        // The level's own crowds are initialised before any hand-over is looked at.
        ASSERT_TRUE(world.IsAlive(handOver));
        EXPECT_EQ(world.Get<UnitParentComponent>(s.Crowds()[0]).playerId, 0);
        ASSERT_EQ(s.SetupRecord().playerId, 4);

        // Units of mixed types: the last one names the crowd's type.
        const ObjectRef replacement = s.SpawnCrowd(2, {kSword, kWizard}, Vec3(8, 0, 8));
        // The replacement is converted, initialised and matched with the hand-over all within this
        // one frame.
        s.Frame();
        const Entity leader = s.EntityOf(replacement);
        const auto& crowd = world.Get<UnitParentComponent>(leader);
        EXPECT_FALSE(world.IsAlive(handOver));
        EXPECT_EQ(crowd.playerId, 2);
        // Name and colour follow the id taken over, 2, and not the template slot or the counter,
        // which stood at 4.
        EXPECT_EQ(crowd.playerName, "Ben");
        EXPECT_EQ(crowd.playerColor, (Color{0, 1, 0, 1}));
        EXPECT_EQ(crowd.unitType, kWizard);
        EXPECT_EQ(world.Get<TextComponent>(leader).playerId, 2);
        EXPECT_EQ(s.SetupRecord().playerId, 5);  // the counter moves on all the same

        // Boosts with an unset flag must leave no record at all on the leader, not one with a
        // timer of zero. Those that carry over go on from the exact time that was left.
        ASSERT_EQ(world.Has<BoostedEvent>(leader), c.speed);
        if (c.speed) {
            EXPECT_EQ(world.Get<BoostedEvent>(leader).timer, 2.5f);
            EXPECT_FALSE(world.Get<BoostedEvent>(leader).isSwordBoost);
        }
        ASSERT_EQ(world.Has<ShieldEvent>(leader), c.shield);
        if (c.shield) {
            EXPECT_EQ(world.Get<ShieldEvent>(leader).timer, 4.2f);
            EXPECT_FALSE(world.Get<ShieldEvent>(leader).boosted);
        }
        ASSERT_EQ(world.Has<DamageEvent>(leader), c.doubleDamage);
        if (c.doubleDamage) {
            EXPECT_EQ(world.Get<DamageEvent>(leader).timer, 1.5f);
            EXPECT_FALSE(world.Get<DamageEvent>(leader).boosted);
        }
        ASSERT_EQ(crowd.entities.size(), 2u);
        // The boosts also have to reach the units, as state records and as visible marks, although
        // the hand-over was matched with the leader alone.
        for (ObjectRef unitObject : s.UnitsOf(replacement)) {
            const Entity unit = s.EntityOf(unitObject);
            EXPECT_EQ(world.Get<UnitComponent>(unit).playerId, 2);
            EXPECT_EQ(world.Has<ShieldState>(unit), c.shield);
            EXPECT_EQ(world.Has<DoubleDamageState>(unit), c.doubleDamage);
            EXPECT_EQ(MarkShown(s, unitObject, 0), c.speed);
            EXPECT_EQ(MarkShown(s, unitObject, 1), c.shield);
            EXPECT_EQ(MarkShown(s, unitObject, 2), c.doubleDamage);
        }
    }
}

TEST(UnitParentInitSystem, PendingHandOversGoToNewLeadersInTheOrderBothWereMade) {
    SetupScene s;
    s.Start();
    s.Frame();
    // The ids are deliberately out of order: with 1, 2, 3 the test could not tell matching by
    // creation order from matching by ascending id.
    for (int id : {3, 1, 2}) s.AddHandOver({.playerId = id});
    // The entries of a braced list are evaluated from left to right, so the leaders are created in
    // the order of their index here, which the matching depends on.
    const ObjectRef leaders[] = {s.SpawnCrowd(0, {kSword}), s.SpawnCrowd(1, {kArcher}), s.SpawnCrowd(2, {kWizard}),
                                 s.SpawnCrowd(0, {})};
    s.Frame();
    EcsWorld& world = s.World();
    // The leader without a hand-over takes a fresh id from the counter, which every leader moved on.
    const int expectedIds[] = {3, 1, 2, 7};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("leader " + std::to_string(i));
        EXPECT_EQ(world.Get<UnitParentComponent>(s.EntityOf(leaders[i])).playerId, expectedIds[i]);
    }
    EXPECT_EQ(s.SetupRecord().playerId, 8);
    // A hand-over is used up by the leader that takes it, so none may remain for a later crowd.
    EXPECT_TRUE(world.GetFilter(RecordMask::Of<ChangedTypeEvent>(), {}).Empty());
    // A leader without units is still a valid crowd, with an id, a count of zero and an empty
    // list.
    const auto& empty = world.Get<UnitParentComponent>(s.EntityOf(leaders[3]));
    EXPECT_EQ(empty.unitsCount, 0);
    EXPECT_TRUE(empty.entities.empty());
}

TEST(UnitParentInitSystem, ChildWithoutUnitBehaviourIsLeftOutOfTheCrowd) {
    SetupScene s;
    s.Start();
    s.Frame();
    const ObjectRef leader = s.SpawnCrowd(1, {kArcher, kArcher});
    const ObjectRef bare = s.UnitsOf(leader)[0];
    // The behaviour is removed before the frame that converts the crowd, so the leader meets a
    // unit object it cannot link.
    s.engine.RemoveBehaviour(s.engine.GetBehaviour<UnitController>(bare)->self());
    s.Frame();
    const auto& crowd = s.World().Get<UnitParentComponent>(s.EntityOf(leader));
    // The count goes by child objects and the list by linked units, so the two differ here, 2
    // against 1. Code that loops over the units must go by the size of the list.
    EXPECT_EQ(crowd.unitsCount, 2);
    EXPECT_EQ(crowd.entities, std::vector<Entity>{s.EntityOf(s.UnitsOf(leader)[1])});
}

TEST(UnitParentInitSystem, EachCrowdShowsTheBannerOfItsIdAndKeepsItWhenRebuilt) {
    SetupScene s;
    // Every leader template carries a banner under its child 0, authored with a shape of its own.
    for (TemplateRef t : s.leaderTemplates) {
        // The banner hangs under the body and not directly under the leader, where it would be
        // among the children taken for units. It is added to the templates before Start so that
        // the copies the level places have it too.
        Platform::ObjectDesc desc;
        desc.name = kBannerObjectName;
        desc.parent = s.engine.scene.Child(t.object, 0);
        const ObjectRef banner = s.engine.CreateObject(desc);
        s.engine.scene.Get(banner).mesh = Platform::MeshRenderer{.shape = "authored"};
    }
    // Ids 0 to 2 have a banner; id 3 has none and keeps the authored one.
    s.Setup().banners = {"bannerSquare", "bannerStar", "bannerDisc"};
    s.Start();
    s.Frame();
    // Searches the scene at each call instead of keeping a reference, so it reads the shape the
    // banner has at that moment.
    auto bannerOf = [&](Entity leader) {
        const ObjectRef body = s.engine.scene.Child(LeaderObject(s, leader), 0);
        return s.engine.scene.Get(s.engine.scene.FindChild(body, kBannerObjectName)).mesh->shape;
    };
    const auto crowds = s.Crowds();
    ASSERT_EQ(crowds.size(), 4u);
    const char* expected[] = {"bannerSquare", "bannerStar", "bannerDisc", "authored"};
    for (std::size_t i = 0; i < crowds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.World().Get<UnitParentComponent>(crowds[i]).playerId, static_cast<int>(i));
        EXPECT_EQ(bannerOf(crowds[i]), expected[i]);
        // The banner is not a unit.
        EXPECT_EQ(s.World().Get<UnitParentComponent>(crowds[i]).unitsCount,
                  static_cast<int>(s.UnitsOf(LeaderObject(s, crowds[i])).size()));
    }

    // The replacement is built from slot 0 but takes over id 2, so its banner must be that of the
    // id. Had it taken the counter's 4, which has no banner, the authored shape would have stayed.
    s.AddHandOver({.playerId = 2});
    const ObjectRef replacement = s.SpawnCrowd(0, {kSword});
    s.Frame();
    EXPECT_EQ(bannerOf(s.EntityOf(replacement)), "bannerDisc");
}
