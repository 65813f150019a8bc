// A list for the few items a scene object holds (its children, its
// behaviours): 12 bytes against a vector's 24 (16 where the item wants 8-byte
// alignment), and the first item is kept inside the list itself, so an object
// with one child or one behaviour makes no heap node for it. Past one item it
// grows as a vector does, the room for a few items in slots of its size, more
// on the heap (past 127 items, a power of two of them).
//
// Use: as a std::vector of the same items (size, [], iteration, push_back,
// emplace_back, erase, reserve, clear); it moves but does not copy
// (std::vector<T>(list.begin(), list.end()) for a copy). Pointers into it stay
// valid until it grows or shrinks. Items must fit in 8 bytes (a handle, a
// unique_ptr); a list holds at most kMaxSize (std::length_error past it).
// Not here: what the items mean (SceneObject.h).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/scene/SlotPool.h"

namespace Platform {

template <class T>
class ShortList {
    static_assert(sizeof(T) <= 8 && alignof(T) <= 8, "an item must fit in 8 bytes");
    // The first item's room: a pointer's, or the item's where that is larger
    // (a handle where pointers are 4 bytes).
    static constexpr std::size_t kRoom = sizeof(T) > sizeof(T*) ? sizeof(T) : sizeof(T*);

public:
    static constexpr std::size_t kMaxSize = std::size_t{1} << 23;

    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    ShortList() noexcept {}
    ShortList(ShortList&& other) noexcept { Take(other); }
    ShortList& operator=(ShortList&& other) noexcept {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    ShortList(const ShortList&) = delete;
    ShortList& operator=(const ShortList&) = delete;
    ~ShortList() { Release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return RoomOf(room_); }

    T* data() { return room_ == 0 ? Inline() : Heap(); }
    const T* data() const { return const_cast<ShortList*>(this)->data(); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    iterator begin() { return data(); }
    iterator end() { return data() + size_; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size_; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    void reserve(std::size_t n) {
        if (n > capacity()) Grow(n);
    }
    void push_back(const T& item) { emplace_back(item); }
    void push_back(T&& item) { emplace_back(std::move(item)); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == capacity()) {
            T item(std::forward<Args>(args)...);  // the argument may live in the list
            Grow(capacity() * 2);
            return *::new (static_cast<void*>(data() + size_++)) T(std::move(item));
        }
        return *::new (static_cast<void*>(data() + size_++)) T(std::forward<Args>(args)...);
    }
    iterator erase(const_iterator first, const_iterator last) {
        T* at = data() + (first - data());
        T* stop = data() + (last - data());
        T* kept = std::move(stop, end(), at);
        std::destroy(kept, end());
        size_ = static_cast<std::uint32_t>(kept - data());
        return at;
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    void clear() {
        std::destroy(begin(), end());
        size_ = 0;
    }

private:
    T* Inline() { return std::launder(reinterpret_cast<T*>(item_)); }
    // The heap room's address, kept in the first item's bytes: copied, so that
    // the list asks only its item's alignment (4 bytes for a handle), not a pointer's.
    T* Heap() const {
        T* p;
        std::memcpy(&p, item_, sizeof p);
        return p;
    }
    void SetHeap(T* p) { std::memcpy(item_, &p, sizeof p); }

    // Room for a few items (up to 64 bytes) comes from slots of its size
    // (SlotPool.h): a unit's lists of four children and six behaviours take
    // 32 and 48 bytes there, where the heap would keep them in 48 and 64.
    static void* Allocate(std::size_t bytes) {
        switch ((bytes + 15) / 16) {
            case 1: return SlotPool<16>::Take();
            case 2: return SlotPool<32>::Take();
            case 3: return SlotPool<48>::Take();
            case 4: return SlotPool<64>::Take();
            default: return ::operator new(bytes);
        }
    }
    static void Free(void* p, std::size_t bytes) noexcept {
        switch ((bytes + 15) / 16) {
            case 1: return SlotPool<16>::Give(p);
            case 2: return SlotPool<32>::Give(p);
            case 3: return SlotPool<48>::Give(p);
            case 4: return SlotPool<64>::Give(p);
            default: ::operator delete(p);
        }
    }
    // The room a list has, by its 8-bit code: 0 the first item's inside the
    // list, 2 to 127 that many items, from 128 on 128 items doubled (code - 128) times.
    static std::size_t RoomOf(std::uint32_t code) {
        return code == 0 ? 1 : code < 128 ? code : std::size_t{1} << (code - 121);
    }
    // Room for at least n (from 2) items.
    void Grow(std::size_t n) {
        if (n > kMaxSize) throw std::length_error("a short list of more than 8,388,608 items");
        const auto code = static_cast<std::uint32_t>(n < 128 ? n : 121 + std::bit_width(n - 1));
        T* grown = static_cast<T*>(Allocate(RoomOf(code) * sizeof(T)));
        std::uninitialized_move(begin(), end(), grown);
        std::destroy(begin(), end());
        if (room_ > 0) Free(Heap(), capacity() * sizeof(T));
        SetHeap(grown);
        room_ = code;
    }
    void Release() {
        clear();
        if (room_ > 0) Free(Heap(), capacity() * sizeof(T));
        room_ = 0;
    }
    // Leaves the other empty, its first item's room inside it again.
    void Take(ShortList& other) {
        if (other.room_ > 0) {
            SetHeap(other.Heap());
            room_ = other.room_;
            size_ = other.size_;
            other.room_ = 0;
            other.size_ = 0;
        } else {
            room_ = 0;
            size_ = 0;
            if (other.size_ == 1) {
                ::new (static_cast<void*>(Inline())) T(std::move(*other.Inline()));
                size_ = 1;
                other.clear();
            }
        }
    }

    alignas(T) unsigned char item_[kRoom];  // the first item, or the heap room's address
    std::uint32_t size_ : 24 = 0;
    std::uint32_t room_ : 8 = 0;  // RoomOf
};

}  // namespace Platform
