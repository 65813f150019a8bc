// Parts an object can carry besides its transform and behaviours. They are data:
// the contacts layer reads the colliders, the renderer draws the rest.
#pragma once

#include <string>
#include <vector>

#include "../Math.h"
#include "../Reflect.h"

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
};

struct Animator {
    std::string state;        // the state last played
    float stateTime = 0;      // seconds since it was played
    unsigned playCount = 0;   // how many times any state was played
    std::vector<std::string> states;  // the states this controller knows

    void Play(const std::string& name) {
        state = name;
        stateTime = 0;
        ++playCount;
    }
};

struct ParticleEffect {
    std::string effect;  // which effect the renderer shows
    bool playing = false;
    float time = 0;      // seconds since it started playing
    bool playOnStart = true;
};

// The authored fields of each part.
THRONG_REFLECT(CapsuleCollider, radius, height, center, enabled, isTrigger)
THRONG_REFLECT(SphereCollider, radius, center, enabled, isTrigger)
THRONG_REFLECT(RigidBody, kinematic)
THRONG_REFLECT(LineRenderer, points, width, color, enabled, loop)
THRONG_REFLECT(TextLabel, text, color, size)
THRONG_REFLECT(Animator, states)
THRONG_REFLECT(ParticleEffect, effect, playOnStart)

}  // namespace Platform
