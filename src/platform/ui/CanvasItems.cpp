/*
 * Flattens the interface layers into a drawing order and fits them to the screen. FindCanvasRoots
 * gathers the active outermost canvases, and CollectCanvasItems sorts those into layers and lists
 * the objects of each. Both walk with a stack that carries world matrices along, pushing children
 * last to first because the latest push comes off first. PlaceCanvases keeps the shift it has
 * already applied in the scene, so a new screen adds just the difference.
 */
#include "platform/ui/CanvasItems.h"

#include <algorithm>

#include "platform/scene/Scene.h"

namespace Platform {

namespace {

struct Visit {
    ObjectRef ref;
    Mat4 world;  // of this object
};

// Starts at the parent, so a canvas does not count as being under itself.
bool UnderCanvas(const Scene& scene, ObjectRef ref) {
    for (ObjectRef at = scene.Get(ref).parent; !at.IsNull(); at = scene.Get(at).parent)
        if (scene.Get(at).canvas()) return true;
    return false;
}

}  // namespace

void FindCanvasRoots(const Scene& scene, std::vector<CanvasRoot>& out) {
    out.clear();
    std::vector<Visit> stack;
    const std::vector<ObjectRef> roots = scene.Roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, scene.LocalMatrix(*it)});
    while (!stack.empty()) {
        const Visit v = stack.back();
        stack.pop_back();
        const SceneObject& o = scene.Get(v.ref);
        if (!o.activeSelf) continue;
        if (o.canvas()) {
            out.push_back({v.ref, v.world});
            // Not descended into: a canvas nested in this one belongs to its layer and does not
            // become a layer of its own.
            continue;
        }
        for (auto it = o.children.rbegin(); it != o.children.rend(); ++it)
            stack.push_back({*it, v.world * scene.LocalMatrix(*it)});
    }
}

void CollectCanvasItems(const Scene& scene, std::vector<CanvasRoot> roots, std::vector<CanvasItem>& out) {
    out.clear();
    std::stable_sort(roots.begin(), roots.end(), [&](const CanvasRoot& a, const CanvasRoot& b) {
        const SceneObject& oa = scene.Get(a.object);
        const SceneObject& ob = scene.Get(b.object);
        if (oa.canvas()->order != ob.canvas()->order) return oa.canvas()->order < ob.canvas()->order;
        return oa.serial < ob.serial;
    });
    std::vector<Visit> stack;
    for (std::size_t layer = 0; layer < roots.size(); ++layer) {
        stack.clear();
        stack.push_back({roots[layer].object, roots[layer].world});
        while (!stack.empty()) {
            const Visit v = stack.back();
            stack.pop_back();
            const SceneObject& o = scene.Get(v.ref);
            if (!o.activeSelf) continue;
            const Mat4& world = v.world;
            const Vec3 at(world[3]);
            // A negative depth hides this object alone; its children are still visited and judged
            // by their own depth.
            if (at.z >= 0) {
                CanvasItem item;
                item.object = v.ref;
                item.position = Vec2(at);
                item.scale = Vec2(glm::length(Vec3(world[0])), glm::length(Vec3(world[1])));
                item.layer = static_cast<int>(layer);
                out.push_back(item);
            }
            // Where this object's children begin on the stack, so the sort leaves the entries
            // waiting beneath them in place. Of depths 2 and 5, the 5 ends on top and is drawn
            // first.
            const std::size_t first = stack.size();
            for (auto it = o.children.rbegin(); it != o.children.rend(); ++it)
                stack.push_back({*it, world * scene.LocalMatrix(*it)});
            // Siblings further from the camera come first, so where labels of
            // crowds overlap the nearest crowd's is drawn on top; siblings at one
            // depth (all that is authored) keep their order.
            std::stable_sort(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end(),
                             [](const Visit& a, const Visit& b) { return a.world[3].z < b.world[3].z; });
        }
    }
}

void CollectCanvasItems(const Scene& scene, std::vector<CanvasItem>& out) {
    std::vector<CanvasRoot> roots;
    FindCanvasRoots(scene, roots);
    CollectCanvasItems(scene, std::move(roots), out);
}

ScreenFit FitScreen(Vec2 framebuffer, Vec2 reference) {
    ScreenFit fit;
    // Negated so that a NaN size also gets the default fit.
    if (!(framebuffer.x >= 1) || !(framebuffer.y >= 1)) return fit;
    // The smaller ratio keeps the whole reference visible: 540 by 1200 gives min(0.5, 0.625) = 0.5
    // and a screen of 1080 by 2400.
    fit.pixelsPerUnit = std::min(framebuffer.x / reference.x, framebuffer.y / reference.y);
    fit.screen = framebuffer / fit.pixelsPerUnit;
    return fit;
}

void PlaceCanvases(Scene& scene, Vec2 screen, Vec2 reference) {
    const Vec2 spare = screen - reference;
    // On a 1080 by 2400 screen spare is (0, 480), so canvases move up 240; an anchor at y = 1 adds
    // another 480 * 0.5 = 240 and so follows the top edge.
    const Vec2 offset = spare * 0.5f;
    auto move = [](SceneObject& o, Vec2& placed, Vec2 want) {
        const Vec2 change = want - placed;
        if (change == Vec2(0)) return;
        o.localPosition += Vec3(change, 0);
        placed = want;
    };
    scene.ForEachObject([&](ObjectRef ref, SceneObject& o) {
        if (o.isTemplate) return;
        if (o.canvas() && !UnderCanvas(scene, ref)) move(o, o.canvas()->placed, offset);
        // On top of its layer's centring, the rest of the way to its point of the screen.
        if (o.anchor() && !o.canvas() && UnderCanvas(scene, ref))
            move(o, o.anchor()->placed, spare * (o.anchor()->at - Vec2(0.5f)));
    });
}

}  // namespace Platform
