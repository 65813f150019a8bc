// Scene behaviours: code attached to an object, called by the engine.
//
// Hooks, in the order the engine frame calls them: Start (once, before the
// object's first update, while the object is active), FixedUpdate (each fixed
// step), Update, OnDestroy (when the object, or an ancestor, is destroyed).
// Trigger contacts and taps arrive from the contacts layer and the input layer.
//
// Operations invoked by name after a delay ("EnableCollider"), or called by the
// interface's controls ("StartLevel", "SelectUnit" with an int), are listed by
// each class in a static table; naming an operation that is not listed throws.
//
// The engine calls FixedUpdate and Update only on behaviours whose class has
// its own (BehaviourOf finds out when it is compiled; a class made without it
// is called for both), so the many behaviours that only hold data or answer
// contacts cost nothing per frame.
//
// Use: derive from BehaviourOf<YourClass>, override the hooks you need, declare
// THRONG_REFLECT for authored fields and a static Operations() table for named
// operations; attach with Engine::AddBehaviour, or by name from authored data
// (BehaviourRegistry.h). Reach the engine through engine(). Not here: when
// hooks run (Engine.h) or where contacts and taps come from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Handles.h"
#include "platform/Reflect.h"
#include "platform/ecs/EcsRecordType.h"
#include "platform/scene/FieldVisitor.h"
#include "platform/scene/SlotPool.h"

namespace Platform {

class Engine;

// The per-frame hooks a behaviour class has, as a set of bits.
enum BehaviourHook : std::uint8_t { kHookFixedUpdate = 1, kHookUpdate = 2 };

// What an operation called by name takes: nothing, a bool or an int.
using OperationArgument = std::variant<std::monostate, bool, int>;
enum class OperationParameter { None, Bool, Int };
std::string_view ParameterName(OperationParameter p);

struct TriggerContact {
    ObjectRef self;   // the object whose collider reports the contact
    ObjectRef other;  // the object carrying the other collider
    std::string otherTag;
    std::string otherLayer;
};

class Behaviour {
public:
    virtual ~Behaviour() = default;

    virtual std::string_view ClassName() const = 0;
    virtual std::unique_ptr<Behaviour> Clone() const = 0;
    // Authored fields; the default has none.
    virtual void VisitFields(FieldVisitor&) {}
    // The parameter of a named operation, or nothing when the class has none of that name.
    virtual std::optional<OperationParameter> FindOperation(std::string_view) const { return std::nullopt; }
    bool HasOperation(std::string_view name) const { return FindOperation(name).has_value(); }
    // Throws std::logic_error for an unknown name or an argument of the wrong kind.
    virtual void InvokeOperation(std::string_view name, const OperationArgument& argument = {}) {
        (void)argument;
        ThrowUnknownOperation(name);
    }

    // Which of FixedUpdate and Update the class has (BehaviourHook bits); the engine calls no other.
    virtual std::uint8_t Hooks() const { return kHookFixedUpdate | kHookUpdate; }

    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(const TriggerContact&) {}
    virtual void OnTriggerExit(const TriggerContact&) {}
    virtual void OnTap() {}

    Engine& engine() const;
    ObjectRef object() const { return object_; }
    BehaviourRef self() const { return BehaviourRef{object_, slot_}; }
    bool IsStarted() const { return started_; }

protected:
    Behaviour() = default;
    Behaviour(const Behaviour&) = default;
    Behaviour& operator=(const Behaviour&) = default;

    [[noreturn]] void ThrowUnknownOperation(std::string_view name) const {
        throw std::logic_error("no operation \"" + std::string(name) + "\" on behaviour " + std::string(ClassName()));
    }
    [[noreturn]] void ThrowWrongArgument(std::string_view name, OperationParameter want, OperationParameter got) const {
        throw std::logic_error("operation \"" + std::string(name) + "\" of " + std::string(ClassName()) + " takes " +
                               std::string(ParameterName(want)) + ", was given " + std::string(ParameterName(got)));
    }

private:
    friend class Engine;
    Engine* engine_ = nullptr;
    ObjectRef object_;
    std::uint32_t slot_ = 0;
    bool started_ = false;

public:
    // Declared after the engine's fields, in the room their last word leaves:
    // a behaviour is 8 bytes smaller for it, and a unit carries several.
    bool enabled = true;
};

namespace detail {
template <class T>
constexpr std::string_view ShortTypeName() {
    std::string_view full = PrettyTypeName<T>();
    auto colon = full.rfind("::");
    return colon == std::string_view::npos ? full : full.substr(colon + 2);
}
}  // namespace detail

// Table of operations that may be invoked by name on a behaviour class.
template <class Derived>
struct OperationTable {
    using Plain = void (Derived::*)();
    using WithBool = void (Derived::*)(bool);
    using WithInt = void (Derived::*)(int);
    struct Entry {
        std::string_view name;
        std::variant<Plain, WithBool, WithInt> fn;
    };
    std::vector<Entry> entries;

