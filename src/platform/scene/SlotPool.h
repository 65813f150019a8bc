// Slots of one size for a small part that an object boxes on its own (an
// effect, a tint): a unit's three marks each box an effect of 16 bytes, which
// the general heap keeps in 32 (its header, and its smallest chunk); here a
// box takes its 16. Slots come in blocks shared by the whole program, and a
// freed slot goes to the next box taken; the blocks are never given back, so
// the slots held are the most boxes alive at once.
//
// Use: as the part's own operator new and delete (Take, Give); thread-safe.
// Slots are aligned as any type may need, or as kAlign says (a class of 56
// bytes aligned to 8 takes 56, not 64).
// Under AddressSanitizer a freed slot is poisoned until taken again. Not here:
// which parts are boxed so (SceneParts.h).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace Platform {

template <std::size_t kSize, std::size_t kAlign = alignof(std::max_align_t)>
class SlotPool {
    static_assert(kSize >= sizeof(void*), "a free slot holds the next free one");
    static_assert(kAlign >= alignof(void*), "a free slot holds the next free one");

public:
    static constexpr std::size_t kBlock = 4096;  // slots a block holds

    static void* Take() {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        if (Slot* slot = pool.free) {
            Unpoison(slot);
            pool.free = slot->next;
            return slot;
        }
        if (pool.blocks.empty() || pool.used == kBlock) {
            // Left unwritten (default-initialised, not value-initialised): a
            // block's memory is touched only as its slots are taken.
            pool.blocks.push_back(std::unique_ptr<Slot[]>(new Slot[kBlock]));
            pool.used = 0;
        }
        return &pool.blocks.back()[pool.used++];
    }
    static void Give(void* p) noexcept {
        if (!p) return;
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        Slot* slot = ::new (p) Slot;
        slot->next = pool.free;
        pool.free = slot;
        Poison(slot);
    }

private:
    union Slot {
        Slot* next;  // while free
        alignas(kAlign) unsigned char bytes[kSize];
    };
    struct Pool {
        std::mutex lock;
        std::vector<std::unique_ptr<Slot[]>> blocks;
        std::size_t used = 0;  // slots of the last block handed out
        Slot* free = nullptr;  // the last freed first
    };
    static Pool& ThePool() {
        static Pool* pool = new Pool();  // never destroyed: boxes may outlive static destruction
        return *pool;
    }
    // The link to the next free slot stays readable: only the rest is poisoned.
    static void Poison([[maybe_unused]] Slot* slot) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(reinterpret_cast<unsigned char*>(slot) + sizeof(Slot*), kSize - sizeof(Slot*));
#endif
    }
    static void Unpoison([[maybe_unused]] Slot* slot) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(slot, kSize);
#endif
    }
};

}  // namespace Platform
