// Where a message goes, written piece by piece: `err << "throng: " << n << " errors\n"`.
//
// Use: take a TextOut by value where a message may be written, and hand it a
// std::string to append to, a C stream (stderr, stdout) or, on the desktop
// and in tests, any std::ostream: it converts from each. Pieces are
// formatted as a std::ostream formats them by default (integers in decimal,
// floating point as printf's "%g", bool as 1 or 0), so what is written is the
// same byte for byte whichever it goes to. A default TextOut writes nowhere
// and tests false. It holds no text of its own: what it writes to must
// outlive it. Why not std::ostream itself: any use of one links the C++
// library's locales and their wide-character facets, a tenth of the browser
// build's download.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace Platform {

class TextOut {
public:
    TextOut() = default;
    TextOut(std::string& text);  // appends
    TextOut(std::FILE* file);    // writes, unbuffered by TextOut
    // A std::ostream, or anything else that writes bytes as one does.
    template <class Stream>
        requires requires(Stream& s, const char* p, std::ptrdiff_t n) { s.write(p, n); }
    TextOut(Stream& stream)
        : target_(&stream), write_([](void* target, const char* data, std::size_t size) {
              static_cast<Stream*>(target)->write(data, static_cast<std::ptrdiff_t>(size));
          }) {}

    explicit operator bool() const { return write_ != nullptr; }

    void Write(std::string_view text) {
        if (write_ && !text.empty()) write_(target_, text.data(), text.size());
    }

    TextOut& operator<<(std::string_view text) {
        Write(text);
        return *this;
    }
    TextOut& operator<<(const std::string& text) { return *this << std::string_view(text); }
    TextOut& operator<<(const char* text) { return *this << std::string_view(text); }
    TextOut& operator<<(char c) { return *this << std::string_view(&c, 1); }
    TextOut& operator<<(bool b) { return *this << (b ? '1' : '0'); }
    template <std::integral T>
        requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, signed char> &&
                 !std::is_same_v<T, unsigned char>)
    TextOut& operator<<(T n) {
        if constexpr (std::is_signed_v<T>)
            return PutSigned(n);
        else
            return PutUnsigned(n);
    }
    TextOut& operator<<(double v);
    TextOut& operator<<(float v) { return *this << static_cast<double>(v); }
    // Anything else (a pointer, a path, an enum) is written as a std::ostream
    // would write it only by chance: say which text is meant.
    template <class T>
        requires(!std::is_arithmetic_v<T>)
    TextOut& operator<<(const T&) = delete;

private:
    TextOut& PutSigned(long long n);
    TextOut& PutUnsigned(unsigned long long n);

    void* target_ = nullptr;
    void (*write_)(void* target, const char* data, std::size_t size) = nullptr;
};

}  // namespace Platform
