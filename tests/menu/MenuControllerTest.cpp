/*
 * Runs the main menu through its operations, taps and frames, and checks what is shown, what is
 * stored and which level is carried into the next scene. Open starts the menu, and settings are
 * read at that point, so the tests store their values first. After a start operation one Frame has
 * to run before CarriedLevel can tell which level template was chosen. Open may be called again on
 * the same scene, which one test uses to see stored values come back.
 */
#include <gtest/gtest.h>

#include <limits>

#include "menu/MenuScene.h"
#include "menu/UnitMenuController.h"
#include "platform/ui/Controls.h"

using namespace MenuTest;
using Platform::HapticPattern;
using Platform::Vec3;

TEST(MenuController, TheStoredLevelGivesTheLabelPreviewTipAndLevelStarted) {
    struct Case {
        int stored;
        std::string label;
        const char* preview;
        int level;  // the template the start action plays
        int tip;    // the tip shown, -1 for none
    };
    // The label is the stored number plus one, and the preview follows the remainder by three: 0
    // sword, 1 archer, 2 wizard. The scene has levels 0 to 20; past the end the last three repeat
    // by the same remainder, so 22 leaves 1 and plays 18 + 1 = 19. Tips belong to the first levels
    // only, and 3 already has none.
    const Case cases[] = {
        {0, "LEVEL 1", "PreviewSword", 0, 0},
        {2, "LEVEL 3", "PreviewWizard", 2, 2},
        {3, "LEVEL 4", "PreviewSword", 3, -1},
        {20, "LEVEL 21", "PreviewWizard", 20, -1},
        {21, "LEVEL 22", "PreviewSword", 18, -1},
        {22, "LEVEL 23", "PreviewArcher", 19, -1},
        {23, "LEVEL 24", "PreviewWizard", 20, -1},
        {24, "LEVEL 25", "PreviewSword", 18, -1},
        // Far along, the unit type still comes round in threes and has a preview.
        {3003, "LEVEL 3004", "PreviewSword", 18, -1},
        {1000000, "LEVEL 1000001", "PreviewArcher", 19, -1},
        // An edited file: a level below zero plays the first one with a real unit type.
        {-4, "LEVEL -3", "PreviewWizard", 0, -1},
        // Progress saturates at the largest int: the label still counts on, as in the game.
        {std::numeric_limits<int>::max(), "LEVEL 2147483648", "PreviewArcher", 19, -1},
        {std::numeric_limits<int>::min(), "LEVEL -2147483647", "PreviewArcher", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MenuScene s;
        s.settings.SetInt("CurrentLevel", c.stored);
        s.settings.SetInt("Vibration", 0);  // the start answers the tap whatever the setting says
        Ecs::MenuController& menu = s.Open();

        EXPECT_EQ(s.engine.time.targetFrameRate, 60);
        EXPECT_EQ(s.engine.scene.Get(s.levelLabel).text()->text, c.label);
        // The count goes by the start of the name, so this line rules out a second preview of
        // another type and the next one checks that the right type is there.
        EXPECT_EQ(s.CountRoots("Preview"), 1);
        EXPECT_EQ(s.CountRoots(c.preview), 1);
        const int tips = static_cast<int>(s.engine.scene.ChildCount(s.menuScreen)) - 2;  // label and nickname
        if (c.tip >= 0) {
            ASSERT_EQ(tips, 1);
            Platform::ObjectRef tip = s.engine.scene.Child(s.menuScreen, 2);
            EXPECT_EQ(s.engine.scene.Get(tip).name, "Tip" + std::to_string(c.tip));
            EXPECT_EQ(s.engine.scene.LocalPosition(tip), Vec3(0, -750, 0));
        } else {
            EXPECT_EQ(tips, 0);
        }

        menu.StartLevel();
        // Checked before the frame runs, so the answer to the tap does not wait for the change of
        // scene.
        EXPECT_EQ(s.haptics.Played(), std::vector<HapticPattern>{HapticPattern::Selection});
        s.Frame();
        EXPECT_EQ(s.engine.ActiveScene(), 1);
        EXPECT_EQ(s.CarriedLevel(), "Level" + std::to_string(c.level));
    }
}

TEST(MenuController, ThePreviewStandsAtItsPlaceWithTheTemplatesOwnRotation) {
    MenuScene s;
    s.Open();
    for (Platform::ObjectRef ref : s.engine.scene.Objects()) {
        const auto& o = s.engine.scene.Get(ref);
        // The template is itself an object in the scene under the same name, so it has to be
        // skipped or its own placement would be checked instead of the copy's.
        if (o.isTemplate || o.name != "PreviewSword") continue;
        EXPECT_TRUE(o.parent.IsNull());
        EXPECT_EQ(o.localPosition, Vec3(0.5f, 0, -3));
        EXPECT_EQ(o.localRotation, s.engine.scene.LocalRotation(s.engine.FindTemplate("PreviewSword").object));
    }
}

TEST(MenuController, WithFewerLevelsThanTheIndexTheLastIsStarted) {
    // Five levels mean indices 0 to 4. A stored 20 is a valid index in the full list but not here,
    // so it is brought down to 4.
    MenuScene s(5);
    s.settings.SetInt("CurrentLevel", 20);
    s.Open().StartLevel();
    s.Frame();
    EXPECT_EQ(s.CarriedLevel(), "Level4");
}

TEST(MenuController, TheAlternativeStartStoresTheNicknameByCharacters) {
    struct Case {
        const char* name;
        std::string typed;
        std::string field;   // the field afterwards
        std::string stored;  // "NickName" afterwards ("Kato" was there before)
    };
    // The limit is eight characters, not bytes: seven two-byte letters take 14 bytes and stay
    // whole, and nine four-byte ones are cut to eight, or 32 bytes. A cut by bytes could split a
    // character. Each malformed byte becomes one replacement character, in the field as well as in
    // the store.
    const Case cases[] = {
        {"ten characters", "Alexandros", "Alexandr", "Alexandr"},
        {"exactly eight", "Octavian", "Octavian", "Octavian"},
        {"empty", "", "", "Kato"},
        {"multi-byte, cut at a character", "Zoë Łukasz", "Zoë Łuka", "Zoë Łuka"},
        {"seven two-byte characters fit", "ÉÉÉÉÉÉÉ", "ÉÉÉÉÉÉÉ", "ÉÉÉÉÉÉÉ"},
        {"four-byte characters", "🙂🙂🙂🙂🙂🙂🙂🙂🙂", "🙂🙂🙂🙂🙂🙂🙂🙂",
         "🙂🙂🙂🙂🙂🙂🙂🙂"},
        {"malformed bytes never stored", "ab\xff\xfe", "ab\xEF\xBF\xBD\xEF\xBF\xBD", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene s;
        // A name stored beforehand shows that an empty field leaves the old one in place instead
        // of erasing it.
        s.settings.SetString("NickName", "Kato");
        Ecs::MenuController& menu = s.Open();
        s.engine.scene.Get(s.nickName).textField()->text = c.typed;
        menu.OldStartLevel();
        EXPECT_EQ(s.engine.scene.Get(s.nickName).textField()->text, c.field);
        EXPECT_EQ(s.settings.GetString("NickName", "Player"), c.stored);
        // Unlike StartLevel, this start gives no haptic answer.
        EXPECT_TRUE(s.haptics.Played().empty());
    }
}

TEST(MenuController, TheAlternativeStartPlaysTheStoredLevelOfThePickedType) {
    struct Case {
        int selected;
        const char* key;
        int stored;
        std::string level;
    };
    // Types 0 to 2 have a progress key each. The stored value is clamped to the list and does not
    // repeat the last levels as StartLevel does: 99 plays level 20 here, where the repeating rule
    // would give 18. The last case stores 6 under the random key to show that an unknown type does
    // not read it.
    const Case cases[] = {
        {3, nullptr, 0, "Level0"},  // random, nothing stored
        {1, "CurrentLevelArcher", 4, "Level4"},
        {0, "CurrentLevelSword", 99, "Level20"},  // clamped to the list
        {2, "CurrentLevelWizard", -2, "Level0"},
        {7, "CurrentLevelRandom", 6, "Level0"},  // no such unit type: the first level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        MenuScene s;
        if (c.key) s.settings.SetInt(c.key, c.stored);
        Ecs::MenuController& menu = s.Open();
        // Set directly and not through SelectUnit, so that even the unknown type 7 reaches the
        // start unchanged.
        menu.selectedUnit = c.selected;
        menu.OldStartLevel();
        s.Frame();
        EXPECT_EQ(s.CarriedLevel(), c.level);
    }
}

TEST(MenuController, ExactlyOneScreenShowsAfterEachSwitch) {
    MenuScene s;
    Ecs::MenuController& menu = s.Open();
    struct Case {
        void (Ecs::MenuController::*open)();
        bool menu, shop, settings;
    };
    // The cases run in turn on one menu, so each starts from the screen the one before left open.
    // The order covers shop to settings and settings to shop, as well as the ways through the menu
    // screen.
    const Case cases[] = {{&Ecs::MenuController::OpenShop, false, true, false},
                          {&Ecs::MenuController::OpenSettings, false, false, true},
                          {&Ecs::MenuController::OpenMenu, true, false, false},
                          {&Ecs::MenuController::OpenSettings, false, false, true},
                          {&Ecs::MenuController::OpenShop, false, true, false}};
    for (const Case& c : cases) {
        (menu.*c.open)();
        EXPECT_EQ(s.engine.scene.ActiveSelf(s.menuScreen), c.menu);
        EXPECT_EQ(s.engine.scene.ActiveSelf(s.shopScreen), c.shop);
        EXPECT_EQ(s.engine.scene.ActiveSelf(s.settingsScreen), c.settings);
    }
}

TEST(MenuController, TogglesShowAndStoreTheirSettings) {
    MenuScene s;
    // Written before Open, because the switches take their state from the store when the menu
    // starts.
    s.settings.SetInt("Vibration", 0);
    s.settings.SetInt("AoeCircles", 1);
    Ecs::MenuController& menu = s.Open();
    // The stored values, not the authored ones, are shown.
    EXPECT_FALSE(s.engine.scene.Get(s.vibration).toggle()->isOn);
    EXPECT_TRUE(s.engine.scene.Get(s.aoe).toggle()->isOn);
    EXPECT_TRUE(s.engine.scene.Get(s.aoePlayer).toggle()->isOn);  // nothing stored: its default, on

    // Changing the switch from code stores nothing by itself; the operation called next reads its
    // state and writes it.
    s.engine.scene.Get(s.vibration).toggle()->isOn = true;
    menu.ChangeVibration();
    s.engine.scene.Get(s.aoe).toggle()->isOn = false;
    menu.ChangeAoeType();
    s.engine.scene.Get(s.aoePlayer).toggle()->isOn = false;
    menu.ChangeAoePlayerType();
    // The fallback of -1 is a value the menu does not write here, so a key that was never stored
    // cannot pass for a 0 or 1.
    EXPECT_EQ(s.settings.GetInt("Vibration", -1), 1);
    EXPECT_EQ(s.settings.GetInt("AoeCircles", -1), 0);
    EXPECT_EQ(s.settings.GetInt("AoeCirclesPlayer", -1), 0);
}

TEST(MenuController, ThePlaceholderShowsWhileTheNicknameFieldIsLeftEmpty) {
    MenuScene s;
    s.Open();
    auto* field = s.engine.GetBehaviour<Platform::TextFieldControl>(s.nickName);
    Platform::DeliverTap(s.engine, s.nickName);
    EXPECT_FALSE(s.engine.scene.ActiveSelf(s.placeholder));  // typing hides it
    Platform::DeliverTap(s.engine, {});                      // a tap elsewhere leaves the field
    EXPECT_TRUE(s.engine.scene.ActiveSelf(s.placeholder));
    // The field has to be entered again before typing, since the tap elsewhere has left it.
    Platform::DeliverTap(s.engine, s.nickName);
    field->Type("Juno");
    Platform::DeliverTap(s.engine, {});
    EXPECT_FALSE(s.engine.scene.ActiveSelf(s.placeholder));
}

TEST(MenuController, TappingAShopModelPicksItsTypeAndLightsOnlyIt) {
    MenuScene s;
    Ecs::MenuController& menu = s.Open();
    Platform::ObjectRef models[3];
    for (int type = 0; type < 3; ++type) {
        models[type] = s.engine.CreateObject({.name = "Shop" + std::to_string(type), .parent = s.shopScreen});
        Platform::ObjectRef effect = s.engine.CreateObject({.name = "Selection", .parent = models[type]});
        // The effects start out playing, so that the check after the first frame proves they were
        // stopped and not merely never started.
        s.engine.scene.Get(effect).Add(Platform::ParticleEffect{.playing = true});
        auto& model = s.engine.AddBehaviour<Ecs::UnitMenuController>(models[type]);
        // The link to the menu and the type have to be set before the frame below, in which the
        // model starts and uses them to register.
        model.menuController = menu.self();
        model.unitType = type;
    }
    s.engine.scene.SetActive(s.shopScreen, true);
    s.Frame();  // the models start: their effects stop and they offer themselves to the menu
    auto playing = [&](int type) {
        return s.engine.scene.Get(s.engine.scene.Child(models[type], 0)).particles()->playing;
    };
    EXPECT_FALSE(playing(0) || playing(1) || playing(2));

    Platform::DeliverTap(s.engine, models[1]);
    EXPECT_EQ(menu.selectedUnit, 1);
    EXPECT_TRUE(playing(1));
    EXPECT_FALSE(playing(0) || playing(2));
    // Model 1 is still lit at this point, so this also checks that a pick without a model puts out
    // the earlier one.
    menu.SelectUnit(3);  // random lights no model
    EXPECT_EQ(menu.selectedUnit, 3);
    EXPECT_FALSE(playing(0) || playing(1) || playing(2));
}

TEST(MenuController, SoundAndMusicTogglesShowStoreAndMuteTheirBuses) {
    using Platform::AudioBus;
    struct Case {
        const char* name;
        int sound, music;  // stored before the menu starts; -1 for nothing stored
        bool soundOn, musicOn;
    };
    const Case cases[] = {
        {"nothing stored: both on", -1, -1, true, true},
        {"sound off", 0, 1, false, true},
        {"music off", -1, 0, true, false},
        {"both off", 0, 0, false, false},
        {"an edited file's 2 counts as on", 2, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuScene s;
        if (c.sound >= 0) s.settings.SetInt("Sound", c.sound);
        if (c.music >= 0) s.settings.SetInt("Music", c.music);
        // Used after the start, after the taps and after the restart, so that switch, bus and
        // music track are checked together at each stage. The track stays "menu" even with music
        // off, because the setting mutes the bus and does not stop the music.
        auto expect = [&](bool soundOn, bool musicOn) {
            EXPECT_EQ(s.engine.scene.Get(s.sound).toggle()->isOn, soundOn);
            EXPECT_EQ(s.engine.scene.Get(s.music).toggle()->isOn, musicOn);
            EXPECT_EQ(s.audio.Muted(AudioBus::Effects), !soundOn);
            EXPECT_EQ(s.audio.Muted(AudioBus::Music), !musicOn);
            EXPECT_FALSE(s.audio.Muted(AudioBus::Master));  // never the menu's to touch
            EXPECT_EQ(s.audio.Music(), "menu");
        };
        s.Open();
        expect(c.soundOn, c.musicOn);

        // A tap flips each switch, stores 1 or 0 and mutes or unmutes its bus at once.
        s.menu->OpenSettings();
        Platform::DeliverTap(s.engine, s.sound);
        Platform::DeliverTap(s.engine, s.music);
        // A stored 2 counts as on, so the first tap turns it into 0 and not into 1.
        EXPECT_EQ(s.settings.GetInt("Sound", -1), c.soundOn ? 0 : 1);
        EXPECT_EQ(s.settings.GetInt("Music", -1), c.musicOn ? 0 : 1);
        expect(!c.soundOn, !c.musicOn);

        // The next start of the menu shows and applies what was stored, not the authored state.
        s.audio.SetMuted(AudioBus::Effects, false);
        s.audio.SetMuted(AudioBus::Music, false);
        s.audio.StopMusic();
        s.Open();
        expect(!c.soundOn, !c.musicOn);
    }
}

TEST(MenuController, ButtonsTapAndSwitchesClickFromTheInterface) {
    struct Case {
        const char* operation;
        Platform::OperationArgument argument;
        const char* sound;
    };
    // Operations are called by name, as the interface does, so renaming one in the menu breaks
    // this table at run time and not at compile time. The navigation and start buttons share one
    // sound, the five switches another.
    const Case cases[] = {
        {"OpenShop", {}, "menuTap"},
        {"OpenSettings", {}, "menuTap"},
        {"OpenMenu", {}, "menuTap"},
        {"SelectUnit", 1, "menuTap"},
        {"OldStartLevel", {}, "menuTap"},
        {"StartLevel", {}, "menuTap"},
        {"ChangeVibration", {}, "menuToggle"},
        {"ChangeAoeType", {}, "menuToggle"},
        {"ChangeAoePlayerType", {}, "menuToggle"},
        {"ChangeSound", {}, "menuToggle"},
        {"ChangeMusic", {}, "menuToggle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        MenuScene s;
        s.Open();
        // Opening the menu makes the audio record things of its own, such as the music, so both
        // records are emptied to leave just what the operation causes.
        s.audio.Clear();
        s.heard.plays.clear();
        s.engine.Call(s.menu->self(), c.operation, c.argument);
        // Compares the whole map, so a second sound or a repeat of the right one fails as well as
        // a missing one.
        EXPECT_EQ(s.audio.Counts(), (std::map<std::string, int, std::less<>>{{c.sound, 1}}));
        ASSERT_EQ(s.heard.plays.size(), 1u);
        EXPECT_EQ(s.heard.plays[0].priority, Platform::SoundPriority::Interface);
        EXPECT_FALSE(s.heard.plays[0].positional);
    }
}
