// A live set of the entities that carry every record of an include mask and none
// of an exclude mask.
//
// Iteration order: entities in the order they joined the filter; when one
// leaves, the last member takes its place. The order therefore depends only on
// the sequence of record changes, never on addresses or hashing.
//
// While any iteration of the filter is open (nested ones included), membership
// changes are held back and applied, in the order they happened, when the
// outermost iteration ends: a loop sees exactly the members it started with.
//
// Use: systems declare filters as fields (EcsFilterField in EcsSystems.h)
// rather than build them; the world makes one filter per mask pair
// (EcsWorld::GetFilter) and keeps it up to date as records are added and
// removed. Iterate it with a range for; Count and First answer without a loop.
// Not here: the records (EcsWorld.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ecs/EcsEntity.h"
#include "platform/ecs/EcsRecordType.h"
#include "platform/ecs/EcsSparse.h"

namespace Platform {

class EcsWorld;

class EcsFilter {
public:
    EcsFilter(EcsWorld& world, const RecordMask& include, const RecordMask& exclude);
    EcsFilter(const EcsFilter&) = delete;
    EcsFilter& operator=(const EcsFilter&) = delete;

    class Sentinel {};
    class Iterator {
    public:
        Iterator(EcsFilter* filter) : filter_(filter) { filter_->Lock(); }
        Iterator(const Iterator& other) : filter_(other.filter_), position_(other.position_) { filter_->Lock(); }
        Iterator& operator=(const Iterator&) = delete;
        ~Iterator() { filter_->Unlock(); }

        Entity operator*() const { return filter_->At(position_); }
        Iterator& operator++() {
            ++position_;
            return *this;
        }
        bool operator!=(Sentinel) const { return position_ < filter_->dense_.size(); }
        bool operator==(Sentinel s) const { return !(*this != s); }

    private:
        EcsFilter* filter_;
        std::size_t position_ = 0;
    };

    Iterator begin() { return Iterator(this); }
    Sentinel end() { return {}; }

    std::size_t Count() const { return dense_.size(); }
    bool Empty() const { return dense_.empty(); }
    // The first member in iteration order, or a null handle when there is none.
    Entity First() const { return dense_.empty() ? Entity{} : At(0); }
    Entity At(std::size_t position) const {
        return Entity{dense_[position].index, dense_[position].generation, worldId_};
    }
    bool IsIterating() const { return lockCount_ > 0; }

    const RecordMask& Include() const { return include_; }
    const RecordMask& Exclude() const { return exclude_; }

private:
    friend class EcsWorld;

    void Lock() { ++lockCount_; }
    void Unlock();
    // The world calls this whenever an entity's records change or it dies.
    void OnEntityChanged(std::uint32_t index);
    void Refresh(std::uint32_t index);

    // A member without its world's id, which is the filter's: 8 bytes, not 12,
    // for each of the several filters a unit is in.
    struct Member {
        std::uint32_t index;
        std::uint32_t generation;
    };

    EcsWorld& world_;
    std::uint32_t worldId_;
    RecordMask include_;
    RecordMask exclude_;
    std::vector<Member> dense_;
    EcsSparse position_;  // place in dense_ by entity index; kNone when not a member
    int lockCount_ = 0;
    std::vector<std::uint32_t> pending_;
};

}  // namespace Platform
