// Turns the scene into a DrawList: what the main camera sees (shapes with
// their poses and colours, area circles, shadows, particles, labels in the
// world) and then the interface layers in their order.
//
// What an object shows, part by part:
//   MeshRenderer   its shape, placed by the object's world matrix, posed by
//                  the object's own Animator (children follow the pose); a
//                  shape with a halo turned to the camera, glowing behind
//   Tint           the colour worn by every shape at or below the object
//   LineRenderer   a flat ribbon through its points, `width` wide
//   ParticleEffect while playing, its particles at the effect's clock
//   Animator       in "Death", a burst in the colour the fallen one wears
//   TextLabel      under a canvas: text centred on the object; elsewhere:
//                  text at the object's point on the screen, rising and
//                  fading while an effect at or above it plays; with its
//                  `outline` in a solid rim of black or white, whichever
//                  contrasts more with it; with a `punch`, drawn larger (and
//                  warmer) for a moment after its text changes (or, in the
//                  world, as its effect starts)
//   Panel          a rounded box (with `fit`, round its shown siblings);
//                  Toggle a switch (at the right end of its panel);
//                  TextField its text, left-aligned in its panel, with a
//                  caret while focused
//
// With a camera, what lies wholly outside its view is left out (shapes by the
// ball round their bounds, shadows, effects by how far their particles reach,
// ribbons segment by segment, labels by their place on the screen), and a shape
// that stands small on the screen is drawn as its low-detail stand-in (see
// Shape::lowDetail). Every shape's instances are one batch, whichever way they
// wind, so the calls depend only on which shapes are in view.
//
// Use: one FrameBuilder per view, with the font; each frame call Build with the
// scene, the screen, the DrawList to fill, the game's Overlay and the time,
// then hand the list to the renderer. It only reads the scene, so a build can
// never change the simulation. Not here: the GPU (gl/GlRenderer.h), the shapes'
// geometry (Shapes.h) or the game's own looks (the Overlay it is given).
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene/Scene.h"
#include "platform/ui/CanvasItems.h"
#include "platform/render/DrawList.h"
#include "platform/render/Font.h"
#include "platform/render/Frustum.h"
#include "platform/render/Overlay.h"

namespace Platform {
class Engine;
}

namespace Platform::Render {

// Interface pixels of text of size 1.
inline constexpr float kTextPixels = 42;

// What a build may leave out of the frame; both on for play. With both off a
// frame holds everything the scene shows, as it was modelled.
struct FrameOptions {
    bool cull = true;       // what lies wholly outside the camera's view
    bool lowDetail = true;  // shapes small on the screen drawn as their low-detail stand-ins
};

class FrameBuilder {
public:
    // Without a font no text is drawn.
    explicit FrameBuilder(Font* font = nullptr, FrameOptions options = {}) : font_(font), options_(options) {}

    // `overlay`, when given, adds this frame's flashes, pops and rings.
    // `time`: seconds on a clock that only runs forward (the game's), for
    // what the interface animates on its own. Visits only the objects that
    // carry something to draw (Engine::DrawnObjects) and their parents, and
    // keeps only what the camera can see: the frame the walk below builds.
    void Build(Engine& engine, DrawList& out, const Overlay* overlay = nullptr, double time = 0);
    // The same frame from a walk over every object of the scene, from its
    // roots down: the reference the engine's list must match.
    void Build(const Scene& scene, Vec2 screen, DrawList& out, const Overlay* overlay = nullptr, double time = 0);

private:
    struct Visit {
        ObjectRef ref;
        Mat4 world;        // of this object, its parents' poses included
        const Tint* tint;  // worn from above
        float effectTime;  // clock of the nearest playing effect above; negative: none
        float flash;       // of the nearest flashing object above
    };

    struct Emission {
        const std::string* effect;  // none: a fallen soldier's burst in `color`
        Color color;
        float time;
        Mat4 world;
        std::uint64_t seed;
        ObjectRef ref;
    };

    // What an object's visit works out, and hands down to its children.
    struct Entered {
        Mat4 world{1.0f};   // posed by its animator: its shapes', and its children's parent
        Mat4 placed{1.0f};  // before the pose
        const Tint* tint = nullptr;
        float effectTime = -1;
        float flash = 0;
        ShapeId shape = kNoShape;
    };
    // Objects already reached in this build, by index: a small cache, as an
    // object's parents are usually reached just before it.
    struct Reached {
        std::uint64_t build = 0;
        ObjectRef ref;
        bool shown = false;  // active up to its root, and under no interface layer
        Entered entered;
    };
    static constexpr std::size_t kReachedSlots = 512;
    struct PathAt {
        std::uint32_t first, length, item;
    };

