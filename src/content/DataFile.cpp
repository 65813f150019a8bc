/*
 * Resolves a relative path to the file it really names, reads that file within a size limit, and
 * turns JSON text into a tree while checking it. ReadDataFile follows links first and then
 * compares the result with the canonical data directory, so the target decides and not the
 * spelling. ParseDataJson feeds the JSON library's parse events to BoundedBuilder, whose stack of
 * open containers both places values and names the spot of an error. A failed read gives one
 * reason string; parse problems are appended to the caller's list.
 */
#include "content/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/BuiltForSize.h"
#include "platform/Files.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace Content {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The shift divides by 1048576 and drops the remainder, so 4194304 gives "4 MiB" and 1048575 gives
// "0 MiB".
std::string Mebibytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Compares whole path parts, not characters: /a/data holds /a/data/x.json but not /a/data2/x.json.
// Both paths must be canonical already, and root must not be empty, since a path with no parts
// would match any target.
bool Inside(const fs::path& root, const fs::path& target) {
    auto mismatch = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return mismatch.first == root.end();
}

// Builds the document as the parser reads it, so depth and repeated keys are
// caught before anything deeper is built (the tree's own copy and print walk
// it recursively).
class BoundedBuilder {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    BoundedBuilder(const std::string& file, DataErrors& errors) : file_(file), errors_(errors) {}

    bool null() { return Place(nullptr) != nullptr; }
    bool boolean(bool v) { return Place(v) != nullptr; }
    bool number_integer(number_integer_t v) { return Place(v) != nullptr; }
    bool number_unsigned(number_unsigned_t v) { return Place(v) != nullptr; }
    bool number_float(number_float_t v, const string_t&) { return Place(v) != nullptr; }
    bool string(string_t& v) { return Place(std::move(v)) != nullptr; }
    bool binary(binary_t& v) { return Place(json::binary(std::move(v))) != nullptr; }

    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(string_t& k) {
        Frame& top = open_.back();
        // The previous value of the key is already in place, so a repeat is seen here.
        if (top.value->contains(k))
            errors_.push_back({file_, PointerAppend(PointerOf(open_.size() - 1), k),
                               "is given twice in this object; give each key once"});
        top.key = std::move(k);
        return true;
    }

    bool parse_error(std::size_t, const std::string& token, const json::exception& e) {
        if (e.id == 406) {  // the lexer's number overflow: a value, so it has a place
            errors_.push_back(
                {file_, PointerOf(open_.size()), "the number " + token + " is beyond the range of a double"});
            return false;
        }
        std::string what = e.what();
        // The library's messages open with a bracketed tag that ends in "] "; the text after it is
        // kept, or the whole message when there is no tag.
        const auto cut = what.find("] ");
        errors_.push_back({file_, "", "not valid JSON: " + (cut == std::string::npos ? what : what.substr(cut + 2))});
        return false;
    }

    json& Result() { return root_; }

private:
    // value points into the tree under root_. It stays valid while the frame is open, because a
    // container gets no new entry until its open child has closed.
    struct Frame {
        json* value;
        std::string key;  // objects: the key whose value comes next
    };

    // The pointer of the value that comes next inside the first `levels` open
    // containers; in an array whose child is open, that child is its last entry.
    std::string PointerOf(std::size_t levels) const {
        std::string pointer;
        for (std::size_t i = 0; i < levels; ++i) {
            const json& v = *open_[i].value;
            // With an object holding "a", an array of two entries and an object at key "b" all
            // open, the array's size 2 less 1 gives /a/1/b. With the array innermost and one entry
            // in it, nothing is subtracted and the next value is at /a/1.
            pointer = v.is_array() ? PointerAppend(pointer, v.size() - (i + 1 < open_.size() ? 1 : 0))
                                   : PointerAppend(pointer, open_[i].key);
        }
        return pointer;
    }

    json* Place(json&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Frame& top = open_.back();
        if (top.value->is_array()) {
            top.value->push_back(std::move(v));
            return &top.value->back();
        }
        // A repeated key finds its old slot, so the later value replaces the earlier one.
        json& slot = (*top.value)[top.key];
        slot = std::move(v);
        return &slot;
    }

    bool Open(json&& container) {
        // With 100 containers open the next is refused before it is placed, and false ends the
        // parse there.
        if (open_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
            errors_.push_back(
                {file_, PointerOf(open_.size()),
                 "arrays and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels here"});
            return false;
        }
        json* placed = Place(std::move(container));
        open_.push_back(Frame{placed, {}});
        return true;
    }

    bool Close() {
        open_.pop_back();
        return true;
    }

    const std::string& file_;
    DataErrors& errors_;
    json root_;
    std::vector<Frame> open_;
};

}  // namespace

std::optional<std::string> ReadDataFile(const fs::path& dataDir, const fs::path& relative, std::size_t maxBytes,
                                        std::string& reason) {
    std::error_code ec;
    const fs::path root = fs::canonical(dataDir, ec);
    if (ec) {
        reason = "the data directory cannot be opened: " + ec.message();
        return std::nullopt;
    }
    return ReadDataFile(dataDir, root, relative, maxBytes, reason);
}

std::optional<std::string> ReadDataFile(const fs::path& dataDir, const fs::path& root, const fs::path& relative,
                                        std::size_t maxBytes, std::string& reason) {
    std::error_code ec;
    // Where a link leads is what counts; the file opened is that target, named without links.
    const fs::path target = fs::canonical(dataDir / relative, ec);
    if (ec) {
        reason = "cannot read: " + ec.message();
        return std::nullopt;
    }
    // An absolute `relative` replaces dataDir in the join above, and ".." can climb out of it;
    // both are judged here by where they end.
    if (!Inside(root, target)) {
        reason = "leads outside the data directory (to " + target.string() + ")";
        return std::nullopt;
    }
    std::string error;
    using Platform::Files::Refusal;
    Refusal refusal = Refusal::None;
    std::optional<std::string> contents = Platform::Files::ReadRegular(target, maxBytes, &error, &refusal);
    switch (refusal) {
        case Refusal::None: break;
        case Refusal::Folder: reason = "is a folder, not a file"; break;
        case Refusal::NotRegular: reason = "is not a regular file (a FIFO, a device or a socket)"; break;
        case Refusal::TooLarge:
            reason = "is larger than the limit of " + Mebibytes(maxBytes) + " for a data file";
            break;
        case Refusal::Unreadable: reason = "cannot read: " + error; break;
    }
    return contents;
}

std::optional<json> ParseDataJson(const std::string& text, const std::string& file, DataErrors& errors) {
    BoundedBuilder builder(file, errors);
    // False follows a syntax error as well as a stop by the builder, and the error is noted by
    // then. A repeated key does not stop the parse, so a caller must look at `errors` even when it
    // gets a tree.
    if (!json::sax_parse(text, &builder)) return std::nullopt;
    return std::move(builder.Result());
}

}  // namespace Content

THRONG_BUILT_FOR_SIZE_END
