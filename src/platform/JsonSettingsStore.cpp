/*
 * Keeps settings as one JSON object in memory, answers typed reads from it and saves the whole
 * object after a change. Construction loads the file: a path that cannot hold a file is refused,
 * stale temporaries are removed, and the text is read and parsed; unusable text is moved aside.
 * Setters change values_ first, then call Persist, which gets the text from StoredText and
 * replaces the file. StoredText and ParseStoredText apply the same depth and size limits, so saved
 * text stays within what loading accepts.
 */
#include "platform/JsonSettingsStore.h"

#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/BuiltForSize.h"
#include "platform/Files.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace Platform {

bool JsonObjectSettings::HasKey(const std::string& key) const { return values_.contains(key); }

// Only whole numbers that fit an int count: 2147483648, 3.0, true and "5" all read as defaultValue
// instead of being wrapped, rounded or converted.
int JsonObjectSettings::GetInt(const std::string& key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // Tested first because is_number_integer is also true for unsigned values, and reading a large
    // one as std::int64_t would wrap: 18446744073709551615 would come back as -1.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(value)
                                                                                    : defaultValue;
    }
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()
                   ? static_cast<int>(value)
                   : defaultValue;
    }
    return defaultValue;
}

void JsonObjectSettings::SetInt(const std::string& key, int value) {
    values_[key] = value;
    Persist();
}

std::string JsonObjectSettings::GetString(const std::string& key, const std::string& defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end() || !it->is_string()) return defaultValue;
    return it->get<std::string>();
}

void JsonObjectSettings::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
    Persist();
}

// An absent key is not an error: erase does nothing, and the object is still saved.
void JsonObjectSettings::DeleteKey(const std::string& key) {
    values_.erase(key);
    Persist();
}

