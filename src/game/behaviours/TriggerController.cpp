/*
 * Sorts each contact by the other object's tag and turns it into a call on the crowd's controller,
 * looked up afresh through `parent`. Change-type and neutral contacts are handled in place, while
 * the three boosts share TakePickup and differ only in the method and effect they pass. Other tags
 * do nothing.
 */
#include "game/behaviours/TriggerController.h"

#include "game/behaviours/ChangeUnitTypeController.h"
#include "game/behaviours/UnitParentController.h"
#include "platform/scene/Engine.h"

namespace Ecs {

// Null when `parent` resolves to no controller, so callers check the result before using it.
UnitParentController* TriggerController::Parent() const { return engine().Resolve<UnitParentController>(parent); }

void TriggerController::OnTriggerEnter(const Platform::TriggerContact& contact) {
    Platform::Engine& e = engine();
    const std::string& tag = contact.otherTag;
    if (tag == "ChangeType") {
        auto* pickup =
            e.scene.Exists(contact.other) ? e.GetBehaviour<ChangeUnitTypeController>(contact.other) : nullptr;
        if (auto* crowd = Parent(); crowd && pickup) crowd->ChangeTriggered(pickup->ChangeUnitType());
        // Counted even when no crowd or pick-up behaviour was found above.
        e.telemetry.Add("taken.ChangeType");
        return;
    }
    if (tag == "Neutral") {
        if (auto* crowd = Parent()) crowd->AddUnit();
        // Gone only at the end of the frame: a second crowd touching it in the
        // same step recruits it too.
        e.Destroy(contact.other);
        return;
    }
    if (tag == "SpeedBoost") return TakePickup(contact, &UnitParentController::SpeedBoost, takeSpeedFX);
    if (tag == "ShieldBoost") return TakePickup(contact, &UnitParentController::ShieldBoost, takeShieldFX);
    if (tag == "DamageBoost") return TakePickup(contact, &UnitParentController::DamageBoost, takeDoubleDamageFX);
}

void TriggerController::TakePickup(const Platform::TriggerContact& contact, void (UnitParentController::*boost)(),
                                   TemplateRef effect) {
    Platform::Engine& e = engine();
    e.telemetry.Add("taken." + contact.otherTag);
    // An eliminated crowd's last half second still uses the pick-up up, to no effect.
    if (auto* crowd = Parent()) (crowd->*boost)();
    // The effect takes the pick-up's position but keeps its template's own rotation. If either
    // object is gone, only the effect is skipped.
    if (e.scene.Exists(effect) && e.scene.Exists(contact.other))
        e.Instantiate(effect, {.position = e.scene.WorldPosition(contact.other),
                               .rotation = e.scene.WorldRotation(effect.object)});
    e.Destroy(contact.other);
}

}  // namespace Ecs
