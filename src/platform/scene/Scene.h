// The object store and scene graph: objects, their hierarchy and transforms.
// Objects live in stable storage, so a SceneObject& stays valid while the
// object exists; handles are generational and test as gone once it is freed.
//
// Use: reach it as engine.scene; make and destroy objects through the engine
// (CreateObject, Instantiate, Destroy), which also runs their behaviours'
// hooks, and read or move them here (Get, SetParent, SetLocalPosition,
// FindPath...). Allocate and Free are the engine's. Not here: behaviours,
// templates and the frame (Engine.h), or drawing (render/).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Handles.h"
#include "platform/Math.h"
#include "platform/StateHash.h"
#include "platform/scene/SceneObject.h"

namespace Platform {

enum class Space { Self, World };

struct ObjectDesc {
    std::string name;
    ObjectRef parent;  // none: a root
    Vec3 localPosition{0, 0, 0};
    Quat localRotation = IdentityRotation();
    Vec3 localScale{1, 1, 1};
    std::string tag;
    std::string layer = "Default";
    bool active = true;
};

class Scene {
public:
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Allocation; the engine wraps these with behaviour and conversion bookkeeping.
    ObjectRef Allocate(const ObjectDesc& desc, bool isTemplate);
    void Free(ObjectRef ref);

    bool Exists(ObjectRef ref) const {
        return ref.index > 0 && ref.index < objects_.size() && objects_[ref.index].alive &&
               objects_[ref.index].generation == ref.generation;
    }
    template <class K>
    bool Exists(PartRef<K> ref) const {
        return Exists(ref.object);
    }
    // Inline: every system and the contacts layer come through here many times a frame.
    SceneObject& Get(ObjectRef ref) {
        if (!Exists(ref)) ThrowGone(ref);
        return objects_[ref.index];
    }
    const SceneObject& Get(ObjectRef ref) const {
        if (!Exists(ref)) ThrowGone(ref);
        return objects_[ref.index];
    }

    // The slot an object lives in, live or not (null past the last): for asking
    // memory for it some objects ahead of a pass, and for its boxes' addresses
    // to ask for those (a free slot's are null), never for reading it.
    const SceneObject* Slot(std::uint32_t index) const { return index < objects_.size() ? &objects_[index] : nullptr; }

    // Every live object (templates included) in creation order.
    std::vector<ObjectRef> Objects() const;
    // Every live object (templates included) in storage order, without sorting:
    // for passes whose outcome does not depend on the order.
    template <class Fn>
    void ForEachObject(Fn&& fn) {
        for (std::uint32_t i = 1; i < objects_.size(); ++i)
            if (objects_[i].alive) fn(ObjectRef{i, objects_[i].generation}, objects_[i]);
    }
    template <class Fn>
    void ForEachObject(Fn&& fn) const {
        for (std::uint32_t i = 1; i < objects_.size(); ++i)
            if (objects_[i].alive) fn(ObjectRef{i, objects_[i].generation}, objects_[i]);
    }
    // Scene roots (templates aside) in creation order.
    std::vector<ObjectRef> Roots() const;
    std::size_t ObjectCount() const { return liveCount_; }

    // Hierarchy.
    ObjectRef Parent(ObjectRef ref) const { return Get(ref).parent; }
    std::size_t ChildCount(ObjectRef ref) const { return Get(ref).children.size(); }
    ObjectRef Child(ObjectRef ref, std::size_t index) const;
    // Re-parents at the end of the new parent's children. With keepWorldPose the
    // object keeps where it stands in the world; otherwise its local values stay.
    void SetParent(ObjectRef child, ObjectRef parent, bool keepWorldPose = true);
    void Detach(ObjectRef child) { SetParent(child, {}, true); }
    ObjectRef Root(ObjectRef ref) const;
    bool IsDescendantOf(ObjectRef ref, ObjectRef ancestor) const;
    // Depth-first, parent before children, in child order.
    void CollectSubtree(ObjectRef root, std::vector<ObjectRef>& out) const;
    ObjectRef FindChild(ObjectRef parent, std::string_view name) const;
    // The first object of the subtree, in the order above, that carries the
    // part (FirstInSubtree<TextLabel>(root)); none when there is none or root is gone.
    template <class Part>
    ObjectRef FirstInSubtree(ObjectRef root) const {
        if (!Exists(root)) return {};
        std::vector<ObjectRef> subtree;
        CollectSubtree(root, subtree);
        for (ObjectRef ref : subtree)
            if (Get(ref).Find<Part>()) return ref;
        return {};
    }
    // Path of child names, "Board/Row" below root.
    ObjectRef FindPath(ObjectRef root, std::string_view path) const;