namespace {

// How deep the containers of value go, counted without recursion so that no
// value can exhaust the stack here.
int DepthOf(const nlohmann::json& value) {
    // A lone number or string gives 0. For {"a":[1]} the object counts 1 and the array 2; the 1
    // inside is queued at depth 3 but skipped, so the answer is 2.
    int deepest = 0;
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        if (depth > deepest) deepest = depth;
        for (const nlohmann::json& child : *node) pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

std::string TooDeep() { return "nested deeper than " + std::to_string(JsonObjectSettings::kMaxDepth) + " levels"; }

struct TooDeepError {};

}  // namespace

std::optional<std::string> JsonObjectSettings::StoredText(std::string* problem) const {
    // The writer recurses, so the depth is checked before anything is written.
    if (DepthOf(values_) > kMaxDepth) {
        *problem = TooDeep();
        return std::nullopt;
    }
    constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
    std::string text = values_.dump(2, ' ', false, kReplace) + "\n";
    // Dropping indentation and line breaks can bring a large object under the limit. The size
    // tested includes the final newline.
    if (text.size() > kMaxBytes) text = values_.dump(-1, ' ', false, kReplace) + "\n";
    if (text.size() <= kMaxBytes) return text;
    *problem = "the settings take " + std::to_string(text.size()) + " bytes, more than the " +
               std::to_string(kMaxBytes) + " allowed";
    return std::nullopt;
}

std::optional<nlohmann::json> JsonObjectSettings::ParseStoredText(const std::string& text, std::string* problem,
                                                                  std::vector<std::string>* duplicates) {
    if (text.size() > kMaxBytes) {
        *problem = "larger than " + std::to_string(kMaxBytes) + " bytes";
        return std::nullopt;
    }
    // The parser itself does not recurse; the callback stops it at the depth
    // limit and notes keys seen twice in one object.
    std::vector<std::set<std::string>> openObjects;
    // A set, so a key repeated three times, or in two different objects, is listed once.
    std::set<std::string> duplicated;
    const nlohmann::json::parser_callback_t watch = [&](int depth, nlohmann::json::parse_event_t event,
                                                        nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        switch (event) {
            case Event::object_start:
            case Event::array_start:
                // depth counts the containers already open: the outermost object arrives as 0 and
                // the 64th level as 63. The 65th arrives as 64 and is refused, which matches the
                // check in StoredText.
                if (depth >= kMaxDepth) throw TooDeepError{};
                // Each open object has its own set, so {"a":{"a":1}} has no duplicate while
                // {"a":1,"a":2} has one. Arrays push nothing, which is why only object_end pops.
                if (event == Event::object_start) openObjects.emplace_back();
                break;
            case Event::object_end:
                if (!openObjects.empty()) openObjects.pop_back();
                break;
            case Event::key:
                if (!openObjects.empty() && !openObjects.back().insert(parsed.get<std::string>()).second)
                    duplicated.insert(parsed.get<std::string>());
                break;
            default: break;
        }
        return true;
    };
    try {
        nlohmann::json parsed = nlohmann::json::parse(text, watch);
        if (parsed.is_object()) {
            // Filled only on success; after a failed parse the caller's list is unchanged.
            if (duplicates) duplicates->assign(duplicated.begin(), duplicated.end());
            return parsed;
        }
        *problem = std::string("expected a JSON object, found ") + parsed.type_name();
    } catch (const TooDeepError&) {
        *problem = TooDeep();
    } catch (const nlohmann::json::exception& e) {  // a parse error, or a number beyond double range
        *problem = e.what();
    }
    return std::nullopt;
}

std::string JsonObjectSettings::DescribeDuplicates(const std::vector<std::string>& duplicates) {
    std::string line = duplicates.size() == 1 ? "key " : "keys ";
    for (std::size_t i = 0; i < duplicates.size(); ++i) {
        if (i > 0) line += ", ";
        // dump adds the quotes and escapes line breaks, so an odd key cannot split the message.
        line += nlohmann::json(duplicates[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return line + (duplicates.size() == 1 ? " is" : " are") + " given more than once; the last value is used";
}

JsonSettingsStore::JsonSettingsStore(std::filesystem::path path, TextOut diagnostics)
    : path_(std::move(path)), diagnostics_(diagnostics) {
    Load();
}

std::string JsonSettingsStore::RefusePath(const std::filesystem::path& path) {
    const std::string what = Files::NotARegularFile(path);
    if (what.empty()) return "";
    return "settings file " + path.string() + " " + what + ", not a file settings can be kept in";
}

void JsonSettingsStore::Load() {
    // Must come before the other file work, so that a directory or device at the path is neither
    // read nor moved.
    if (const std::string refusal = RefusePath(path_); !refusal.empty()) {
        refused_ = true;
        diagnostics_ << refusal << "; using defaults, and nothing is saved\n";
        return;
    }
    Files::RemoveStaleTemporaries(path_);

    std::string readError;
    const std::optional<std::string> text = Files::ReadRegular(path_, kMaxBytes, &readError);
    std::string problem;
    std::vector<std::string> duplicates;
    if (!text) {
        std::error_code ignored;  // set for a missing file too; the type says enough
        // symlink_status does not follow links, so a link to a missing target is not taken for a
        // first run; it is reported and moved aside.
        if (std::filesystem::symlink_status(path_, ignored).type() == std::filesystem::file_type::not_found)
            return;  // first run: nothing saved yet
        problem = "cannot read: " + readError;
    } else if (std::optional<nlohmann::json> parsed = ParseStoredText(*text, &problem, &duplicates)) {
        values_ = std::move(*parsed);
        if (!duplicates.empty())
            diagnostics_ << "settings file " << path_.string() << ": " << DescribeDuplicates(duplicates) << "\n";
        return;
    }

    // Moving rather than deleting keeps the player's data for a bug report, and
    // the next save then writes a clean file in its place.
    std::string moveError;
    const std::optional<std::filesystem::path> kept = Files::MoveAside(path_, ".corrupt", kKeptCopies, &moveError);
    diagnostics_ << "settings file " << path_.string() << ": " << problem << "; ";
    if (!kept)
        diagnostics_ << "could not keep a copy (" << moveError << ")";
    else
        diagnostics_ << "kept as " << kept->string();
    diagnostics_ << "; using defaults\n";
}

// A failed save does not reach the setter's caller as a std::exception. The next change writes the
// whole object again, including what was not saved before.
void JsonSettingsStore::Persist() {
    if (refused_) return;  // said when the store opened
    std::string problem;
    try {
        const std::optional<std::string> text = StoredText(&problem);
        // Thrown to reach the handler below, so settings that cannot be turned into text are
        // reported under the same rule as a failed write.
        if (!text) throw std::runtime_error("cannot save " + path_.string() + ": " + problem);
        Files::WriteAtomic(path_, *text, 0600);
        // Clearing the flag lets a later failure be reported again: fail, fail, succeed, fail
        // prints two lines.
        lastSaveFailed_ = false;
    } catch (const std::exception& e) {
        if (!lastSaveFailed_) diagnostics_ << "settings not saved: " << e.what() << '\n';
        lastSaveFailed_ = true;
    }
}

}  // namespace Platform

THRONG_BUILT_FOR_SIZE_END
