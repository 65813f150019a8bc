/*
 * Maps points between a camera object's space and screen pixels. The field of view, adjusted for
 * the aspect, feeds both the projection matrix and the focal length, so pixels computed here agree
 * with a picture drawn through the matrices. The camera's pose is read from the scene on each
 * call, and nothing is kept between calls.
 */
#include "platform/scene/Projection.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/Scene.h"

namespace Platform {

namespace {

constexpr float kNarrowestAspect = 9.0f / 16.0f;

// 1 / tan(half the vertical field of view).
float FocalLength(const Camera& camera, float aspect) {
    return 1.0f / Tan(glm::radians(VerticalFieldOfView(camera, aspect)) * 0.5f);
}

}  // namespace

float VerticalFieldOfView(const Camera& camera, float aspect) {
    // The negated test also catches NaN, so a zero, negative or NaN aspect never reaches the
    // division below. At half the 9:16 aspect, a 90 degree view has its half height doubled from 1
    // to 2 and becomes about 127 degrees.
    if (!(aspect > 0) || aspect >= kNarrowestAspect) return camera.fieldOfView;
    const float halfHeight = Tan(glm::radians(camera.fieldOfView) * 0.5f) * kNarrowestAspect / aspect;
    return glm::degrees(2.0f * Atan(halfHeight));
}

Mat4 ViewMatrix(const Scene& scene, ObjectRef camera) {
    const Quat q = scene.WorldRotation(camera);
    const Vec3 eye = scene.WorldPosition(camera);
    const Vec3 right = q * Vec3(1, 0, 0);
    const Vec3 up = q * Vec3(0, 1, 0);
    const Vec3 forward = q * Vec3(0, 0, 1);
    Mat4 view(1.0f);
    for (int c = 0; c < 3; ++c) {
        view[c][0] = right[c];
        view[c][1] = up[c];
        view[c][2] = forward[c];
    }
    // The inverse of a rotation and a move: the axes lie in the rows, and the eye is projected on
    // each and negated. The camera's scale plays no part.
    view[3][0] = -glm::dot(right, eye);
    view[3][1] = -glm::dot(up, eye);
    view[3][2] = -glm::dot(forward, eye);
    return view;
}

Mat4 ProjectionMatrix(const Camera& camera, float aspect) {
    return glm::perspectiveLH_NO(glm::radians(VerticalFieldOfView(camera, aspect)), aspect, camera.nearPlane,
                                 camera.farPlane);
}

Vec3 WorldToScreenPoint(const Scene& scene, CameraRef camera, Vec2 screen, Vec3 world) {
    const Camera& lens = *scene.Get(camera.object).camera();
    const glm::vec4 eye = ViewMatrix(scene, camera.object) * glm::vec4(world, 1.0f);
    const float depth = eye.z;
    // Perspective divide by the depth itself, so a point behind the camera
    // still lands on a defined (mirrored) pixel instead of dividing by zero.
    const float d = std::abs(depth) > 1e-6f ? depth : 1e-6f;
    const float aspect = screen.x / screen.y;
    const float f = FocalLength(lens, aspect);
    const float ndcX = eye.x * f / (aspect * d);
    const float ndcY = eye.y * f / d;
    // From -1..1 to pixels: ndcY 0.5 on a screen 1600 high gives 0.75 * 1600 = 1200. The depth
    // goes out as measured, without the substitute used for dividing.
    return Vec3((ndcX * 0.5f + 0.5f) * screen.x, (ndcY * 0.5f + 0.5f) * screen.y, depth);
}

Ray ScreenPointToRay(const Scene& scene, CameraRef camera, Vec2 screen, Vec2 pixel) {
    const Camera& lens = *scene.Get(camera.object).camera();
    const float aspect = screen.x / screen.y;
    const float f = FocalLength(lens, aspect);
    const float ndcX = pixel.x / screen.x * 2.0f - 1.0f;
    const float ndcY = pixel.y / screen.y * 2.0f - 1.0f;
    const Quat q = scene.WorldRotation(camera.object);
    // Undoes WorldToScreenPoint for a point at depth 1; the centre pixel gives (0, 0, 1), straight
    // ahead.
    const Vec3 local(ndcX * aspect / f, ndcY / f, 1.0f);
    return Ray{scene.WorldPosition(camera.object), glm::normalize(q * local)};
}

CameraRef FindMainCamera(const Scene& scene) {
    // The earliest made, by a scan rather than a sort: the renderer asks every frame.
    ObjectRef best;
    std::uint64_t bestSerial = 0;
    scene.ForEachObject([&](ObjectRef ref, const SceneObject& o) {
        // The cheap tests come first, so the walk up the parents is made only for a camera that
        // could replace the best so far.
        if (o.isTemplate || !o.camera() || (!best.IsNull() && o.serial > bestSerial)) return;
        if (!scene.ActiveInHierarchy(ref)) return;
        best = ref;
        bestSerial = o.serial;
    });
    return CameraRef{best};
}

}  // namespace Platform
