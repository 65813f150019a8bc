#include "platform/scene/Interned.h"

#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace Platform {

namespace {

constinit const std::string* firstChunk[Interned::kChunk] = {};

struct Pool {
    std::mutex lock;
    std::unordered_map<std::string_view, std::uint32_t> numbers;  // views of the kept strings
    std::uint32_t next = 1;
};

Pool& ThePool() {
    static Pool* pool = new Pool();  // never destroyed: objects may outlive static destruction
    return *pool;
}

}  // namespace

// Chunks after the first are made as numbers run past them, under the pool's lock.
constinit const std::string** Interned::chunks_[Interned::kChunks] = {firstChunk};

const std::string& EmptyInterned() {
    static const std::string* const empty = new std::string();  // never destroyed, as the pool
    return *empty;
}

std::uint32_t Interned::Intern(std::string_view s) {
    if (s.empty()) return 0;  // most tags: no lock
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    if (auto at = pool.numbers.find(s); at != pool.numbers.end()) return at->second;
    const std::uint32_t id = pool.next;
    if (id / kChunk >= kChunks) throw std::length_error("Interned: too many distinct strings");
    const std::string** chunk = chunks_[id / kChunk];
    if (!chunk) chunk = chunks_[id / kChunk] = new const std::string*[kChunk]();
    const std::string* kept = new std::string(s);  // kept for good
    chunk[id % kChunk] = kept;
    pool.numbers.emplace(std::string_view(*kept), id);
    ++pool.next;
    return id;
}

}  // namespace Platform
