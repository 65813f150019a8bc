// The behaviour on every crowd leader's object: the crowd's start, the
// operations its trigger sphere calls for recruits and pick-ups, its contacts
// with other crowds and the arena's edge, and its end.
#pragma once

#include <string>

#include "game/components/RecordTypes.h"
#include "platform/scene/Behaviour.h"

namespace Platform {
class EcsWorld;
}

namespace Ecs {

class UnitParentController : public Platform::BehaviourOf<UnitParentController> {
public:
    SphereColliderRef _trigger;    // the crowd's contact volume; its object carries TriggerController
    CapsuleColliderRef _collider;  // the crowd's body
    TemplateRef spawnEffect;       // shown where the crowd appears
    Vec3 fxOffset{0, 0.15f, 0};

    Entity _entity;              // the leader's entity, set when the crowd is initialised
    std::string playerName;      // the crowd's display name
    float speedTime = 5;         // seconds of a speed boost
    float shieldTime = 7;        // seconds of a shield
    float doubleDamageTime = 5;  // seconds of double damage

    static const Platform::OperationTable<UnitParentController>& Operations();

    // Wires the trigger to this crowd, switches the colliders on 0.2 s later
    // and shows the spawn effect.
    void Start() override;
    void EnableCollider();

    // Each does nothing once the crowd's entity is gone (an eliminated crowd's
    // leader lingers for half a second).
    void AddUnit();
    void ChangeTriggered(int unitType);
    void SpeedBoost();
    void ShieldBoost();
    void DamageBoost();
    // The crowd is wiped out: the leader object goes half a second later.
    void Die();

    // Another crowd's collider ("Player") and the arena's edge volumes ("Bounds").
    void OnTriggerEnter(const Platform::TriggerContact& contact) override;
    void OnTriggerExit(const Platform::TriggerContact& contact) override;

private:
    // The world holding _entity while that entity lives; otherwise none.
    Platform::EcsWorld* LiveWorld() const;
};
THRONG_REFLECT(UnitParentController, _trigger, _collider, spawnEffect, fxOffset, speedTime, shieldTime,
               doubleDamageTime)

}  // namespace Ecs
