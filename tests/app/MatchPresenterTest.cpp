/*
 * Checks what a MatchPresenter shows on top of a match: flashes on struck soldiers, pops on
 * recruits and rings for running boosts. Most tests build an Arena, change its records by hand and
 * call Step, which runs engine frames and lets the presenter look after each one. A look is judged
 * against earlier looks, so the order of record changes and Step calls matters. Two tests guard
 * the other direction: looking must leave the match as it was, first in the Arena and then over a
 * bot's match played with and without the presenter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "app/AutoplayBot.h"
#include "app/HeadlessRunner.h"
#include "app/MatchPresenter.h"
#include "content/GameData.h"
#include "game/behaviours/UnitParentController.h"
#include "game/components/Records.h"
#include "game/frame/ECSGameController.h"
#include "content/GameBehaviours.h"
#include "platform/render/FrameBuilder.h"
#include "support/BotGame.h"

using namespace Platform;

namespace {

constexpr float kFrame = 1.0f / 60;

// A crowd made straight from records in a game controller's world that never
// runs its pipeline: the records change only when a test changes them.
class Arena {
public:
    Arena() {
        auto& controller = engine.AddBehaviour<Ecs::ECSGameController>(engine.CreateObject({.name = "GameController"}));
        // Switched off before the first frame, so no system acts on the records made below.
        controller.enabled = false;
        controller.world = std::make_unique<EcsWorld>();
        // Borrowed: the controller owns the world through its unique_ptr.
        world = controller.world.get();
        leaderObject = engine.CreateObject({.name = "Leader", .localPosition = {1, 0, 2}});
        engine.AddBehaviour<Ecs::UnitParentController>(leaderObject);
        leader = world->NewEntity();
        world->Get<Ecs::UnitParentComponent>(leader).transform = TransformRef{leaderObject};
    }

    // A soldier of the crowd, `x` to the side of its leader.
    ObjectRef AddUnit(float x, int health = 9) {
        // A child of the leader's object, so `x` is also the soldier's distance from the leader,
        // which the ring radius is tested against.
        const ObjectRef object =
            engine.CreateObject({.name = "Unit", .parent = leaderObject, .localPosition = {x, 0, 0}});
        const Entity unit = world->NewEntity();
        world->Get<Ecs::UnitComponent>(unit) = {.parentEntity = leader, .sceneObject = object};
        world->Get<Ecs::HealthComponent>(unit).health = health;
        // The link goes both ways: the unit names its leader, and the leader lists the unit.
        world->Get<Ecs::UnitParentComponent>(leader).entities.push_back(unit);
        units.push_back(unit);
        return object;
    }

    // One engine frame, then a look at it.
    const Render::Overlay& Step(float seconds = kFrame) {
        // The small tolerance keeps rounding in `t` from adding a frame: Step(3 * kFrame) runs
        // three. A time between frames rounds up, so Step(0.12f) runs eight, about 0.133 s.
        for (float t = 0; t < seconds - 1e-6f; t += kFrame) {
            engine.Frame(kFrame);
            presenter.Observe(engine);
        }
        return presenter.Overlay();
    }

    Engine engine;
    EcsWorld* world = nullptr;
    ObjectRef leaderObject;
    Entity leader;
    std::vector<Entity> units;
    App::MatchPresenter presenter;
};

using TestSupport::BotGame;

}  // namespace

TEST(MatchPresenter, AStruckSoldierFlashesForAMomentAndWhatStoodThereAtTheFirstLookDoesNotPop) {
    Arena arena;
    const ObjectRef a = arena.AddUnit(0.1f), b = arena.AddUnit(-0.1f);
    // The first look only sets what later ones are compared with, so two soldiers already standing
    // there count neither as recruits nor as struck.
    EXPECT_TRUE(arena.Step().objects.empty());

    // From 9 to 7: the drop since the last look is what makes the hit.
    arena.world->Get<Ecs::HealthComponent>(arena.units[0]).health -= 2;
    const Render::Overlay& hit = arena.Step();
    ASSERT_NE(hit.Find(a), nullptr);
    EXPECT_FLOAT_EQ(hit.Find(a)->flash, 1);
    EXPECT_FLOAT_EQ(hit.Find(a)->scale, 1);
    EXPECT_EQ(hit.Find(b), nullptr);
    // Fading, then gone; the same health is no new hit.
    const Render::Overlay& fading = arena.Step(3 * kFrame);
    ASSERT_NE(fading.Find(a), nullptr);
    EXPECT_GT(fading.Find(a)->flash, 0);
    EXPECT_LT(fading.Find(a)->flash, 1);
    EXPECT_EQ(arena.Step(App::kFlashSeconds).Find(a), nullptr);

    // Struck every frame, as by a sweep: it blinks once per gap instead of standing lit.
    int lit = 0, frames = 0;
    // One blow and one look per frame, over four gaps. No system acts on the falling health, so
    // the soldier stays in the crowd throughout.
    for (double t = 0; t < 4 * App::kFlashGapSeconds; t += kFrame, ++frames) {
        arena.world->Get<Ecs::HealthComponent>(arena.units[0]).health -= 1;
        const Render::ObjectLook* look = arena.Step().Find(a);
        // No look at all counts as unlit, the same as a look whose flash has run out.
        lit += look && look->flash > 0;
    }
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, frames / 2) << "a soldier under steady blows still shows its colour most of the time";
}

TEST(MatchPresenter, ARecruitPopsFromSmallToTooBigAndSettles) {
    Arena arena;
    arena.AddUnit(0);
    // This look has to come before the recruit is added, or the recruit would belong to the
    // starting crowd and not pop.
    arena.Step();
    const ObjectRef recruit = arena.AddUnit(0.2f);
    const Render::Overlay& joined = arena.Step();
    ASSERT_NE(joined.Find(recruit), nullptr);
    EXPECT_LT(joined.Find(recruit)->scale, 0.6f);
    // Joining is no blow, so a pop comes without a flash.
    EXPECT_FLOAT_EQ(joined.Find(recruit)->flash, 0);
    // Eight more frames bring the pop near its largest, which the curve below puts at about 0.13
    // s.
    const Render::Overlay& peak = arena.Step(0.12f);
    ASSERT_NE(peak.Find(recruit), nullptr);
    EXPECT_GT(peak.Find(recruit)->scale, 1.15f);
    EXPECT_EQ(arena.Step(App::kPopSeconds).Find(recruit), nullptr);

    // Bounds for the scale at a given age. Where low and high are equal the scale must be exactly
    // 1: before the pop begins and once kPopSeconds is reached.
    const struct {
        float age, low, high;
    } curve[] = {{-1, 1, 1}, {0, 0.3f, 0.4f}, {0.13f, 1.25f, 1.31f}, {0.3f, 0.85f, 1.1f}, {App::kPopSeconds, 1, 1}};
    for (const auto& c : curve) {
        EXPECT_GE(App::PopScale(c.age), c.low) << "age " << c.age;
        EXPECT_LE(App::PopScale(c.age), c.high) << "age " << c.age;
    }
}

TEST(MatchPresenter, RunningBoostsRingTheCrowdWithTheTimeTheyHaveLeft) {
    Arena arena;
    arena.AddUnit(0.4f);
    arena.AddUnit(-0.2f);
    auto& controller = *arena.engine.GetBehaviour<Ecs::UnitParentController>(arena.leaderObject);
    // The full length of a shield, against which its remaining time is measured: a timer of 2 out
    // of 8 leaves 0.25 of the ring.
    controller.shieldTime = 8;
    // A configured length alone draws nothing; a ring needs a boost that is running.
    EXPECT_TRUE(arena.Step().rings.empty());

    arena.world->Get<Ecs::ShieldEvent>(arena.leader).timer = 2;
    // A timer at its full length gives a whole ring, so `left` is 1.
    arena.world->Get<Ecs::DamageEvent>(arena.leader).timer = controller.doubleDamageTime;
    // An armed sword dash runs no time until it strikes.
    arena.world->Get<Ecs::BoostedEvent>(arena.leader) = {.timer = 2, .isSwordBoost = true};
    const Render::Overlay& two = arena.Step();
    ASSERT_EQ(two.rings.size(), 2u);
    // Copied, not referenced, because the colours are compared again after another Step, which may
    // rewrite the overlay.
    const Render::OverlayRing shield = two.rings[0], damage = two.rings[1];
    EXPECT_FLOAT_EQ(shield.left, 0.25f);
    EXPECT_FLOAT_EQ(damage.left, 1);
    EXPECT_NE(shield.color, damage.color);
    // Round the leader on the ground, outside the farthest soldier, one inside the other.
    EXPECT_FLOAT_EQ(shield.center.x, 1);
    EXPECT_FLOAT_EQ(shield.center.y, 0);
    EXPECT_FLOAT_EQ(shield.center.z, 2);
    // The farthest soldier stands 0.4 from the leader, so the inner ring must be wider than that.
    EXPECT_GT(shield.radius, 0.4f);
    EXPECT_GT(damage.radius, shield.radius);

    arena.world->Get<Ecs::UnitParentComponent>(arena.leader).isBoosted = true;  // the dash struck
    arena.world->Get<Ecs::BoostedEvent>(arena.leader).timer = 1;
    const Render::Overlay& three = arena.Step();
    ASSERT_EQ(three.rings.size(), 3u);
    // The dash's ring now comes first, ahead of the two that were already there, so an index does
    // not tell which boost started earlier. A timer of 1 leaves half of its ring.
    EXPECT_FLOAT_EQ(three.rings[0].left, 0.5f);
    EXPECT_NE(three.rings[0].color, shield.color);
    EXPECT_NE(three.rings[0].color, damage.color);
}

TEST(MatchPresenter, LooksWithoutChangingTheWorldOrTheScene) {
    Arena arena;
    arena.AddUnit(0);
    arena.Step();
    // A blow, a running shield and a recruit together, so that the looks below have flashes, pops
    // and rings to make.
    arena.world->Get<Ecs::HealthComponent>(arena.units[0]).health = 1;
    arena.world->Get<Ecs::ShieldEvent>(arena.leader).timer = 3;
    arena.AddUnit(0.3f);
    arena.engine.Frame(kFrame);
    // Taken after the frame, so only the Observe calls lie between the two hashes.
    const std::uint64_t hash = App::StateHash(arena.engine);
    const std::size_t entities = arena.world->EntityCount();
    for (int i = 0; i < 5; ++i) arena.presenter.Observe(arena.engine);
    // Without something to show, the equal hashes below would prove little.
    EXPECT_FALSE(arena.presenter.Overlay().objects.empty());
    EXPECT_FALSE(arena.presenter.Overlay().rings.empty());
    EXPECT_EQ(App::StateHash(arena.engine), hash);
    EXPECT_EQ(arena.world->EntityCount(), entities);
}

TEST(MatchPresenter, AnAutoplayedMatchPlaysTheSameWithItsFlashesPopsAndRingsDrawn) {
    constexpr int kLevel = 2;
    constexpr std::uint64_t kSeed = 3;
    constexpr float kSeconds = 12;
    // Plays one match from a fixed level and seed. The counters are touched only when `presented`
    // is true, so the plain run leaves them at zero.
    const auto play = [&](bool presented, int* flashes, int* pops, int* ringed) {
        BotGame game(kLevel, kSeed);
        App::MatchPresenter presenter;
        Render::FrameBuilder builder;
        Render::DrawList list;
        for (float t = 0; t < kSeconds && App::MatchResult(game.engine) == "running"; t += kFrame) {
            game.engine.Frame(kFrame);
            if (!presented) continue;
            presenter.Observe(game.engine);
            builder.Build(game.engine.scene, game.engine.screen, list, &presenter.Overlay());
            // A flash of exactly 1 is counted as a fresh hit and a scale under 0.5 as a pop near
            // its start, so the fading and settling frames mostly stay out of the counts.
            for (const auto& [object, look] : presenter.Overlay().objects) {
                *flashes += look.flash == 1;
                *pops += look.scale < 0.5f;
            }
            // A running boost's ring is in what is drawn, in its own colour.
            if (const auto& rings = presenter.Overlay().rings; !rings.empty()) {
                // The drawn lines carry colours multiplied by their alpha, so the ring's colour is
                // converted before comparing: a red of 0.8 at alpha 0.5 is looked for as 0.4.
                const Color lit{rings[0].color.r * rings[0].color.a, rings[0].color.g * rings[0].color.a,
                                rings[0].color.b * rings[0].color.a, rings[0].color.a};
                *ringed +=
                    std::any_of(list.lines.begin(), list.lines.end(), [&](const auto& v) { return v.color == lit; });
            }
        }
        // The random state is compared too, since an extra draw could go unnoticed in the state
        // hash until something used the next number.
        return std::pair{App::StateHash(game.engine), game.engine.random.State()};
    };
    int flashes = 0, pops = 0, ringed = 0;
    const auto plain = play(false, &flashes, &pops, &ringed);
    const auto presented = play(true, &flashes, &pops, &ringed);
    EXPECT_EQ(presented.first, plain.first);
    EXPECT_EQ(presented.second, plain.second);
    // These floors show that the presented run really had hits, recruits and rings to draw;
    // otherwise equal results would say nothing about drawing them.
    EXPECT_GT(flashes, 10);
    EXPECT_GT(pops, 3);
    EXPECT_GT(ringed, 10);
}
