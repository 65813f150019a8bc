/*
 * Checks a settings store that keeps its values as one JSON text under a single key of a key-value
 * storage. Each test seeds or breaks an in-memory storage, opens a store on it and then looks at
 * three things: the values read back, the text left in the storage and the lines reported. Opening
 * a second store on the same storage stands for a later visit to the page. The storage and the
 * reports belong to the fixture, so they outlive the stores a test opens, and GoogleTest builds
 * them afresh for each test.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/JsonSettingsStore.h"
#include "platform/web/BrowserSettingsStore.h"

using Platform::BrowserSettingsStore;

namespace {

// The page's storage, with the failures a browser can produce on demand.
class FakeStorage : public Platform::IKeyValueStorage {
public:
    // An empty result has two meanings, told apart by the error text: a failed read fills it in,
    // while a missing key leaves it untouched. The error pointer must be valid whenever readError
    // is set.
    std::optional<std::string> Get(const std::string& key, std::string* error) override {
        if (!readError.empty()) {
            *error = readError;
            return std::nullopt;
        }
        const auto it = items.find(key);
        if (it == items.end()) return std::nullopt;
        return it->second;
    }
    // A refused write returns before touching the map, so the earlier value stays, as the tests of
    // failed saves expect.
    bool Set(const std::string& key, const std::string& value, std::string* error) override {
        if (!writeError.empty()) {
            *error = writeError;
            return false;
        }
        items[key] = value;
        return true;
    }
    // Removal works even while writeError is set, and removing an absent key does nothing.
    void Remove(const std::string& key) override { items.erase(key); }

    std::map<std::string, std::string> items;
    std::string readError;   // non-empty: reads fail with this
    std::string writeError;  // non-empty: writes fail with this
};

const std::string kKey = "throng.settings";

class BrowserSettings : public ::testing::Test {
protected:
    // Every store opened in a test shares the fixture's storage and report list. The callback
    // captures the fixture, so a store must not outlive it.
    BrowserSettingsStore Open() {
        return BrowserSettingsStore(storage, kKey, [this](const std::string& line) { reports.push_back(line); });
    }
    // Throws if the key is absent or its text is not valid JSON, which GoogleTest counts as a
    // failure of the test.
    nlohmann::json Stored() { return nlohmann::json::parse(storage.items.at(kKey)); }

    FakeStorage storage;
    std::vector<std::string> reports;
};

// The inner scope ends the first store before the second opens, so the values read afterwards can
// only have come through the storage.
TEST_F(BrowserSettings, ValuesSurviveAReload) {
    {
        BrowserSettingsStore store = Open();
        EXPECT_FALSE(store.HasKey("CurrentLevel"));
        EXPECT_EQ(store.GetInt("Vibration", 1), 1);
        store.SetInt("CurrentLevel", 4);
        store.SetInt("Vibration", 0);
        store.SetString("NickName", "Ada \xC3\xA9");
        store.SetString("gone", "x");
        store.DeleteKey("gone");
    }
    BrowserSettingsStore reloaded = Open();
    EXPECT_EQ(reloaded.GetInt("CurrentLevel"), 4);
    EXPECT_EQ(reloaded.GetInt("Vibration", 1), 0);
    EXPECT_EQ(reloaded.GetString("NickName"), "Ada \xC3\xA9");
    EXPECT_FALSE(reloaded.HasKey("gone"));
    EXPECT_EQ(storage.items.size(), 1u) << "one item holds every setting";
    EXPECT_TRUE(reports.empty());
}

// A player's settings file and their browser's storage hold the same text, and
// a hand-edited value reads the same from either.
TEST_F(BrowserSettings, StoresAndReadsExactlyAsTheSettingsFile) {
    TestSupport::TempDir temp{"browser-settings"};
    const auto path = temp / "settings.json";
    // The values probe type conversion: 2147483648 is one more than a 32-bit int holds, and a
    // quoted number, a fraction, a boolean and an object are each read both as an int and as a
    // string below.
    const std::string edited = R"({"CurrentLevel": 7, "Coins": 2147483648, "NickName": "Bo", "Vibration": "1",
        "AoeCircles": 1.5, "AoeCirclesPlayer": true, "unknown": {"kept": [1, 2]}})";
    std::ofstream(path) << edited;
    storage.items[kKey] = edited;
    std::ostringstream fileReports;
    Platform::JsonSettingsStore file(path, fileReports);
    BrowserSettingsStore browser = Open();

    for (const char* key : {"CurrentLevel", "Coins", "NickName", "Vibration", "AoeCircles", "AoeCirclesPlayer",
                            "unknown", "CurrentLevelSword"}) {
        EXPECT_EQ(browser.HasKey(key), file.HasKey(key)) << key;
        // The test does not spell out what a mismatched type yields, only that both stores agree.
        // The fallbacks -9 and "dflt" occur nowhere in the data, so falling back cannot pass for a
        // stored value.
        EXPECT_EQ(browser.GetInt(key, -9), file.GetInt(key, -9)) << key;
        EXPECT_EQ(browser.GetString(key, "dflt"), file.GetString(key, "dflt")) << key;
    }
    file.SetInt("CurrentLevel", 8);
    browser.SetInt("CurrentLevel", 8);
    std::string error;
    // The texts are compared byte for byte, so spacing and key order count too. If the file cannot
    // be read, its error text takes part in the comparison and shows up in the failure.
    EXPECT_EQ(storage.items.at(kKey), Platform::Files::ReadAll(path, &error).value_or(error));
    // Saving rewrites the whole text, so an entry that the game does not know has to be carried
    // through it.
    EXPECT_EQ(Stored()["unknown"], nlohmann::json({{"kept", {1, 2}}}));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(fileReports.str(), "");
}

TEST_F(BrowserSettings, CorruptValuesAreReportedOnceKeptAsideAndReplacedByDefaults) {
    struct Case {
        const char* name;
        std::string stored;
        const char* reason;  // expected within the report
    };
    // The limits are crossed narrowly: 64 brackets inside the outer object make 65 levels, and
    // 1048576 spaces exceed the size limit once the JSON around them is added. The case 100,000
    // deep must end in a report as well, not in exhausted stack.
    const Case cases[] = {
        {"garbage", "\x01\xFFnot json", "parse error"},
        {"truncated", R"({"CurrentLevel": 3, "NickName": "Ad)", "parse error"},
        {"array", "[1, 2, 3]", "expected a JSON object, found array"},
        {"number", "12", "expected a JSON object, found number"},
        {"empty", "", "parse error"},
        {"beyond double range", R"({"Volume": 1e309, "CurrentLevel": 3})", "number overflow"},
        {"too deep", R"({"x": )" + std::string(64, '[') + std::string(64, ']') + "}", "nested deeper than 64 levels"},
        {"100,000 deep", R"({"x": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
         "nested deeper than 64 levels"},
        {"too big", R"({"CurrentLevel": 3, "pad": ")" + std::string(1 << 20, ' ') + "\"}", "larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storage.items.clear();
        // With the first name for a copy already taken, the new copy has to go to ".corrupt.1".
        storage.items[kKey + ".corrupt"] = "an older bad value";
        storage.items[kKey] = c.stored;
        reports.clear();

        {
            BrowserSettingsStore store = Open();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_NE(reports[0].find(kKey), std::string::npos) << reports[0];
            EXPECT_NE(reports[0].find(c.reason), std::string::npos) << reports[0].substr(0, 300);
            EXPECT_NE(reports[0].find("kept as 'throng.settings.corrupt.1'"), std::string::npos) << reports[0];
            EXPECT_EQ(storage.items.at(kKey + ".corrupt"), "an older bad value") << "never replaced";
            EXPECT_EQ(storage.items.at(kKey + ".corrupt.1"), c.stored);
            // The bad text must leave the main key once copied, or the next visit would find and
            // report it again.
            EXPECT_FALSE(storage.items.count(kKey));
            EXPECT_FALSE(store.HasKey("CurrentLevel"));
            EXPECT_EQ(store.GetInt("CurrentLevel", 0), 0);
            EXPECT_EQ(store.GetString("NickName", "Player"), "Player");
        }
        BrowserSettingsStore reloaded = Open();
        EXPECT_EQ(reports.size(), 1u) << "the damage is reported on the visit that found it only";
        reloaded.SetInt("CurrentLevel", 1);
        EXPECT_EQ(Stored(), nlohmann::json({{"CurrentLevel", 1}}));
        EXPECT_EQ(reports.size(), 1u);
    }
}

TEST_F(BrowserSettings, CorruptCopiesAreBoundedAndDuplicateKeysReported) {
    // Two more bad values than there are places for copies. Here "bad 0" goes to ".corrupt" and
    // "bad 8" to ".corrupt.8"; from "bad 9" on they share ".corrupt.9", which ends up holding "bad
    // 11". The earliest copies therefore survive and only the last place is overwritten.
    const int values = BrowserSettingsStore::kKeptCopies + 2;
    for (int n = 0; n < values; ++n) {
        storage.items[kKey] = "bad " + std::to_string(n);
        BrowserSettingsStore store = Open();
    }
    EXPECT_EQ(reports.size(), static_cast<std::size_t>(values));
    EXPECT_EQ(storage.items.size(), static_cast<std::size_t>(BrowserSettingsStore::kKeptCopies));
    EXPECT_EQ(storage.items.at(kKey + ".corrupt"), "bad 0");
    EXPECT_EQ(storage.items.at(kKey + ".corrupt.8"), "bad 8");
    EXPECT_EQ(storage.items.at(kKey + ".corrupt.9"), "bad " + std::to_string(values - 1));

    reports.clear();
    storage.items[kKey] = R"({"CurrentLevel": 2, "CurrentLevel": 5})";
    BrowserSettingsStore store = Open();
    EXPECT_EQ(store.GetInt("CurrentLevel"), 5);
    EXPECT_EQ(reports, std::vector<std::string>{
                           R"(settings storage 'throng.settings': key "CurrentLevel" is given more than once; )"
                           "the last value is used"});

    // Nothing is stored that the next visit would refuse.
    reports.clear();
    // The name alone is 1048576 bytes, so the JSON around it takes the text over the limit. Both
    // saves are refused with a single report, and the stored text keeps even its duplicate key.
    store.SetString("NickName", std::string(1 << 20, 'n'));
    store.SetString("NickName", std::string(1 << 20, 'm'));
    EXPECT_EQ(storage.items.at(kKey), R"({"CurrentLevel": 2, "CurrentLevel": 5})");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("more than the 1048576 allowed"), std::string::npos) << reports[0];
}

// Bad text is not removed when copying it fails, since it would then be lost. The store still
// starts from defaults, and the next save that succeeds replaces the text.
TEST_F(BrowserSettings, ACorruptValueThatCannotBeCopiedStaysUntilTheNextSave) {
    storage.items[kKey] = "[broken";
    storage.writeError = "QuotaExceededError";
    BrowserSettingsStore store = Open();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("could not keep a copy (QuotaExceededError)"), std::string::npos) << reports[0];
    EXPECT_EQ(storage.items.at(kKey), "[broken");
    EXPECT_EQ(store.GetInt("CurrentLevel", 0), 0);

    storage.writeError.clear();
    store.SetInt("Coins", 5);
    EXPECT_EQ(Stored(), nlohmann::json({{"Coins", 5}}));
}

// A failed read leaves the store with defaults, and values set afterwards can still be read back
// from it.
TEST_F(BrowserSettings, StorageThatCannotBeReadIsReportedAndPlayGoesOn) {
    storage.items[kKey] = R"({"CurrentLevel": 3})";
    storage.readError = "SecurityError: access is denied";
    BrowserSettingsStore store = Open();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("cannot be read: SecurityError"), std::string::npos) << reports[0];
    EXPECT_EQ(store.GetInt("CurrentLevel", 0), 0);
    store.SetInt("Coins", 2);
    EXPECT_EQ(store.GetInt("Coins"), 2);
}

TEST_F(BrowserSettings, RefusedWritesAreReportedOncePerRunOfFailuresAndTheValueKept) {
    BrowserSettingsStore store = Open();
    storage.writeError = "QuotaExceededError: the quota has been exceeded";
    store.SetInt("Coins", 10);
    store.SetString("NickName", "Ada");
    EXPECT_EQ(store.GetInt("Coins"), 10);
    EXPECT_EQ(store.GetString("NickName"), "Ada");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("settings not saved in 'throng.settings': QuotaExceededError"), std::string::npos)
        << reports[0];

    // One successful save writes all settings, so the NickName refused earlier arrives along with
    // Coins. It also ends the run of failures, which is why the next refusal adds a second report.
    storage.writeError.clear();
    store.SetInt("Coins", 11);
    EXPECT_EQ(Stored(), nlohmann::json({{"Coins", 11}, {"NickName", "Ada"}}));
    storage.writeError = "QuotaExceededError";
    store.SetInt("Coins", 12);
    EXPECT_EQ(reports.size(), 2u) << "a new run of failures is reported again";
}

}  // namespace
