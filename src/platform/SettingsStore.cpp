/*
 * Implements the in-memory store on one map whose values hold either an int or a string. Setters
 * replace whatever the key held, its type included, and getters check first for the key, then for
 * the type.
 */
#include "platform/SettingsStore.h"

namespace Platform {

ISettingsStore::~ISettingsStore() = default;

bool MemorySettingsStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

int MemorySettingsStore::GetInt(const std::string& key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // get_if gives null when the key holds a string, so reading "7" as an int yields the default,
    // not 7.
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

}  // namespace Platform
