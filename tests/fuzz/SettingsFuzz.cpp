// The settings reader, with any bytes as the stored settings: the desktop file
// (in a scratch directory, never the player's) and the browser's storage value.
// Loading never fails the game, and what a save writes reads back as an object
// holding what was saved.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/JsonSettingsStore.h"
#include "platform/web/BrowserSettingsStore.h"

namespace {

class MemoryStorage : public Platform::IKeyValueStorage {
public:
    std::optional<std::string> Get(const std::string& key, std::string*) override {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool Set(const std::string& key, const std::string& value, std::string*) override {
        values[key] = value;
        return true;
    }
    void Remove(const std::string& key) override { values.erase(key); }

    std::map<std::string, std::string> values;
};

// What every store must do with whatever it loaded: plain reads, then a save
// (as a level's end does) whose text reads back.
void Exercise(Platform::JsonObjectSettings& store) {
    (void)store.GetInt("CurrentLevel", 0);
    (void)store.GetString("PlayerName", "");
    (void)store.HasKey("Coins");
    store.SetInt("CurrentLevel", 7);
    Fuzz::Expect(store.GetInt("CurrentLevel", 0) == 7, "a saved value reads back");
}

void ExpectReadsBack(const std::string& stored) {
    std::string problem;
    const auto parsed = Platform::JsonObjectSettings::ParseStoredText(stored, &problem);
    Fuzz::Expect(parsed.has_value(), "what a save writes parses again");
    Fuzz::Expect(parsed->value("CurrentLevel", -1) == 7, "what a save writes holds the saved value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const Fuzz::ScratchDir scratch("settings");
    const std::string text(reinterpret_cast<const char*>(bytes), size);

    // The desktop: a settings file in the scratch directory.
    scratch.Clear();
    const std::filesystem::path path = scratch.Path() / "settings.json";
    std::ofstream(path, std::ios::binary) << text;
    {
        std::ostringstream diagnostics;
        Platform::JsonSettingsStore store(path, diagnostics);
        Exercise(store);
        std::ifstream in(path, std::ios::binary);
        ExpectReadsBack(std::string(std::istreambuf_iterator<char>(in), {}));
    }

    // The browser: the same bytes as the page's stored value.
    MemoryStorage storage;
    storage.values["throng.settings"] = text;
    Platform::BrowserSettingsStore store(storage, "throng.settings", [](const std::string&) {});
    Exercise(store);
    ExpectReadsBack(storage.values["throng.settings"]);
    return 0;
}
