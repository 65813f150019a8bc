// The menu's interface: shows the next level's number and the unit type it is
// played with, starts it, switches between the main, shop and settings
// screens, stores the settings toggles and the nickname, and keeps the unit
// type picked in the shop. It plays the menu's music, a tap sound for its
// buttons and a toggle sound for its switches, and mutes the effects and the
// music as the "Sound" and "Music" settings say.
#pragma once

#include <array>

#include "game/components/RecordTypes.h"
#include "platform/scene/Behaviour.h"

namespace Ecs {

using Platform::TextFieldRef;
using Platform::ToggleRef;

class MenuController : public Platform::BehaviourOf<MenuController> {
public:
    // Authored.
    ToggleRef _vibration;
    ToggleRef _aoeCircles;
    ToggleRef _aoeCirclesPlayer;
    ToggleRef _sound;
    ToggleRef _music;
    TextFieldRef nickNameInput;
    TextLabelRef levelIdText;
    ObjectRef menuScreen;  // also the parent of the level tip
    ObjectRef settingsScreen;
    ObjectRef shopScreen;
    ObjectRef nickNamePlaceholder;
    std::vector<TemplateRef> unitTips;      // by level index; none past the end
    std::vector<TemplateRef> units;         // preview models by unit type
    std::vector<Vec3> unitsPos;             // [0]: where the preview stands
    std::vector<TemplateRef> levelsRandom;  // the levels in playing order
    std::vector<TemplateRef> levelsSword;
    std::vector<TemplateRef> levelsArcher;
    std::vector<TemplateRef> levelsWizard;

    // Set by code.
    std::array<BehaviourRef, 3> spawnedUnitControllers{};  // the shop's models by unit type
    int selectedUnit = kRandomUnitType;
    int currentLvl = 0;

    static constexpr int kRandomUnitType = 3;
    static constexpr int kNickNameLength = 8;  // characters, not bytes

    static const Platform::OperationTable<MenuController>& Operations();

    void Start() override;

    void StartLevel();
    void OldStartLevel();
    void OpenMenu();
    void OpenShop();
    void OpenSettings();
    void ToggleNicknameText(bool isOn);
    void ChangeVibration();
    void ChangeAoeType();
    void ChangeAoePlayerType();
    void ChangeSound();
    void ChangeMusic();
    void SelectUnit(int unitType);

    // The unit type a stored level is played with: 0, 1 or 2 for every value.
    static int UnitTypeOf(int storedLevel);
    // The level template index the start action plays for a stored level.
    static int LevelIndexOf(int storedLevel);
    // Mutes the effects and the music buses as the stored "Sound" and "Music" say.
    static void ApplySoundSettings(Platform::Engine& engine);

private:
    void Launch(const std::vector<TemplateRef>& list, int index);
    void StoreToggle(ToggleRef toggle, const char* key);
    void ShowScreens(bool menu, bool shop, bool settings);
    void PlayInterface(const char* sound);
};
THRONG_REFLECT(MenuController, _vibration, _aoeCircles, _aoeCirclesPlayer, _sound, _music, nickNameInput, levelIdText,
               menuScreen, settingsScreen, shopScreen, nickNamePlaceholder, unitTips, units, unitsPos, levelsRandom,
               levelsSword, levelsArcher, levelsWizard)

}  // namespace Ecs
