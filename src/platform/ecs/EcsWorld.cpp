/*
 * Keeps entities as parallel lists by entity index: generation, alive flag, record mask and record
 * count. The mask says which pools hold a record and is what filters compare against, so a change
 * to a record updates pool, mask and count first and tells the filters afterwards. Filters work
 * out membership from that state, not from the kind of change; a locked filter queues the changed
 * indices until its last unlock. Separate registries, shared by all worlds, hold the worlds and
 * the record type names.
 */
#include "platform/ecs/EcsWorld.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "platform/TextOut.h"
#include "platform/scene/ClearList.h"

namespace Platform {

namespace {

// Worlds by id. Ids are never reused, so a handle into a destroyed world can
// never be mistaken for one into a later world.
std::vector<EcsWorld*>& WorldRegistry() {
    // Entry 0 is null, so the first world gets id 1 and a handle with world 0 finds none.
    static std::vector<EcsWorld*> worlds{nullptr};
    return worlds;
}

struct RecordTypeRegistry {
    std::vector<std::string> names;
};
RecordTypeRegistry& RecordTypes() {
    static RecordTypeRegistry registry;
    return registry;
}

}  // namespace

namespace detail {

RecordTypeId NextRecordTypeId(std::string_view name) {
    auto& names = RecordTypes().names;
    // Ids 0 to 255 fit; a 257th type throws before it is added, as its id would fall outside the
    // masks and the pool list.
    if (names.size() >= kMaxRecordTypes)
        throw std::logic_error("too many record types (limit " + std::to_string(kMaxRecordTypes) +
                               "): " + std::string(name));
    names.emplace_back(name);
    return static_cast<RecordTypeId>(names.size() - 1);
}

std::string_view RecordTypeNameOf(RecordTypeId id) {
    auto& names = RecordTypes().names;
    return id < names.size() ? std::string_view(names[id]) : std::string_view("?");
}

}  // namespace detail

bool Entity::IsAlive() const {
    EcsWorld* w = EcsWorld::Find(world);
    return w && w->IsAlive(*this);
}

std::string Entity::ToString() const {
    std::string s;
    TextOut(s) << "entity " << index << ":" << generation << " of world " << world;
    return s;
}

EcsWorld::EcsWorld() : pools_(kMaxRecordTypes), filtersByType_(kMaxRecordTypes) {
    auto& worlds = WorldRegistry();
    id_ = static_cast<std::uint32_t>(worlds.size());
    worlds.push_back(this);
    // Index 0 stays unused so that a zeroed handle is never alive.
    generation_.push_back(0);
    alive_.push_back(0);
    mask_.emplace_back();
    recordCount_.push_back(0);
}

EcsWorld::~EcsWorld() {
    WorldRegistry()[id_] = nullptr;
    // Pools hold records as raw bytes and freeing their chunks runs no record destructors, so the
    // remaining records are removed one by one here.
    for (std::uint32_t index = 1; index < generation_.size(); ++index) {
        if (!alive_[index]) continue;
        for (RecordTypeId type = 0; type < kMaxRecordTypes; ++type)
            if (mask_[index].Test(type)) pools_[type]->Remove(index);
    }
}

EcsWorld* EcsWorld::Find(std::uint32_t id) {
    auto& worlds = WorldRegistry();
    return id < worlds.size() ? worlds[id] : nullptr;
}

Entity EcsWorld::NewEntity() {
    std::uint32_t index;
    if (!freeIndices_.empty()) {
        index = freeIndices_.back();
        freeIndices_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(generation_.size());
        // Grown by an eighth, not doubled: these lists are as long as the most
        // entities ever alive at once, and stay so.
        MakeRoom(generation_, index + 1);
        MakeRoom(alive_, index + 1);
        MakeRoom(mask_, index + 1);
        MakeRoom(recordCount_, index + 1);
        generation_.push_back(0);
        alive_.push_back(0);
        mask_.emplace_back();
        recordCount_.push_back(0);
    }
    // The first entity at an index has generation 1 and the next one there 2, so a handle kept
    // from the first no longer matches. Mask and count need no reset, since an index is freed only
    // once both are empty.
    ++generation_[index];
    alive_[index] = 1;
    ++liveCount_;
    return Entity{index, generation_[index], id_};
}

void EcsWorld::Destroy(const Entity& e) {
    CheckAlive(e, "Destroy");
    RecordMask& mask = mask_[e.index];
    touched_.clear();
    for (std::size_t w = 0; w < mask.words.size(); ++w) {
        // Visits only the set bits, dropping the lowest each time. Bit 3 of word 1 gives type 64 +
        // 3 = 67.
        for (std::uint64_t bits = mask.words[w]; bits; bits &= bits - 1) {
            const auto type = static_cast<RecordTypeId>(w * 64 + std::countr_zero(bits));
            pools_[type]->Remove(e.index);
            for (EcsFilter* f : filtersByType_[type])
                if (std::find(touched_.begin(), touched_.end(), f) == touched_.end()) touched_.push_back(f);
        }
    }
    mask = RecordMask{};
    recordCount_[e.index] = 0;
    Free(e.index);
    // Filters are told last, when the entity is dead and its mask empty, so Refresh finds it no
    // longer belongs.
    for (EcsFilter* f : touched_) f->OnEntityChanged(e.index);
}

// The record must exist; Del tests the mask first. Losing a record can also bring the entity into
// a filter, if the type was one that filter excludes.
void EcsWorld::RemoveRecord(std::uint32_t index, RecordTypeId type) {
    pools_[type]->Remove(index);
    mask_[index].Clear(type);
    --recordCount_[index];
    NotifyFilters(index, type);
}

void EcsWorld::Free(std::uint32_t index) {
    alive_[index] = 0;
    --liveCount_;
    freeIndices_.push_back(index);
}

void EcsWorld::NotifyFilters(std::uint32_t index, RecordTypeId type) {
    for (EcsFilter* filter : filtersByType_[type]) filter->OnEntityChanged(index);
}

EcsFilter& EcsWorld::GetFilter(const RecordMask& include, const RecordMask& exclude) {
    // An entity without records thus matches no filter, which lets NewEntity notify none and Del
    // free the entity after its filters were told.
    if (include.Empty()) throw std::logic_error("a filter needs at least one included record type");
    for (auto& filter : filters_)
        if (filter->include_ == include && filter->exclude_ == exclude) return *filter;
    filters_.push_back(std::make_unique<EcsFilter>(*this, include, exclude));
    EcsFilter* filter = filters_.back().get();
    // Excluded types are listed too, since gaining or losing one changes which entities match.
    for (RecordTypeId type = 0; type < kMaxRecordTypes; ++type)
        if (include.Test(type) || exclude.Test(type)) filtersByType_[type].push_back(filter);
    // A filter made after entities exist starts with them, in index order.
    for (std::uint32_t index = 1; index < generation_.size(); ++index)
        if (alive_[index]) filter->Refresh(index);
    return *filter;
}

std::size_t EcsWorld::RecordCount(const Entity& e) const {
    CheckAlive(e, "RecordCount");
    return recordCount_[e.index];
}

std::vector<Entity> EcsWorld::Entities() const {
    std::vector<Entity> out;
    out.reserve(liveCount_);
    for (std::uint32_t index = 1; index < generation_.size(); ++index)
        if (alive_[index]) out.push_back(Entity{index, generation_[index], id_});
    return out;
}

std::vector<std::string> EcsWorld::RecordNames(const Entity& e) const {
    CheckAlive(e, "RecordNames");
    std::vector<std::string> names;
    for (RecordTypeId type = 0; type < kMaxRecordTypes; ++type)
        if (mask_[e.index].Test(type)) names.emplace_back(RecordTypeName(type));
    return names;
}

void EcsWorld::Hash(StateHasher& h) const {
    // Type ids follow first use, which can differ between programs; names do not.
    std::vector<const EcsPoolBase*> pools;
    for (const auto& pool : pools_)
        if (pool) pools.push_back(pool.get());
    std::sort(pools.begin(), pools.end(), [](auto* a, auto* b) { return a->Name() < b->Name(); });
    for (std::uint32_t index = 1; index < generation_.size(); ++index) {
        if (!alive_[index]) continue;
        h.Scalar(index);
        h.Scalar(generation_[index]);
        // The name goes in ahead of the data, so a record whose pool hashes no fields still counts
        // as present.
        for (const EcsPoolBase* pool : pools) {
            if (!mask_[index].Test(pool->Type())) continue;
            std::string_view name = pool->Name();
            h.Bytes(name.data(), name.size());
            pool->Hash(index, h);
        }
    }
}

void EcsWorld::ThrowDead(const Entity& e, const char* operation) const {
    std::string s;
    TextOut out(s);
    out << "EcsWorld::" << operation << ": " << e.ToString() << " is not alive in world " << id_;
    // Tested before indexing, as the handle may belong to another world or hold an index this one
    // never had.
    if (e.world == id_ && e.index < generation_.size())
        out << " (slot generation " << generation_[e.index] << (alive_[e.index] ? ", occupied" : ", free") << ")";
    throw std::logic_error(s);
}

// ---- EcsFilter ----

EcsFilter::EcsFilter(EcsWorld& world, const RecordMask& include, const RecordMask& exclude)
    : world_(world), worldId_(world.Id()), include_(include), exclude_(exclude) {}

void EcsFilter::Unlock() {
    // Locks nest: with two held, the first release leaves 1 and returns, and the second works off
    // the queue. An index may be queued several times; Refresh goes by the world's present state,
    // so a repeat changes nothing.
    if (--lockCount_ > 0 || pending_.empty()) return;
    // Refresh may not add to pending_ (the lock is released), but swap out to be safe.
    std::vector<std::uint32_t> pending;
    pending.swap(pending_);
    for (std::uint32_t index : pending) Refresh(index);
}

void EcsFilter::OnEntityChanged(std::uint32_t index) {
    if (lockCount_ > 0)
        pending_.push_back(index);
    else
        Refresh(index);
}

void EcsFilter::Refresh(std::uint32_t index) {
    const bool alive = world_.alive_[index] != 0;
    const bool should = alive && world_.mask_[index].ContainsAll(include_) && !world_.mask_[index].Intersects(exclude_);
    std::uint32_t at = position_.Find(index);
    // A member slot may hold an earlier entity of the same index that died while
    // the filter was iterated; it is stale and leaves.
    const bool stale = at != EcsSparse::kNone && dense_[at].generation != world_.generation_[index];
    if (at != EcsSparse::kNone && (stale || !should)) {
        const Member last = dense_.back();
        // The last member fills the gap: when A leaves A, B, C, the list becomes C, B, so order is
        // not kept. If the one leaving is itself last, Set writes its position again, so Reset
        // must come after.
        dense_[at] = last;
        position_.Set(last.index, at);
        dense_.pop_back();
        position_.Reset(index);
        at = EcsSparse::kNone;
    }
    if (should && at == EcsSparse::kNone) {
        // An index whose stale entry was removed above comes back here if its present entity
        // matches, now with the current generation.
        position_.Set(index, static_cast<std::uint32_t>(dense_.size()));
        MakeRoom(dense_, dense_.size() + 1);
        dense_.push_back(Member{index, world_.generation_[index]});
    }
}

}  // namespace Platform
