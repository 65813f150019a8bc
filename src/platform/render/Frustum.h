// What a camera can see: the six planes of its view volume, from the matrix
// that takes the world to clip space, for asking whether a ball or a box can
// show on the screen at all.
//
// Use: FrameBuilder makes one from the main camera each frame and leaves out
// what is wholly outside it; DrawList::TrianglesInView counts with it. Both
// tests are conservative: what they say is outside is outside, what they let
// through may still miss the screen by a corner. Not here: the matrices
// themselves (scene/Projection.h).
#pragma once

#include <array>

#include "platform/Math.h"

namespace Platform::Render {

class Frustum {
public:
    // For a clip space whose x, y and z run -1 to 1 (the drawing API's).
    explicit Frustum(const Mat4& viewProjection) {
        const Mat4& m = viewProjection;
        const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
        const glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
        const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
        const glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
        planes_ = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
        for (glm::vec4& p : planes_) {
            const float length = glm::length(Vec3(p));
            if (length > 0) p /= length;
        }
    }

    // A ball of this centre and radius (world units) reaches into the view.
    bool SeesBall(Vec3 center, float radius) const {
        for (const glm::vec4& p : planes_)
            if (glm::dot(Vec3(p), center) + p.w < -radius) return false;
        return true;
    }

    // The box [min, max] of a model's own space, placed by `model`, reaches into the view.
    bool SeesBox(Vec3 min, Vec3 max, const Mat4& model) const {
        for (const glm::vec4& p : planes_) {
            bool inside = false;
            for (int corner = 0; corner < 8 && !inside; ++corner) {
                const Vec3 local(corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z);
                inside = glm::dot(Vec3(p), Vec3(model * glm::vec4(local, 1.0f))) + p.w >= 0;
            }
            if (!inside) return false;
        }
        return true;
    }

private:
    std::array<glm::vec4, 6> planes_;
};

}  // namespace Platform::Render