    const Entry* Find(std::string_view name) const {
        for (auto& e : entries)
            if (e.name == name) return &e;
        return nullptr;
    }
    static OperationParameter ParameterOf(const Entry& e) { return static_cast<OperationParameter>(e.fn.index()); }
};

// Base for concrete behaviours: gives them their class name, copying for
// templates, field visiting (through THRONG_REFLECT on the class, if declared)
// and named operations (through a static Operations() table, if declared):
//
//   class UnitParentController : public BehaviourOf<UnitParentController> {
//   public:
//       static const OperationTable<UnitParentController>& Operations();
//       void EnableCollider();
//   };
template <class Derived, class Base = Behaviour>
class BehaviourOf : public Base {
public:
    // Made by the thousand (a unit carries several): in slots of the class's
    // own size, without the general heap's header and its rounding to 16. A
    // class derived further, or aligned past a pointer, takes the heap's; one
    // whose base boxes its own (the providers) keeps that.
    static void* operator new(std::size_t size) {
        if constexpr (requires { Base::operator new(size); })
            return Base::operator new(size);
        else if (size == sizeof(Derived) && alignof(Derived) <= alignof(void*))
            return Slots::Take();
        else
            return ::operator new(size);
    }
    static void operator delete(void* p, std::size_t size) noexcept {
        if constexpr (requires { Base::operator delete(p); })
            Base::operator delete(p);
        else if (size == sizeof(Derived) && alignof(Derived) <= alignof(void*))
            Slots::Give(p);
        else
            ::operator delete(p);
    }

private:
    struct Slots {
        static constexpr std::size_t kSize = (sizeof(Derived) + alignof(void*) - 1) / alignof(void*) * alignof(void*);
        static void* Take() { return SlotPool<kSize, alignof(void*)>::Take(); }
        static void Give(void* p) { SlotPool<kSize, alignof(void*)>::Give(p); }
    };

public:
    std::string_view ClassName() const override { return detail::ShortTypeName<Derived>(); }
    std::unique_ptr<Behaviour> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    // A hook the class (or a base below Behaviour) declares names a member of
    // that class; one it does not declare names Behaviour's empty one.
    std::uint8_t Hooks() const override {
        using Empty = void (Behaviour::*)();
        constexpr bool fixed = !std::is_same_v<decltype(&Derived::FixedUpdate), Empty>;
        constexpr bool update = !std::is_same_v<decltype(&Derived::Update), Empty>;
        return (fixed ? kHookFixedUpdate : 0) | (update ? kHookUpdate : 0);
    }
    void VisitFields(FieldVisitor& visitor) override {
        Base::VisitFields(visitor);
        if constexpr (requires(Derived & d) { Reflect(d, visitor); }) Reflect(static_cast<Derived&>(*this), visitor);
    }
    std::optional<OperationParameter> FindOperation(std::string_view name) const override {
        if constexpr (requires { Derived::Operations(); })
            if (auto* e = Derived::Operations().Find(name)) return OperationTable<Derived>::ParameterOf(*e);
        return Base::FindOperation(name);
    }
    void InvokeOperation(std::string_view name, const OperationArgument& argument = {}) override {
        if constexpr (requires { Derived::Operations(); }) {
            if (auto* e = Derived::Operations().Find(name)) {
                Derived& self = static_cast<Derived&>(*this);
                const auto want = OperationTable<Derived>::ParameterOf(*e);
                if (static_cast<std::size_t>(want) != argument.index())
                    this->ThrowWrongArgument(name, want, static_cast<OperationParameter>(argument.index()));
                std::visit(
                    [&](auto fn) {
                        using Fn = decltype(fn);
                        if constexpr (std::is_same_v<Fn, typename OperationTable<Derived>::Plain>)
                            (self.*fn)();
                        else if constexpr (std::is_same_v<Fn, typename OperationTable<Derived>::WithBool>)
                            (self.*fn)(std::get<bool>(argument));
                        else
                            (self.*fn)(std::get<int>(argument));
                    },
                    e->fn);
                return;
            }
        }
        Base::InvokeOperation(name, argument);
    }
};

}  // namespace Platform
