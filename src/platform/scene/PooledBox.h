// A box for one part of a scene object, kept in blocks shared by the whole
// program: the boxes made one after another (a level's units) lie one after
// another in memory, and each slot says which object the engine last counted
// it for, so a pass over many of them (the clocks) reads only the slots, in
// memory order, without reaching their objects.
//
// Use: as a unique_ptr that owns its part (Make, get, reset, moves only);
// slot() and the slot's owner are the engine's. A freed slot is reused by the next
// box made; its owner is then none until the engine counts it again, and under
// AddressSanitizer its part is poisoned while free. Not here: which parts are
// boxed so (SceneObject.h), the pass (Engine::AdvanceClocks).
#pragma once

#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "platform/Handles.h"

namespace Platform {

template <class Part>
class PooledBox {
public:
    struct Slot {
        // The object the engine counted the part for, and which engine (objects
        // of two scenes can share a handle); none after it is made.
        ObjectRef owner;
        const void* countedBy = nullptr;
        Part part;
    };

    PooledBox() = default;
    PooledBox(PooledBox&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
    PooledBox& operator=(PooledBox&& other) noexcept {
        if (this != &other) {
            reset();
            slot_ = std::exchange(other.slot_, nullptr);
        }
        return *this;
    }
    PooledBox(const PooledBox&) = delete;
    PooledBox& operator=(const PooledBox&) = delete;
    ~PooledBox() { reset(); }

    static PooledBox Make(Part part) {
        PooledBox box;
        box.slot_ = Take();
        ::new (static_cast<void*>(&box.slot_->part)) Part(std::move(part));
        return box;
    }
    Part* get() const { return slot_ ? &slot_->part : nullptr; }
    explicit operator bool() const { return slot_ != nullptr; }
    Part& operator*() const { return slot_->part; }
    Part* operator->() const { return &slot_->part; }
    void reset() {
        if (!slot_) return;
        slot_->part.~Part();
        Give(std::exchange(slot_, nullptr));
    }
    Slot* slot() const { return slot_; }

private:
    static constexpr std::size_t kBlock = 256;
    struct Storage {
        alignas(Slot) unsigned char bytes[sizeof(Slot)];
    };
    struct Pool {
        std::mutex lock;
        std::vector<std::unique_ptr<Storage[]>> blocks;
        std::size_t used = 0;     // slots of the last block handed out
        std::vector<Slot*> free;  // reused last-freed first
    };
    static Pool& ThePool() {
        static Pool* pool = new Pool();  // never destroyed: objects may outlive static destruction
        return *pool;
    }
    // A slot with no owner and no part yet.
    static Slot* Take() {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        Slot* slot;
        if (!pool.free.empty()) {
            slot = pool.free.back();
            pool.free.pop_back();
            Unpoison(&slot->part);
        } else {
            if (pool.blocks.empty() || pool.used == kBlock) {
                pool.blocks.push_back(std::make_unique<Storage[]>(kBlock));
                pool.used = 0;
            }
            slot = ::new (static_cast<void*>(pool.blocks.back()[pool.used++].bytes)) Slot{ObjectRef{}, nullptr, Part{}};
            slot->part.~Part();  // the caller makes the part in place
        }
        slot->owner = ObjectRef{};
        slot->countedBy = nullptr;
        return slot;
    }
    static void Give(Slot* slot) {
        slot->owner = ObjectRef{};
        slot->countedBy = nullptr;
        Poison(&slot->part);
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.free.push_back(slot);
    }
    static void Poison([[maybe_unused]] const Part* part) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(part, sizeof(Part));
#endif
    }
    static void Unpoison([[maybe_unused]] const Part* part) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(part, sizeof(Part));
#endif
    }

    Slot* slot_ = nullptr;
};

}  // namespace Platform
