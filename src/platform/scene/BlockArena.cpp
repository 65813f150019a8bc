#include "platform/scene/BlockArena.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define THRONG_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define THRONG_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define THRONG_POISON(p, n) ((void)(p), (void)(n))
#define THRONG_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Platform {

struct alignas(16) BlockArena::Block {
    std::size_t used;   // bytes handed out from the start, this header's included
    std::size_t live;   // allocations not yet freed
    std::size_t bytes;  // the block's size, this header's included
};

namespace {

// Before each allocation: its block, and its size for poisoning it when freed.
struct alignas(16) Header {
    void* block;
    std::size_t bytes;
};

constexpr std::size_t RoundUp(std::size_t n) { return (n + 15) / 16 * 16; }

}  // namespace

BlockArena::~BlockArena() {
    if (!filling_) return;
    THRONG_UNPOISON(filling_, filling_->bytes);
    filling_->~Block();
    ::operator delete(filling_);
}

void* BlockArena::Allocate(std::size_t bytes) {
    const std::size_t need = sizeof(Header) + RoundUp(bytes == 0 ? 1 : bytes);
    std::lock_guard<std::mutex> hold(lock_);
    const auto newBlock = [this](std::size_t size) {
        Block* b = ::new (::operator new(size)) Block{sizeof(Block), 0, size};
        THRONG_POISON(reinterpret_cast<char*>(b) + sizeof(Block), size - sizeof(Block));
        ++blocks_;
        return b;
    };
    Block* b;
    if (need > kBlockBytes - sizeof(Block))
        b = newBlock(sizeof(Block) + need);  // alone in a block of its own
    else {
        if (!filling_ || filling_->used + need > filling_->bytes) filling_ = newBlock(kBlockBytes);
        b = filling_;
    }
    char* at = reinterpret_cast<char*>(b) + b->used;
    THRONG_UNPOISON(at, need);
    b->used += need;
    ++b->live;
    auto* h = ::new (at) Header{b, bytes};
    return h + 1;
}

void BlockArena::Free(void* p) noexcept {
    if (!p) return;
    Header* h = static_cast<Header*>(p) - 1;
    std::lock_guard<std::mutex> hold(lock_);
    auto* b = static_cast<Block*>(h->block);
    THRONG_POISON(p, h->bytes);
    if (--b->live != 0) return;
    if (b == filling_) {
        b->used = sizeof(Block);  // empty again: filled anew from its start
        return;
    }
    THRONG_UNPOISON(b, b->bytes);
    b->~Block();
    ::operator delete(b);
    --blocks_;
}

std::size_t BlockArena::Blocks() const {
    std::lock_guard<std::mutex> hold(lock_);
    return blocks_;
}

}  // namespace Platform
