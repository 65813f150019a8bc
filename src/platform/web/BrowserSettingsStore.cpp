#include "BrowserSettingsStore.h"

namespace Platform {

IKeyValueStorage::~IKeyValueStorage() = default;

BrowserSettingsStore::BrowserSettingsStore(IKeyValueStorage& storage, std::string key, Report report)
    : storage_(storage), key_(std::move(key)), report_(std::move(report)) {
    Load();
}

void BrowserSettingsStore::Load() {
    std::string readError;
    const std::optional<std::string> text = storage_.Get(key_, &readError);
    if (!text) {
        if (!readError.empty())
            report_("settings storage '" + key_ + "' cannot be read: " + readError +
                    "; using defaults, and changes may not be kept");
        return;  // otherwise a first visit: nothing saved yet
    }
    std::string problem;
    if (std::optional<nlohmann::json> parsed = ParseStoredText(*text, &problem)) {
        values_ = std::move(*parsed);
        return;
    }

    // Kept aside rather than dropped, for a bug report; removing the original
    // means the next visit does not report the same damage again.
    const std::string kept = key_ + ".corrupt";
    std::string line = "settings storage '" + key_ + "': " + problem + "; ";
    std::string copyError;
    if (storage_.Set(kept, *text, &copyError)) {
        storage_.Remove(key_);
        line += "kept as '" + kept + "'";
    } else {
        line += "could not keep a copy (" + copyError + ")";
    }
    report_(line + "; using defaults");
}

void BrowserSettingsStore::Persist() {
    std::string error;
    if (storage_.Set(key_, StoredText(), &error)) {
        lastSaveFailed_ = false;
        return;
    }
    if (!lastSaveFailed_) report_("settings not saved in '" + key_ + "': " + error);
    lastSaveFailed_ = true;
}

}  // namespace Platform
