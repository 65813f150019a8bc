// A short string kept once for the whole program: a scene object's name, an
// effect's, a mesh's shape; tags and layers in sets of their own (InternedIn,
// below). The object holds a 32-bit number (4 bytes, against 32 for a
// string), every copy of a template shares its names, and two of them compare
// by number.
//
// Use: assign a string (o.name = "Unit"), compare with a string or another
// Interned, read it as a const std::string&. Strings are never freed: keep it
// for names drawn from a small set (authored data), not for text that grows
// without end. Interning takes a lock; reading does not.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/TextOut.h"

namespace Platform {

// The string number 0 stands for in both kinds below; never destroyed, as their pools.
const std::string& EmptyInterned();

// What an interned string does as the string it stands for, written once for
// both kinds below: read, compared with text, joined to it and printed.
template <class Self>
class ReadsAsString {
public:
    operator const std::string&() const { return Text(); }  // NOLINT: reads as the string it stands for
    const char* c_str() const { return Text().c_str(); }
    std::size_t size() const { return Text().size(); }

    friend bool operator==(const Self& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const Self& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const Self& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(std::string_view a, const Self& b) { return std::string(a) + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const Self& s) { return out << s.str(); }
    friend TextOut& operator<<(TextOut& out, const Self& s) { return out << s.str(); }
    friend TextOut& operator<<(TextOut&& out, const Self& s) { return out << s.str(); }

private:
    const std::string& Text() const { return static_cast<const Self&>(*this).str(); }
};

class Interned : public ReadsAsString<Interned> {
public:
    static constexpr std::uint32_t kChunk = 1024;   // strings a chunk of the table holds
    static constexpr std::uint32_t kChunks = 4096;  // chunks at most

    Interned() = default;
    explicit Interned(std::string_view s) : id_(Intern(s)) {}
    Interned(const char* s) : id_(Intern(s)) {}  // NOLINT: written as a literal in authored parts
    Interned& operator=(std::string_view s) {
        id_ = Intern(s);
        return *this;
    }
    Interned& operator=(const char* s) { return *this = std::string_view(s); }

    const std::string& str() const { return id_ == 0 ? EmptyInterned() : *chunks_[id_ / kChunk][id_ % kChunk]; }
    bool empty() const { return id_ == 0; }
    friend bool operator==(const Interned& a, const Interned& b) { return a.id_ == b.id_; }

private:
    // The kept strings by number, in chunks that never move; 0 is the empty
    // string, kept apart. A chunk is filled under the lock before its numbers
    // are handed out.
    static const std::string** chunks_[kChunks];
    static std::uint32_t Intern(std::string_view s);

    std::uint32_t id_ = 0;
};

// The same for a string of a small set kept apart from the names: an object's
// tag (up to 65,535 of them) and its layer (up to 255). The object holds a
// 16- or 8-bit number, which fits in room its bookkeeping leaves. Interning
// one more than the set holds throws std::length_error; nothing else changes.
//
// Use: as Interned (o.layer = "Units", o.layer == "Units", o.tag.str()).
template <class Id, class Set>
class InternedIn : public ReadsAsString<InternedIn<Id, Set>> {
public:
    static constexpr std::size_t kMost = (std::size_t{1} << (8 * sizeof(Id))) - 1;  // strings the set holds

    InternedIn() = default;
    explicit InternedIn(std::string_view s) : id_(Intern(s)) {}
    InternedIn(const char* s) : id_(Intern(s)) {}         // NOLINT: written as a literal in authored parts
    InternedIn(const std::string& s) : id_(Intern(s)) {}  // NOLINT: read from a part's description
    InternedIn& operator=(std::string_view s) {
        id_ = Intern(s);
        return *this;
    }
    InternedIn& operator=(const char* s) { return *this = std::string_view(s); }
    InternedIn& operator=(const std::string& s) { return *this = std::string_view(s); }

    const std::string& str() const { return id_ == 0 ? EmptyInterned() : *strings_[id_]; }
    bool empty() const { return id_ == 0; }
    friend bool operator==(const InternedIn& a, const InternedIn& b) { return a.id_ == b.id_; }

private:
    struct Pool {
        std::mutex lock;
        std::unordered_map<std::string_view, Id> numbers;  // views of the kept strings
        std::size_t next = 1;
    };
    static Pool& ThePool() {
        static Pool* pool = new Pool();  // never destroyed: objects may outlive static destruction
        return *pool;
    }
    static Id Intern(std::string_view s) {
        if (s.empty()) return 0;
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        if (auto at = pool.numbers.find(s); at != pool.numbers.end()) return at->second;
        if (pool.next > kMost)
            throw std::length_error(std::string("more than ") + std::to_string(kMost) + " distinct " + Set::kWhat +
                                    " (\"" + std::string(s) + "\")");
        const Id id = static_cast<Id>(pool.next++);
        const std::string* kept = new std::string(s);  // kept for good
        strings_[id] = kept;
        pool.numbers.emplace(std::string_view(*kept), id);
        return id;
    }

    // Written under the pool's lock before the number is handed out; read without it.
    static inline constinit const std::string* strings_[kMost + 1] = {};
    Id id_ = 0;
};

struct TagSet {
    static constexpr const char* kWhat = "tags";
};
struct LayerSet {
    static constexpr const char* kWhat = "layers";
};
using InternedTag = InternedIn<std::uint16_t, TagSet>;
using InternedLayer = InternedIn<std::uint8_t, LayerSet>;

}  // namespace Platform
