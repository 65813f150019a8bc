/*
 * Converts marked scene objects into entities and supplies the storage for their providers. Bind
 * registers a listener that only queues new marked objects; PreInit converts those already in the
 * scene, and Run drains the queue. Both go through Convert, where the marker's flag makes a
 * repeated request harmless, as when an object is both queued and found by PreInit.
 */
#include "platform/conversion/Conversion.h"

#include <stdexcept>

#include "platform/scene/BlockArena.h"

namespace Platform {

namespace {

// Never destroyed: a provider may outlive every other static.
BlockArena& Providers() {
    static BlockArena* arena = new BlockArena;
    return *arena;
}

}  // namespace

void* ProviderBase::operator new(std::size_t bytes) { return Providers().Allocate(bytes); }
void ProviderBase::operator delete(void* p) noexcept { Providers().Free(p); }
std::size_t ProviderBase::HeldBlocks() { return Providers().Blocks(); }

EntityConversion::~EntityConversion() {
    // The listener captures this, so it must be removed while the engine still exists.
    if (_engine && listener_) _engine->RemoveCreationListener(listener_);
}

void EntityConversion::Bind(EcsBinder& b) {
    b(_world, _engine);
    if (!_engine) throw std::logic_error("EntityConversion needs a pipeline bound to an engine");
    listener_ = _engine->AddCreationListener([this](ObjectRef ref) {
        if (_engine->GetBehaviour<ConvertToEntity>(ref)) pending_.push_back(ref);
    });
}

void EntityConversion::PreInit() {
    for (ObjectRef ref : _engine->scene.Objects()) {
        if (_engine->scene.Get(ref).isTemplate) continue;
        if (_engine->GetBehaviour<ConvertToEntity>(ref)) Convert(*_engine, *_world, ref);
    }
}

void EntityConversion::Run() {
    // Conversion may create objects of its own through providers' side effects;
    // those wait for the next run.
    std::vector<ObjectRef> batch;
    // Swapping leaves pending_ free to grow without disturbing the loop.
    batch.swap(pending_);
    for (ObjectRef ref : batch)
        if (_engine->scene.Exists(ref)) Convert(*_engine, *_world, ref);
}

Entity EntityConversion::Convert(Engine& engine, EcsWorld& world, ObjectRef object) {
    auto* marker = engine.GetBehaviour<ConvertToEntity>(object);
    if (!marker) throw std::logic_error("object \"" + engine.scene.Get(object).name + "\" has no conversion marker");
    if (marker->converted_) return marker->entity_;
    Entity entity = world.NewEntity();
    auto& behaviours = engine.scene.Get(object).behaviours;
    for (std::uint32_t slot = 0; slot < behaviours.size(); ++slot) {
        auto* provider = dynamic_cast<ProviderBase*>(behaviours[slot].get());
        if (!provider) continue;
        provider->AddTo(world, entity);
        // The slot index still advances after a removal, so this relies on later behaviours
        // keeping their slots.
        engine.RemoveBehaviour(BehaviourRef{object, slot});
    }
    // The marker is no provider and stays on the object, so later calls find the entity through
    // it.
    marker->converted_ = true;
    marker->entity_ = entity;
    return entity;
}

void AttachConversion(EcsSystems& systems) {
    if (systems.Count() != 0) throw std::logic_error("the conversion must be the pipeline's first member");
    systems.Add<EntityConversion>();
}

}  // namespace Platform
