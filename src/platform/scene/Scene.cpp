/*
 * Keeps scene objects in reusable slots, named by index and generation, and links them into trees.
 * Each link is held twice, as the child's parent and in the parent's list of children, and
 * Allocate, Free and SetParent change both sides together. Only local poses are stored; world
 * poses are worked out by walking up the parents on each request, so moving a parent moves its
 * subtree with no further update. Free and SetParent also note in activityChanges_ the objects
 * whose active state may have changed with their parent.
 */
#include "platform/scene/Scene.h"

#include <algorithm>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/StateHash.h"
#include "platform/TextOut.h"

namespace Platform {

// Fills slot 0 at once, so objects start at index 1, as do the scans in Objects and Roots.
Scene::Scene() { objects_.emplace_back(); }

ObjectRef Scene::Allocate(const ObjectDesc& desc, bool isTemplate) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(objects_.size());
        objects_.emplace_back();
    }
    SceneObject& o = objects_[index];
    // Read before the reset wipes it. A slot freed at generation 2 is reused at 3, so references
    // to its former object no longer match.
    const std::uint32_t generation = o.generation + 1;
    o = SceneObject{};
    o.generation = generation;
    o.alive = true;
    o.isTemplate = isTemplate;
    // Records creation order, which the index cannot give once slots are reused; Objects and Roots
    // sort by it.
    o.serial = nextSerial_++;
    o.name = desc.name;
    o.tag = desc.tag;
    o.layer = desc.layer;
    o.activeSelf = desc.active;
    o.localPosition = desc.localPosition;
    o.localRotation = desc.localRotation;
    o.localScale = desc.localScale;
    ++liveCount_;
    ObjectRef ref{index, generation};
    if (!desc.parent.IsNull()) {
        SceneObject& parent = Get(desc.parent);
        if (parent.isTemplate != isTemplate)
            throw std::logic_error("object \"" + desc.name +
                                   "\" and its parent must both be templates or both in the scene");
        o.parent = desc.parent;
        parent.children.push_back(ref);
    }
    return ref;
}

// Frees this object alone: its children become roots and keep their local poses, so their world
// poses may jump. To free a whole tree, gather it first with CollectSubtree, while the links still
// stand.
void Scene::Free(ObjectRef ref) {
    SceneObject& o = Get(ref);
    if (!o.parent.IsNull() && Exists(o.parent)) {
        auto& siblings = Get(o.parent).children;
        // Closes the gap without reordering the other siblings, since Child finds them by
        // position.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), ref), siblings.end());
    }
    for (ObjectRef child : o.children)
        if (Exists(child)) {
            Get(child).parent = {};
            activityChanges_.push_back(child);
        }
    const std::uint32_t generation = o.generation;
    o = SceneObject{};
    o.generation = generation;  // the next user of the slot bumps it
    free_.push_back(ref.index);
    --liveCount_;
}

void Scene::ThrowGone(ObjectRef ref) {
    std::string s;
    TextOut(s) << "scene object " << ref.index << ":" << ref.generation << " is gone";
    throw std::logic_error(s);
}

std::vector<ObjectRef> Scene::Objects() const {
    std::vector<ObjectRef> out;
    out.reserve(liveCount_);
    for (std::uint32_t i = 1; i < objects_.size(); ++i)
        if (objects_[i].alive) out.push_back(ObjectRef{i, objects_[i].generation});
    // Slot order differs from creation order after reuse: if slot 1 is freed and refilled after
    // slot 2 was made, slot 2 must come first.
    std::sort(out.begin(), out.end(),
              [this](ObjectRef a, ObjectRef b) { return objects_[a.index].serial < objects_[b.index].serial; });
    return out;
}

std::vector<ObjectRef> Scene::Roots() const {
    std::vector<ObjectRef> out;
    for (std::uint32_t i = 1; i < objects_.size(); ++i) {
        const SceneObject& o = objects_[i];
        if (o.alive && !o.isTemplate && o.parent.IsNull()) out.push_back(ObjectRef{i, o.generation});
    }
    std::sort(out.begin(), out.end(),
              [this](ObjectRef a, ObjectRef b) { return objects_[a.index].serial < objects_[b.index].serial; });
    return out;
}

