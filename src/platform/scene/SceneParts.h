// Parts an object can carry besides its transform and behaviours. They are data:
// the contacts layer reads the colliders, the renderer draws the rest.
//
// Use: give an object a part with object.Add(SphereCollider{...}) and read it
// with object.sphere() (SceneObject.h); authored data does the same through
// the loader. Parts hold no behaviour
// beyond a tiny helper (Animator::Play, ParticleEffect::Play). Not here: who
// reads them: contacts (physics/Physics.h), drawing (render/FrameBuilder.h),
// the interface (ui/).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/Reflect.h"
#include "platform/scene/Interned.h"
#include "platform/scene/SlotPool.h"

namespace Platform {

struct CapsuleCollider {
    float radius = 0.5f;
    float height = 2.0f;  // along the object's y axis, caps included
    Vec3 center{0, 0, 0};
    bool enabled = true;
    bool isTrigger = false;
};

struct SphereCollider {
    float radius = 0.5f;
    Vec3 center{0, 0, 0};
    bool enabled = true;
    bool isTrigger = false;
};

// Marks the root of a moving assembly (a crowd's leader): colliders below it,
// down to the next body, are its own and never report contacts with each other,
// and their contacts are reported to it as well.
struct RigidBody {
    bool kinematic = true;  // moved by the game, never by contact forces
};

struct LineRenderer {
    std::vector<Vec3> points;  // in the object's local space
    float width = 0.05f;
    Color color{1, 1, 1, 1};
    bool enabled = true;
    bool loop = false;
};

struct TextLabel {
    std::string text;  // UTF-8
    Color color{1, 1, 1, 1};
    float size = 1.0f;
    // A solid rim in black or white, whichever stands further from the text's
    // colour, so the label reads over any scene whatever its colour.
    bool outline = false;
    // How much larger it is drawn for a moment after its text changes (for a
    // label over a playing effect: as the effect starts); 0 for never.
    float punch = 0;
};

struct Animator {
    Interned state;                // the state last played
    float stateTime = 0;           // seconds since it was played
    unsigned playCount = 0;        // how many times any state was played
    std::vector<Interned> states;  // the states this controller knows

    void Play(std::string_view name) {
        state = name;
        stateTime = 0;
        ++playCount;
    }
};

struct ParticleEffect {
    Interned effect;  // which effect the renderer shows
    bool playing = false;
    float time = 0;  // seconds since it started playing
    bool playOnStart = true;
    bool awake = false;  // active in the scene at the last clock step: playOnStart replays on each activation

    void Play() {
        playing = true;
        time = 0;
    }
    void Stop() { playing = false; }

    // Boxed by the objects that carry one, in slots of its own size (SlotPool.h).
    static void* operator new(std::size_t) { return SlotPool<sizeof(ParticleEffect)>::Take(); }
    static void operator delete(void* p) noexcept { SlotPool<sizeof(ParticleEffect)>::Give(p); }
};

// A shape the renderer draws at the object. Surfaces of the shape marked as
// the wearer's take the nearest Tint at or above the object, else `color`.
struct MeshRenderer {
    Interned shape;     // one of the renderer's shapes, by name
    PackedColor color;  // white unless given
    bool enabled = true;
};

// The colour an assembly wears (a crowd's), handed down to every shape below it.
struct Tint {
    Color color{1, 1, 1, 1};

    // Boxed by the objects that carry one, in slots of its own size (SlotPool.h).
    static void* operator new(std::size_t) { return SlotPool<sizeof(Tint)>::Take(); }
    static void operator delete(void* p) noexcept { SlotPool<sizeof(Tint)>::Give(p); }
};

// A perspective camera looking along its object's +z, y up.
struct Camera {
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearPlane = 0.1f;
    float farPlane = 500.0f;
};

// Marks the root of a screen-space interface layer: positions at and below it
// are screen pixels (origin bottom-left, y up) of the engine's screen. A canvas
// may sit under a 3D object (a screen's overlay beside its 3D models): the
// placement of its ancestors does not apply to it, their activity does.
struct Canvas {
    int order = 0;      // higher layers are drawn over lower ones
    Vec2 placed{0, 0};  // the offset the screen layout last added to the object's position
};

// The point of the screen an interface object keeps to when the screen is not
// of the layout's shape: (0, 0) its bottom-left corner, (1, 1) its top-right,
// (0.5, 0.5) its middle, where the layer itself is kept. The object keeps the
// distance from that point that it has in the layout. Not for a canvas itself.
struct Anchor {
    Vec2 at{0.5f, 0.5f};
    Vec2 placed{0, 0};  // what the screen layout last added to the object's position, beyond the layer's
};

// A rectangle of the interface, centred on its object; taps land on the
// topmost active one under the pointer.
struct Panel {
    Vec2 size{100, 100};  // pixels
    Color color{1, 1, 1, 1};
    bool tappable = true;
    // Drawn round the points of its shown siblings instead, `size` past them
    // (half on each side): a backing for a list that grows and shrinks. Taps
    // still see the rectangle of `size` round its object.
    bool fit = false;
};

// An on/off switch of the interface; its control flips it when tapped.
struct Toggle {
    bool isOn = true;
};

// A one-line text entry of the interface.
struct TextField {
    std::string text;        // UTF-8
    int characterLimit = 0;  // code points; 0: no limit
    bool focused = false;    // receiving typed text
};

// The authored fields of each part.
THRONG_REFLECT(CapsuleCollider, radius, height, center, enabled, isTrigger)
THRONG_REFLECT(SphereCollider, radius, center, enabled, isTrigger)
THRONG_REFLECT(RigidBody, kinematic)
THRONG_REFLECT(LineRenderer, points, width, color, enabled, loop)
THRONG_REFLECT(TextLabel, text, color, size, outline, punch)
THRONG_REFLECT(Animator, states)
THRONG_REFLECT(ParticleEffect, effect, playOnStart)
THRONG_REFLECT(Tint, color)
THRONG_REFLECT(Camera, fieldOfView, nearPlane, farPlane)
THRONG_REFLECT(Canvas, order)
THRONG_REFLECT(Anchor, at)
THRONG_REFLECT(Panel, size, color, tappable, fit)
THRONG_REFLECT(Toggle, isOn)
THRONG_REFLECT(TextField, text, characterLimit)

// A mesh's colour is authored, loaded and hashed as a Color (four channels
// from 0 to 1); it is kept packed.
template <class Visitor>
inline void Reflect(MeshRenderer& record, Visitor&& visit) {
    visit("shape", record.shape);
    Color color = record.color;
    visit("color", color);
    record.color = color;
    visit("enabled", record.enabled);
}
template <class Visitor>
inline void Reflect(const MeshRenderer& record, Visitor&& visit) {
    visit("shape", record.shape);
    const Color color = record.color;
    visit("color", color);
    visit("enabled", record.enabled);
}

}  // namespace Platform
