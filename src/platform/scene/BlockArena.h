// Memory for small things that are made together in their thousands and go
// soon after, while what was made beside them stays (a level's providers: each
// copy of a unit carries several, and the conversion frees them a frame later).
// From the general heap they would leave a hole between every two objects that
// stay, too small for most of what comes later; here they are handed out one
// after another from blocks of their own, and a block goes back to the heap
// whole once the last thing in it is freed, for anything to reuse.
//
// Use: Allocate and Free, as operator new and delete (a class's own operator
// new can hand its instances here); thread-safe. Each allocation carries a
// 16-byte header, as much as the general heap's own; one larger than a block
// gets a block of its own. Under AddressSanitizer what is freed is poisoned
// until it is handed out again. Not here: who allocates here (ProviderBase).
#pragma once

#include <cstddef>
#include <mutex>

namespace Platform {

class BlockArena {
public:
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    BlockArena() = default;
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;
    // Everything in it must have been freed (the program's arenas are never destroyed).
    ~BlockArena();

    void* Allocate(std::size_t bytes);
    void Free(void* p) noexcept;

    // The blocks held now (the one being filled included).
    std::size_t Blocks() const;

private:
    struct Block;
    mutable std::mutex lock_;
    Block* filling_ = nullptr;  // the block new things go in
    std::size_t blocks_ = 0;
};

}  // namespace Platform
