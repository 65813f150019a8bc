// A selectable unit model of the shop: a tap picks its unit type; the
// selection effect on its first child shows which model is picked.
#pragma once

#include "game/components/RecordTypes.h"
#include "platform/scene/Behaviour.h"

namespace Ecs {

class UnitMenuController : public Platform::BehaviourOf<UnitMenuController> {
public:
    BehaviourRef menuController;  // the menu's MenuController
    int unitType = 0;
    ObjectRef _child;
    ParticleEffectRef _particles;

    void Start() override;
    void OnTap() override;
    void Chosed(bool isOn);
};
THRONG_REFLECT(UnitMenuController, menuController, unitType)

}  // namespace Ecs