    // Activity. Set it here, never on the object itself: the engine's clock
    // pass looks again only at what TakeActivityChanges names.
    void SetActive(ObjectRef ref, bool active) {
        SceneObject& o = Get(ref);
        if (o.activeSelf == active) return;
        o.activeSelf = active;
        activityChanges_.push_back(ref);
    }
    bool ActiveSelf(ObjectRef ref) const { return Get(ref).activeSelf; }
    bool ActiveInHierarchy(ObjectRef ref) const;
    // The objects whose subtrees may have been shown or hidden since the last
    // call (switched on or off, moved under another parent, left without one),
    // in no useful order, repeats possible; the list starts over.
    std::vector<ObjectRef> TakeActivityChanges() { return std::exchange(activityChanges_, {}); }

    // Transforms.
    Vec3 LocalPosition(ObjectRef ref) const { return Get(ref).localPosition; }
    void SetLocalPosition(ObjectRef ref, Vec3 p) { Get(ref).localPosition = p; }
    Quat LocalRotation(ObjectRef ref) const { return Get(ref).localRotation; }
    void SetLocalRotation(ObjectRef ref, Quat q) { Get(ref).localRotation = q; }
    Vec3 LocalScale(ObjectRef ref) const { return Get(ref).localScale; }
    void SetLocalScale(ObjectRef ref, Vec3 s) { Get(ref).localScale = s; }

    Mat4 LocalMatrix(ObjectRef ref) const;
    Mat4 WorldMatrix(ObjectRef ref) const;
    Vec3 WorldPosition(ObjectRef ref) const;
    void SetWorldPosition(ObjectRef ref, Vec3 p);
    Quat WorldRotation(ObjectRef ref) const;
    void SetWorldRotation(ObjectRef ref, Quat q);
    // Product of the scales up the chain; exact while no ancestor shears.
    Vec3 LossyScale(ObjectRef ref) const;

    // Moves along the object's own axes (Space::Self) or the world's.
    void Translate(ObjectRef ref, Vec3 delta, Space space = Space::Self);
    // Turns about an axis of the object's own frame or of the world's.
    void Rotate(ObjectRef ref, Vec3 axis, float degrees, Space space = Space::Self);
    // Turns the object's forward (+z) towards a world point, keeping up close to worldUp.
    void LookAt(ObjectRef ref, Vec3 target, Vec3 worldUp = Vec3(0, 1, 0));
    Vec3 Forward(ObjectRef ref) const;

    // Hash of every live object's name, activity, hierarchy and transform.
    void Hash(StateHasher& h) const;

private:
    [[noreturn]] static void ThrowGone(ObjectRef ref);

    // Objects in blocks allocated whole: addresses stay put, and objects made
    // one after another (a unit and its parts) lie side by side in memory.
    class ObjectStore {
    public:
        static constexpr std::size_t kBlock = 256;
        std::size_t size() const { return size_; }
        SceneObject& operator[](std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
        const SceneObject& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
        void emplace_back() {
            if (size_ % kBlock == 0) blocks_.push_back(std::make_unique<SceneObject[]>(kBlock));
            ++size_;
        }

    private:
        std::vector<std::unique_ptr<SceneObject[]>> blocks_;
        std::size_t size_ = 0;
    };

    ObjectStore objects_;  // index 0 unused
    std::vector<std::uint32_t> free_;
    std::vector<ObjectRef> activityChanges_;
    std::size_t liveCount_ = 0;
    std::uint64_t nextSerial_ = 1;
};

}  // namespace Platform
