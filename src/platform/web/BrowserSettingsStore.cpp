#include "platform/web/BrowserSettingsStore.h"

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
    std::vector<std::string> duplicates;
    if (std::optional<nlohmann::json> parsed = ParseStoredText(*text, &problem, &duplicates)) {
        values_ = std::move(*parsed);
        if (!duplicates.empty()) report_("settings storage '" + key_ + "': " + DescribeDuplicates(duplicates));
        return;
    }

    // Kept aside rather than dropped, for a bug report; removing the original
    // means the next visit does not report the same damage again. An earlier
    // copy is never replaced: the first free of "<key>.corrupt", "<key>.corrupt.1",
    // ... is used, and the last of them once all are taken.
    std::string kept;
    for (int n = 0; n < kKeptCopies; ++n) {
        kept = key_ + ".corrupt";
        if (n > 0) kept += '.' + std::to_string(n);
        std::string ignored;
        if (!storage_.Get(kept, &ignored)) break;
    }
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
    const std::optional<std::string> text = StoredText(&error);
    if (text && storage_.Set(key_, *text, &error)) {
        lastSaveFailed_ = false;
        return;
    }
    if (!lastSaveFailed_) report_("settings not saved in '" + key_ + "': " + error);
    lastSaveFailed_ = true;
}

}  // namespace Platform
