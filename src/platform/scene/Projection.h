// From the world to the screen and back, through a camera object.
//
// The view is left-handed: a camera looking along its +z with +y up sees +x
// on the right of the screen. Screen positions are pixels of the engine's
// screen, origin bottom-left, y up: the space the interface is laid out in.
//
// Use: find the camera with FindMainCamera, then map points with
// WorldToScreenPoint and ScreenPointToRay at the engine's screen size; the
// renderer builds its matrices with ViewMatrix and ProjectionMatrix. All are
// pure functions of the scene. Not here: picking objects (ui/Picking.h).
#pragma once

#include "platform/Handles.h"
#include "platform/Math.h"
#include "platform/scene/SceneParts.h"

namespace Platform {

class Scene;

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // unit length
};

// The vertical field of view a camera has on a screen of this aspect (width /
// height). Fields of view are authored for a 9:16 portrait screen; on a
// narrower one the view widens so that what a 9:16 screen shows across still
// fits, instead of being cut off at the sides. Wider screens keep it.
float VerticalFieldOfView(const Camera& camera, float aspect);

// World to camera space: x right, y up, z forward (depth), in world units.
Mat4 ViewMatrix(const Scene& scene, ObjectRef camera);
// Camera space to clip space for a drawing API whose depth runs -1 to 1.
Mat4 ProjectionMatrix(const Camera& camera, float aspect);

// Screen pixels (x, y) of a world point, and its depth along the camera's
// forward axis in world units (negative behind the camera).
Vec3 WorldToScreenPoint(const Scene& scene, CameraRef camera, Vec2 screen, Vec3 world);
// The ray from the camera through a screen pixel.
Ray ScreenPointToRay(const Scene& scene, CameraRef camera, Vec2 screen, Vec2 pixel);

// The first object, in creation order, that carries a camera and is active in
// the scene (templates aside); none when there is none.
CameraRef FindMainCamera(const Scene& scene);

}  // namespace Platform
