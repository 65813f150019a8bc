/*
 * Builds a level template and two scenes in code. RegisterStarterScenes makes the template at once
 * but gives the engine the scene builders as functions, to fill each scene when it loads. It has
 * to run before StartLevel, which finds the template by the name "Level" and the scene by its
 * index.
 */
#include "support/MinimalScenes.h"

#include "platform/conversion/Conversion.h"
#include "game/frame/ECSGameController.h"
#include "game/frame/Providers.h"
#include "support/TestWorld.h"

namespace TestScenes {

using namespace Platform;
using TestSupport::ConvertedObject;

namespace {

void BuildLevelTemplate(Engine& engine) {
    TemplateRef level = engine.CreateTemplate("Level");
    engine.AddBehaviour<ConvertToEntity>(level.object);
    auto& provider = engine.AddBehaviour<Ecs::LevelProvider>(level.object);
    provider.value.playerStartUnitType = Ecs::kSword;
    provider.value.playerUnitsCount = 5;
    provider.value.bounds = 20;
    provider.value.closeToPlayerCof = 0.5f;
    provider.value.enemyCount = {1, 1, 1};
    provider.value.enemyUnitsMin = 3;
    provider.value.enemyUnitsMax = 6;
    provider.value.neutralsCount = 20;
    provider.value.levelObject = level.object;  // the copy points at itself
    engine.AddBehaviour<Ecs::NewObjectEventProvider>(level.object);
}

void BuildMenuScene(Engine& engine) {
    ObjectDesc desc;
    desc.name = "Menu";
    engine.CreateObject(desc);
}

void BuildGameScene(Engine& engine) {
    ObjectDesc controller;
    controller.name = "GameController";
    engine.AddBehaviour<Ecs::ECSGameController>(engine.CreateObject(controller));

    ObjectRef setup = ConvertedObject(engine, {.name = "GameSetup"});
    // The reference is written to again after further CreateObject calls, so it relies on the
    // behaviour staying at the same address while objects are added.
    auto& values = engine.AddBehaviour<Ecs::GameSetupProvider>(setup).value;
    values.playerNames = {"Brutus", "Cassia", "Darius", "Elva", "Fenn", "Greta", "Hale", "Ivo"};
    values.colors = {{66, 135, 245, 255}, {231, 76, 60, 255},  {46, 204, 113, 255},
                     {241, 196, 15, 255}, {155, 89, 182, 255}, {230, 126, 34, 255},
                     {26, 188, 156, 255}, {236, 64, 122, 255}, {121, 85, 72, 255}};
    ObjectRef ui = engine.CreateObject({.name = "UI"});
    values.gamePlayUI = engine.CreateObject({.name = "HUD", .parent = ui});
    values.winUI = engine.CreateObject({.name = "Win", .parent = ui, .active = false});
    values.loseUI = engine.CreateObject({.name = "Lose", .parent = ui, .active = false});

    // The parent comes first because the camera's description names it. The camera's {0, 12, -9}
    // is an offset from that parent, so moving the parent carries the camera with it.
    ObjectRef cameraParent = ConvertedObject(engine, {.name = "CameraParent"});
    engine.AddBehaviour<Ecs::CameraParentProvider>(cameraParent).value.transform = TransformRef{cameraParent};
    ObjectRef camera =
        ConvertedObject(engine, {.name = "Camera", .parent = cameraParent, .localPosition = {0, 12, -9}});
    engine.AddBehaviour<Ecs::CameraProvider>(camera).value.transform = TransformRef{camera};
}

}  // namespace

void RegisterStarterScenes(Engine& engine) {
    BuildLevelTemplate(engine);
    engine.RegisterScene(kMenuScene, BuildMenuScene);
    engine.RegisterScene(kGameScene, BuildGameScene);
}

ObjectRef StartLevel(Engine& engine) {
    ObjectRef level = engine.Instantiate(engine.FindTemplate("Level"));
    // Marked before the scene change is requested, so that the change cannot take the new level
    // away with the old scene's objects.
    engine.KeepAlive(level);
    engine.LoadScene(kGameScene);
    return level;
}

}  // namespace TestScenes
