#include "platform/physics/ContactGeometry.h"

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// Below this squared length a segment is treated as a point; it only avoids a
// division by zero, since the clamps below keep every result on the segments.
constexpr float kDegenerate = 1e-20f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

SegmentParams ClosestSegmentParams(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1) {
    const Vec3 d1 = p1 - p0;
    const Vec3 d2 = q1 - q0;
    const Vec3 r = p0 - q0;
    const float a = glm::dot(d1, d1);
    const float e = glm::dot(d2, d2);
    const float f = glm::dot(d2, r);
    if (a <= kDegenerate && e <= kDegenerate) return {0, 0};
    if (a <= kDegenerate) return {0, Clamp01(f / e)};
    const float c = glm::dot(d1, r);
    if (e <= kDegenerate) return {Clamp01(-c / a), 0};

    // Minimise |p(s) - q(t)|^2 over the infinite lines, then clamp s, find the t
    // it implies, and if that t leaves its segment clamp it and find s again:
    // the distance is convex, so this reaches the minimum over the square.
    const float b = glm::dot(d1, d2);
    const float denom = a * e - b * b;  // >= 0; zero when the segments are parallel
    float s = denom > 0 ? Clamp01((b * f - c * e) / denom) : 0.0f;
    float t = (b * s + f) / e;
    if (t < 0) {
        t = 0;
        s = Clamp01(-c / a);
    } else if (t > 1) {
        t = 1;
        s = Clamp01((b - c) / a);
    }
    return {s, t};
}

float SegmentDistanceSquared(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1) {
    const SegmentParams k = ClosestSegmentParams(p0, p1, q0, q1);
    const Vec3 gap = (p0 + (p1 - p0) * k.s) - (q0 + (q1 - q0) * k.t);
    return glm::dot(gap, gap);
}

Vec3 ClosestPointOnSegment(Vec3 point, Vec3 a, Vec3 b) {
    const Vec3 d = b - a;
    const float len2 = glm::dot(d, d);
    if (len2 <= kDegenerate) return a;
    return a + d * Clamp01(glm::dot(point - a, d) / len2);
}

bool ShapesOverlap(const WorldShape& x, const WorldShape& y) {
    const float reach = x.radius + y.radius;
    return SegmentDistanceSquared(x.a, x.b, y.a, y.b) < reach * reach;
}

Aabb BoundsOf(const WorldShape& shape) {
    const Vec3 lo = glm::min(shape.a, shape.b);
    const Vec3 hi = glm::max(shape.a, shape.b);
    const Vec3 span = glm::max(glm::abs(lo), glm::abs(hi));
    // Rounding in the distance test is a few ulps of the coordinates and radius;
    // this margin is far larger and still far below any size that matters.
    const float margin = 1e-5f * (std::max({span.x, span.y, span.z}) + shape.radius);
    const Vec3 grow(shape.radius + margin);
    return Aabb{lo - grow, hi + grow};
}

SweepContact FirstContact(Vec3 from, Vec3 to, float radius, const WorldShape& target) {
    const float reach = radius + target.radius;
    const float reach2 = reach * reach;
    auto centreAt = [&](float u) { return from + (to - from) * u; };
    auto gap2At = [&](float u) {
        const Vec3 c = centreAt(u);
        const Vec3 g = c - ClosestPointOnSegment(c, target.a, target.b);
        return glm::dot(g, g);
    };

    float hit = 0;
    if (gap2At(0) >= reach2) {
        // The distance to a convex shape along a line is convex, so the points
        // in contact form one interval that contains the closest approach:
        // halve the stretch before it down to the entry.
        float outside = 0;
        float inside = ClosestSegmentParams(from, to, target.a, target.b).s;
        for (int i = 0; i < 32; ++i) {
            const float mid = 0.5f * (outside + inside);
            (gap2At(mid) < reach2 ? inside : outside) = mid;
        }
        hit = inside;
    }

    const Vec3 centre = centreAt(hit);
    const Vec3 core = ClosestPointOnSegment(centre, target.a, target.b);
    const Vec3 towards = centre - core;
    const float len = glm::length(towards);
    const Vec3 point = len > 0 ? core + towards * (target.radius / len) : core;
    return SweepContact{hit, point};
}

}  // namespace Platform
