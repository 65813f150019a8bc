/*
 * Drives a list of systems through bind, pre-init, init and run. Add works out once which phases a
 * system has and stores a pointer for each, so the later loops only test for null. Two flags
 * enforce the order of calls: Add before Init, Init once, Run between Init and Destroy.
 */
#include "platform/ecs/EcsSystems.h"

#include <stdexcept>

#include "platform/Profile.h"
#include "platform/scene/Engine.h"

namespace Platform {

EcsSystems::EcsSystems(EcsWorld& world, Engine* engine)
    : world_(world), engine_(engine), profiler_(engine ? &engine->profiler : nullptr) {}

EcsSystems& EcsSystems::Add(std::unique_ptr<IEcsSystem> system, std::string name) {
    if (initialised_ || destroyed_) throw std::logic_error("EcsSystems::Add after Init or Destroy: " + name);
    if (!system) throw std::logic_error("EcsSystems::Add of a null system");
    // Taken first because the braces below evaluate left to right: when the casts run, system has
    // already been moved from and is null.
    IEcsSystem* raw = system.get();
    members_.push_back(Member{std::move(system), std::move(name), dynamic_cast<IEcsPreInitSystem*>(raw),
                              dynamic_cast<IEcsInitSystem*>(raw), dynamic_cast<IEcsRunSystem*>(raw)});
    return *this;
}

void EcsSystems::Init() {
    if (initialised_) throw std::logic_error("EcsSystems::Init called twice");
    if (destroyed_) throw std::logic_error("EcsSystems::Init after Destroy");
    // Set before the loops, so a member that calls Add from one of its phases gets an exception
    // instead of growing members_ under the loop.
    initialised_ = true;
    EcsBinder binder(world_, engine_);
    for (auto& m : members_) m.system->Bind(binder);
    for (auto& m : members_)
        if (m.preInit) m.preInit->PreInit();
    for (auto& m : members_)
        if (m.init) m.init->Init();
}

void EcsSystems::Run() {
    if (!initialised_) throw std::logic_error("EcsSystems::Run before Init");
    if (destroyed_) throw std::logic_error("EcsSystems::Run after Destroy");
    if (!profiler_ || !profiler_->On()) {
        for (auto& m : members_)
            if (m.run) m.run->Run();
        return;
    }
    // Each member's zone is made on its first timed run, so the zones stand in pipeline order.
    ProfileLaps laps(*profiler_);
    for (auto& m : members_) {
        if (m.zone < 0) m.zone = profiler_->Zone(ProfileGroup::System, m.name);
        if (m.run) m.run->Run();
        laps.Lap(m.zone);
    }
}

void EcsSystems::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    members_.clear();
}

}  // namespace Platform