ObjectRef Scene::Child(ObjectRef ref, std::size_t index) const {
    const auto& children = Get(ref).children;
    if (index >= children.size()) {
        std::string s;
        TextOut(s) << "object \"" << Get(ref).name.str() << "\" has " << children.size() << " children, no child "
                   << index;
        throw std::out_of_range(s);
    }
    return children[index];
}

void Scene::SetParent(ObjectRef child, ObjectRef parent, bool keepWorldPose) {
    SceneObject& c = Get(child);
    if (!parent.IsNull()) {
        // All checks run before anything changes, so a refused move leaves the tree as it was. A
        // cycle would keep the walks up the parents from ever ending.
        if (parent == child || IsDescendantOf(parent, child))
            throw std::logic_error("cannot parent \"" + c.name + "\" under its own descendant");
        if (Get(parent).isTemplate != c.isTemplate)
            throw std::logic_error("cannot move \"" + c.name + "\" between a template and the scene");
    }
    Vec3 worldPos{}, worldScale{};
    Quat worldRot{};
    // Must be read before relinking, because the world pose comes from the old chain of parents.
    if (keepWorldPose) {
        worldPos = WorldPosition(child);
        worldRot = WorldRotation(child);
        worldScale = LossyScale(child);
    }
    if (!c.parent.IsNull()) {
        auto& siblings = Get(c.parent).children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    c.parent = parent;
    // The child goes to the end of the list, even when it is put back under the parent it already
    // had.
    if (!parent.IsNull()) Get(parent).children.push_back(child);
    activityChanges_.push_back(child);
    if (keepWorldPose) {
        Vec3 parentScale = parent.IsNull() ? Vec3(1) : LossyScale(parent);
        // Divided axis by axis: a world scale of 6 under a parent scale of 2 is stored as 3.
        c.localScale = worldScale / parentScale;
        SetWorldRotation(child, worldRot);
        SetWorldPosition(child, worldPos);
    }
}

ObjectRef Scene::Root(ObjectRef ref) const {
    while (!Get(ref).parent.IsNull()) ref = Get(ref).parent;
    return ref;
}

// An object is not its own descendant, which is why SetParent compares the two references
// separately.
bool Scene::IsDescendantOf(ObjectRef ref, ObjectRef ancestor) const {
    for (ObjectRef p = Get(ref).parent; !p.IsNull(); p = Get(p).parent)
        if (p == ancestor) return true;
    return false;
}

// Appends to out without clearing it, with each parent ahead of its children.
void Scene::CollectSubtree(ObjectRef root, std::vector<ObjectRef>& out) const {
    out.push_back(root);
    for (ObjectRef child : Get(root).children) CollectSubtree(child, out);
}

// Looks at direct children only; when names repeat, the first in sibling order wins.
ObjectRef Scene::FindChild(ObjectRef parent, std::string_view name) const {
    for (ObjectRef child : Get(parent).children)
        if (Get(child).name == name) return child;
    return {};
}

// Takes one name per step: "A/B" finds child A, then B under it. An empty path gives the root
// itself, a trailing slash changes nothing, and a missing name ends the walk with a null
// reference.
ObjectRef Scene::FindPath(ObjectRef root, std::string_view path) const {
    ObjectRef at = root;
    while (!path.empty() && !at.IsNull()) {
        auto slash = path.find('/');
        at = FindChild(at, path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at;
}

// One inactive ancestor is enough to make the object inactive. A null reference counts as active,
// as the loop never runs.
bool Scene::ActiveInHierarchy(ObjectRef ref) const {
    for (ObjectRef at = ref; !at.IsNull(); at = Get(at).parent)
        if (!Get(at).activeSelf) return false;
    return true;
}

Mat4 Scene::LocalMatrix(ObjectRef ref) const {
    const SceneObject& o = Get(ref);
    // Translate * rotate * scale, written out: the same bits as multiplying the
    // three matrices (every product skipped is by an exact 0 or 1), at a
    // fraction of the cost for the renderer, which asks for every object every frame.
    const glm::mat3 r = glm::mat3_cast(o.localRotation);
    return Mat4(glm::vec4(r[0] * o.localScale.x, 0), glm::vec4(r[1] * o.localScale.y, 0),
                glm::vec4(r[2] * o.localScale.z, 0), glm::vec4(o.localPosition, 1));
}

Mat4 Scene::WorldMatrix(ObjectRef ref) const {
    const SceneObject& o = Get(ref);
    Mat4 local = LocalMatrix(ref);
    return o.parent.IsNull() ? local : WorldMatrix(o.parent) * local;
}

Vec3 Scene::WorldPosition(ObjectRef ref) const {
    const SceneObject& o = Get(ref);
    if (o.parent.IsNull()) return o.localPosition;
    // The object's own rotation and scale do not move its origin, so the parent's matrix is
    // enough.
    return Vec3(WorldMatrix(o.parent) * glm::vec4(o.localPosition, 1.0f));
}

void Scene::SetWorldPosition(ObjectRef ref, Vec3 p) {
    SceneObject& o = Get(ref);
    if (o.parent.IsNull()) {
        o.localPosition = p;
        return;
    }
    o.localPosition = Vec3(glm::inverse(WorldMatrix(o.parent)) * glm::vec4(p, 1.0f));
}

Quat Scene::WorldRotation(ObjectRef ref) const {
    const SceneObject& o = Get(ref);
    return o.parent.IsNull() ? o.localRotation : WorldRotation(o.parent) * o.localRotation;
}

void Scene::SetWorldRotation(ObjectRef ref, Quat q) {
    SceneObject& o = Get(ref);
    // Normalized so that rounding does not build up over repeated turns; a root stores q as given.
    o.localRotation = o.parent.IsNull() ? q : glm::normalize(glm::inverse(WorldRotation(o.parent)) * q);
}

// Multiplies scales axis by axis and ignores rotation. A child turned 90 degrees about z under a
// parent scaled (2, 1, 1) still reports (2, 1, 1), though its y axis is the one stretched.
Vec3 Scene::LossyScale(ObjectRef ref) const {
    const SceneObject& o = Get(ref);
    return o.parent.IsNull() ? o.localScale : LossyScale(o.parent) * o.localScale;
}

void Scene::Translate(ObjectRef ref, Vec3 delta, Space space) {
    // A Self delta is turned but not scaled, so its length stays in world units even under a
    // scaled parent.
    Vec3 worldDelta = space == Space::Self ? WorldRotation(ref) * delta : delta;
    SetWorldPosition(ref, WorldPosition(ref) + worldDelta);
}

void Scene::Rotate(ObjectRef ref, Vec3 axis, float degrees, Space space) {
    // A zero axis has no direction to normalize, so the call does nothing.
    if (glm::length(axis) == 0.0f) return;
    Quat turn = AngleAxis(glm::radians(degrees), glm::normalize(axis));
    SceneObject& o = Get(ref);
    // The order of the product picks the space: a turn on the right is about the object's own
    // axes, one on the left about the world's.
    if (space == Space::Self)
        o.localRotation = glm::normalize(o.localRotation * turn);
    else
        SetWorldRotation(ref, glm::normalize(turn * WorldRotation(ref)));
}

void Scene::LookAt(ObjectRef ref, Vec3 target, Vec3 worldUp) {
    Vec3 dir = target - WorldPosition(ref);
    // A target at the object's own position gives no direction, so the rotation stays.
    if (glm::length(dir) == 0.0f) return;
    dir = glm::normalize(dir);
    Vec3 up = worldUp;
    // Looking straight along the up axis leaves the roll undefined; borrow another axis.
    if (glm::length(glm::cross(dir, up)) < 1e-6f) up = std::abs(dir.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
    SetWorldRotation(ref, glm::quatLookAtLH(dir, up));
}

Vec3 Scene::Forward(ObjectRef ref) const { return WorldRotation(ref) * Vec3(0, 0, 1); }

// Goes through the objects in creation order and takes local poses with the parent, from which
// world poses follow. Adding, dropping or reordering a field here changes what is hashed.
void Scene::Hash(StateHasher& h) const {
    for (ObjectRef ref : Objects()) {
        const SceneObject& o = Get(ref);
        if (o.isTemplate) continue;
        HashValue(h, ref);
        HashValue(h, o.name.str());  // the string, as ever: the hash must not move
        HashValue(h, o.activeSelf);
        HashValue(h, o.parent);
        HashValue(h, o.localPosition);
        HashValue(h, o.localRotation);
        HashValue(h, o.localScale);
    }
}

}  // namespace Platform
