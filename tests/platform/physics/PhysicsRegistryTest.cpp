#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/Random.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"

using namespace Platform;

namespace {

// Everything a contact tells, so two contact lists compare field by field.
using Side = std::tuple<ColliderId, std::uint32_t, std::uint32_t, std::string, std::string>;

std::vector<std::tuple<Side, Side>> Described(const Physics& p) {
    const auto side = [](const ContactSide& s) {
        return Side{s.collider, s.object.index, s.body.index, s.tag, s.layer};
    };
    std::vector<std::tuple<Side, Side>> out;
    for (const Contact& c : p.OpenContacts()) out.emplace_back(side(c.first), side(c.second));
    return out;
}

std::vector<std::tuple<std::uint32_t, float>> Described(const std::vector<Hit>& hits) {
    std::vector<std::tuple<std::uint32_t, float>> out;
    for (const Hit& h : hits) out.emplace_back(h.object.index, h.distance);
    return out;
}

// Random scenes changed between steps in every way the game and the tests
// change them: objects made (alone, under others, as copies of a template),
// given colliders as they are made, destroyed, shown and hidden, moved under
// another parent, re-tagged, moved to another layer, colliders switched off and
// on or taken away, bodies given and taken, late colliders announced. The
// registry must open and close exactly the contacts, and cast exactly the hits,
// that walking every object of the scene does.
class RegistryWorld {
public:
    explicit RegistryWorld(std::uint64_t seed) : r(seed), reference(engine) {
        reference.colliderSearch = ColliderSearch::EveryObject;
        crowd = engine.CreateTemplate("Crowd");
        engine.scene.Get(crowd.object).Add(RigidBody{});
        engine.scene.Get(crowd.object).Add(CapsuleCollider{.radius = 0.5f});
        ObjectRef ring = engine.CreateObject({.name = "Ring", .parent = crowd.object, .layer = "Units"});
        for (int i = 0; i < 3; ++i) {
            ObjectRef unit = engine.CreateObject(
                {.name = "Unit", .parent = ring, .localPosition = {0.6f * static_cast<float>(i), 0, 0}, .tag = "Unit"});
            engine.scene.Get(unit).Add(SphereCollider{.radius = 0.3f, .isTrigger = i == 0});
        }
        for (int i = 0; i < 80; ++i) Make();
    }

    ObjectRef Any() { return objects[static_cast<std::size_t>(r.Range(0, static_cast<int>(objects.size())))]; }
    Vec3 Somewhere(float extent) { return Vec3{r.Range(-extent, extent), 0, r.Range(-extent, extent)}; }

    void Make() {
        ObjectRef made;
        if (r.Range(0, 8) == 0) {
            made = engine.Instantiate(crowd, {.position = Somewhere(10)});
            std::vector<ObjectRef> tree;
            engine.scene.CollectSubtree(made, tree);
            objects.insert(objects.end(), tree.begin(), tree.end());
            return;
        }
        ObjectDesc d{.name = "O", .localPosition = Somewhere(10)};
        if (!objects.empty() && r.Range(0, 2) == 0) d.parent = Any();
        d.tag = tags[r.Range(0, 3)];
        d.layer = layers[r.Range(0, 3)];
        made = engine.CreateObject(d);
        SceneObject& o = engine.scene.Get(made);
        const bool trigger = r.Range(0, 2) == 0;
        switch (r.Range(0, 4)) {
            case 0: o.Add(SphereCollider{.radius = r.Range(0.2f, 2.0f), .isTrigger = trigger}); break;
            case 1: o.Add(CapsuleCollider{.radius = r.Range(0.2f, 1.0f), .isTrigger = trigger}); break;
            case 2: break;  // a plain object: a parent, or a collider later
            case 3:
                o.Add(SphereCollider{.radius = 1, .isTrigger = true});
                o.Add(CapsuleCollider{.enabled = false});
                break;
        }
        if (r.Range(0, 6) == 0) o.Add(RigidBody{});
        objects.push_back(made);
    }

    void Change() {
        const ObjectRef o = Any();
        SceneObject& so = engine.scene.Get(o);
        switch (r.Range(0, 11)) {
            case 0: Make(); break;
            case 1: engine.Destroy(o); break;
            case 2: engine.scene.SetActive(o, !so.activeSelf); break;
            case 3: {
                const ObjectRef parent = Any();
                if (parent != o && !engine.scene.IsDescendantOf(parent, o))
                    engine.scene.SetParent(o, parent, r.Range(0, 2) == 0);
                else
                    engine.scene.Detach(o);
                break;
            }
            case 4: so.tag = tags[r.Range(0, 3)]; break;
            case 5: so.layer = layers[r.Range(0, 3)]; break;
            case 6:
                if (so.sphere()) so.sphere()->enabled = !so.sphere()->enabled;
                if (so.capsule()) so.capsule()->enabled = !so.capsule()->enabled;
                break;
            case 7:
                so.Remove<SphereCollider>();
                so.Remove<CapsuleCollider>();
                break;
            case 8:
                if (so.body())
                    so.Remove<RigidBody>();
                else
                    so.Add(RigidBody{});
                break;
            case 9:  // a collider for an object looked at long ago, announced
                so.Add(SphereCollider{.radius = 1.5f, .isTrigger = r.Range(0, 2) == 0});
                engine.NoteNewParts(o);
                break;
            case 10: engine.scene.Translate(o, Somewhere(2), Space::World); break;
        }
    }

    // Ends the frame's destruction without a fixed step, and forgets what went.
    void EndFrame() {
        engine.Frame(0);
        std::erase_if(objects, [&](ObjectRef o) { return !engine.scene.Exists(o); });
        while (objects.size() < 20) Make();
    }

    Random r;
    Engine engine;
    Physics reference;
    TemplateRef crowd;
    std::vector<ObjectRef> objects;
    const std::string tags[3] = {"", "Player", "Enemy"};
    const std::string layers[3] = {"Default", "Units", "Neutrals"};
};

}  // namespace

TEST(PhysicsRegistry, MatchesEveryObjectOnRandomScenes) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RegistryWorld w(seed);
        Physics& registry = w.engine.physics();
        std::size_t contacts = 0, hits = 0;
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const int changes = w.r.Range(1, 12);
            for (int k = 0; k < changes; ++k) w.Change();
            // Half the time the casts come before the step, as a system's between two steps do.
            const bool castFirst = w.r.Range(0, 2) == 0;
            const auto cast = [&] {
                const Vec3 from = w.Somewhere(10);
                for (const std::string& layer : w.layers) {
                    const auto got = Described(registry.SphereCastAll(from, 2, Vec3(1, 0, 0), 6, layer));
                    EXPECT_EQ(got, Described(w.reference.SphereCastAll(from, 2, Vec3(1, 0, 0), 6, layer))) << layer;
                    hits += got.size();
                }
            };
            if (castFirst) cast();
            registry.Step();
            w.reference.Step();
            ASSERT_EQ(Described(registry), Described(w.reference));
            contacts += registry.OpenContacts().size();
            if (!castFirst) cast();
            w.EndFrame();
        }
        EXPECT_GT(contacts, 100u) << "too few contacts to compare";
        EXPECT_GT(hits, 20u) << "too few hits to compare";
    }
}