    void Begin(Vec2 screen, DrawList& out, double time);
    // `parts`: what the object may carry (Engine::DrawnParts); the walk reads every part.
    Entered Enter(const Scene& scene, const Visit& v, const Overlay* overlay, std::uint8_t parts);
    void Collect(const SceneObject& o, ObjectRef ref, const Entered& e, std::uint8_t parts);
    // An object as the walk would enter it; null when the walk never would.
    const Entered* Reach(const Scene& scene, ObjectRef ref, const Overlay* overlay);
    template <class Item>
    void InWalkOrder(const Scene& scene, std::vector<Item>& items);
    void LookThrough(const Scene& scene, ObjectRef camera, Vec2 screen, DrawList& out);
    void Finish(const Scene& scene, DrawList& out, const Overlay* overlay);
    bool InstanceInView(ShapeId id, const Mat4& model) const;
    bool FacingInView(ShapeId id, const Mat4& model) const;
    bool EmissionInView(const Emission& emission);

    void AddLine(const LineRenderer& line, const Mat4& world, DrawList& out) const;
    static void AddRing(const OverlayRing& ring, DrawList& out);
    void AddFacing(ShapeId id, MeshInstance instance, DrawList& out);
    void AddWorldLabel(const TextLabel& label, const Mat4& world, float effectTime, DrawList& out);
    void AddCanvasItem(const Scene& scene, const CanvasItem& item, DrawList& out);
    void AddText(std::string_view text, float pixels, Vec2 at, Align align, Color color, bool outline, DrawList& out);
    // How far into its punch a label is now: 1 as its text changes, 0 once settled.
    float Punch(ObjectRef object, const TextLabel& label);
    static void AddBox(Vec2 center, Vec2 size, Color color, float radius, DrawList& out);

    ShapeId FindShape(const std::string& name);
    void AddInstance(ShapeId id, const MeshInstance& instance, DrawList& out);
    // Whether a ball (world units) can show: always without culling or a camera.
    bool InView(Vec3 center, float radius) const { return !frustum_ || frustum_->SeesBall(center, radius); }
    void Emit(const Emission& emission, DrawList& out);
    void RefreshShapes();

    Font* font_;
    FrameOptions options_;
    std::unordered_map<std::string, ShapeId> shapeIds_;  // names already looked up
    // What the walk needs of each shape, by id, as the library was at `shapesGeneration_`.
    struct ShapeInfo {
        Vec3 center{0, 0, 0};  // of its bounds
        float radius = 0;      // of the ball round them
        ShapeId lowDetail = kNoShape;
        float lowDetailBelow = 0;
    };
    std::vector<ShapeInfo> shapeInfo_;
    std::uint32_t shapesGeneration_ = ~0u;
    // This frame's view, once the camera is known (none: everything shows).
    std::optional<Frustum> frustum_;
    glm::vec4 depthRow_{0, 0, 0, 1};  // of the view-projection: a point's depth
    float focal_ = 1;                 // how tall a world unit at depth 1 stands, in heights of the view
    float deathBurstReach_ = -1;      // once asked for this frame
    struct Bucket {
        std::vector<MeshInstance> instances;
        bool plain = false, mirrored = false;
    };
    std::vector<Bucket> buckets_;  // by shape
    std::vector<Visit> stack_;
    // Waiting for the camera, which the walk finds on its way.
    struct Scenery {
        ShapeId id;
        MeshInstance instance;
        ObjectRef ref;
    };
    struct Line {
        const LineRenderer* line;
        Mat4 world;
        ObjectRef ref;
    };
    struct Label {
        const TextLabel* label;
        Mat4 world;
        float effectTime;
        ObjectRef ref;
    };
    std::vector<Reached> reached_;
    const Engine* engine_ = nullptr;  // of this build from the engine's list
    // Whether the next build from the engine's list walks the scene instead,
    // as the last kept more than this many things and an eighth of the list.
    static constexpr std::size_t kCrowdedView = 2048;
    bool walkNext_ = false;
    struct Shown {
        ObjectRef ref, parent;
    };
    std::vector<Shown> shown_;  // of the engine's list, those active themselves
    // How high a playing effect lifts its parent, by parent, when known
    // beforehand (the engine's list); else the walk looks at the children.
    std::unordered_map<std::uint64_t, float> lifts_;
    bool liftsKnown_ = false;
    std::vector<std::uint64_t> paths_;
    std::vector<PathAt> order_;
    std::vector<Scenery> shapes_;  // the rest, culled and their detail chosen once the camera is known
    std::vector<Scenery> scenery_;
    std::vector<Scenery> facing_;  // turned to the camera once it is known
    std::vector<Emission> emissions_;
    std::vector<Line> lines_;
    std::vector<Label> labels_;
    std::vector<CanvasRoot> canvases_;
    std::vector<CanvasItem> items_;
    std::vector<GlyphQuad> glyphs_;
    // Punching labels as last drawn: their text and when it last changed.
    struct Seen {
        std::string text;
        double changedAt = -1e9;
        std::uint64_t build = 0;
    };
    std::unordered_map<std::uint64_t, Seen> seen_;
    std::uint64_t builds_ = 0;
    double time_ = 0;
};

}  // namespace Platform::Render
