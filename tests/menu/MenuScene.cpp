/*
 * Builds the menu scene that the tests drive. The constructor makes the templates and registers
 * two scene builders; nothing of the menu exists until Open loads scene 0 and runs a frame. The
 * scene 0 builder creates the objects, wires them into a MenuController and stores their handles
 * in the fixture's members, which the tests then read. CarriedLevel and CountRoots inspect the
 * engine's object list afterwards, skipping templates so that only real instances count.
 */
#include "menu/MenuScene.h"

#include "platform/ui/Controls.h"

namespace MenuTest {

using namespace Platform;

// The engine gets pointers to settings, haptics and audio. The class declares these before engine,
// so they are built first and destroyed last; keep that order.
MenuScene::MenuScene(int levels, int tips)
    : engine(EngineServices{.settings = &settings, .haptics = &haptics, .audio = &audio}) {
    std::vector<TemplateRef> levelTemplates;
    for (int i = 0; i < levels; ++i) levelTemplates.push_back(engine.CreateTemplate("Level" + std::to_string(i)));
    std::vector<TemplateRef> tipTemplates;
    for (int i = 0; i < tips; ++i) tipTemplates.push_back(engine.CreateTemplate("Tip" + std::to_string(i)));
    std::vector<TemplateRef> previews;
    for (const char* name : {"PreviewSword", "PreviewArcher", "PreviewWizard"}) {
        previews.push_back(engine.CreateTemplate(name));
        // Authored turned, so a test can tell the template's own rotation.
        engine.scene.SetLocalRotation(previews.back().object, Quat(glm::radians(Vec3(0, 180, 0))));
    }

    // The template lists are captured by copy because the constructor's locals are gone by the
    // time Open loads the scene. Capturing `this` ties the builder to this object's address.
    engine.RegisterScene(0, [this, levelTemplates, tipTemplates, previews](Engine& e) {
        ObjectRef ui = e.CreateObject({.name = "MenuUI"});
        e.scene.Get(ui).Add(Canvas{});
        menuScreen = e.CreateObject({.name = "MenuScreen", .parent = ui});
        shopScreen = e.CreateObject({.name = "Shop", .active = false});
        settingsScreen = e.CreateObject({.name = "SettingsScreen", .parent = ui, .active = false});
        levelLabel = e.CreateObject({.name = "LevelLabel", .parent = menuScreen});
        e.scene.Get(levelLabel).Add(TextLabel{});
        nickName = e.CreateObject({.name = "NickName", .parent = menuScreen});
        e.scene.Get(nickName).Add(TextField{});
        placeholder = e.CreateObject({.name = "Placeholder", .parent = nickName});
        ObjectRef holder = e.CreateObject({.name = "Controller", .parent = ui});
        auto& m = e.AddBehaviour<Ecs::MenuController>(holder);
        // Creates one switch under the settings screen, with its starting state and the name of
        // the controller operation it calls.
        auto toggle = [&](const char* name, bool on, const char* operation) {
            ObjectRef t = e.CreateObject({.name = name, .parent = settingsScreen});
            e.scene.Get(t).Add(Toggle{on});
            auto& control = e.AddBehaviour<ToggleControl>(t);
            control.target = m.self();
            control.operation = operation;
            return t;
        };
        vibration = toggle("Vibration", true, "ChangeVibration");
        aoe = toggle("AoeCircles", false, "ChangeAoeType");
        aoePlayer = toggle("AoeCirclesPlayer", true, "ChangeAoePlayerType");
        sound = toggle("Sound", true, "ChangeSound");
        music = toggle("Music", true, "ChangeMusic");
        m._vibration = ToggleRef{vibration};
        m._aoeCircles = ToggleRef{aoe};
        m._aoeCirclesPlayer = ToggleRef{aoePlayer};
        m._sound = ToggleRef{sound};
        m._music = ToggleRef{music};
        m.nickNameInput = TextFieldRef{nickName};
        m.levelIdText = TextLabelRef{levelLabel};
        m.menuScreen = menuScreen;
        m.shopScreen = shopScreen;
        m.settingsScreen = settingsScreen;
        m.nickNamePlaceholder = placeholder;
        m.unitTips = tipTemplates;
        m.units = previews;
        m.unitsPos = {Vec3(0.5f, 0, -3)};
        // All four lists hold the same templates, so a level's name does not tell which list it
        // was picked from.
        m.levelsRandom = m.levelsSword = m.levelsArcher = m.levelsWizard = levelTemplates;
        auto& field = e.AddBehaviour<TextFieldControl>(nickName);
        field.target = m.self();
        field.operation = "ToggleNicknameText";
        // Null until this builder has run, so tests must call Open before using menu.
        menu = &m;
    });
    engine.RegisterScene(1, [](Engine& e) { e.CreateObject({.name = "GameController"}); });
}

Ecs::MenuController& MenuScene::Open() {
    engine.LoadSceneNow(0);
    Frame();
    return *menu;
}

std::string MenuScene::CarriedLevel() {
    for (ObjectRef ref : engine.scene.Objects()) {
        const SceneObject& o = engine.scene.Get(ref);
        // Returns the first match, so it expects at most one kept object that is not a template.
        if (!o.isTemplate && o.keepAlive) return o.name;
    }
    return "";
}

int MenuScene::CountRoots(const std::string& prefix) {
    int n = 0;
    for (ObjectRef ref : engine.scene.Objects()) {
        const SceneObject& o = engine.scene.Get(ref);
        // rfind with position 0 can match only at the start of the name. The test is by prefix, so
        // "Tip1" would also count "Tip10".
        if (!o.isTemplate && o.name.str().rfind(prefix, 0) == 0) ++n;
    }
    return n;
}

}  // namespace MenuTest
