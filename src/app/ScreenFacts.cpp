/*
 * Reads the running engine's scene and reports it as JSON: what can be tapped on the screen, the
 * unit models and menu state, and where neutral units stand. TapTargets works in screen space,
 * joining canvas panels with 3D models projected through the main camera, while NeutralPositions
 * goes from a game controller to its ECS world and back to scene objects for world positions. The
 * two share no state, and each call builds its result afresh, so positions hold only for the
 * moment of the call.
 */
#include "app/ScreenFacts.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/components/Records.h"
#include "game/frame/ECSGameController.h"
#include "menu/MenuController.h"
#include "menu/UnitMenuController.h"
#include "platform/BuiltForSize.h"
#include "platform/scene/Projection.h"
#include "platform/ui/CanvasItems.h"
#include "platform/ui/Controls.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace App {

using namespace Platform;

nlohmann::ordered_json TapTargets(Engine& engine) {
    using json = nlohmann::ordered_json;
    json controls = json::array();
    std::vector<CanvasItem> items;
    CollectCanvasItems(engine.scene, items);
    for (const CanvasItem& item : items) {
        const SceneObject& o = engine.scene.Get(item.object);
        if (!o.panel() || !o.panel()->tappable) continue;
        std::string operation;
        if (auto* button = engine.GetBehaviour<Button>(item.object))
            operation = button->operation;
        else if (auto* toggle = engine.GetBehaviour<ToggleControl>(item.object))
            operation = toggle->operation;
        else if (auto* field = engine.GetBehaviour<TextFieldControl>(item.object))
            operation = field->operation;
        else
            continue;
        // The size is the panel's own size times the canvas item's scale: a panel 200 wide at
        // scale 0.5 gives w = 100.
        json control = {{"name", o.name},
                        {"operation", operation},
                        {"x", item.position.x},
                        {"y", item.position.y},
                        {"w", o.panel()->size.x * item.scale.x},
                        {"h", o.panel()->size.y * item.scale.y}};
        // The keys isOn and text exist only for objects that carry that part, so a reader must
        // test for them.
        if (o.toggle()) control["isOn"] = o.toggle()->isOn;
        if (o.textField()) control["text"] = o.textField()->text;
        controls.push_back(control);
    }
    json models = json::array();
    // With no main camera the loop skips every object, and shopModels is an empty array, not null.
    const CameraRef camera = FindMainCamera(engine.scene);
    for (ObjectRef ref : engine.scene.Objects()) {
        if (engine.scene.Get(ref).isTemplate || !engine.scene.ActiveInHierarchy(ref) || camera.IsNull()) continue;
        auto* model = engine.GetBehaviour<Ecs::UnitMenuController>(ref);
        if (!model) continue;
        // A little above the feet, which the ground shares: a soldier is small.
        const Vec3 centre = engine.scene.WorldPosition(ref) + Vec3(0, 0.12f, 0);
        const Vec3 at = WorldToScreenPoint(engine.scene, camera, engine.screen, centre);
        models.push_back({{"unitType", model->unitType}, {"x", at.x}, {"y", at.y}});
    }
    // Stays null when no MenuController is found; with several, the last in scene order wins.
    json menu = nullptr;
    for (ObjectRef ref : engine.scene.Objects())
        if (auto* controller =
                engine.scene.Get(ref).isTemplate ? nullptr : engine.GetBehaviour<Ecs::MenuController>(ref))
            menu = {{"selectedUnit", controller->selectedUnit}, {"currentLvl", controller->currentLvl}};
    return json{{"controls", controls}, {"shopModels", models}, {"menu", menu}};
}

nlohmann::ordered_json NeutralPositions(Engine& engine) {
    auto out = nlohmann::ordered_json::array();
    for (ObjectRef ref : engine.scene.Objects()) {
        if (engine.scene.Get(ref).isTemplate) continue;
        auto* controller = engine.GetBehaviour<Ecs::ECSGameController>(ref);
        if (!controller || !controller->world) continue;
        EcsWorld& world = *controller->world;
        for (Entity e : world.GetFilter(RecordMask::Of<Ecs::NeutralTag>(), RecordMask::Of<Ecs::HealthComponent>())) {
            const ObjectRef neutral = world.Get<Ecs::NeutralTag>(e).sceneObject;
            // An entity's scene object may be gone, so it is checked before its position is read.
            if (!engine.scene.Exists(neutral)) continue;
            const Vec3 p = engine.scene.WorldPosition(neutral);
            // Height is dropped: a neutral at (3, 0.5, -2) is written as [3, -2].
            out.push_back({p.x, p.z});
        }
        // Only the first controller that has a world is read, even if it yields no neutrals.
        break;
    }
    return out;
}

}  // namespace App

THRONG_BUILT_FOR_SIZE_END
