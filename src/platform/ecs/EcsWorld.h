// The entity world: entities, their records, and the filters over them.
//
// Rules the game relies on:
// - Get<T> returns the entity's record, adding a default-valued one when missing.
// - An entity that loses its last record ceases to exist; Destroy removes an
//   entity with all its records. A freshly created entity lives, record-less,
//   until one of those happens.
// - Using a handle that is not alive (Get, Has, Del, Destroy) is a programming
//   error and throws std::logic_error naming the operation and the handle.
//
// Use: one world per game scene, owned by the game controller. Make entities
// with NewEntity, reach records with Get, Has, TryGet and Del, and let the
// pipeline's filters find entities; Hash feeds the state hash. Not here:
// systems and their order (EcsSystems.h) or turning authored objects into
// entities (conversion/Conversion.h).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/StateHash.h"
#include "platform/ecs/EcsEntity.h"
#include "platform/ecs/EcsFilter.h"
#include "platform/ecs/EcsPool.h"
#include "platform/ecs/EcsRecordType.h"

namespace Platform {

class EcsWorld {
public:
    EcsWorld();
    ~EcsWorld();
    EcsWorld(const EcsWorld&) = delete;
    EcsWorld& operator=(const EcsWorld&) = delete;

    std::uint32_t Id() const { return id_; }

    Entity NewEntity();
    bool IsAlive(const Entity& e) const {
        return e.world == id_ && e.index < generation_.size() && alive_[e.index] &&
               generation_[e.index] == e.generation;
    }
    void Destroy(const Entity& e);
    // Asks memory for what reaching one of e's records reads first (whether it
    // lives, which records it has), for loops that know their next entities.
    // Reads nothing and checks nothing: any handle will do.
    void Prefetch(const Entity& e) const {
        if (e.index >= mask_.size()) return;
        __builtin_prefetch(&alive_[e.index]);
        __builtin_prefetch(&generation_[e.index]);
        __builtin_prefetch(&mask_[e.index]);
    }

    template <class T>
    T& Get(const Entity& e) {
        CheckAlive(e, "Get");
        const RecordTypeId type = RecordType<T>();
        if (mask_[e.index].Test(type)) [[likely]]
            return static_cast<EcsPool<T>&>(*pools_[type]).At(e.index);
        return AddRecord<T>(e.index, type);
    }

    template <class T>
    bool Has(const Entity& e) const {
        CheckAlive(e, "Has");
        return mask_[e.index].Test(RecordType<T>());
    }

    // The record, or nullptr when the entity has none; never adds one.
    template <class T>
    T* TryGet(const Entity& e) {
        CheckAlive(e, "TryGet");
        const RecordTypeId type = RecordType<T>();
        return mask_[e.index].Test(type) ? &PoolOf<T>(type).At(e.index) : nullptr;
    }

    template <class T>
    void Del(const Entity& e) {
        CheckAlive(e, "Del");
        const RecordTypeId type = RecordType<T>();
        if (!mask_[e.index].Test(type)) return;
        RemoveRecord(e.index, type);
        if (recordCount_[e.index] == 0) Free(e.index);
    }

    // Direct access for loops over a filter whose include list names T: the
    // caller guarantees the entity carries the record.
    template <class T>
    EcsPool<T>& Pool() {
        return PoolOf<T>(RecordType<T>());
    }

    // The shared filter for this pair of masks, created on first request.
    EcsFilter& GetFilter(const RecordMask& include, const RecordMask& exclude);

    std::size_t EntityCount() const { return liveCount_; }
    std::size_t RecordCount(const Entity& e) const;
    // Every live entity, in index order.
    std::vector<Entity> Entities() const;
    // Record type names on an entity, for diagnostics.
    std::vector<std::string> RecordNames(const Entity& e) const;

    // Hash of every live entity's records, by index and then by record name.
    void Hash(StateHasher& h) const;

    // The world with this id, or nullptr once it is destroyed.
    static EcsWorld* Find(std::uint32_t id);

private:
    friend class EcsFilter;

    void CheckAlive(const Entity& e, const char* operation) const {
        if (!IsAlive(e)) ThrowDead(e, operation);
    }
    [[noreturn]] void ThrowDead(const Entity& e, const char* operation) const;

    template <class T>
    EcsPool<T>& PoolOf(RecordTypeId type) {
        auto& slot = pools_[type];
        if (!slot) slot = std::make_unique<EcsPool<T>>();
        return static_cast<EcsPool<T>&>(*slot);
    }

    // Kept out of line so that Get's common path, the record being there, inlines.
    template <class T>
    [[gnu::noinline]] T& AddRecord(std::uint32_t index, RecordTypeId type) {
        T& record = PoolOf<T>(type).Emplace(index);
        mask_[index].Set(type);
        ++recordCount_[index];
        NotifyFilters(index, type);
        return record;
    }
    void RemoveRecord(std::uint32_t index, RecordTypeId type);
    void Free(std::uint32_t index);
    void NotifyFilters(std::uint32_t index, RecordTypeId type);

    std::uint32_t id_;
    std::vector<std::uint32_t> generation_;
    std::vector<std::uint8_t> alive_;
    std::vector<RecordMask> mask_;
    std::vector<std::uint16_t> recordCount_;
    std::vector<std::uint32_t> freeIndices_;
    std::size_t liveCount_ = 0;
    std::vector<std::unique_ptr<EcsPoolBase>> pools_;
    std::vector<std::unique_ptr<EcsFilter>> filters_;
    std::vector<std::vector<EcsFilter*>> filtersByType_;  // filters whose masks name the type
    std::vector<EcsFilter*> touched_;                     // scratch for Destroy: each filter refreshed once
};

}  // namespace Platform
