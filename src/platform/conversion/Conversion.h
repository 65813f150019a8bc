// Turning authored objects into entities.
//
// An object that carries a ConvertToEntity marker becomes one entity; each
// provider on it adds its record, with the provider's authored value, and is
// then removed from the object. The object stays in the scene.
//
// EntityConversion is the pipeline's first member. Its pre-initialisation
// converts every marked object present in the scene, in creation order. Marked
// objects created later are converted at the start of the next run, in the
// order they were created, if they still exist then. No object is converted twice.
//
// Use: AttachConversion(systems) first when building the pipeline; authored
// objects carry ConvertToEntity and one Provider subclass per record (a class
// Foo : Provider<FooRecord, Foo>). After conversion ask the marker for
// ConvertedEntity. Not here: the records (the game's), or keeping the object
// and its entity in step afterwards (the game's systems do).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/ecs/EcsSystems.h"
#include "platform/ecs/EcsWorld.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"

namespace Platform {

class ConvertToEntity final : public BehaviourOf<ConvertToEntity> {
public:
    bool IsConverted() const { return converted_; }
    Entity ConvertedEntity() const { return entity_; }

private:
    friend class EntityConversion;
    bool converted_ = false;
    Entity entity_;
};

class ProviderBase : public Behaviour {
public:
    virtual void AddTo(EcsWorld& world, Entity entity) const = 0;

    // Providers live in blocks of their own (BlockArena.h): a level's build
    // makes them by the thousand beside objects that stay, and the conversion
    // frees them soon after.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p) noexcept;
    // The blocks the providers hold now.
    static std::size_t HeldBlocks();
};

// A provider holds one authored value of its record:
//   class UnitProvider : public Provider<UnitComponent, UnitProvider> {};
template <class Record, class Derived>
class Provider : public BehaviourOf<Derived, ProviderBase> {
public:
    Record value{};

    void AddTo(EcsWorld& world, Entity entity) const override { world.Get<Record>(entity) = value; }
    void VisitFields(FieldVisitor& visitor) override {
        if constexpr (requires(Record & r) { Reflect(r, visitor); }) Reflect(value, visitor);
    }
};

class EntityConversion final : public IEcsSystem, public IEcsPreInitSystem, public IEcsRunSystem {
public:
    EntityConversion() = default;
    ~EntityConversion() override;

    void Bind(EcsBinder& b) override;
    void PreInit() override;
    void Run() override;

    // Converts one object now; returns the existing entity if it was converted before.
    static Entity Convert(Engine& engine, EcsWorld& world, ObjectRef object);

private:
    EcsWorld* _world = nullptr;
    Engine* _engine = nullptr;
    int listener_ = 0;
    std::vector<ObjectRef> pending_;
};

// Makes the conversion the pipeline's first member; call before adding systems.
void AttachConversion(EcsSystems& systems);

}  // namespace Platform
