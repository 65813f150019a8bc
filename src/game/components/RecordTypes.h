// The kinds of fields the game's records use, named as the game talks about them.
#pragma once

#include <string>
#include <vector>

#include "platform/Handles.h"
#include "platform/Math.h"
#include "platform/Reflect.h"
#include "platform/ecs/EcsEntity.h"

namespace Ecs {

using Platform::AnimatorRef;
using Platform::BehaviourRef;
using Platform::CapsuleColliderRef;
using Platform::Color;
using Platform::Color32;
using Platform::Entity;
using Platform::LineRendererRef;
using Platform::ObjectRef;
using Platform::ParticleEffectRef;
using Platform::SphereColliderRef;
using Platform::TemplateRef;
using Platform::TextLabelRef;
using Platform::TransformRef;
using Platform::Vec2;
using Platform::Vec3;

// 0 sword, 1 archer, 2 wizard; also the index into the game setup's template arrays.
enum UnitType : int { kSword = 0, kArcher = 1, kWizard = 2 };

}  // namespace Ecs
