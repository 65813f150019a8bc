// A scene built in code for the movement systems on the shared test world:
// crowd leaders, neutrals and level objects as authored (their records on
// providers), and a pipeline of the conversion and the one system under test,
// run in the engine's frames as the game controller runs it. The pointer is
// the world's ManualPointer.
#pragma once

#include "support/Near.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Random.h"
#include "platform/conversion/Conversion.h"
#include "game/components/Records.h"
#include "game/frame/Providers.h"
#include "support/TestWorld.h"

namespace MovementTest {

using Platform::Entity;
using Platform::ObjectRef;
using Platform::Vec3;

// Long enough that one step shows, and exactly the engine's longest frame.
constexpr float kFrame = 0.1f;

// What a leader's children look like before any mirroring: child 0 is the
// crowd's own object, the rest its units.
inline const std::vector<Vec3> kChildScales = {{1, 1, 1}, {0.5f, 2, 3}, {-1, 1, 1}};
// The same after the crowd has turned to face the other way (x mirrored), or not.
inline std::vector<Vec3> ChildScalesMirrored(bool mirrored) {
    std::vector<Vec3> scales = kChildScales;
    if (mirrored)
        for (Vec3& scale : scales) scale.x = -scale.x;
    return scales;
}

class MovementScene : public TestSupport::TestWorld {
public:
    explicit MovementScene(std::uint64_t seed = 1)
        : TestWorld({.seed = seed, .frame = kFrame, .manualPointer = true}) {}

    ObjectRef AddPlayer(Vec3 at, const Ecs::UnitParentComponent& crowd) {
        const ObjectRef leader = AddLeader("Player", at, crowd);
        engine.AddBehaviour<Ecs::PlayerTagProvider>(leader).value.sceneObject = leader;
        return leader;
    }
    ObjectRef AddRival(Vec3 at, const Ecs::UnitParentComponent& crowd) {
        const ObjectRef leader = AddLeader("Rival", at, crowd);
        engine.AddBehaviour<Ecs::EnemyTagProvider>(leader).value.sceneObject = leader;
        return leader;
    }
    // On the physics layer rivals search, with a small trigger sphere; child 0 is its body.
    ObjectRef AddNeutral(Vec3 at, Ecs::NeutralTag tag = {}) {
        const ObjectRef neutral = TestSupport::ConvertedObject(
            engine, {.name = "Neutral", .localPosition = at, .tag = "Neutral", .layer = "Neutrals"});
        engine.scene.Get(neutral).Add(Platform::SphereCollider{.radius = kNeutralRadius, .isTrigger = true});
        engine.CreateObject({.name = "Body", .parent = neutral});
        tag.sceneObject = neutral;
        engine.AddBehaviour<Ecs::NeutralTagProvider>(neutral).value = tag;
        engine.AddBehaviour<Ecs::TransformProvider>(neutral).value.transform = Platform::TransformRef{neutral};
        return neutral;
    }
    ObjectRef AddLevel(float bounds) {
        Ecs::LevelControllerComponent level;
        level.bounds = bounds;
        return AddConvertedLevel(level);
    }

    // Converts everything made so far and initialises the pipeline.
    template <class System>
    System& Start() {
        Platform::AttachConversion(systems);
        System& system = Add<System>();
        TestSupport::RunInFrames(engine, systems);
        started_ = true;
        return system;
    }

    // Reseeds the generator with the first seed for which `wanted` holds of the
    // draws it makes, so a test can ask for, say, a crowd that goes hunting.
    void SeedWhere(const std::function<bool(Platform::Random&)>& wanted) {
        for (std::uint64_t seed = 1; seed < 10000; ++seed) {
            Platform::Random probe(seed);
            if (!wanted(probe)) continue;
            engine.random.Seed(seed);
            return;
        }
        throw std::logic_error("no seed gives the wanted draws");
    }

    Platform::EcsWorld& World() {
        if (!started_) throw std::logic_error("Start the scene first");
        return world;
    }
    Ecs::UnitParentComponent& Crowd(ObjectRef leader) {
        return World().Get<Ecs::UnitParentComponent>(EntityOf(leader));
    }
    Ecs::NeutralTag& Neutral(ObjectRef neutral) { return World().Get<Ecs::NeutralTag>(EntityOf(neutral)); }
    Vec3 Position(ObjectRef object) { return engine.scene.WorldPosition(object); }
    std::vector<Vec3> ChildScales(ObjectRef leader) {
        std::vector<Vec3> out;
        for (std::size_t i = 0; i < engine.scene.ChildCount(leader); ++i)
            out.push_back(engine.scene.LocalScale(engine.scene.Child(leader, i)));
        return out;
    }

    static constexpr float kNeutralRadius = 0.25f;

private:

    ObjectRef AddLeader(const std::string& name, Vec3 at, Ecs::UnitParentComponent crowd) {
        const ObjectRef leader = TestSupport::ConvertedObject(engine, {.name = name, .localPosition = at});
        for (std::size_t i = 0; i < kChildScales.size(); ++i)
            engine.CreateObject({.name = i == 0 ? "Body" : "Unit", .parent = leader, .localScale = kChildScales[i]});
        crowd.transform = Platform::TransformRef{leader};
        engine.AddBehaviour<Ecs::UnitParentProvider>(leader).value = crowd;
        engine.AddBehaviour<Ecs::TransformProvider>(leader).value.transform = Platform::TransformRef{leader};
        return leader;
    }

    bool started_ = false;
};

// Near equality of vectors, with the two printed when they differ.
inline ::testing::AssertionResult Near(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    return TestSupport::Near(actual, expected, tolerance);
}

}  // namespace MovementTest
