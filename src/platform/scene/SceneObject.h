// One object of the scene graph (or of a template tree kept outside the scene).
//
// Use: reach an object with Scene::Get; set its common parts (the optionals)
// directly and its rare ones with Add / Remove (read: capsule(), text(), ...),
// its transform, parent and activity through the scene, so that children
// follow. The bookkeeping fields at the start are the engine's. Not here: the
// parts' meaning (SceneParts.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Handles.h"
#include "platform/Math.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Interned.h"
#include "platform/scene/PooledBox.h"
#include "platform/scene/SceneParts.h"
#include "platform/scene/ShortList.h"

namespace Platform {

// The parts few objects carry. The colliders and the body share one small
// box (a crowd's, a carrier's: thousands of objects in a large level); the
// others (lines, labels, cameras and the menu's parts) a second box, made only
// for the objects that carry one of them, so that an object with a collider
// alone takes 64 bytes for its parts and not the 320 of all of them.
struct ShownParts {
    std::optional<LineRenderer> line;
    std::optional<TextLabel> text;
    std::optional<Camera> camera;
    std::optional<Canvas> canvas;
    std::optional<Anchor> anchor;
    std::optional<Panel> panel;
    std::optional<Toggle> toggle;
    std::optional<TextField> textField;
};

struct RareParts {
    std::optional<CapsuleCollider> capsule;
    std::optional<SphereCollider> sphere;
    std::optional<RigidBody> body;
    std::unique_ptr<ShownParts> shown;  // null until one of its parts is given

    RareParts() = default;
    RareParts(const RareParts& from)
        : capsule(from.capsule),
          sphere(from.sphere),
          body(from.body),
          shown(from.shown ? std::make_unique<ShownParts>(*from.shown) : nullptr) {}
    RareParts& operator=(const RareParts&) = delete;

    static void* operator new(std::size_t) { return SlotPool<sizeof(RareParts)>::Take(); }
    static void operator delete(void* p) noexcept { SlotPool<sizeof(RareParts)>::Give(p); }
};

struct SceneObject {
    // What every pass over the scene reads (is it live, shown, where, under
    // what) comes first, together: one cache line for a walk up the hierarchy.
    // The flags share one byte (an object costs 8 bytes less for it, six
    // objects a unit); read and write them as bools, never by reference.
    std::uint64_t serial : 56 = 0;  // creation order across the whole engine (the store's)
    // The engine's: what its draw list knows the object carries (Engine::DrawnParts),
    // with the top bit set once it has looked.
    std::uint64_t drawn : 8 = 0;
    std::uint32_t generation = 0;  // the store's
    bool alive : 1 = false;        // the store's
    bool isTemplate : 1 = false;   // part of a template tree, outside the scene
    bool keepAlive : 1 = false;    // survives scene changes (roots only)
    bool destroyQueued : 1 = false;
    bool activeSelf : 1 = true;  // set through Scene::SetActive
    // Small numbers (InternedIn), in the bytes the flags leave before the
    // parent: an object costs 8 bytes less for them than as names.
    InternedLayer layer = DefaultLayer();
    InternedTag tag;
    ObjectRef parent;

private:
    // Beside the bookkeeping the clock pass checks first, so that one cache
    // line gives it both: the parts with a clock, each in its own box (the
    // animators' side by side, which the pass reads without the object).
    PooledBox<Animator> animator_;
    std::unique_ptr<ParticleEffect> particles_;

public:

    Vec3 localPosition{0, 0, 0};
    Quat localRotation = IdentityRotation();
    Vec3 localScale{1, 1, 1};  // a negative x mirrors the object and its children

    // The parts with a clock, boxed (few objects have one, and the engine's
    // clock pass keeps a list of those that do): null when absent.
    Animator* animator() { return animator_.get(); }
    const Animator* animator() const { return animator_.get(); }
    // The engine's: the animator's slot, which the clock pass reads (null when absent).
    PooledBox<Animator>::Slot* animatorSlot() const { return animator_.slot(); }
    ParticleEffect* particles() { return particles_.get(); }
    const ParticleEffect* particles() const { return particles_.get(); }
    // The colour an assembly wears: boxed too (crowds and the fallen carry one).
    Tint* tint() { return tint_.get(); }
    const Tint* tint() const { return tint_.get(); }

    ShortList<ObjectRef> children;  // ordered: child index is meaningful
    Interned name;

    std::optional<MeshRenderer> mesh;

    // The parts few objects carry (colliders, interface, text, camera), in a
    // box made when the first is given (RareParts, above): capsule(), text(),
    // ..., null when absent.
    CapsuleCollider* capsule() { return Find<CapsuleCollider>(); }
    const CapsuleCollider* capsule() const { return Find<CapsuleCollider>(); }
    SphereCollider* sphere() { return Find<SphereCollider>(); }
    const SphereCollider* sphere() const { return Find<SphereCollider>(); }
    RigidBody* body() { return Find<RigidBody>(); }
    const RigidBody* body() const { return Find<RigidBody>(); }
    LineRenderer* line() { return Find<LineRenderer>(); }
    const LineRenderer* line() const { return Find<LineRenderer>(); }
    TextLabel* text() { return Find<TextLabel>(); }
    const TextLabel* text() const { return Find<TextLabel>(); }
    Camera* camera() { return Find<Camera>(); }
    const Camera* camera() const { return Find<Camera>(); }
    Canvas* canvas() { return Find<Canvas>(); }
    const Canvas* canvas() const { return Find<Canvas>(); }
    Anchor* anchor() { return Find<Anchor>(); }
    const Anchor* anchor() const { return Find<Anchor>(); }
    Panel* panel() { return Find<Panel>(); }
    const Panel* panel() const { return Find<Panel>(); }
    Toggle* toggle() { return Find<Toggle>(); }
    const Toggle* toggle() const { return Find<Toggle>(); }
    TextField* textField() { return Find<TextField>(); }
    const TextField* textField() const { return Find<TextField>(); }

