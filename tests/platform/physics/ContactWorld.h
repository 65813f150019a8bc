// A scene for contact tests: objects with colliders in one line each, every one
// logging the contacts it receives as "Self +Other Tag/Layer" (enter) or
// "Self -Other Tag/Layer" (exit). Names are kept per handle, so a contact that
// names a destroyed object still logs the name it had.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"

namespace PhysicsTest {

using namespace Platform;

class ContactLog : public BehaviourOf<ContactLog> {
public:
    std::function<void(bool enter, const TriggerContact&)> note;
    std::function<void(const TriggerContact&)> onEnter;  // runs after the note

    void OnTriggerEnter(const TriggerContact& c) override {
        note(true, c);
        if (onEnter) onEnter(c);
    }
    void OnTriggerExit(const TriggerContact& c) override { note(false, c); }
};

struct Place {
    Vec3 position{0, 0, 0};
    ObjectRef parent;
    std::string tag;
    std::string layer = "Default";
    Vec3 eulerDegrees{0, 0, 0};
    Vec3 scale{1, 1, 1};
};

class ContactWorld {
public:
    Engine engine;
    std::vector<std::string> log;

    ObjectRef Object(const std::string& name, const Place& at = {}) {
        ObjectDesc d;
        d.name = name;
        d.parent = at.parent;
        d.localPosition = at.position;
        d.localRotation = Quat(glm::radians(at.eulerDegrees));
        d.localScale = at.scale;
        d.tag = at.tag;
        d.layer = at.layer;
        ObjectRef ref = engine.CreateObject(d);
        names_[Key(ref)] = name;
        engine.AddBehaviour<ContactLog>(ref).note = [this](bool enter, const TriggerContact& c) {
            log.push_back(NameOf(c.self) + (enter ? " +" : " -") + NameOf(c.other) + " " + c.otherTag + "/" +
                          c.otherLayer);
        };
        return ref;
    }
    ObjectRef Sphere(const std::string& name, float radius, bool trigger, const Place& at = {}) {
        ObjectRef ref = Object(name, at);
        engine.scene.Get(ref).Add(SphereCollider{.radius = radius, .isTrigger = trigger});
        return ref;
    }
    // Height along the object's y, caps included.
    ObjectRef Capsule(const std::string& name, float radius, float height, bool trigger, const Place& at = {}) {
        ObjectRef ref = Object(name, at);
        engine.scene.Get(ref).Add(CapsuleCollider{.radius = radius, .height = height, .isTrigger = trigger});
        return ref;
    }
    ObjectRef Body(const std::string& name, const Place& at = {}) {
        ObjectRef ref = Object(name, at);
        engine.scene.Get(ref).Add(RigidBody{});
        return ref;
    }

    ContactLog& Logger(ObjectRef ref) { return *engine.GetBehaviour<ContactLog>(ref); }

    // One frame of exactly one fixed step; end-of-frame destruction included.
    void Step() { engine.Frame(engine.time.fixedDeltaTime); }
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    std::string NameOf(ObjectRef ref) const {
        auto it = names_.find(Key(ref));
        return it == names_.end() ? "?" : it->second;
    }

private:
    static std::pair<std::uint32_t, std::uint32_t> Key(ObjectRef r) { return {r.index, r.generation}; }
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> names_;
};

using Lines = std::vector<std::string>;

}  // namespace PhysicsTest
