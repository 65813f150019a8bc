/*
 * Walks the scene's objects once, passing over templates and objects without a
 * UnitParentController, and makes and logs a label for each one left. Without a label template it
 * returns before logging anything.
 */
#include "game/behaviours/UIController.h"

#include "game/behaviours/UnitParentController.h"
#include "platform/scene/Engine.h"

namespace Ecs {

void UIController::Start() {
    Platform::Engine& e = engine();
    if (!e.scene.Exists(playerNameTextTemplate.object)) return;
    int index = 0;
    for (ObjectRef ref : e.scene.Objects()) {
        if (e.scene.Get(ref).isTemplate || !e.GetBehaviour<UnitParentController>(ref)) continue;
        e.log().Write("UIController: crowd leader " + std::to_string(index));
        const ObjectRef label =
            e.Instantiate(playerNameTextTemplate, {.parent = textParent.object, .worldPose = false});
        // The text may sit anywhere in the label's subtree; a null result is logged as "without
        // text" and never looked up.
        const ObjectRef text = e.scene.FirstInSubtree<Platform::TextLabel>(label);
        e.log().Write(
            "UIController: label \"" + e.scene.Get(label).name + "\"" +
            (text.IsNull() ? std::string(" without text") : " text \"" + e.scene.Get(text).text()->text + "\""));
        ++index;
    }
}

}  // namespace Ecs
