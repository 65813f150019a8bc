// One object of the scene graph (or of a template tree kept outside the scene).
//
// Use: reach an object with Scene::Get; set its parts (the optionals) directly,
// its transform, parent and activity through the scene, so that children
// follow. The bookkeeping fields at the start are the engine's. Not here: the
// parts' meaning (SceneParts.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "platform/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/SceneParts.h"

namespace Platform {

struct SceneObject {
    // What every pass over the scene reads (is it live, shown, where, under
    // what) comes first, together: one cache line for a walk up the hierarchy.
    std::uint64_t serial = 0;      // creation order across the whole engine (the store's)
    std::uint32_t generation = 0;  // the store's
    bool alive = false;            // the store's
    bool isTemplate = false;       // part of a template tree, outside the scene
    bool keepAlive = false;        // survives scene changes (roots only)
    bool destroyQueued = false;
    bool activeSelf = true;  // set through Scene::SetActive
    ObjectRef parent;

    Vec3 localPosition{0, 0, 0};
    Quat localRotation = IdentityRotation();
    Vec3 localScale{1, 1, 1};  // a negative x mirrors the object and its children

    // The parts with a clock, next: the engine's clock pass reads them every frame.
    std::optional<Animator> animator;
    std::optional<ParticleEffect> particles;

    std::vector<ObjectRef> children;  // ordered: child index is meaningful
    std::string name;
    std::string tag;
    std::string layer = "Default";

    std::optional<CapsuleCollider> capsule;
    std::optional<SphereCollider> sphere;
    std::optional<RigidBody> body;
    std::optional<LineRenderer> line;
    std::optional<TextLabel> text;
    std::optional<Camera> camera;
    std::optional<Canvas> canvas;
    std::optional<Anchor> anchor;
    std::optional<Panel> panel;
    std::optional<Toggle> toggle;
    std::optional<TextField> textField;
    std::optional<MeshRenderer> mesh;
    std::optional<Tint> tint;

    // Slots are never reused within an object; removed behaviours leave a hole.
    std::vector<std::unique_ptr<Behaviour>> behaviours;
};

}  // namespace Platform
