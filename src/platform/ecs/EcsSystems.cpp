#include "platform/ecs/EcsSystems.h"

#include <stdexcept>

namespace Platform {

EcsSystems& EcsSystems::Add(std::unique_ptr<IEcsSystem> system, std::string name) {
    if (initialised_ || destroyed_) throw std::logic_error("EcsSystems::Add after Init or Destroy: " + name);
    if (!system) throw std::logic_error("EcsSystems::Add of a null system");
    IEcsSystem* raw = system.get();
    members_.push_back(Member{std::move(system), std::move(name), dynamic_cast<IEcsPreInitSystem*>(raw),
                              dynamic_cast<IEcsInitSystem*>(raw), dynamic_cast<IEcsRunSystem*>(raw)});
    return *this;
}

void EcsSystems::Init() {
    if (initialised_) throw std::logic_error("EcsSystems::Init called twice");
    if (destroyed_) throw std::logic_error("EcsSystems::Init after Destroy");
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
    for (auto& m : members_)
        if (m.run) m.run->Run();
}

void EcsSystems::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    members_.clear();
}

}  // namespace Platform
