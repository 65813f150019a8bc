// The whole loop with the bundled data: menu, start, game, result screen, back
// to the menu, with the level object carried over and removed at the end.
#include <gtest/gtest.h>

#include "platform/AnalyticsEvent.h"
#include "platform/conversion/Conversion.h"
#include "content/GameData.h"
#include "game/components/Records.h"
#include "game/frame/ECSGameController.h"
#include "content/GameBehaviours.h"
#include "menu/MenuController.h"
#include "platform/ui/Controls.h"

using namespace Platform;

namespace {

// Each test gets its own engine, with settings in memory and with analytics and audio that record
// what they are asked to do. SetUp leaves the menu scene loaded and one frame old, which is the
// state the tests start from.
class SceneFlow : public ::testing::Test {
protected:
    void SetUp() override {
        BehaviourRegistry registry;
        Ecs::RegisterGameBehaviours(registry);
        Content::DataErrors errors;
        // The data has to be loaded before the scenes are registered from it. A failed assertion
        // in SetUp makes the framework skip the test body, so no test runs on half-loaded data.
        ASSERT_TRUE(Content::LoadGameData(engine, registry, THRONG_DEFAULT_DATA_DIR, data, errors));
        Content::RegisterScenes(engine, data);
        engine.LoadSceneNow(Content::kMenuScene);
        Frame();
    }
    void Frame() { engine.Frame(1.0f / 60); }

    // Gives the first match on an object that is not a template, or null. The tests call it again
    // after a scene change instead of keeping the pointer.
    template <class B>
    B* Find() {
        for (ObjectRef ref : engine.scene.Objects())
            if (!engine.scene.Get(ref).isTemplate)
                if (auto* b = engine.GetBehaviour<B>(ref)) return b;
        return nullptr;
    }
    // Taps the control on screen bound to the operation, as a player would.
    void Tap(const std::string& operation) {
        for (ObjectRef ref : engine.scene.Objects()) {
            auto* button = engine.scene.Get(ref).isTemplate ? nullptr : engine.GetBehaviour<Button>(ref);
            // A control on a hidden screen may be bound to the same operation, so it must also be
            // active up through its parents. The loop ends at the first tap, because a tap can
            // change the objects being walked.
            if (button && button->operation == operation && engine.scene.ActiveInHierarchy(ref)) {
                DeliverTap(engine, ref);
                return;
            }
        }
        // A fatal failure returns from this helper only; the calling test carries on and is marked
        // as failed.
        FAIL() << "no control on screen for " << operation;
    }
    std::string LevelLabel() {
        auto* menu = Find<Ecs::MenuController>();
        // An empty text when there is no menu turns a missing screen into a readable mismatch
        // instead of a null access.
        return menu ? engine.scene.Get(menu->levelIdText.object).text()->text : "";
    }
    // Finds the object flagged to outlive a scene change, or a null reference. It takes the first
    // one, so it relies on the level being the only such object.
    ObjectRef Carried() {
        for (ObjectRef ref : engine.scene.Objects())
            if (!engine.scene.Get(ref).isTemplate && engine.scene.Get(ref).keepAlive) return ref;
        return {};
    }

    // The engine is given pointers to these three, so they are declared before it and destroyed
    // after it.
    MemorySettingsStore settings;
    RecordingAnalytics analytics;
    RecordingAudio audio;
    Engine engine{EngineServices{.settings = &settings, .analytics = &analytics, .audio = &audio}, 5};
    Content::GameData data;
};

}  // namespace

TEST_F(SceneFlow, MenuStartGameResultAndBackWithTheLevelCarriedAcross) {
    EXPECT_EQ(LevelLabel(), "LEVEL 1");
    Tap("StartLevel");
    Frame();  // the game scene is built at the end of this frame
    ASSERT_EQ(engine.ActiveScene(), Content::kGameScene);
    const ObjectRef level = Carried();
    ASSERT_FALSE(level.IsNull());
    EXPECT_EQ(engine.scene.Get(level).name, "level_00");
    Frame();
    auto* controller = Find<Ecs::ECSGameController>();
    ASSERT_TRUE(controller && controller->world);
    EcsWorld& world = *controller->world;
    // The level object was converted to an entity during the frame above; the component on that
    // entity must point back to the same object.
    const Entity levelEntity = engine.GetBehaviour<ConvertToEntity>(level)->ConvertedEntity();
    EXPECT_EQ(world.Get<Ecs::LevelControllerComponent>(levelEntity).levelObject, level);

    // Puts the win into the world by hand, so the result flow runs without a level being played
    // out.
    world.Get<Ecs::WinEvent>(world.NewEntity());
    Frame();
    // The stored level counts from 0: a stored 1 is shown as "LEVEL 2" in the menu and loads
    // level_01, as checked further down.
    EXPECT_EQ(settings.GetInt("CurrentLevel", 0), 1);
    EXPECT_FALSE(engine.scene.Exists(level));  // removed at the end of the level
    EXPECT_TRUE(Find<Ecs::ECSGameController>()->world) << "the game runs on behind the result screen";
    ASSERT_EQ(analytics.Events().size(), 2u);
    EXPECT_EQ(analytics.Events()[1].name, "game_finished");

    Tap("Restart");
    Frame();
    EXPECT_EQ(engine.ActiveScene(), Content::kMenuScene);
    EXPECT_EQ(Find<Ecs::ECSGameController>(), nullptr);
    Frame();  // the menu starts
    EXPECT_EQ(LevelLabel(), "LEVEL 2");
    Tap("StartLevel");
    Frame();
    EXPECT_EQ(engine.scene.Get(Carried()).name, "level_01");
}

TEST_F(SceneFlow, TheSettingsScreensSoundAndMusicSwitchesShowStoreAndMuteTheirBus) {
    struct Case {
        const char* operation;
        const char* key;
        AudioBus bus;
    };
    for (const Case& c :
         {Case{"ChangeSound", "Sound", AudioBus::Effects}, Case{"ChangeMusic", "Music", AudioBus::Music}}) {
        SCOPED_TRACE(c.key);
        // Stored before the scene is loaded, because the menu applies the setting as it starts.
        // Loading the scene again gives the second case a fresh menu.
        settings.SetInt(c.key, 0);
        engine.LoadSceneNow(Content::kMenuScene);
        Frame();
        EXPECT_EQ(audio.Music(), "menu");
        EXPECT_TRUE(audio.Muted(c.bus));
        Tap("OpenSettings");
        ObjectRef control;
        // Runs after the settings screen is opened, since a switch that is not yet active would be
        // passed over.
        for (ObjectRef ref : engine.scene.Objects())
            if (auto* t = engine.scene.Get(ref).isTemplate ? nullptr : engine.GetBehaviour<ToggleControl>(ref))
                if (t->operation == c.operation && engine.scene.ActiveInHierarchy(ref)) control = ref;
        ASSERT_FALSE(control.IsNull()) << "no switch on the settings screen for " << c.operation;
        EXPECT_FALSE(engine.scene.Get(control).toggle()->isOn) << "the stored 0 shows";
        // Forgets the sounds made by opening the screen, so that the count below covers this one
        // tap.
        audio.Clear();
        DeliverTap(engine, control);
        // The default of -1 tells a key that was never stored from a stored 0.
        EXPECT_EQ(settings.GetInt(c.key, -1), 1);
        EXPECT_FALSE(audio.Muted(c.bus));
        EXPECT_EQ(audio.Count("menuToggle"), 1);
    }
}
