// The ordered system pipeline.
//
// Members run in the order they were added. Init, called once before the first
// Run, first binds every member (world, engine and filter fields), then calls
// every PreInit in order, then every Init in order. Run calls every member that
// has a run phase, once, in order. Destroy ends the members; the world is not
// touched, since the pipeline does not own it.
//
// Use: make one EcsSystems over the game's world and the engine, Add the
// members in the order they must run (AttachConversion first), call Init once,
// then Run once per frame (the game controller does, from its Update), Destroy
// at the end. A system lists its fields in Bind. Not here: the list of the
// game's systems (the game's pipeline table) or when a frame happens
// (Engine.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ecs/EcsFilter.h"
#include "platform/ecs/EcsRecordType.h"
#include "platform/ecs/EcsWorld.h"

namespace Platform {

class Engine;
class Profiler;

template <class... T>
struct Inc {};
template <class... T>
struct Exc {};

// A filter declared as a system field; the pipeline fills it in when binding.
template <class Include, class Exclude = Exc<>>
class EcsFilterField;

template <class... I, class... E>
class EcsFilterField<Inc<I...>, Exc<E...>> {
public:
    void Bind(EcsWorld& world) { filter_ = &world.GetFilter(RecordMask::Of<I...>(), RecordMask::Of<E...>()); }
    bool IsBound() const { return filter_ != nullptr; }

    EcsFilter::Iterator begin() { return Get().begin(); }
    EcsFilter::Sentinel end() { return {}; }
    std::size_t Count() const { return Get().Count(); }
    bool Empty() const { return Get().Empty(); }
    Entity First() const { return Get().First(); }
    EcsFilter& Get() const {
        if (!filter_) throw std::logic_error("filter used before the pipeline bound it");
        return *filter_;
    }

private:
    EcsFilter* filter_ = nullptr;
};

// Handed to each system before its first phase; a system lists its fields:
//   void Bind(EcsBinder& b) override { b(_world, _engine, unitFilter, gameFilter); }
class EcsBinder {
public:
    EcsBinder(EcsWorld& world, Engine* engine) : world_(world), engine_(engine) {}

    template <class... Fields>
    void operator()(Fields&... fields) {
        (Apply(fields), ...);
    }

private:
    void Apply(EcsWorld*& world) { world = &world_; }
    void Apply(Engine*& engine) { engine = engine_; }
    template <class F>
    void Apply(F& filter) {
        filter.Bind(world_);
    }

    EcsWorld& world_;
    Engine* engine_;
};

class IEcsSystem {
public:
    virtual ~IEcsSystem() = default;
    virtual void Bind(EcsBinder&) {}
};
class IEcsPreInitSystem {
public:
    virtual ~IEcsPreInitSystem() = default;
    virtual void PreInit() = 0;
};
class IEcsInitSystem {
public:
    virtual ~IEcsInitSystem() = default;
    virtual void Init() = 0;
};
class IEcsRunSystem {
public:
    virtual ~IEcsRunSystem() = default;
    virtual void Run() = 0;
};

class EcsSystems {
public:
    // Bound to an engine, Run times each member while the engine's profiler is on.
    EcsSystems(EcsWorld& world, Engine* engine = nullptr);
    ~EcsSystems() { Destroy(); }
    EcsSystems(const EcsSystems&) = delete;
    EcsSystems& operator=(const EcsSystems&) = delete;

    EcsSystems& Add(std::unique_ptr<IEcsSystem> system, std::string name = {});
    template <class S, class... Args>
    S& Add(Args&&... args) {
        auto system = std::make_unique<S>(std::forward<Args>(args)...);
        S& ref = *system;
        Add(std::move(system), std::string(detail::PrettyTypeName<S>()));
        return ref;
    }

    void Init();
    void Run();
    void Destroy();

    bool IsInitialised() const { return initialised_; }
    bool IsDestroyed() const { return destroyed_; }
    std::size_t Count() const { return members_.size(); }
    const std::string& NameAt(std::size_t i) const { return members_[i].name; }
    IEcsSystem& At(std::size_t i) { return *members_[i].system; }
    EcsWorld& World() { return world_; }

private:
    struct Member {
        std::unique_ptr<IEcsSystem> system;
        std::string name;
        IEcsPreInitSystem* preInit;
        IEcsInitSystem* init;
        IEcsRunSystem* run;
        int zone = -1;  // its profiler zone, from its first timed run
    };

    EcsWorld& world_;
    Engine* engine_;
    Profiler* profiler_;
    std::vector<Member> members_;
    bool initialised_ = false;
    bool destroyed_ = false;
};

}  // namespace Platform
