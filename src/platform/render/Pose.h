// What the animation states look like: the extra placement a state gives the
// model that plays it, in the model's own space (feet at the origin, facing +x).
//   "Jump"   a hop
//   "Attack" a lunge forward, the weapon leading; or, for a shot, a recoil
//            back and up as the arrow or bolt leaves
//   "Death"  a fall backwards, then sinking into the ground
// Unknown states and finished ones leave the model as it stands.
//
// Use: FrameBuilder asks AnimationPose for each posed model every frame, from
// its Animator; StateLength says when a state has played out. Both are pure
// functions of the animator's state and clock. Not here: choosing or playing a
// state (the game's behaviours call Animator::Play).
#pragma once

#include "platform/Math.h"
#include "platform/scene/SceneParts.h"

namespace Platform::Render {

enum class Strike { Lunge, Shot };

Mat4 AnimationPose(const Animator& animator, Strike strike = Strike::Lunge);

// Seconds a state takes to play out; a death then stays down.
float StateLength(const std::string& state);

}  // namespace Platform::Render
