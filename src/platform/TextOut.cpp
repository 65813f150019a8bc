/*
 * Turns each kind of destination into a pointer and a captureless function that casts it back, so
 * writing needs no virtual calls. Numbers are formatted in small stack buffers and passed on as
 * text through the same path.
 */
#include "platform/TextOut.h"

#include <charconv>

namespace Platform {

TextOut::TextOut(std::string& text)
    : target_(&text), write_([](void* target, const char* data, std::size_t size) {
          static_cast<std::string*>(target)->append(data, size);
      }) {}

TextOut::TextOut(std::FILE* file)
    : target_(file), write_([](void* target, const char* data, std::size_t size) {
          std::fwrite(data, 1, size, static_cast<std::FILE*>(target));
      }) {}

TextOut& TextOut::operator<<(double v) {
    char text[32];
    // Six significant digits keep the longest result, such as -1.79769e+308, well inside 32
    // characters.
    const int n = std::snprintf(text, sizeof text, "%g", v);
    return *this << std::string_view(text, static_cast<std::size_t>(n));
}

TextOut& TextOut::PutSigned(long long n) {
    char text[24];
    // The longest values take 20 characters, so to_chars cannot run out of room.
    const auto end = std::to_chars(text, text + sizeof text, n).ptr;
    return *this << std::string_view(text, static_cast<std::size_t>(end - text));
}

TextOut& TextOut::PutUnsigned(unsigned long long n) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, n).ptr;
    return *this << std::string_view(text, static_cast<std::size_t>(end - text));
}

}  // namespace Platform
