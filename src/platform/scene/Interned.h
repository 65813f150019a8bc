// A short string kept once for the whole program: a scene object's name, tag
// and layer. The object holds a 32-bit number (4 bytes, against 32 for a
// string), every copy of a template shares its names, and two of them compare
// by number.
//
// Use: assign a string (o.tag = "Player"), compare with a string or another
// Interned, read it as a const std::string&. Strings are never freed: keep it
// for names drawn from a small set (authored data), not for text that grows
// without end. Interning takes a lock; reading does not.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/TextOut.h"

namespace Platform {

class Interned {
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

    const std::string& str() const { return id_ == 0 ? Empty() : *chunks_[id_ / kChunk][id_ % kChunk]; }
    operator const std::string&() const { return str(); }  // NOLINT: reads as the string it stands for
    const char* c_str() const { return str().c_str(); }
    std::size_t size() const { return str().size(); }
    bool empty() const { return id_ == 0; }

    friend bool operator==(const Interned& a, const Interned& b) { return a.id_ == b.id_; }
    friend bool operator==(const Interned& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const Interned& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const Interned& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(std::string_view a, const Interned& b) { return std::string(a) + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const Interned& s) { return out << s.str(); }
    friend TextOut& operator<<(TextOut& out, const Interned& s) { return out << s.str(); }
    friend TextOut& operator<<(TextOut&& out, const Interned& s) { return out << s.str(); }

private:
    // The kept strings by number, in chunks that never move; 0 is the empty
    // string, kept apart. A chunk is filled under the lock before its numbers
    // are handed out.
    static const std::string** chunks_[kChunks];
    static const std::string& Empty();
    static std::uint32_t Intern(std::string_view s);

    std::uint32_t id_ = 0;
};

}  // namespace Platform
