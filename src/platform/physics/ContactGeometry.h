// Exact tests between the two collider shapes the scene carries, both seen as a
// segment swept by a ball: a sphere is a segment of zero length.
//
// Use: Physics calls these for every pair the broad phase offers and for
// sweeps; they are pure functions of world-space shapes, so tests call them
// directly. Not here: where a shape is in the world (the collider and its
// object's transform), or which pairs are worth testing (UniformGrid.h).
#pragma once

#include "platform/Math.h"

namespace Platform {

// A collider in world space: every point within `radius` of the segment a-b.
struct WorldShape {
    Vec3 a{0, 0, 0};
    Vec3 b{0, 0, 0};  // equal to a for a sphere
    float radius = 0;
};

struct Aabb {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
};

// Parameters s on p0-p1 and t on q0-q1 (each 0 to 1) of a pair of closest points.
struct SegmentParams {
    float s = 0;
    float t = 0;
};

SegmentParams ClosestSegmentParams(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1);
float SegmentDistanceSquared(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1);
Vec3 ClosestPointOnSegment(Vec3 point, Vec3 a, Vec3 b);

// Strict: shapes whose surfaces only touch (distance == r1 + r2) do not overlap,
// so a collider of radius zero never reports anything.
bool ShapesOverlap(const WorldShape& x, const WorldShape& y);

// Slightly larger than the shape, so that no pair ShapesOverlap accepts can fall
// outside the box test through rounding.
Aabb BoundsOf(const WorldShape& shape);

// Where a ball of `radius` moving from `from` to `to` first touches `target`,
// given that it does (ShapesOverlap of the swept capsule and target): the
// fraction 0 to 1 of the way, and the point on target's surface it touches.
struct SweepContact {
    float fraction = 0;
    Vec3 point{0, 0, 0};
};
SweepContact FirstContact(Vec3 from, Vec3 to, float radius, const WorldShape& target);

}  // namespace Platform