    // Any part by its type, boxed or not. Add gives the object the part
    // (replacing one it had) and returns it as now held; Find is null when absent.
    template <class Part>
    Part& Add(Part part);
    template <class Part>
    void Remove();
    template <class Part>
    Part* Find();
    template <class Part>
    const Part* Find() const {
        return const_cast<SceneObject*>(this)->Find<Part>();
    }
    // Every part of another object, copied (a template's, to its clone).
    void CopyPartsFrom(const SceneObject& from) {
        animator_ = from.animator_ ? PooledBox<Animator>::Make(*from.animator_) : PooledBox<Animator>{};
        particles_ = from.particles_ ? std::make_unique<ParticleEffect>(*from.particles_) : nullptr;
        tint_ = from.tint_ ? std::make_unique<Tint>(*from.tint_) : nullptr;
        mesh = from.mesh;
        rare_ = from.rare_ ? std::make_unique<RareParts>(*from.rare_) : nullptr;
    }

    // Slots are never reused within an object; removed behaviours leave a hole.
    ShortList<std::unique_ptr<Behaviour>> behaviours;

private:
    std::unique_ptr<Tint> tint_;
    std::unique_ptr<RareParts> rare_;  // null until a rare part is given

    static const InternedLayer& DefaultLayer() {
        static const InternedLayer layer{"Default"};
        return layer;
    }
    template <class Part>
    static constexpr bool IsBoxed() {
        return std::is_same_v<Part, Animator> || std::is_same_v<Part, ParticleEffect> || std::is_same_v<Part, Tint>;
    }
    template <class Part>
    static constexpr bool IsInline() {
        return std::is_same_v<Part, MeshRenderer>;
    }
    template <class Part>
    auto& Box() {
        if constexpr (std::is_same_v<Part, Animator>)
            return animator_;
        else if constexpr (std::is_same_v<Part, ParticleEffect>)
            return particles_;
        else
            return tint_;
    }
    // Where a rare part's optional lies, in the first box or the second.
    template <class Part>
    static constexpr auto RareSlot() {
        if constexpr (std::is_same_v<Part, CapsuleCollider>)
            return &RareParts::capsule;
        else if constexpr (std::is_same_v<Part, SphereCollider>)
            return &RareParts::sphere;
        else if constexpr (std::is_same_v<Part, RigidBody>)
            return &RareParts::body;
        else if constexpr (std::is_same_v<Part, LineRenderer>)
            return &ShownParts::line;
        else if constexpr (std::is_same_v<Part, TextLabel>)
            return &ShownParts::text;
        else if constexpr (std::is_same_v<Part, Camera>)
            return &ShownParts::camera;
        else if constexpr (std::is_same_v<Part, Canvas>)
            return &ShownParts::canvas;
        else if constexpr (std::is_same_v<Part, Anchor>)
            return &ShownParts::anchor;
        else if constexpr (std::is_same_v<Part, Panel>)
            return &ShownParts::panel;
        else if constexpr (std::is_same_v<Part, Toggle>)
            return &ShownParts::toggle;
        else {
            static_assert(std::is_same_v<Part, TextField>, "not a part");
            return &ShownParts::textField;
        }
    }
    template <class Part>
    static constexpr bool IsShown() {
        return std::is_same_v<decltype(RareSlot<Part>()), std::optional<Part> ShownParts::*>;
    }
    // The optional of an inline or rare part, or null where its box is not made.
    template <class Part>
    std::optional<Part>* Peek() {
        if constexpr (IsInline<Part>())
            return &mesh;
        else if constexpr (IsShown<Part>())
            return rare_ && rare_->shown ? &(rare_->shown.get()->*RareSlot<Part>()) : nullptr;
        else
            return rare_ ? &(rare_.get()->*RareSlot<Part>()) : nullptr;
    }
    // The same, its boxes made where there are none.
    template <class Part>
    std::optional<Part>& Slot() {
        if constexpr (IsInline<Part>())
            return mesh;
        else {
            if (!rare_) rare_ = std::make_unique<RareParts>();
            if constexpr (IsShown<Part>()) {
                if (!rare_->shown) rare_->shown = std::make_unique<ShownParts>();
                return rare_->shown.get()->*RareSlot<Part>();
            } else
                return rare_.get()->*RareSlot<Part>();
        }
    }
};

// Six or so objects a unit: every 8 bytes here is about 50 a unit.
static_assert(sizeof(void*) != 8 || sizeof(SceneObject) <= 144, "a scene object grew");

template <class Part>
Part& SceneObject::Add(Part part) {
    if constexpr (IsBoxed<Part>()) {
        auto& box = Box<Part>();
        if (box)
            *box = std::move(part);
        else if constexpr (std::is_same_v<Part, Animator>)
            box = PooledBox<Part>::Make(std::move(part));
        else
            box = std::make_unique<Part>(std::move(part));
        return *box;
    } else {
        auto& slot = Slot<Part>();
        slot = std::move(part);
        return *slot;
    }
}

template <class Part>
void SceneObject::Remove() {
    if constexpr (IsBoxed<Part>())
        Box<Part>().reset();
    else if (auto* slot = Peek<Part>())
        slot->reset();
}

template <class Part>
Part* SceneObject::Find() {
    if constexpr (IsBoxed<Part>())
        return Box<Part>().get();
    else {
        auto* slot = Peek<Part>();
        return slot && *slot ? &**slot : nullptr;
    }
}

}  // namespace Platform
