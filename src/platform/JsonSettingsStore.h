// The settings stores that keep their values as one JSON object: the typed
// reads and writes every persistent store shares, and the store of the desktop
// build, one JSON file.
//
// Use: a front end opens one JsonSettingsStore on ResolveSettingsPath's answer
// (after RefusePath has found nothing wrong with it) and hands it to the engine
// as an ISettingsStore; every change is then saved at once. Subclasses of
// JsonObjectSettings write Persist and load with ParseStoredText. Not here:
// what the keys mean (the game) and where the file is (Paths.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/SettingsStore.h"
#include "platform/TextOut.h"

namespace Platform {

// The typed reads and writes over one JSON object that every persistent store
// shares, so the settings file and the browser's storage agree on what a
// hand-edited or mistyped value reads as. Each change hands the whole object
// to Persist; keys this build does not know are kept and written back unchanged.
class JsonObjectSettings : public ISettingsStore {
public:
    bool HasKey(const std::string& key) const override;
    int GetInt(const std::string& key, int defaultValue = 0) const override;
    void SetInt(const std::string& key, int value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const override;
    void SetString(const std::string& key, const std::string& value) override;
    void DeleteKey(const std::string& key) override;

    // What is read and what is written are bounded alike, so a hand-made file
    // can neither exhaust the stack nor the disk: values nested at most this
    // deep (the object itself is depth 1) ...
    static constexpr int kMaxDepth = 64;
    // ... and stored text of at most this many bytes.
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;
    // Unusable stored settings kept aside for a bug report, at most.
    static constexpr int kKeptCopies = 10;

    // The object as stored: pretty-printed JSON, or compact JSON when the
    // pretty form would not fit in kMaxBytes; nothing, with the reason in
    // *problem, when even that does not fit. Invalid UTF-8 in a value is
    // replaced rather than refused, so a bad byte in a name cannot cost the
    // player every other setting.
    std::optional<std::string> StoredText(std::string* problem) const;
    // Stored text back to an object, or nothing with the reason in *problem
    // (a parse error, a number out of range, "expected a JSON object, found
    // array", nesting deeper than kMaxDepth, text longer than kMaxBytes).
    // A key given twice in one object keeps its last value and is listed,
    // once, in *duplicates when given.
    static std::optional<nlohmann::json> ParseStoredText(const std::string& text, std::string* problem,
                                                         std::vector<std::string>* duplicates = nullptr);
    // "key \"Coins\" is given more than once; the last value is used", for a
    // list of duplicated keys.
    static std::string DescribeDuplicates(const std::vector<std::string>& duplicates);

protected:
    virtual void Persist() = 0;
    nlohmann::json values_ = nlohmann::json::object();
};

// A JSON object in one file, rewritten whole and atomically on every change
// (a new file is private to the player, 0600; an existing one keeps its
// permissions, and one the player made read-only is left as it is).
// A file that cannot be used (unreadable, not a JSON object, too deep, too big)
// is reported once on diagnostics, kept beside the original as
// "<path>.corrupt" (then ".corrupt.1", ... so earlier copies stay) for the player
// or a bug report, and the store starts from defaults. Temporary files of saves
// cut short by a crash are removed. Write failures are reported and the
// in-memory value kept: losing a setting must never stop the game.
class JsonSettingsStore : public JsonObjectSettings {
public:
    explicit JsonSettingsStore(std::filesystem::path path, TextOut diagnostics = stderr);
    JsonSettingsStore(const JsonSettingsStore&) = delete;
    JsonSettingsStore& operator=(const JsonSettingsStore&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Why path cannot hold the settings at all (a directory, a FIFO, a
    // device is there), as a line naming it; empty when it can. A program asked
    // for such a path should refuse to run; a store opened on one anyway starts
    // from defaults, and moves and writes nothing.
    static std::string RefusePath(const std::filesystem::path& path);

protected:
    void Persist() override;

private:
    void Load();

    std::filesystem::path path_;
    TextOut diagnostics_;
    bool lastSaveFailed_ = false;  // so a full disk is reported once, not on every change
    bool refused_ = false;         // not a file at path: nothing is ever written there
};

}  // namespace Platform
