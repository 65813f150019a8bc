// Walks the authored fields of a behaviour or a record through one interface,
// so the template copier can remap references and the data loader can fill
// values without knowing the concrete class.
//
// Use: derive from FieldVisitor and override Visit for the kinds you handle;
// hand it to a behaviour's VisitFields or to Reflect on a record. Kinds not
// overridden are skipped. Not here: which fields a class has (THRONG_REFLECT in
// Reflect.h).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "platform/Math.h"
#include "platform/ecs/EcsEntity.h"
#include "platform/scene/Interned.h"

namespace Platform {

// Kept as laid out: the formatter would stack the kinds in a staircase.
// clang-format off
#define THRONG_FIELD_KINDS(X) \
    X(bool) X(int) X(float) X(std::string) X(::Platform::Interned) \
    X(::Platform::Vec2) X(::Platform::Vec3) X(::Platform::Quat) X(::Platform::Color) \
    X(::Platform::Color32) X(::Platform::ObjectRef) X(::Platform::TransformRef) X(::Platform::TemplateRef) \
    X(::Platform::CapsuleColliderRef) X(::Platform::SphereColliderRef) X(::Platform::LineRendererRef) X(::Platform::TextLabelRef) \
    X(::Platform::AnimatorRef) X(::Platform::ParticleEffectRef) X(::Platform::CameraRef) X(::Platform::ToggleRef) \
    X(::Platform::TextFieldRef) X(::Platform::BehaviourRef) X(::Platform::Entity)
// clang-format on

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

#define THRONG_FIELD_VISIT(T)                                                   \
    virtual void Visit(const char* name, T& value) { (void)name, (void)value; } \
    virtual void Visit(const char* name, std::vector<T>& value) { (void)name, (void)value; }
    THRONG_FIELD_KINDS(THRONG_FIELD_VISIT)
#undef THRONG_FIELD_VISIT

    // Fixed-length arrays are visited element by element under the same name.
    template <class T, std::size_t N>
    void Visit(const char* name, std::array<T, N>& values) {
        for (auto& v : values) Visit(name, v);
    }

    template <class T>
    void operator()(const char* name, T& value) {
        Visit(name, value);
    }
};

}  // namespace Platform
