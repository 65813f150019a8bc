// Storage of one record type, addressed directly by entity index.
// Records live in fixed pages that never move, so a reference returned by the
// world stays valid until that record is deleted, however many others are added.
//
// Use: through EcsWorld (Get, Has, TryGet, Del); EcsWorld::Pool<T> hands
// out the pool itself for code that must reach it directly. The pool neither
// knows which entities are alive nor tells filters: the world does both. Not
// here: iteration, which goes through filters (EcsFilter.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/StateHash.h"
#include "platform/ecs/EcsRecordType.h"

namespace Platform {

class EcsPoolBase {
public:
    EcsPoolBase(RecordTypeId type, bool trivial) : type_(type), trivial_(trivial) {}
    bool Trivial() const { return trivial_; }
    virtual ~EcsPoolBase() = default;
    EcsPoolBase(const EcsPoolBase&) = delete;
    EcsPoolBase& operator=(const EcsPoolBase&) = delete;

    RecordTypeId Type() const { return type_; }
    std::string_view Name() const { return RecordTypeName(type_); }

    virtual void Remove(std::uint32_t index) = 0;
    virtual void Hash(std::uint32_t index, StateHasher& h) const = 0;

private:
    RecordTypeId type_;
    bool trivial_;
};

template <class T>
class EcsPool final : public EcsPoolBase {
    static constexpr std::size_t PageShift() {
        std::size_t shift = 12;
        while (shift > 0 && (sizeof(T) << shift) > (std::size_t{64} << 10)) --shift;
        return shift;
    }

public:
    static constexpr std::size_t kPageShift = PageShift();
    static constexpr std::size_t kPageSize = std::size_t{1} << kPageShift;

    EcsPool() : EcsPoolBase(RecordType<T>(), std::is_trivially_destructible_v<T>) {}

    // Only for indices that hold a record; the world checks that.
    T& At(std::uint32_t index) {
        return *std::launder(reinterpret_cast<T*>(pages_[index >> kPageShift]->slots[index & (kPageSize - 1)].bytes));
    }
    const T& At(std::uint32_t index) const { return const_cast<EcsPool*>(this)->At(index); }

    T& Emplace(std::uint32_t index) {
        std::size_t page = index >> kPageShift;
        if (page >= pages_.size()) pages_.resize(page + 1);
        if (!pages_[page]) pages_[page] = std::make_unique<Page>();
        return *::new (pages_[page]->slots[index & (kPageSize - 1)].bytes) T{};
    }

    void Remove(std::uint32_t index) override { At(index).~T(); }

    void Hash(std::uint32_t index, StateHasher& h) const override {
        if constexpr (Reflectable<T>) HashValue(h, At(index));
    }

private:
    struct Slot {
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    struct Page {
        Slot slots[kPageSize];
    };
    std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace Platform
