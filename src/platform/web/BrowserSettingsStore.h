// The settings store of the browser build: the same JSON object the desktop
// keeps in its file, kept under one key of the page's storage and rewritten
// whole on every change, so the keys, types and defaults are the desktop's.
//
// Use: the browser's front end makes one over LocalStorage (web/Browser.h) with
// a key and a report function, and hands it to the engine as its settings
// store. Native tests use it over any IKeyValueStorage. Not here: the page's
// storage itself (web/Browser.h).
#pragma once

#include <functional>
#include <string>

#include "platform/JsonSettingsStore.h"
#include "platform/web/KeyValueStorage.h"

namespace Platform {

// A stored value that cannot be used (not a JSON object, a number out of
// range, too deep, too big) is reported once, kept aside under "<key>.corrupt"
// (then "<key>.corrupt.1", ... so earlier copies stay) for a bug report, and the
// store starts from defaults. Keys given twice are reported; the last is used.
// Storage that cannot be read or refuses a write is reported once per run of
// failures; the game goes on with the values in memory.
class BrowserSettingsStore : public JsonObjectSettings {
public:
    using Report = std::function<void(const std::string& line)>;

    BrowserSettingsStore(IKeyValueStorage& storage, std::string key, Report report);
    BrowserSettingsStore(const BrowserSettingsStore&) = delete;
    BrowserSettingsStore& operator=(const BrowserSettingsStore&) = delete;

    const std::string& Key() const { return key_; }

protected:
    void Persist() override;

private:
    void Load();

    IKeyValueStorage& storage_;
    std::string key_;
    Report report_;
    bool lastSaveFailed_ = false;
};

}  // namespace Platform
