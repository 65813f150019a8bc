/*
 * Runs the menu on a few stored values. Start reads "CurrentLevel" once and derives from it the
 * label, the preview model, the tip and currentLvl, which StartLevel later passes to Launch.
 * SelectUnit sets selectedUnit, which OldStartLevel reads and StartLevel ignores. Both start
 * actions end in Launch, which creates the level and loads the next scene. The Change handlers
 * write their toggle to the settings store through StoreToggle; the sound and music ones then call
 * ApplySoundSettings, which reads that store, so the write has to come first.
 */
#include "menu/MenuController.h"

#include <algorithm>

#include "menu/UnitMenuController.h"
#include "platform/Utf8.h"
#include "platform/scene/Engine.h"

namespace Ecs {

namespace {

// Stored levels from this one on replay the last three templates in turn.
constexpr int kFirstCycledLevel = 21;
// Both constants are multiples of 3, so a cycled index keeps its unit type: 21, 22 and 23 play 18,
// 19 and 20, and 24 plays 18 again.
constexpr int kFirstLevelOfCycle = 18;

// Keeps a key together with the value used while nothing is stored, so the toggle on screen and
// the mute state fall back to the same default.
struct ToggleSetting {
    const char* key;
    int defaultValue;
};
constexpr ToggleSetting kVibration{"Vibration", 1};
constexpr ToggleSetting kAoeCircles{"AoeCircles", 0};
constexpr ToggleSetting kAoeCirclesPlayer{"AoeCirclesPlayer", 1};
constexpr ToggleSetting kSound{"Sound", 1};
constexpr ToggleSetting kMusic{"Music", 1};

constexpr const char* kTapSound = "menuTap";
constexpr const char* kToggleSound = "menuToggle";
constexpr const char* kMenuMusic = "menu";

}  // namespace

// Built on the first call and shared afterwards. The strings are separate from the method names,
// so renaming a method leaves its entry's name as it was.
const Platform::OperationTable<MenuController>& MenuController::Operations() {
    static const Platform::OperationTable<MenuController> table{{
        {"StartLevel", &MenuController::StartLevel},
        {"OldStartLevel", &MenuController::OldStartLevel},
        {"OpenMenu", &MenuController::OpenMenu},
        {"OpenShop", &MenuController::OpenShop},
        {"OpenSettings", &MenuController::OpenSettings},
        {"ToggleNicknameText", &MenuController::ToggleNicknameText},
        {"ChangeVibration", &MenuController::ChangeVibration},
        {"ChangeAoeType", &MenuController::ChangeAoeType},
        {"ChangeAoePlayerType", &MenuController::ChangeAoePlayerType},
        {"ChangeSound", &MenuController::ChangeSound},
        {"ChangeMusic", &MenuController::ChangeMusic},
        {"SelectUnit", &MenuController::SelectUnit},
    }};
    return table;
}

int MenuController::UnitTypeOf(int storedLevel) {
    // Every stored value, negative ones from an edited file too, maps to a unit
    // type that has a preview and a level list.
    return ((storedLevel % 3) + 3) % 3;
}

// Negative values pass through unchanged, so callers have to check or clamp the result before
// indexing with it.
int MenuController::LevelIndexOf(int storedLevel) {
    return storedLevel >= kFirstCycledLevel ? kFirstLevelOfCycle + UnitTypeOf(storedLevel) : storedLevel;
}

void MenuController::ApplySoundSettings(Platform::Engine& engine) {
    Platform::ISettingsStore& settings = engine.settings();
    // Only a stored 0 mutes; Start shows the toggles by the same rule, so the screen and the buses
    // agree.
    engine.audio().SetMuted(Platform::AudioBus::Effects, settings.GetInt(kSound.key, kSound.defaultValue) == 0);
    engine.audio().SetMuted(Platform::AudioBus::Music, settings.GetInt(kMusic.key, kMusic.defaultValue) == 0);
}

void MenuController::Start() {
    Platform::Engine& e = engine();
    Platform::Scene& scene = e.scene;
    e.time.targetFrameRate = 60;

    const int stored = e.settings().GetInt("CurrentLevel", 0);
    currentLvl = LevelIndexOf(stored);
    // The label counts from 1 and shows the stored level, not the cycled one: a stored 25 reads
    // "LEVEL 26" while currentLvl is 19. The sum is done in long long because adding 1 to the
    // largest int would overflow.
    if (scene.Exists(levelIdText))
        if (auto* label = scene.Get(levelIdText.object).text())
            label->text = "LEVEL " + std::to_string(static_cast<long long>(stored) + 1);

    const int unitType = UnitTypeOf(stored);
    if (static_cast<std::size_t>(unitType) < units.size() && !unitsPos.empty() && scene.Exists(units[unitType].object))
        e.Instantiate(units[unitType],
                      {.position = unitsPos[0], .rotation = scene.LocalRotation(units[unitType].object)});

    // Unlike Launch, this does not clamp: an index below 0 or past the last tip shows no tip at
    // all.
    if (currentLvl >= 0 && static_cast<std::size_t>(currentLvl) < unitTips.size() &&
        scene.Exists(unitTips[currentLvl].object) && scene.Exists(menuScreen)) {
        const ObjectRef tip = e.Instantiate(unitTips[currentLvl], {.parent = menuScreen, .worldPose = false});
        scene.SetLocalPosition(tip, Vec3(0, -750, 0));
    }

    // The toggles show what is stored, so a setting switched off stays off
    // on screen after the next start.
    for (auto [toggle, setting] :
         {std::pair{_vibration, kVibration}, std::pair{_aoeCircles, kAoeCircles},
          std::pair{_aoeCirclesPlayer, kAoeCirclesPlayer}, std::pair{_sound, kSound}, std::pair{_music, kMusic}})
        if (scene.Exists(toggle))
            if (auto* t = scene.Get(toggle.object).toggle())
                t->isOn = e.settings().GetInt(setting.key, setting.defaultValue) != 0;

    // Muted before the music starts, so a player who turned it off never hears its first beat.
    ApplySoundSettings(e);
    e.audio().PlayMusic(kMenuMusic);
}

void MenuController::PlayInterface(const char* sound) {
    engine().audio().Play(sound, {.priority = Platform::SoundPriority::Interface});
}

// An index outside the list plays its nearest end: with five levels, 7 plays the one at 4 and -1
// the one at 0. The level is created while the menu is still loaded, so it is marked with
// KeepAlive before the scene changes.
void MenuController::Launch(const std::vector<TemplateRef>& list, int index) {
    if (list.empty()) return;  // nothing to play: the menu stays
    const int last = static_cast<int>(list.size()) - 1;
    Platform::Engine& e = engine();
    const ObjectRef level = e.Instantiate(list[std::clamp(index, 0, last)], {.worldPose = false});
    e.KeepAlive(level);
    e.LoadScene(1);
}

void MenuController::StartLevel() {
    // Answers the tap whatever the vibration setting says.
    engine().haptics().Play(Platform::HapticPattern::Selection);
    PlayInterface(kTapSound);
    Launch(levelsRandom, currentLvl);
}

// Each unit type has its own list and its own progress key. An unknown selectedUnit falls back to
// the first level of levelsRandom.
void MenuController::OldStartLevel() {
    Platform::Engine& e = engine();
    PlayInterface(kTapSound);
    const std::vector<TemplateRef>* list = &levelsRandom;
    int index = 0;
    switch (selectedUnit) {
        case kSword: list = &levelsSword, index = e.settings().GetInt("CurrentLevelSword", 0); break;
        case kArcher: list = &levelsArcher, index = e.settings().GetInt("CurrentLevelArcher", 0); break;
        case kWizard: list = &levelsWizard, index = e.settings().GetInt("CurrentLevelWizard", 0); break;
        case kRandomUnitType: index = e.settings().GetInt("CurrentLevelRandom", 0); break;
        default: break;
    }
    if (e.scene.Exists(nickNameInput))
        if (auto* field = e.scene.Get(nickNameInput.object).textField()) {
            // Counted in characters and never cut inside one; what is stored is valid UTF-8.
            std::string name = Platform::Utf8::Sanitize(field->text);
            // A name of exactly eight characters comes out of Prefix unchanged; a longer one loses
            // its tail, and the field is set to the shortened text.
            if (Platform::Utf8::Length(name) >= kNickNameLength) name = Platform::Utf8::Prefix(name, kNickNameLength);
            field->text = name;
            // An empty field leaves the previously stored nickname in place.
            if (!name.empty()) e.settings().SetString("NickName", name);
        }
    Launch(*list, index);
}

// Sets all three screens on each call, so opening one also closes the others; a screen that does
// not exist is skipped.
void MenuController::ShowScreens(bool menu, bool shop, bool settings) {
    Platform::Scene& scene = engine().scene;
    for (auto [screen, shown] :
         {std::pair{menuScreen, menu}, std::pair{shopScreen, shop}, std::pair{settingsScreen, settings}})
        if (scene.Exists(screen)) scene.SetActive(screen, shown);
}

void MenuController::OpenMenu() {
    PlayInterface(kTapSound);
    ShowScreens(true, false, false);
}
void MenuController::OpenShop() {
    PlayInterface(kTapSound);
    ShowScreens(false, true, false);
}
void MenuController::OpenSettings() {
    PlayInterface(kTapSound);
    ShowScreens(false, false, true);
}

void MenuController::ToggleNicknameText(bool isOn) {
    if (engine().scene.Exists(nickNamePlaceholder)) engine().scene.SetActive(nickNamePlaceholder, isOn);
}

// Stores the state the toggle has now, so it must already have flipped when a Change handler runs.
// If the toggle is gone, the stored value stays as it was.
void MenuController::StoreToggle(ToggleRef toggle, const char* key) {
    Platform::Engine& e = engine();
    if (!e.scene.Exists(toggle)) return;
    if (auto* t = e.scene.Get(toggle.object).toggle()) e.settings().SetInt(key, t->isOn ? 1 : 0);
}

void MenuController::ChangeVibration() {
    StoreToggle(_vibration, kVibration.key);
    PlayInterface(kToggleSound);
}
void MenuController::ChangeAoeType() {
    StoreToggle(_aoeCircles, kAoeCircles.key);
    PlayInterface(kToggleSound);
}
void MenuController::ChangeAoePlayerType() {
    StoreToggle(_aoeCirclesPlayer, kAoeCirclesPlayer.key);
    PlayInterface(kToggleSound);
}
// Applied before the click plays: switching sound on is heard, switching it off is not.
void MenuController::ChangeSound() {
    StoreToggle(_sound, kSound.key);
    ApplySoundSettings(engine());
    PlayInterface(kToggleSound);
}
void MenuController::ChangeMusic() {
    StoreToggle(_music, kMusic.key);
    ApplySoundSettings(engine());
    PlayInterface(kToggleSound);
}

void MenuController::SelectUnit(int unitType) {
    PlayInterface(kTapSound);
    // Kept even when it is outside 0 to 2: kRandomUnitType is 3 and has no model, so picking it
    // just turns the effects off.
    selectedUnit = unitType;
    // Slots are filled by the models' own Start, so one that has not registered does not resolve
    // and is passed over.
    for (BehaviourRef slot : spawnedUnitControllers)
        if (auto* model = engine().Resolve<UnitMenuController>(slot)) model->Chosed(false);
    if (unitType >= 0 && unitType <= 2)
        if (auto* model = engine().Resolve<UnitMenuController>(spawnedUnitControllers[unitType])) model->Chosed(true);
}

}  // namespace Ecs
