// A short string kept once for the whole program: a scene object's name, tag
// and layer. The object holds one pointer (8 bytes, against 32 for a string),
// every copy of a template shares its names, and two of them compare by address.
//
// Use: assign a string (o.tag = "Player"), compare with a string or another
// Interned, read it as a const std::string&. Strings are never freed: keep it
// for names drawn from a small set (authored data), not for text that grows
// without end. Interning takes a lock; reading does not.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/TextOut.h"

namespace Platform {

class Interned {
public:
    Interned() : s_(&Empty()) {}
    explicit Interned(std::string_view s) : s_(Intern(s)) {}
    Interned(const char* s) : s_(Intern(s)) {}  // NOLINT: written as a literal in authored parts
    Interned& operator=(std::string_view s) {
        s_ = Intern(s);
        return *this;
    }
    Interned& operator=(const char* s) { return *this = std::string_view(s); }

    const std::string& str() const { return *s_; }
    operator const std::string&() const { return *s_; }  // NOLINT: reads as the string it stands for
    const char* c_str() const { return s_->c_str(); }
    std::size_t size() const { return s_->size(); }
    bool empty() const { return s_->empty(); }

    friend bool operator==(const Interned& a, const Interned& b) { return a.s_ == b.s_; }
    friend bool operator==(const Interned& a, std::string_view b) { return *a.s_ == b; }
    friend bool operator==(const Interned& a, const char* b) { return *a.s_ == b; }
    friend std::string operator+(const Interned& a, std::string_view b) { return *a.s_ + std::string(b); }
    friend std::string operator+(std::string_view a, const Interned& b) { return std::string(a) + *b.s_; }
    friend std::ostream& operator<<(std::ostream& out, const Interned& s) { return out << *s.s_; }
    friend TextOut& operator<<(TextOut& out, const Interned& s) { return out << *s.s_; }
    friend TextOut& operator<<(TextOut&& out, const Interned& s) { return out << *s.s_; }

private:
    static const std::string& Empty();
    static const std::string* Intern(std::string_view s);

    const std::string* s_;
};

}  // namespace Platform
