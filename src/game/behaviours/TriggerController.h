// On the object of a crowd's trigger sphere: routes what enters the sphere to
// the crowd's UnitParentController. Neutrals become recruits and boost pick-ups
// are used up; a change-type pick-up stays, so every new entry grants it again.
#pragma once

#include "game/components/RecordTypes.h"
#include "platform/scene/Behaviour.h"

namespace Ecs {

class UnitParentController;

class TriggerController : public Platform::BehaviourOf<TriggerController> {
public:
    Platform::BehaviourRef parent;   // the crowd's UnitParentController, wired when the crowd starts
    TemplateRef takeSpeedFX;         // shown where a speed pick-up was taken
    TemplateRef takeShieldFX;        // shown where a shield pick-up was taken
    TemplateRef takeDoubleDamageFX;  // shown where a double-damage pick-up was taken

    void OnTriggerEnter(const Platform::TriggerContact& contact) override;

private:
    UnitParentController* Parent() const;
    void TakePickup(const Platform::TriggerContact& contact, void (UnitParentController::*boost)(), TemplateRef effect);
};
THRONG_REFLECT(TriggerController, takeSpeedFX, takeShieldFX, takeDoubleDamageFX)

}  // namespace Ecs
