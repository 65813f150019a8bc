#include "platform/render/FrameBuilder.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/Engine.h"
#include "platform/scene/Projection.h"
#include "platform/render/Pose.h"
#include "platform/render/TextPanel.h"

namespace Platform::Render {

namespace {

constexpr float kShadowHeight = 0.012f;
// Scenery this close to the camera (world units along its view) would wall off
// the arena behind it; it is left out rather than drawn across the screen.
constexpr float kSceneryCutoff = 3.2f;  // just above the ground, under everything standing on it
constexpr float kShadowAlpha = 0.32f;
constexpr float kShadowReach = 0.5f;   // higher up than this, a thing casts no shadow on the ground
constexpr float kLabelRise = 110;      // pixels per second a label over a playing effect rises
constexpr float kLabelHold = 0.3f;     // seconds it stays whole before it fades
constexpr float kLabelFade = 0.45f;    // seconds it then takes to fade out
constexpr float kOutlineWidth = 0.2f;  // distance-field units round a light glyph
// A label's own rim: about a tenth of its height, within the field's reach.
constexpr float kContrastOutlineWidth = 0.38f;
constexpr float kPunchSeconds = 0.35f;          // a punching label is back to its size after this
constexpr Color kPunchFlare{1, 0.8f, 0.2f, 1};  // and its colour, from this much of this gold
constexpr float kPunchFlareShare = 0.8f;
constexpr float kRingHeight = 0.016f;  // a boost's ring, just over the shadows
constexpr float kRingTrack = 0.22f;    // how strongly the spent part of a ring still shows
constexpr float kRingRim = 0.35f;      // opacity of the dark edge under a ring
constexpr float kFacingSway = 28;      // degrees a facing icon swings either way as its object turns
constexpr float kHaloSize = 1.8f;      // a facing icon's light across, in widths of the icon
constexpr float kHaloBehind = 0.06f;   // world units the light sits behind the icon
constexpr float kHaloLight = 0.8f;     // how much of the icon's colour the light adds
constexpr float kHaloCover = 0.35f;    // how much of what is behind it the light covers

float Luminance(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Relative luminance of an sRGB colour, as contrast ratios are reckoned.
float RelativeLuminance(Color c) {
    auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

// Black or white, whichever stands further from the colour: at least 4.58:1 for any colour.
float ContrastingShade(Color c) {
    const float l = RelativeLuminance(c);
    return (l + 0.05f) / 0.05f >= 1.05f / (l + 0.05f) ? 0.0f : 1.0f;
}

std::uint64_t Key(ObjectRef ref) { return std::uint64_t{ref.index} << 32 | ref.generation; }

Color Premultiplied(Color c) { return Color{c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

// Asks for all of an object that the walk reads while it is still a few
// objects away: scene objects are big and scattered, and waiting for each of
// their parts in turn is most of a big scene's walk.
void Prefetch(const SceneObject& o) {
    const char* p = reinterpret_cast<const char*>(&o);
    for (std::size_t at = 0; at < sizeof(SceneObject); at += 64) __builtin_prefetch(p + at);
}

// The most a placement stretches any length.
float LongestAxis(const Mat4& m) {
    const auto squared = [&](int k) { return glm::dot(Vec3(m[k]), Vec3(m[k])); };
    return std::sqrt(std::max({squared(0), squared(1), squared(2)}));
}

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

std::size_t DrawList::TrianglesInView() const {
    if (!hasCamera) return Triangles();
    const Frustum frustum(projection * view);
    std::size_t n = 1;  // the sky
    const ShapeLibrary& shapes = ShapeLibrary::Get();
    for (const MeshBatch& b : batches) {
        const Shape& shape = shapes[b.shape];
        for (std::uint32_t i = b.first; i < b.first + b.count; ++i)
            if (frustum.SeesBox(shape.bounds.min, shape.bounds.max, instances[i].model)) n += shape.mesh.Triangles();
    }
    for (std::size_t i = 0; i + 2 < lines.size(); i += 3) {
        const Vec3 a = lines[i].position, b = lines[i + 1].position, c = lines[i + 2].position;
        const Vec3 mid = (a + b + c) / 3.0f;
        const float r = std::max({glm::length(a - mid), glm::length(b - mid), glm::length(c - mid)});
        n += frustum.SeesBall(mid, r);
    }
    for (const std::vector<Sprite>* sprites : {&shadows, &particles})
        for (const Sprite& s : *sprites) n += 2 * frustum.SeesBall(s.position, 0.71f * s.size);  // to its corners
    for (const UiQuad& q : ui) n += 2 * (q.max.x >= 0 && q.min.x <= screen.x && q.max.y >= 0 && q.min.y <= screen.y);
    return n;
}

std::size_t DrawList::Triangles() const {
    std::size_t n = 0;
    const ShapeLibrary& shapes = ShapeLibrary::Get();
    for (const MeshBatch& b : batches) n += shapes[b.shape].mesh.Triangles() * b.count;
    return n + hasCamera + lines.size() / 3 + 2 * (shadows.size() + particles.size() + ui.size());
}

void FrameBuilder::Begin(Vec2 screen, DrawList& out, double time) {
    out.Clear();
    time_ = time;
    ++builds_;
    out.screen = screen;
    RefreshShapes();
    for (Bucket& bucket : buckets_) {
        bucket.instances.clear();
        bucket.plain = bucket.mirrored = false;
    }
    canvases_.clear();
    shapes_.clear();
    scenery_.clear();
    facing_.clear();
    emissions_.clear();
    lines_.clear();
    labels_.clear();
    frustum_.reset();
    deathBurstReach_ = -1;
}

FrameBuilder::Entered FrameBuilder::Enter(const Scene& scene, const Visit& v, const Overlay* overlay,
                                          std::uint8_t parts) {
    const SceneObject& o = scene.Get(v.ref);
    const ShapeLibrary& shapes = ShapeLibrary::Get();
    Entered e;
    e.tint = o.tint() ? o.tint() : v.tint;
    const bool mesh = (parts & Engine::kDrawsMesh) && o.mesh;
    e.shape = mesh && o.mesh->enabled ? FindShape(o.mesh->shape.str()) : kNoShape;
    const Strike strike = e.shape != kNoShape ? shapes[e.shape].strike : Strike::Lunge;
    const ObjectLook* look = overlay ? overlay->Find(v.ref) : nullptr;
    // A playing effect below may lift this object (a pick in the shop stands raised), in the world's up.
    float lift = 0;
    if (!mesh && liftsKnown_) {
        if (!lifts_.empty())
            if (const auto it = lifts_.find(Key(v.ref)); it != lifts_.end()) lift = it->second;
    } else if (!mesh) {
        for (ObjectRef child : o.children) {
            const SceneObject& c = scene.Get(child);
            if (c.activeSelf && c.particles() && c.particles()->playing)
                lift = std::max(lift, EffectLift(c.particles()->effect.str(), c.particles()->time));
        }
    }
    const Mat4 raised = lift > 0 ? glm::translate(Mat4(1), Vec3(0, lift, 0)) * v.world : v.world;
    e.placed = look && look->scale != 1 ? glm::scale(raised, Vec3(look->scale)) : raised;
    e.flash = look ? std::max(v.flash, look->flash) : v.flash;
    e.world =
        (parts & Engine::kDrawsAnimator) && o.animator() ? e.placed * AnimationPose(*o.animator(), strike) : e.placed;
    e.effectTime = (parts & Engine::kDrawsParticles) && o.particles() && o.particles()->playing ? o.particles()->time
                                                                                                : v.effectTime;
    return e;
}

void FrameBuilder::Collect(const SceneObject& o, ObjectRef ref, const Entered& e, std::uint8_t parts) {
    const ShapeLibrary& shapes = ShapeLibrary::Get();
    // With the camera known (the engine's list), what cannot show is left out
    // here already, by the same tests that would leave it out later.
    if (e.shape != kNoShape) {
        MeshInstance instance;
        instance.model = e.world;
        instance.color = e.tint ? e.tint->color : Color(o.mesh->color);
        instance.flash = e.flash;
        const Shape& shape = shapes[e.shape];
        if (shape.scenery) {
            if (InstanceInView(e.shape, e.world)) scenery_.push_back({e.shape, instance, ref});
        } else if (shape.halo.a > 0) {
            if (FacingInView(e.shape, e.world)) facing_.push_back({e.shape, instance, ref});
        } else if (InstanceInView(e.shape, e.world)) {
            shapes_.push_back({e.shape, instance, ref});
        }
    }
    if ((parts & Engine::kDrawsLine) && o.line() && o.line()->enabled) lines_.push_back({o.line(), e.world, ref});
    if ((parts & Engine::kDrawsParticles) && o.particles() && o.particles()->playing) {
        const Emission emission{&o.particles()->effect.str(), Color{}, o.particles()->time, e.world, o.serial, ref};
        if (EmissionInView(emission)) emissions_.push_back(emission);
    }
    // The fallen burst where they stand, whatever their fall does to the model.
    if ((parts & Engine::kDrawsAnimator) && o.animator() && e.tint && o.animator()->state == "Death") {
        const Emission burst{nullptr, e.tint->color, o.animator()->stateTime, e.placed, o.serial, ref};
        if (EmissionInView(burst)) emissions_.push_back(burst);
    }
    if ((parts & Engine::kDrawsText) && o.text()) labels_.push_back({o.text(), e.world, e.effectTime, ref});
}

void FrameBuilder::Build(const Scene& scene, Vec2 screen, DrawList& out, const Overlay* overlay, double time) {
    Begin(screen, out, time);
    liftsKnown_ = false;
    // One walk over the scene does everything; what needs the camera waits for
    // its end, when the main camera (the earliest made that is shown) is known.
    ObjectRef camera;
    std::uint64_t cameraSerial = 0;
    stack_.clear();
    const std::vector<ObjectRef> roots = scene.Roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack_.push_back({*it, scene.LocalMatrix(*it), nullptr, -1, 0});
    while (!stack_.empty()) {
        const Visit v = stack_.back();
        stack_.pop_back();
        const SceneObject& o = scene.Get(v.ref);
        if (!o.activeSelf) continue;
        if (o.canvas()) {
            canvases_.push_back({v.ref, v.world});
            continue;
        }
        if (o.camera() && (camera.IsNull() || o.serial < cameraSerial)) {
            camera = v.ref;
            cameraSerial = o.serial;
        }
        const Entered e = Enter(scene, v, overlay, Engine::kDrawsAnything);
        Collect(o, v.ref, e, Engine::kDrawsAnything);
        for (auto it = o.children.rbegin(); it != o.children.rend(); ++it) {
            Prefetch(scene.Get(*it));
            stack_.push_back({*it, e.world * scene.LocalMatrix(*it), e.tint, e.effectTime, e.flash});
        }
    }
    if (!camera.IsNull()) LookThrough(scene, camera, screen, out);
    Finish(scene, out, overlay);
}

const FrameBuilder::Entered* FrameBuilder::Reach(const Scene& scene, ObjectRef ref, const Overlay* overlay) {
    Reached& slot = reached_[ref.index % reached_.size()];
    if (slot.build == builds_ && slot.ref == ref) return slot.shown ? &slot.entered : nullptr;
    const SceneObject& o = scene.Get(ref);
    const std::uint8_t parts = engine_->DrawnParts(ref);
    bool shown = o.activeSelf && !((parts & Engine::kDrawsCanvas) && o.canvas());
    Visit v{ref, Mat4(1), nullptr, -1, 0};
    if (shown) {
        if (o.parent.IsNull()) {
            v.world = scene.LocalMatrix(ref);
        } else if (const Entered* above = Reach(scene, o.parent, overlay)) {
            v = {ref, above->world * scene.LocalMatrix(ref), above->tint, above->effectTime, above->flash};
        } else {
            shown = false;
        }
    }
    // Reached again after its parents, which may have taken the slot.
    Reached& mine = reached_[ref.index % reached_.size()];
    mine.build = builds_;
    mine.ref = ref;
    mine.shown = shown;
    if (shown) mine.entered = Enter(scene, v, overlay, parts);
    return shown ? &mine.entered : nullptr;
}

void FrameBuilder::Build(Engine& engine, DrawList& out, const Overlay* overlay, double time) {
    const Scene& scene = engine.scene;
    const std::vector<ObjectRef>& drawn = engine.DrawnObjects();
    // With much of the scene in view (the camera pulled back over the whole
    // arena) putting what is kept back in walk order costs more than the walk:
    // then the walk builds the frame, the same frame, until the view narrows.
    const auto crowded = [&](std::size_t kept) { return kept > kCrowdedView && 8 * kept > drawn.size(); };
    if (walkNext_) {
        Build(scene, engine.screen, out, overlay, time);
        walkNext_ = crowded(out.instances.size() + out.lines.size() / 6 + out.ui.size());
        return;
    }
    Begin(engine.screen, out, time);
    if (reached_.empty()) reached_.resize(kReachedSlots);
    engine_ = &engine;
    // Which of them are shown themselves, and which lift their parents: every
    // effect is on the list, so the parents' children need not be looked at.
    constexpr std::size_t kAhead = 8;  // objects: far enough for memory to answer
    shown_.clear();
    lifts_.clear();
    liftsKnown_ = true;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (i + 2 * kAhead < drawn.size()) __builtin_prefetch(scene.Slot(drawn[i + 2 * kAhead].index));
        if (i + kAhead < drawn.size()) {
            const SceneObject& next = *scene.Slot(drawn[i + kAhead].index);
            if (next.activeSelf && (engine.DrawnParts(drawn[i + kAhead]) & Engine::kDrawsParticles))
                if (const ParticleEffect* effect = next.particles()) __builtin_prefetch(effect);
        }
        const ObjectRef ref = drawn[i];
        if (!scene.Exists(ref)) continue;
        const SceneObject& o = scene.Get(ref);
        if (!o.activeSelf) continue;
        shown_.push_back({ref, o.parent});
        if ((engine.DrawnParts(ref) & Engine::kDrawsParticles) && o.particles() && o.particles()->playing &&
            !o.parent.IsNull()) {
            const float lift = EffectLift(o.particles()->effect.str(), o.particles()->time);
            if (lift > 0) {
                float& most = lifts_.try_emplace(Key(o.parent), 0.0f).first->second;
                most = std::max(most, lift);
            }
        }
    }
    // The main camera first (the earliest made that is shown), so that what
    // cannot show is never kept.
    ObjectRef camera;
    std::uint64_t cameraSerial = 0;
    for (ObjectRef ref : engine.DrawnCameras()) {
        if (!scene.Exists(ref)) continue;
        const SceneObject& o = scene.Get(ref);
        if (o.camera() && (camera.IsNull() || o.serial < cameraSerial) && Reach(scene, ref, overlay)) {
            camera = ref;
            cameraSerial = o.serial;
        }
    }
    if (!camera.IsNull()) LookThrough(scene, camera, engine.screen, out);
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        if (i + kAhead < shown_.size()) {
            // Nothing of them is read yet: only asked for.
            const auto [next, parent] = shown_[i + kAhead];
            Prefetch(*scene.Slot(next.index));
            if (!parent.IsNull()) Prefetch(*scene.Slot(parent.index));
        }
        const ObjectRef ref = shown_[i].ref;
        const SceneObject& o = scene.Get(ref);
        const std::uint8_t parts = engine.DrawnParts(ref);
        if ((parts & Engine::kDrawsCanvas) && o.canvas()) {
            // A layer is drawn where its parents would place a child, as the walk does.
            if (o.parent.IsNull()) {
                canvases_.push_back({ref, scene.LocalMatrix(ref)});
            } else if (const Entered* above = Reach(scene, o.parent, overlay)) {
                canvases_.push_back({ref, above->world * scene.LocalMatrix(ref)});
            }
            continue;
        }
        if (const Entered* e = Reach(scene, ref, overlay)) Collect(o, ref, *e, parts);
    }
    walkNext_ =
        crowded(shapes_.size() + scenery_.size() + facing_.size() + emissions_.size() + lines_.size() + labels_.size());
    // In the order a walk from the roots would have found them.
    InWalkOrder(scene, shapes_);
    InWalkOrder(scene, scenery_);
    InWalkOrder(scene, facing_);
    InWalkOrder(scene, emissions_);
    InWalkOrder(scene, lines_);
    InWalkOrder(scene, labels_);
    Finish(scene, out, overlay);
}

template <class Item>
void FrameBuilder::InWalkOrder(const Scene& scene, std::vector<Item>& items) {
    if (items.size() < 2) return;
    // Each item's path from its root: the root's serial, then the child index at each level down.
    paths_.clear();
    order_.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto first = static_cast<std::uint32_t>(paths_.size());
        for (ObjectRef at = items[i].ref;;) {
            const ObjectRef parent = scene.Get(at).parent;
            if (parent.IsNull()) {
                paths_.push_back(scene.Get(at).serial);
                break;
            }
            const auto& siblings = scene.Get(parent).children;
            paths_.push_back(
                static_cast<std::uint64_t>(std::find(siblings.begin(), siblings.end(), at) - siblings.begin()));
            at = parent;
        }
        std::reverse(paths_.begin() + first, paths_.end());
        order_.push_back({first, static_cast<std::uint32_t>(paths_.size()) - first, static_cast<std::uint32_t>(i)});
    }
    // An ancestor before what lies below it; one object's items as they came.
    std::stable_sort(order_.begin(), order_.end(), [&](const PathAt& a, const PathAt& b) {
        return std::lexicographical_compare(paths_.begin() + a.first, paths_.begin() + a.first + a.length,
                                            paths_.begin() + b.first, paths_.begin() + b.first + b.length);
    });
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (const PathAt& p : order_) sorted.push_back(items[p.item]);
    items = std::move(sorted);
}

void FrameBuilder::LookThrough(const Scene& scene, ObjectRef camera, Vec2 screen, DrawList& out) {
    out.hasCamera = true;
    out.view = ViewMatrix(scene, camera);
    out.projection = ProjectionMatrix(*scene.Get(camera).camera(), screen.x / screen.y);
    const Quat q = scene.WorldRotation(camera);
    out.eye = scene.WorldPosition(camera);
    out.right = q * Vec3(1, 0, 0);
    out.up = q * Vec3(0, 1, 0);
    const Mat4 viewProjection = out.projection * out.view;
    if (options_.cull) frustum_.emplace(viewProjection);
    depthRow_ = glm::vec4(viewProjection[0][3], viewProjection[1][3], viewProjection[2][3], viewProjection[3][3]);
    focal_ = 0.5f * out.projection[1][1];
}

void FrameBuilder::Finish(const Scene& scene, DrawList& out, const Overlay* overlay) {
    const ShapeLibrary& shapes = ShapeLibrary::Get();
    for (const Scenery& s : shapes_) AddInstance(s.id, s.instance, out);
    for (const Scenery& s : scenery_) {
        const bool tooClose =
            out.hasCamera &&
            (out.view * (s.instance.model * glm::vec4(shapes[s.id].bounds.Center(), 1.0f))).z < kSceneryCutoff;
        if (!tooClose) AddInstance(s.id, s.instance, out);
    }
    for (const Emission& emission : emissions_) Emit(emission, out);
    for (const Scenery& s : facing_) AddFacing(s.id, s.instance, out);
    for (const Line& l : lines_) AddLine(*l.line, l.world, out);
    if (overlay)
        for (const OverlayRing& ring : overlay->rings) AddRing(ring, out);
    if (out.hasCamera)
        for (const Label& l : labels_) AddWorldLabel(*l.label, l.world, l.effectTime, out);

    for (std::size_t k = 0; k < buckets_.size(); ++k) {
        Bucket& bucket = buckets_[k];
        if (bucket.instances.empty()) continue;
        const Winding winding = !bucket.mirrored ? Winding::Plain : bucket.plain ? Winding::Mixed : Winding::Mirrored;
        out.batches.push_back(MeshBatch{static_cast<ShapeId>(k), winding,
                                        static_cast<std::uint32_t>(out.instances.size()),
                                        static_cast<std::uint32_t>(bucket.instances.size())});
        out.instances.insert(out.instances.end(), bucket.instances.begin(), bucket.instances.end());
    }

    CollectCanvasItems(scene, canvases_, items_);
    for (const CanvasItem& item : items_) AddCanvasItem(scene, item, out);
    std::erase_if(seen_, [&](const auto& entry) { return entry.second.build != builds_; });
}

void FrameBuilder::RefreshShapes() {
    const ShapeLibrary& shapes = ShapeLibrary::Get();
    if (shapesGeneration_ == shapes.Generation() && shapeInfo_.size() == shapes.Count()) return;
    shapesGeneration_ = shapes.Generation();
    shapeInfo_.assign(shapes.Count(), ShapeInfo{});
    buckets_.resize(shapes.Count());
    for (std::size_t id = 0; id < shapes.Count(); ++id) {
        const Shape& shape = shapes[static_cast<ShapeId>(id)];
        ShapeInfo& info = shapeInfo_[id];
        info.center = shape.bounds.Center();
        info.radius = 0.5f * glm::length(shape.bounds.max - shape.bounds.min);
        if (!shape.lowDetail.empty()) info.lowDetail = shapes.Find(shape.lowDetail);
        info.lowDetailBelow = shape.lowDetailBelow;
    }
}

bool FrameBuilder::InstanceInView(ShapeId id, const Mat4& m) const {
    const ShapeInfo& info = shapeInfo_[id];
    return InView(Vec3(m * glm::vec4(info.center, 1.0f)), info.radius * LongestAxis(m));
}

void FrameBuilder::AddInstance(ShapeId id, const MeshInstance& instance, DrawList& out) {
    const ShapeInfo& info = shapeInfo_[id];
    const Mat4& m = instance.model;
    const glm::vec4 center = m * glm::vec4(info.center, 1.0f);
    const float radius = info.radius * LongestAxis(m);
    if (!InView(Vec3(center), radius)) return;
    ShapeId drawn = id;
    if (options_.lowDetail && info.lowDetail != kNoShape && out.hasCamera) {
        // How tall its ball stands on the screen, in heights of the view.
        const float depth = glm::dot(depthRow_, center);
        if (depth > 0 && 2 * radius * focal_ < info.lowDetailBelow * depth) drawn = info.lowDetail;
    }
    Bucket& bucket = buckets_[drawn];
    bucket.instances.push_back(instance);
    (glm::determinant(glm::mat3(m)) < 0 ? bucket.mirrored : bucket.plain) = true;
    if (const float r = ShapeLibrary::Get()[id].shadow; r > 0 && m[3].y <= kShadowReach) {
        const Vec3 at(m[3]);
        const float across = std::max(glm::length(Vec3(m[0])), glm::length(Vec3(m[2])));
        const Vec3 ground(at.x, kShadowHeight, at.z);
        if (InView(ground, 1.42f * r * across))  // to the corners of its square
            out.shadows.push_back(Sprite{ground, 2 * r * across, Color{0, 0, 0, kShadowAlpha}});
    }
}

bool FrameBuilder::EmissionInView(const Emission& e) {
    if (!frustum_) return true;
    if (!e.effect && deathBurstReach_ < 0) deathBurstReach_ = DeathBurstReach();
    return InView(Vec3(e.world[3]), (e.effect ? EffectReach(*e.effect) : deathBurstReach_) * LongestAxis(e.world));
}

void FrameBuilder::Emit(const Emission& e, DrawList& out) {
    if (!EmissionInView(e)) return;
    if (e.effect)
        EmitEffect(*e.effect, e.time, e.world, e.seed, out.particles);
    else
        EmitDeathBurst(e.color, e.time, e.world, e.seed, out.particles);
}

bool FrameBuilder::FacingInView(ShapeId id, const Mat4& m) const {
    const ShapeInfo& info = shapeInfo_[id];
    return InView(Vec3(m[3]), (glm::length(info.center) + info.radius) * glm::length(Vec3(m[2])) * kHaloSize);
}

void FrameBuilder::AddFacing(ShapeId id, MeshInstance instance, DrawList& out) {
    const Shape& shape = ShapeLibrary::Get()[id];
    const Vec3 at(instance.model[3]);
    const float scale = glm::length(Vec3(instance.model[2]));
    // Turned about its origin, with its light round it.
    if (!FacingInView(id, instance.model)) return;
    if (out.hasCamera) {
        // The icon's face (its +y) towards the eye and its top (+z) up the screen,
        // swinging a little as its object turns so it still looks alive.
        Vec3 face = out.eye - at;
        face = glm::dot(face, face) > 1e-8f ? glm::normalize(face) : Vec3(0, 1, 0);
        Vec3 top = out.up - face * glm::dot(out.up, face);
        top = glm::dot(top, top) > 1e-8f ? glm::normalize(top) : Vec3(0, 0, 1);
        const Vec3 side = glm::cross(face, top);
        const Vec3 turned(instance.model[0]);
        const float sway = glm::radians(kFacingSway) * std::sin(std::atan2(turned.z, turned.x));
        Mat4 model(1.0f);
        model[0] = glm::vec4(side * scale, 0);
        model[1] = glm::vec4(face * scale, 0);
        model[2] = glm::vec4(top * scale, 0);
        model[3] = glm::vec4(at, 1);
        instance.model = glm::rotate(model, sway, Vec3(0, 0, 1));
        const Color c = shape.halo.ToColor();
        const Vec3 size = shape.bounds.max - shape.bounds.min;
        const float width = std::max({size.x, size.y, size.z}) * scale;
        // Partly covering, so it deepens bright sand into the coin's colour rather than washing out.
        out.particles.push_back(Sprite{at - face * kHaloBehind, kHaloSize * width,
                                       Color{c.r * kHaloLight, c.g * kHaloLight, c.b * kHaloLight, kHaloCover}});
    }
    AddInstance(id, instance, out);
    // High in the air it still marks its spot on the ground.
    if (shape.shadow > 0 && at.y > kShadowReach)
        out.shadows.push_back(
            Sprite{Vec3(at.x, kShadowHeight, at.z), 2 * shape.shadow * scale, Color{0, 0, 0, kShadowAlpha}});
}

void FrameBuilder::AddRing(const OverlayRing& ring, DrawList& out) {
    if (!(ring.radius > 0) || !(ring.width > 0)) return;
    constexpr int kSegments = 48;
    const float left = std::clamp(ring.left, 0.0f, 1.0f);
    const float inner = ring.radius - ring.width * 0.5f, outer = ring.radius + ring.width * 0.5f;
    const Color lit = Premultiplied(ring.color);
    const Color track = Premultiplied(Color{ring.color.r, ring.color.g, ring.color.b, ring.color.a * kRingTrack});
    // Running down from the far side (+z, away from the camera) clockwise as seen from above.
    const auto point = [&](float angle, float r) {
        return Vec3(ring.center.x + r * std::sin(angle), kRingHeight, ring.center.z + r * std::cos(angle));
    };
    const float full = 2 * 3.14159265f;
    const auto band = [&](float b0, float b1, float r0, float r1, Color color) {
        const Vec3 quad[6] = {point(b0, r0), point(b1, r0), point(b1, r1), point(b0, r0), point(b1, r1), point(b0, r1)};
        for (const Vec3& p : quad) out.lines.push_back({p, color});
    };
    // A dark rim under the band keeps a light colour readable on light ground.
    const Color rim = Premultiplied(Color{0, 0, 0, kRingRim * ring.color.a});
    const float edge = ring.width * 0.3f;
    for (int i = 0; i < kSegments; ++i)
        band(full * static_cast<float>(i) / kSegments, full * static_cast<float>(i + 1) / kSegments, inner - edge,
             outer + edge, rim);
    for (int i = 0; i < kSegments; ++i) {
        const float a0 = full * static_cast<float>(i) / kSegments, a1 = full * static_cast<float>(i + 1) / kSegments;
        const float f0 = static_cast<float>(i) / kSegments, f1 = static_cast<float>(i + 1) / kSegments;
        // A segment the end of the lit arc cuts is split there.
        if (f1 <= left) {
            band(a0, a1, inner, outer, lit);
        } else if (f0 >= left) {
            band(a0, a1, inner, outer, track);
        } else {
            const float cut = full * left;
            band(a0, cut, inner, outer, lit);
            band(cut, a1, inner, outer, track);
        }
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
        if (!InView(0.5f * (a + b), 0.5f * glm::length(along) + line.width)) continue;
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
    float size = label.size;
    if (effectTime >= 0) {
        at.y += kLabelRise * effectTime;
        color.a *= std::clamp(1 - (effectTime - kLabelHold) / kLabelFade, 0.0f, 1.0f);
        // Pops out as its effect starts.
        const float k = std::clamp(effectTime / kPunchSeconds, 0.0f, 1.0f);
        size *= 1 + label.punch * (1 - k) * (1 - k);
    }
    if (color.a <= 0) return;
    // Off the screen by more than it can be wide or tall.
    const float pixels = kTextPixels * size;
    const float across = pixels * static_cast<float>(label.text.size() + 1);
    if (options_.cull &&
        (at.x < -across || at.x > out.screen.x + across || at.y < -2 * pixels || at.y > out.screen.y + 2 * pixels))
        return;
    AddText(label.text, pixels, at, Align::Center, color, label.outline, out);
}

float FrameBuilder::Punch(ObjectRef object, const TextLabel& label) {
    if (label.punch == 0) return 0;
    auto [it, first] = seen_.try_emplace(Key(object));
    Seen& seen = it->second;
    seen.build = builds_;
    if (first) {
        // What is there when it is first drawn is no change.
        seen.text = label.text;
    } else if (seen.text != label.text) {
        seen.text = label.text;
        seen.changedAt = time_;
    }
    const float k = std::clamp(static_cast<float>(time_ - seen.changedAt) / kPunchSeconds, 0.0f, 1.0f);
    return (1 - k) * (1 - k);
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

void FrameBuilder::AddText(std::string_view text, float pixels, Vec2 at, Align align, Color color, bool outline,
                           DrawList& out) {
    if (!font_ || text.empty() || !(pixels > 0.5f)) return;
    glyphs_.clear();
    LayoutText(*font_, text, pixels, at, align, &glyphs_);
    // Without an outline of its own, light text gets a thin dark rim so it
    // reads over any ground; dark text sits on panels.
    const float width = outline ? kContrastOutlineWidth : Luminance(color) > 0.45f ? kOutlineWidth : 0;
    const float shade = outline ? ContrastingShade(color) : 0;
    AddGlyphs(glyphs_, color, out, width, shade);
}

void FrameBuilder::AddCanvasItem(const Scene& scene, const CanvasItem& item, DrawList& out) {
    const SceneObject& o = scene.Get(item.object);
    const Vec2 scale = item.scale;
    Vec2 panelSize(0);
    if (o.panel()) {
        panelSize = o.panel()->size * scale;
        Vec2 center = item.position;
        bool shown = true;
        if (o.panel()->fit) {
            Vec2 lo(1e30f), hi(-1e30f);
            for (const CanvasItem& other : items_)
                if (other.object != item.object && scene.Get(other.object).parent == o.parent)
                    lo = glm::min(lo, other.position), hi = glm::max(hi, other.position);
            shown = lo.x <= hi.x;  // with nothing to back, no backing
            center = (lo + hi) * 0.5f;
            panelSize += hi - lo;
        }
        const float corner = std::min(36.0f, 0.25f * std::min(std::abs(panelSize.x), std::abs(panelSize.y)));
        if (shown) AddBox(center, panelSize, o.panel()->color, corner, out);
    }
    if (o.toggle()) {
        const float h = o.panel() ? std::min(0.62f * std::abs(panelSize.y), 72.0f * scale.y) : 64.0f * scale.y;
        const Vec2 track(1.8f * h, h);
        Vec2 center = item.position;
        if (o.panel()) center.x += std::abs(panelSize.x) * 0.5f - track.x * 0.5f - 0.3f * h;
        const bool on = o.toggle()->isOn;
        AddBox(center, track, on ? Color{0.3f, 0.78f, 0.42f, 1} : Color{0.55f, 0.56f, 0.6f, 1}, h * 0.5f, out);
        const float knob = 0.8f * h;
        const Vec2 knobAt(center.x + (on ? 1 : -1) * (track.x - h) * 0.5f, center.y);
        AddBox(knobAt, Vec2(knob), Color{1, 1, 1, 1}, knob * 0.5f, out);
    }
    if (o.textField()) {
        const float h = o.panel() ? std::abs(panelSize.y) : 96.0f * scale.y;
        const float pixels = std::min(kTextPixels * scale.y, 0.55f * h);
        const float left =
            o.panel() ? item.position.x - std::abs(panelSize.x) * 0.5f + 0.35f * h : item.position.x - 250 * scale.x;
        const bool lightPanel = o.panel() && Luminance(o.panel()->color) > 0.5f && o.panel()->color.a > 0.3f;
        const Color ink = lightPanel ? Color{0.12f, 0.12f, 0.14f, 1} : Color{1, 1, 1, 1};
        const Vec2 at(left, item.position.y);
        AddText(o.textField()->text, pixels, at, Align::Left, ink, false, out);
        if (o.textField()->focused && font_) {
            const float width = o.textField()->text.empty()
                                    ? 0
                                    : LayoutText(*font_, o.textField()->text, pixels, at, Align::Left, nullptr).x;
            AddBox(Vec2(left + width + 0.12f * pixels, at.y), Vec2(std::max(2.0f, 0.07f * pixels), pixels), ink, 0,
                   out);
        }
    }
    if (o.text()) {
        const float punch = Punch(item.object, *o.text());
        // A changing count flares towards gold as it jumps.
        const Color& c = o.text()->color;
        const float t = kPunchFlareShare * punch;
        const Color color{c.r + (kPunchFlare.r - c.r) * t, c.g + (kPunchFlare.g - c.g) * t,
                          c.b + (kPunchFlare.b - c.b) * t, c.a};
        AddText(o.text()->text, kTextPixels * o.text()->size * scale.y * (1 + o.text()->punch * punch), item.position,
                Align::Center, color, o.text()->outline, out);
    }
}

}  // namespace Platform::Render
