// Lasting data of units, leaders, projectiles, effects and the camera.
#pragma once

#include "game/components/RecordTypes.h"

namespace Ecs {

struct DamageComponent {
    int damage = 0;          // per attack
    float attackRadius = 0;  // reach, world units
};
THRONG_REFLECT(DamageComponent, damage, attackRadius)

struct HealthComponent {
    int health = 0;  // the entity dies at 0 or less
};
THRONG_REFLECT(HealthComponent, health)

struct ColliderComponent {
    CapsuleColliderRef collider;   // the crowd's body
    SphereColliderRef trigger;     // its contact volume
    LineRendererRef lineRenderer;  // its area circle
};
THRONG_REFLECT(ColliderComponent, collider, trigger, lineRenderer)

struct TransformComponent {
    TransformRef transform;  // the entity's root transform
};
THRONG_REFLECT(TransformComponent, transform)

struct TextComponent {
    ObjectRef textObject;   // floating name label
    ObjectRef boardObject;  // leaderboard row
    TextLabelRef playerNameText;
    TextLabelRef playerNameBoardText;
    int playerId = 0;
    std::string playerName;
};
THRONG_REFLECT(TextComponent, textObject, boardObject, playerNameText, playerNameBoardText, playerId, playerName)

struct ProjectileComponent {
    int playerId = 0;    // the firing crowd
    float speed = 0;     // world units per second
    float radius = 0;    // hit radius
    float lifeTime = 0;  // seconds of flight left
    TransformRef transform;
    TemplateRef impactEffect;  // effect made at impact
};
THRONG_REFLECT(ProjectileComponent, playerId, speed, radius, lifeTime, transform, impactEffect)

struct FXComponent {
    ObjectRef sceneObject;
    float lifetime = 0;  // seconds left
};
THRONG_REFLECT(FXComponent, sceneObject, lifetime)

struct CameraComponent {
    TransformRef transform;  // turned towards the player
};
THRONG_REFLECT(CameraComponent, transform)

struct CameraParentComponent {
    TransformRef transform;  // moved with the player
};
THRONG_REFLECT(CameraParentComponent, transform)

struct PlayerKillsComponent {
    int count = 0;  // kills of the player's crowd in this level
};
THRONG_REFLECT(PlayerKillsComponent, count)

}  // namespace Ecs
