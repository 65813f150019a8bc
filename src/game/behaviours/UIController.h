// A diagnostic aid: on start, puts one unlinked label under `textParent` for
// every crowd leader in the scene and logs what it made. The crowd labels of
// the game are the HUD's own; these are never updated.
#pragma once

#include "game/components/RecordTypes.h"
#include "platform/scene/Behaviour.h"

namespace Ecs {

class UIController : public Platform::BehaviourOf<UIController> {
public:
    TemplateRef playerNameTextTemplate;
    TransformRef textParent;

    void Start() override;
};
THRONG_REFLECT(UIController, playerNameTextTemplate, textParent)

}  // namespace Ecs
