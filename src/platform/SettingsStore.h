// Persistent player settings: a flat map of int and string values by key.
// Reads of a missing key, or of a value of the other type, give the caller's
// default, so a hand-edited or older settings file can never break the game.
//
// Use: read and write settings through engine.settings(), the store a front end
// handed over (EngineServices::settings), by key with a default for each read.
// MemorySettingsStore keeps them for one run only; SettingsOverlay pins some
// keys for a run on top of another store. Not here: keeping them on disk or in
// the browser (JsonSettingsStore.h, web/BrowserSettingsStore.h).
#pragma once

#include <map>
#include <set>
#include <string>
#include <variant>

namespace Platform {

class ISettingsStore {
public:
    virtual ~ISettingsStore();
    virtual bool HasKey(const std::string& key) const = 0;
    virtual int GetInt(const std::string& key, int defaultValue = 0) const = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") const = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
};

// Kept in memory only; for tests and for runs that must not touch the disk.
class MemorySettingsStore : public ISettingsStore {
public:
    bool HasKey(const std::string& key) const override;
    int GetInt(const std::string& key, int defaultValue = 0) const override;
    void SetInt(const std::string& key, int value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const override;
    void SetString(const std::string& key, const std::string& value) override;
    void DeleteKey(const std::string& key) override;

private:
    std::map<std::string, std::variant<int, std::string>> values_;
};

// Reads and writes through to another store, except for the keys pinned here:
// those read as given, and the game's later writes of them stay here too, for
// as long as the overlay lives. Lets a run choose what it starts from (a level
// to play) and play on from it without rewriting the player's file for that
// key; every other key, the coins a match earns among them, is the player's own.
class SettingsOverlay : public ISettingsStore {
public:
    explicit SettingsOverlay(ISettingsStore& base) : base_(base) {}

    void OverrideInt(const std::string& key, int value) {
        pinned_.insert(key);
        own_.SetInt(key, value);
    }

    bool HasKey(const std::string& key) const override { return Of(key).HasKey(key); }
    int GetInt(const std::string& key, int defaultValue = 0) const override {
        return Of(key).GetInt(key, defaultValue);
    }
    void SetInt(const std::string& key, int value) override { Of(key).SetInt(key, value); }
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const override {
        return Of(key).GetString(key, defaultValue);
    }
    void SetString(const std::string& key, const std::string& value) override { Of(key).SetString(key, value); }
    void DeleteKey(const std::string& key) override { Of(key).DeleteKey(key); }

private:
    ISettingsStore& Of(const std::string& key) {
        return pinned_.count(key) ? static_cast<ISettingsStore&>(own_) : base_;
    }
    const ISettingsStore& Of(const std::string& key) const {
        return pinned_.count(key) ? static_cast<const ISettingsStore&>(own_) : base_;
    }

    ISettingsStore& base_;
    MemorySettingsStore own_;  // the pinned keys' values
    std::set<std::string> pinned_;
};

}  // namespace Platform
