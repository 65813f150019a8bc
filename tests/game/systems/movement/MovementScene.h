// A scene built in code for the movement systems: crowd leaders, neutrals and
// level objects made straight from their records, and a pipeline of the
// conversion and the one system under test, run from a behaviour's update as
// the game controller runs it. The pointer is a ManualPointer.
#pragma once

#include "support/Near.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/PointerInput.h"
#include "platform/Random.h"
#include "platform/conversion/Conversion.h"
#include "platform/ecs/EcsSystems.h"
#include "platform/ecs/EcsWorld.h"
#include "game/components/Records.h"
#include "game/frame/Providers.h"
#include "platform/scene/Engine.h"

namespace MovementTest {

using Platform::Entity;
using Platform::ObjectRef;
using Platform::Vec3;

// Long enough that one step shows, and exactly the engine's longest frame.
constexpr float kFrame = 0.1f;

// What a leader's children look like before any mirroring: child 0 is the
// crowd's own object, the rest its units.
inline const std::vector<Vec3> kChildScales = {{1, 1, 1}, {0.5f, 2, 3}, {-1, 1, 1}};

class MovementScene {
public:
    explicit MovementScene(std::uint64_t seed = 1) : engine(Platform::EngineServices{.pointer = &pointer}, seed) {}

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
        const ObjectRef neutral =
            engine.CreateObject({.name = "Neutral", .localPosition = at, .tag = "Neutral", .layer = "Neutrals"});
        engine.scene.Get(neutral).sphere = Platform::SphereCollider{.radius = kNeutralRadius, .isTrigger = true};
        engine.CreateObject({.name = "Body", .parent = neutral});
        engine.AddBehaviour<Platform::ConvertToEntity>(neutral);
        tag.sceneObject = neutral;
        engine.AddBehaviour<Ecs::NeutralTagProvider>(neutral).value = tag;
        engine.AddBehaviour<Ecs::TransformProvider>(neutral).value.transform = Platform::TransformRef{neutral};
        return neutral;
    }
    ObjectRef AddLevel(float bounds) {
        const ObjectRef level = engine.CreateObject({.name = "Level"});
        engine.AddBehaviour<Platform::ConvertToEntity>(level);
        auto& record = engine.AddBehaviour<Ecs::LevelProvider>(level).value;
        record.bounds = bounds;
        record.levelObject = level;
        return level;
    }

    // Converts everything made so far and initialises the pipeline.
    template <class System>
    System& Start() {
        world_ = std::make_unique<Platform::EcsWorld>();
        systems_ = std::make_unique<Platform::EcsSystems>(*world_, &engine);
        Platform::AttachConversion(*systems_);
        System& system = systems_->Add<System>();
        systems_->Init();
        engine.AddBehaviour<PipelineHost>(engine.CreateObject({.name = "Pipeline"})).systems = systems_.get();
        return system;
    }
    void Frame(float seconds = kFrame) { engine.Frame(seconds); }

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
        if (!world_) throw std::logic_error("Start the scene first");
        return *world_;
    }
    Entity EntityOf(ObjectRef object) {
        auto* marker = engine.GetBehaviour<Platform::ConvertToEntity>(object);
        if (!marker || !marker->IsConverted()) throw std::logic_error("object is not an entity");
        return marker->ConvertedEntity();
    }
    Ecs::UnitParentComponent& Crowd(ObjectRef leader) { return World().Get<Ecs::UnitParentComponent>(EntityOf(leader)); }
    Ecs::NeutralTag& Neutral(ObjectRef neutral) { return World().Get<Ecs::NeutralTag>(EntityOf(neutral)); }
    Vec3 Position(ObjectRef object) { return engine.scene.WorldPosition(object); }
    std::vector<Vec3> ChildScales(ObjectRef leader) {
        std::vector<Vec3> out;
        for (std::size_t i = 0; i < engine.scene.ChildCount(leader); ++i)
            out.push_back(engine.scene.LocalScale(engine.scene.Child(leader, i)));
        return out;
    }

    static constexpr float kNeutralRadius = 0.25f;

    Platform::ManualPointer pointer;
    Platform::Engine engine;

private:
    class PipelineHost : public Platform::BehaviourOf<PipelineHost> {
    public:
        Platform::EcsSystems* systems = nullptr;
        void Update() override {
            if (systems) systems->Run();
        }
    };

    ObjectRef AddLeader(const std::string& name, Vec3 at, Ecs::UnitParentComponent crowd) {
        const ObjectRef leader = engine.CreateObject({.name = name, .localPosition = at});
        for (std::size_t i = 0; i < kChildScales.size(); ++i)
            engine.CreateObject({.name = i == 0 ? "Body" : "Unit", .parent = leader, .localScale = kChildScales[i]});
        engine.AddBehaviour<Platform::ConvertToEntity>(leader);
        crowd.transform = Platform::TransformRef{leader};
        engine.AddBehaviour<Ecs::UnitParentProvider>(leader).value = crowd;
        engine.AddBehaviour<Ecs::TransformProvider>(leader).value.transform = Platform::TransformRef{leader};
        return leader;
    }

    std::unique_ptr<Platform::EcsWorld> world_;
    std::unique_ptr<Platform::EcsSystems> systems_;
};

// Near equality of vectors, with the two printed when they differ.
inline ::testing::AssertionResult Near(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    return TestSupport::Near(actual, expected, tolerance);
}

}  // namespace MovementTest
