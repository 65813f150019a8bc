// Storage of one record type, found by entity index.
// Records live in fixed chunks that never move, so a reference returned by the
// world stays valid until that record is deleted, however many others are added.
// Memory follows the records held, not the highest entity index: each index with
// a record has a slot number (EcsSparse.h, paged, so unused ranges cost nothing)
// naming the record's place in the chunks; a removed record's slot is reused.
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
#include "platform/ecs/EcsSparse.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace Platform {

class EcsPoolBase {
public:
    explicit EcsPoolBase(RecordTypeId type) : type_(type) {}
    virtual ~EcsPoolBase() = default;
    EcsPoolBase(const EcsPoolBase&) = delete;
    EcsPoolBase& operator=(const EcsPoolBase&) = delete;

    RecordTypeId Type() const { return type_; }
    std::string_view Name() const { return RecordTypeName(type_); }

    virtual void Remove(std::uint32_t index) = 0;
    virtual void Hash(std::uint32_t index, StateHasher& h) const = 0;

private:
    RecordTypeId type_;
};

template <class T>
class EcsPool final : public EcsPoolBase {
    static constexpr std::size_t ChunkShift() {
        std::size_t shift = 10;
        while (shift > 4 && (sizeof(T) << shift) > (std::size_t{16} << 10)) --shift;
        return shift;
    }

public:
    static constexpr std::size_t kChunkShift = ChunkShift();
    static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkShift;

    EcsPool() : EcsPoolBase(RecordType<T>()) {}
    ~EcsPool() override {
        for (auto& chunk : chunks_) Unpoison(chunk.get(), sizeof(Chunk));
    }

    // Only for indices that hold a record; the world checks that.
    T& At(std::uint32_t index) { return Record(slots_.At(index)); }
    const T& At(std::uint32_t index) const { return const_cast<EcsPool*>(this)->At(index); }

    T& Emplace(std::uint32_t index) {
        std::uint32_t slot;
        if (!freeSlots_.empty()) {
            slot = freeSlots_.back();
            freeSlots_.pop_back();
        } else {
            slot = used_++;
            if ((slot >> kChunkShift) >= chunks_.size()) {
                chunks_.push_back(std::make_unique<Chunk>());
                Poison(chunks_.back().get(), sizeof(Chunk));
            }
        }
        slots_.Set(index, slot);
        unsigned char* bytes = Bytes(slot);
        Unpoison(bytes, sizeof(T));
        return *::new (bytes) T{};
    }

    void Remove(std::uint32_t index) override {
        const std::uint32_t slot = slots_.At(index);
        if constexpr (!std::is_trivially_destructible_v<T>) Record(slot).~T();
        Poison(Bytes(slot), sizeof(T));
        slots_.Reset(index);
        freeSlots_.push_back(slot);
    }

    void Hash(std::uint32_t index, StateHasher& h) const override {
        if constexpr (Reflectable<T>) HashValue(h, At(index));
    }

private:
    struct Slot {
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    struct Chunk {
        Slot slots[kChunkSize];
    };

    unsigned char* Bytes(std::uint32_t slot) {
        return chunks_[slot >> kChunkShift]->slots[slot & (kChunkSize - 1)].bytes;
    }
    T& Record(std::uint32_t slot) { return *std::launder(reinterpret_cast<T*>(Bytes(slot))); }

    // Under AddressSanitizer a slot without a record is poisoned, so a
    // reference kept past its record's removal fails loudly rather than reading
    // whichever record takes the slot next.
    static void Poison([[maybe_unused]] const void* at, [[maybe_unused]] std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(at, size);
#endif
    }
    static void Unpoison([[maybe_unused]] const void* at, [[maybe_unused]] std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(at, size);
#endif
    }

    EcsSparse slots_;                             // record slot by entity index
    std::vector<std::unique_ptr<Chunk>> chunks_;  // records by slot; never move
    std::vector<std::uint32_t> freeSlots_;        // slots of removed records, reused last-freed first
    std::uint32_t used_ = 0;                      // slots ever handed out
};

}  // namespace Platform
