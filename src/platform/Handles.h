// Generational handles to scene objects and to the parts attached to them.
// A handle never dangles: once its object is destroyed the generation no longer
// matches and the scene reports it as gone.
//
// Use: keep an ObjectRef (or a PartRef naming one part of it) instead of a
// pointer, and ask the scene (Scene::Exists, Scene::Get) each time it is used;
// a null handle (index 0) names nothing. Handles are plain values, compared and
// hashed by index and generation. Not here: the objects themselves (Scene.h).
#pragma once

#include <cstdint>
#include <functional>

namespace Platform {

struct ObjectRef {
    std::uint32_t index = 0;       // slot in the object store; 0 is never used
    std::uint32_t generation = 0;  // bumped each time the slot is freed

    bool IsNull() const { return index == 0; }
    bool operator==(const ObjectRef&) const = default;
};

// A typed view of an object: the transform, a collider or a label of that object.
// Each object carries at most one part of each kind, so the object names the part.
template <class Kind>
struct PartRef {
    ObjectRef object;

    bool IsNull() const { return object.IsNull(); }
    bool operator==(const PartRef&) const = default;
};

struct TransformKind;
struct TemplateKind;
struct CapsuleColliderKind;
struct SphereColliderKind;
struct LineRendererKind;
struct TextLabelKind;
struct AnimatorKind;
struct ParticleEffectKind;
struct CameraKind;
struct ToggleKind;
struct TextFieldKind;

using TransformRef = PartRef<TransformKind>;
using TemplateRef = PartRef<TemplateKind>;  // root of an object tree kept outside the scene
using CapsuleColliderRef = PartRef<CapsuleColliderKind>;
using SphereColliderRef = PartRef<SphereColliderKind>;
using LineRendererRef = PartRef<LineRendererKind>;
using TextLabelRef = PartRef<TextLabelKind>;
using AnimatorRef = PartRef<AnimatorKind>;
using ParticleEffectRef = PartRef<ParticleEffectKind>;
using CameraRef = PartRef<CameraKind>;
using ToggleRef = PartRef<ToggleKind>;
using TextFieldRef = PartRef<TextFieldKind>;

// One behaviour on an object. Slots are never reused within an object, so a
// reference stays valid when other behaviours (providers) are removed.
struct BehaviourRef {
    ObjectRef object;
    std::uint32_t slot = 0;

    bool IsNull() const { return object.IsNull(); }
    bool operator==(const BehaviourRef&) const = default;
};

}  // namespace Platform
