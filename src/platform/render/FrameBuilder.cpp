#include "FrameBuilder.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "../scene/Projection.h"
#include "Pose.h"

namespace Platform::Render {

namespace {

constexpr float kShadowHeight = 0.012f;
// Scenery this close to the camera (world units along its view) would wall off
// the arena behind it; it is left out rather than drawn across the screen.
constexpr float kSceneryCutoff = 3.2f;  // just above the ground, under everything standing on it
constexpr float kShadowAlpha = 0.32f;
constexpr float kShadowReach = 0.5f;     // higher up than this, a thing casts no shadow on the ground
constexpr float kLabelRise = 110;        // pixels per second a label over a playing effect rises
constexpr float kLabelFade = 1.0f;       // seconds it takes to fade out
constexpr float kOutlineWidth = 0.2f;    // distance-field units round a light glyph

float Luminance(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

Color Premultiplied(Color c) { return Color{c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

}  // namespace

void DrawList::Clear() {
    hasCamera = false;
    instances.clear();
    batches.clear();
    lines.clear();
    shadows.clear();
    particles.clear();
    ui.clear();
}

int DrawList::DrawCalls() const {
    return static_cast<int>(batches.size()) + hasCamera + !lines.empty() + !shadows.empty() + !particles.empty() +
           !ui.empty();
}

std::size_t DrawList::Triangles() const {
    std::size_t n = 0;
    const ShapeLibrary& shapes = ShapeLibrary::Get();
    for (const MeshBatch& b : batches) n += shapes[b.shape].mesh.Triangles() * b.count;
    return n + hasCamera + lines.size() / 3 + 2 * (shadows.size() + particles.size() + ui.size());
}

void FrameBuilder::Build(const Scene& scene, Vec2 screen, DrawList& out) {
    out.Clear();
    out.screen = screen;
    const ShapeLibrary& shapes = ShapeLibrary::Get();
    buckets_.resize(shapes.Count() * 2);
    for (auto& b : buckets_) b.clear();
    canvases_.clear();

    // One walk over the scene does everything; what needs the camera waits for
    // its end, when the main camera (the earliest made that is shown) is known.
    scenery_.clear();
    lines_.clear();
    labels_.clear();
    ObjectRef camera;
    std::uint64_t cameraSerial = 0;
    stack_.clear();
    const std::vector<ObjectRef> roots = scene.Roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack_.push_back({*it, scene.LocalMatrix(*it), nullptr, -1});
    while (!stack_.empty()) {
        const Visit v = stack_.back();
        stack_.pop_back();
        const SceneObject& o = scene.Get(v.ref);
        if (!o.activeSelf) continue;
        if (o.canvas) {
            canvases_.push_back({v.ref, v.world});
            continue;
        }
        if (o.camera && (camera.IsNull() || o.serial < cameraSerial)) {
            camera = v.ref;
            cameraSerial = o.serial;
        }
        const Tint* tint = o.tint ? &*o.tint : v.tint;
        const ShapeId shape = o.mesh && o.mesh->enabled ? FindShape(o.mesh->shape) : kNoShape;
        const Strike strike = shape != kNoShape ? shapes[shape].strike : Strike::Lunge;
        const Mat4 world = o.animator ? v.world * AnimationPose(*o.animator, strike) : v.world;
        const float effectTime = o.particles && o.particles->playing ? o.particles->time : v.effectTime;

        if (shape != kNoShape) {
            MeshInstance instance;
            instance.model = world;
            instance.color = tint ? tint->color : o.mesh->color;
            if (shapes[shape].scenery)
                scenery_.push_back({shape, instance});
            else
                AddInstance(shape, instance, out);
        }
        if (o.line && o.line->enabled) lines_.push_back({&*o.line, world});
        if (o.particles && o.particles->playing)
            EmitEffect(o.particles->effect, o.particles->time, world, o.serial, out.particles);
        if (o.text) labels_.push_back({&*o.text, world, effectTime});

        for (auto it = o.children.rbegin(); it != o.children.rend(); ++it)
            stack_.push_back({*it, world * scene.LocalMatrix(*it), tint, effectTime});
    }

    if (!camera.IsNull()) {
        out.hasCamera = true;
        out.view = ViewMatrix(scene, camera);
        out.projection = ProjectionMatrix(*scene.Get(camera).camera, screen.x / screen.y);
        const Quat q = scene.WorldRotation(camera);
        out.eye = scene.WorldPosition(camera);
        out.right = q * Vec3(1, 0, 0);
        out.up = q * Vec3(0, 1, 0);
    }
    for (const auto& [id, instance] : scenery_) {
        const bool tooClose =
            out.hasCamera && (out.view * (instance.model * glm::vec4(shapes[id].bounds.Center(), 1.0f))).z < kSceneryCutoff;
        if (!tooClose) AddInstance(id, instance, out);
    }
    for (const auto& [line, world] : lines_) AddLine(*line, world, out);
    if (out.hasCamera)
        for (const auto& [label, world, effectTime] : labels_) AddWorldLabel(*label, world, effectTime, out);

    for (std::size_t k = 0; k < buckets_.size(); ++k) {
        auto& bucket = buckets_[k];
        if (bucket.empty()) continue;
        out.batches.push_back(MeshBatch{static_cast<ShapeId>(k / 2), k % 2 == 1,
                                        static_cast<std::uint32_t>(out.instances.size()),
                                        static_cast<std::uint32_t>(bucket.size())});
        out.instances.insert(out.instances.end(), bucket.begin(), bucket.end());
    }

    CollectCanvasItems(scene, canvases_, items_);
    for (const CanvasItem& item : items_) AddCanvasItem(scene, item, out);
}

void FrameBuilder::AddInstance(ShapeId id, const MeshInstance& instance, DrawList& out) {
    const ShapeLibrary& shapes = ShapeLibrary::Get();
    const bool mirrored = glm::determinant(glm::mat3(instance.model)) < 0;
    buckets_[id * 2u + (mirrored ? 1u : 0u)].push_back(instance);
    if (const float r = shapes[id].shadow; r > 0 && instance.model[3].y <= kShadowReach) {
        const Vec3 at(instance.model[3]);
        const float scale = std::max(glm::length(Vec3(instance.model[0])), glm::length(Vec3(instance.model[2])));
        out.shadows.push_back(Sprite{Vec3(at.x, kShadowHeight, at.z), 2 * r * scale, Color{0, 0, 0, kShadowAlpha}});
    }
}

ShapeId FrameBuilder::FindShape(const std::string& name) {
    auto it = shapeIds_.find(name);
    if (it == shapeIds_.end()) it = shapeIds_.emplace(name, ShapeLibrary::Get().Find(name)).first;
    return it->second;
}

void FrameBuilder::AddLine(const LineRenderer& line, const Mat4& world, DrawList& out) const {
    const std::size_t n = line.points.size();
    if (n < 2) return;
    const Color color = Premultiplied(line.color);
    const Vec3 facing = out.hasCamera ? glm::normalize(Vec3(glm::inverse(out.view)[2])) : Vec3(0, 0, 1);
    const std::size_t segments = line.loop ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const Vec3 a(world * glm::vec4(line.points[i], 1.0f));
        const Vec3 b(world * glm::vec4(line.points[(i + 1) % n], 1.0f));
        const Vec3 along = b - a;
        if (glm::dot(along, along) < 1e-12f) continue;
        // Flat on the ground where it can be; a line that climbs turns to the camera instead.
        Vec3 side = glm::cross(along, Vec3(0, 1, 0));
        if (glm::dot(side, side) < 1e-10f * glm::dot(along, along)) side = glm::cross(along, facing);
        side = glm::normalize(side) * (line.width * 0.5f);
        const Vec3 quad[6] = {a - side, b - side, b + side, a - side, b + side, a + side};
        for (const Vec3& p : quad) out.lines.push_back({p, color});
    }
}

void FrameBuilder::AddWorldLabel(const TextLabel& label, const Mat4& world, float effectTime, DrawList& out) {
    const glm::vec4 clip = out.projection * out.view * world[3];
    if (clip.w <= 1e-4f) return;  // behind the camera
    Vec2 at((clip.x / clip.w * 0.5f + 0.5f) * out.screen.x, (clip.y / clip.w * 0.5f + 0.5f) * out.screen.y);
    Color color = label.color;
    if (effectTime >= 0) {
        at.y += kLabelRise * effectTime;
        color.a *= std::clamp(1 - effectTime / kLabelFade, 0.0f, 1.0f);
    }
    if (color.a <= 0) return;
    AddText(label.text, kTextPixels * label.size, at, Align::Center, color, out);
}

void FrameBuilder::AddBox(Vec2 center, Vec2 size, Color color, float radius, DrawList& out) {
    UiQuad q;
    q.min = center - size * 0.5f;
    q.max = center + size * 0.5f;
    q.color = color;
    q.kind = UiQuad::kBox;
    q.radius = std::min(radius, 0.5f * std::min(std::abs(size.x), std::abs(size.y)));
    out.ui.push_back(q);
}

void FrameBuilder::AddText(std::string_view text, float pixels, Vec2 at, Align align, Color color, DrawList& out) {
    if (!font_ || text.empty() || !(pixels > 0.5f)) return;
    glyphs_.clear();
    LayoutText(*font_, text, pixels, at, align, &glyphs_);
    // Light text gets a dark rim so it reads over any ground; dark text sits on panels.
    const bool rim = Luminance(color) > 0.45f;
    for (const GlyphQuad& g : glyphs_) {
        UiQuad q;
        q.min = g.min;
        q.max = g.max;
        q.uv0 = g.uv0;
        q.uv1 = g.uv1;
        q.color = color;
        q.kind = UiQuad::kGlyph;
        q.outline = rim ? kOutlineWidth : 0;
        out.ui.push_back(q);
    }
}

void FrameBuilder::AddCanvasItem(const Scene& scene, const CanvasItem& item, DrawList& out) {
    const SceneObject& o = scene.Get(item.object);
    const Vec2 scale = item.scale;
    Vec2 panelSize(0);
    if (o.panel) {
        panelSize = o.panel->size * scale;
        const float corner = std::min(36.0f, 0.25f * std::min(std::abs(panelSize.x), std::abs(panelSize.y)));
        AddBox(item.position, panelSize, o.panel->color, corner, out);
    }
    if (o.toggle) {
        const float h = o.panel ? std::min(0.62f * std::abs(panelSize.y), 72.0f * scale.y) : 64.0f * scale.y;
        const Vec2 track(1.8f * h, h);
        Vec2 center = item.position;
        if (o.panel) center.x += std::abs(panelSize.x) * 0.5f - track.x * 0.5f - 0.3f * h;
        const bool on = o.toggle->isOn;
        AddBox(center, track, on ? Color{0.3f, 0.78f, 0.42f, 1} : Color{0.55f, 0.56f, 0.6f, 1}, h * 0.5f, out);
        const float knob = 0.8f * h;
        const Vec2 knobAt(center.x + (on ? 1 : -1) * (track.x - h) * 0.5f, center.y);
        AddBox(knobAt, Vec2(knob), Color{1, 1, 1, 1}, knob * 0.5f, out);
    }
    if (o.textField) {
        const float h = o.panel ? std::abs(panelSize.y) : 96.0f * scale.y;
        const float pixels = std::min(kTextPixels * scale.y, 0.55f * h);
        const float left = o.panel ? item.position.x - std::abs(panelSize.x) * 0.5f + 0.35f * h : item.position.x - 250 * scale.x;
        const bool lightPanel = o.panel && Luminance(o.panel->color) > 0.5f && o.panel->color.a > 0.3f;
        const Color ink = lightPanel ? Color{0.12f, 0.12f, 0.14f, 1} : Color{1, 1, 1, 1};
        const Vec2 at(left, item.position.y);
        AddText(o.textField->text, pixels, at, Align::Left, ink, out);
        if (o.textField->focused && font_) {
            const float width = o.textField->text.empty() ? 0 : LayoutText(*font_, o.textField->text, pixels, at, Align::Left, nullptr).x;
            AddBox(Vec2(left + width + 0.12f * pixels, at.y), Vec2(std::max(2.0f, 0.07f * pixels), pixels), ink, 0, out);
        }
    }
    if (o.text) AddText(o.text->text, kTextPixels * o.text->size * scale.y, item.position, Align::Center, o.text->color, out);
}

}  // namespace Platform::Render
