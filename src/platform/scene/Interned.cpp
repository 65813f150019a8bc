#include "platform/scene/Interned.h"

#include <mutex>
#include <unordered_set>

namespace Platform {

namespace {

// Set nodes never move, so a pointer to a kept string stays valid for good.
struct Pool {
    std::mutex lock;
    std::unordered_set<std::string> strings;
};

Pool& ThePool() {
    static Pool* pool = new Pool();  // never destroyed: objects may outlive static destruction
    return *pool;
}

}  // namespace

const std::string& Interned::Empty() { return *Intern({}); }

const std::string* Interned::Intern(std::string_view s) {
    static const std::string* const empty = [] {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        return &*pool.strings.emplace().first;
    }();
    if (s.empty()) return empty;  // most tags: no lock
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    std::string key(s);
    auto at = pool.strings.find(key);
    if (at == pool.strings.end()) at = pool.strings.insert(std::move(key)).first;
    return &*at;
}

}  // namespace Platform
