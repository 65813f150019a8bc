// One problem found in authored data: which file, where in it, and why.
#pragma once

#include <string>
#include <vector>

namespace Content {

struct DataError {
    std::string file;     // path as given to the loader, e.g. data/levels/level_07.json
    std::string pointer;  // JSON pointer inside the file; empty for the file as a whole
    std::string reason;

    std::string ToString() const { return file + ": " + (pointer.empty() ? "" : pointer + ": ") + reason; }
};

using DataErrors = std::vector<DataError>;

// Appends "/key" to a JSON pointer, escaping as the pointer syntax asks.
std::string PointerAppend(const std::string& pointer, const std::string& key);
inline std::string PointerAppend(const std::string& pointer, std::size_t index) {
    return pointer + "/" + std::to_string(index);
}

}  // namespace Content
