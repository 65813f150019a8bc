#include "SettingsStore.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "Files.h"

namespace Platform {

ISettingsStore::~ISettingsStore() = default;

bool MemorySettingsStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

int MemorySettingsStore::GetInt(const std::string& key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

void MemorySettingsStore::SetInt(const std::string& key, int value) { values_[key] = value; }

std::string MemorySettingsStore::GetString(const std::string& key, const std::string& defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : defaultValue;
}

void MemorySettingsStore::SetString(const std::string& key, const std::string& value) { values_[key] = value; }

void MemorySettingsStore::DeleteKey(const std::string& key) { values_.erase(key); }

bool JsonObjectSettings::HasKey(const std::string& key) const { return values_.contains(key); }

int JsonObjectSettings::GetInt(const std::string& key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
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

void JsonObjectSettings::DeleteKey(const std::string& key) {
    values_.erase(key);
    Persist();
}

std::string JsonObjectSettings::StoredText() const {
    return values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<nlohmann::json> JsonObjectSettings::ParseStoredText(const std::string& text, std::string* problem) {
    try {
        nlohmann::json parsed = nlohmann::json::parse(text);
        if (parsed.is_object()) return parsed;
        *problem = std::string("expected a JSON object, found ") + parsed.type_name();
    } catch (const nlohmann::json::parse_error& e) {
        *problem = e.what();
    }
    return std::nullopt;
}

JsonSettingsStore::JsonSettingsStore(std::filesystem::path path, std::ostream& diagnostics)
    : path_(std::move(path)), diagnostics_(diagnostics) {
    Load();
}

void JsonSettingsStore::Load() {
    std::string readError;
    const std::optional<std::string> text = Files::ReadAll(path_, &readError);
    std::string problem;
    if (!text) {
        std::error_code ignored;  // set for a missing file too; the type says enough
        if (std::filesystem::symlink_status(path_, ignored).type() == std::filesystem::file_type::not_found)
            return;  // first run: nothing saved yet
        problem = "cannot read: " + readError;
    } else if (std::optional<nlohmann::json> parsed = ParseStoredText(*text, &problem)) {
        values_ = std::move(*parsed);
        return;
    }

    // Renaming rather than deleting keeps the player's data for a bug report, and
    // the next save then writes a clean file in its place.
    std::filesystem::path kept = path_;
    kept += ".corrupt";
    std::error_code renameError;
    std::filesystem::rename(path_, kept, renameError);
    diagnostics_ << "settings file " << path_.string() << ": " << problem << "; ";
    if (renameError)
        diagnostics_ << "could not keep a copy (" << renameError.message() << ")";
    else
        diagnostics_ << "kept as " << kept.string();
    diagnostics_ << "; using defaults\n";
}

void JsonSettingsStore::Persist() {
    try {
        Files::WriteAtomic(path_, StoredText());
        lastSaveFailed_ = false;
    } catch (const std::exception& e) {
        if (!lastSaveFailed_) diagnostics_ << "settings not saved: " << e.what() << '\n';
        lastSaveFailed_ = true;
    }
}

}  // namespace Platform
