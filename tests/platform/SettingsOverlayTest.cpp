/*
 * Writes through a SettingsOverlay laid over a MemorySettingsStore, then reads both sides to see
 * where the value landed. One test pins a key with OverrideInt and walks a table of actions
 * against one shared overlay. The other pins nothing and expects writes and deletes to pass
 * straight through to the player's store.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/SettingsStore.h"

using Platform::MemorySettingsStore;
using Platform::SettingsOverlay;

// A run that starts from a chosen level (--level): the game reads and writes
// "CurrentLevel" as usual, but only the overlay sees it; everything else is the player's.
TEST(SettingsOverlay, APinnedKeyNeverReachesThePlayersStoreOtherKeysDo) {
    MemorySettingsStore player;
    player.SetInt("CurrentLevel", 7);
    player.SetInt("Coins", 40);
    player.SetString("NickName", "Ana");
    SettingsOverlay run(player);
    run.OverrideInt("CurrentLevel", 0);

    struct Step {
        const char* what;
        void (*act)(SettingsOverlay&);
        int runLevel;     // "CurrentLevel" as the game reads it
        int playerLevel;  // and as the player's store holds it
        int playerCoins;
    };
    // The steps run in order on the same overlay, so each starts from what the last one left: the
    // win turns level 0 into 1, and the coins go from 40 to 47 and stay there.
    const Step steps[] = {
        {"the chosen level is read", [](SettingsOverlay&) {}, 0, 7, 40},
        {"a win moves the chosen level on",
         [](SettingsOverlay& s) { s.SetInt("CurrentLevel", s.GetInt("CurrentLevel") + 1); }, 1, 7, 40},
        {"coins earned are the player's", [](SettingsOverlay& s) { s.SetInt("Coins", s.GetInt("Coins") + 7); }, 1, 7,
         47},
        {"a text write of the pinned key stays here too", [](SettingsOverlay& s) { s.SetString("CurrentLevel", "x"); },
         -1, 7, 47},
        {"deleting it reads the default, the player's stays", [](SettingsOverlay& s) { s.DeleteKey("CurrentLevel"); },
         -1, 7, 47},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(run);
        // No step stores -1, so reading it means the default came back: the key is gone or holds
        // text.
        EXPECT_EQ(run.GetInt("CurrentLevel", -1), step.runLevel);
        EXPECT_EQ(player.GetInt("CurrentLevel", -1), step.playerLevel);
        EXPECT_EQ(run.GetInt("Coins", -1), step.playerCoins);
        EXPECT_EQ(player.GetInt("Coins", -1), step.playerCoins);
    }
    // Deleting a pinned key must not unpin it, or the player's 7 would show through here.
    EXPECT_FALSE(run.HasKey("CurrentLevel"));
    EXPECT_TRUE(player.HasKey("CurrentLevel"));
    EXPECT_EQ(run.GetString("NickName"), "Ana");
    run.SetString("NickName", "Bo");
    EXPECT_EQ(player.GetString("NickName"), "Bo");
}

TEST(SettingsOverlay, WithNothingPinnedItIsThePlayersStore) {
    MemorySettingsStore player;
    SettingsOverlay run(player);
    run.SetInt("CurrentLevel", 3);
    EXPECT_EQ(player.GetInt("CurrentLevel"), 3);
    run.DeleteKey("CurrentLevel");
    EXPECT_FALSE(player.HasKey("CurrentLevel"));
}
