/*
 * Finds what a screen point hits and turns presses into taps. PickAt tries the interface first,
 * from the last drawn item back, and casts a ray into the world when no tappable panel is under
 * the point. The ray is moved into each candidate's own space and tested against boxes there, the
 * nearest hit winning. TapAt delivers the result, and TapGesture decides whether a press and
 * release count as a tap.
 */
#include "platform/ui/Picking.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/render/Shapes.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Projection.h"
#include "platform/ui/CanvasItems.h"
#include "platform/ui/Controls.h"

namespace Platform {

namespace {

// Where the ray first meets the box, as a distance along it; negative when it
// misses, and when the ray starts inside: a backdrop round the camera (hills
// round the whole world) is not in front of anything.
float HitBox(Vec3 origin, Vec3 direction, Vec3 lo, Vec3 hi) {
    if (glm::all(glm::greaterThanEqual(origin, lo)) && glm::all(glm::lessThanEqual(origin, hi))) return -1;
    // Each axis narrows the stretch of ray inside the box: from x = -5 along +1, a box from -1 to
    // 1 gives 4 to 6. An empty stretch is a miss, and as near starts at 0, so is a box behind the
    // origin.
    float near = 0, far = std::numeric_limits<float>::max();
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to these faces has no usable crossing to divide for; it misses unless it
        // starts between them.
        if (std::abs(direction[axis]) < 1e-12f) {
            if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return -1;
            continue;
        }
        float t0 = (lo[axis] - origin[axis]) / direction[axis];
        float t1 = (hi[axis] - origin[axis]) / direction[axis];
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far) return -1;
    }
    return near;
}

}  // namespace

ObjectRef PickAt(const Scene& scene, Vec2 screen, Vec2 pixel) {
    std::vector<CanvasItem> items;
    CollectCanvasItems(scene, items);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const SceneObject& o = scene.Get(it->object);
        if (!o.panel() || !o.panel()->tappable) continue;
        const Vec2 half = o.panel()->size * it->scale * 0.5f;
        if (std::abs(pixel.x - it->position.x) <= std::abs(half.x) &&
            std::abs(pixel.y - it->position.y) <= std::abs(half.y))
            return it->object;
    }

    const CameraRef camera = FindMainCamera(scene);
    if (camera.IsNull()) return {};
    const Ray ray = ScreenPointToRay(scene, camera, screen, pixel);
    ObjectRef best;
    float bestDistance = std::numeric_limits<float>::max();
    for (ObjectRef ref : scene.Objects()) {
        const SceneObject& o = scene.Get(ref);
        if (o.isTemplate) continue;
        const bool capsule = o.capsule() && o.capsule()->enabled;
        const bool sphere = o.sphere() && o.sphere()->enabled;
        const bool drawn = o.mesh && o.mesh->enabled && Render::IsKnownShape(o.mesh->shape.str());
        if (!capsule && !sphere && !drawn) continue;
        if (!scene.ActiveInHierarchy(ref)) continue;
        const Mat4 toLocal = glm::inverse(scene.WorldMatrix(ref));
        const Vec3 origin(toLocal * glm::vec4(ray.origin, 1.0f));
        // Not normalised after the change of space, so t measures along the same world ray
        // whatever an object's scale, and distances can be compared between objects. The w of 0
        // keeps translation out.
        const Vec3 direction(toLocal * glm::vec4(ray.direction, 0.0f));
        auto consider = [&](Vec3 lo, Vec3 hi) {
            const float t = HitBox(origin, direction, lo, hi);
            if (t >= 0 && t < bestDistance) {
                bestDistance = t;
                best = ref;
            }
        };
        if (capsule) {
            const CapsuleCollider& c = *o.capsule();
            // The half height is at least the radius: height 1 and radius 0.75 give 0.75, not 0.5.
            const Vec3 half(c.radius, std::max(c.height * 0.5f, c.radius), c.radius);
            consider(c.center - half, c.center + half);
        }
        if (sphere)
            consider(o.sphere()->center - Vec3(o.sphere()->radius), o.sphere()->center + Vec3(o.sphere()->radius));
        if (drawn) {
            const Render::Bounds& b =
                Render::ShapeLibrary::Get()[Render::ShapeLibrary::Get().Find(o.mesh->shape.str())].bounds;
            if (!b.empty) consider(b.min, b.max);
        }
    }
    return best;
}

ObjectRef TapAt(Engine& engine, Vec2 pixel) {
    const ObjectRef hit = PickAt(engine.scene, engine.screen, pixel);
    // Ancestors are noted first: the tap may destroy or move what it reaches.
    std::vector<ObjectRef> ancestors;
    // A tap on a panel stays with it; a world hit also reaches its ancestors, nearest first.
    if (!hit.IsNull() && !engine.scene.Get(hit).panel())
        for (ObjectRef at = engine.scene.Parent(hit); !at.IsNull(); at = engine.scene.Parent(at))
            ancestors.push_back(at);
    // Called even when nothing was hit, since such a tap still takes focus from text fields.
    DeliverTap(engine, hit);
    for (ObjectRef at : ancestors) engine.Tap(at);
    return hit;
}

bool TapGesture::Update(const PointerState& pointer, Vec2* at) {
    if (pointer.downThisFrame) {
        pressed_ = true;
        dragged_ = false;
        start_ = pointer.position;
    }
    if (!pressed_) return false;
    // Once past the slop the press stays a drag, even if the pointer returns to its start.
    if (glm::length(pointer.position - start_) > slop_) dragged_ = true;
    if (pointer.held) return false;
    // Released (possibly within the very sample it was pressed in).
    pressed_ = false;
    if (dragged_) return false;
    if (at) *at = pointer.position;
    return true;
}

}  // namespace Platform
