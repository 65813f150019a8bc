#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Random.h"
#include "platform/scene/Engine.h"

using namespace Platform;

namespace {

// One of two copies of a random scene, changed in the same ways: objects with
// animators and particle effects made alone, under others and as copies of a
// template (a unit with hidden marks), switched on and off, moved under other
// parents, destroyed, effects played and stopped, effects given to old
// objects and announced, animators taken away and given back unannounced
// (their slot going to the next animator made). The two copies live side by
// side, so their animators' slots mix.
struct ClockWorld {
    explicit ClockWorld(Engine::ClockSearch search, std::uint64_t seed) : r(seed) {
        engine.clockSearch = search;
        unit = engine.CreateTemplate("Unit");
        engine.scene.Get(unit.object).Add(Animator{});
        for (int i = 0; i < 3; ++i) {
            ObjectRef mark = engine.CreateObject({.name = "Mark", .parent = unit.object, .active = i == 0});
            engine.scene.Get(mark).Add(ParticleEffect{.effect = "mark", .playOnStart = i != 2});
        }
        for (int i = 0; i < 40; ++i) Make();
    }

    ObjectRef Any() { return objects[static_cast<std::size_t>(r.Range(0, static_cast<int>(objects.size())))]; }

    void Make() {
        if (r.Range(0, 5) == 0) {
            const ObjectRef parent = objects.empty() ? ObjectRef{} : Any();
            std::vector<ObjectRef> tree;
            engine.scene.CollectSubtree(engine.Instantiate(unit, {.parent = parent}), tree);
            objects.insert(objects.end(), tree.begin(), tree.end());
            return;
        }
        ObjectDesc d{.name = "O", .active = r.Range(0, 4) > 0};
        if (!objects.empty() && r.Range(0, 3) > 0) d.parent = Any();
        const ObjectRef made = engine.CreateObject(d);
        SceneObject& o = engine.scene.Get(made);
        if (r.Range(0, 2) == 0) o.Add(ParticleEffect{.effect = "fx", .playOnStart = r.Range(0, 2) == 0});
        if (r.Range(0, 3) == 0) o.Add(Animator{});
        objects.push_back(made);
    }

    void Change() {
        const ObjectRef o = Any();
        SceneObject& so = engine.scene.Get(o);
        switch (r.Range(0, 10)) {
            case 0: Make(); break;
            case 1: engine.Destroy(o); break;
            case 2:
            case 3: engine.scene.SetActive(o, !so.activeSelf); break;
            case 4: {
                const ObjectRef parent = Any();
                if (parent != o && !engine.scene.IsDescendantOf(parent, o))
                    engine.scene.SetParent(o, parent);
                else
                    engine.scene.Detach(o);
                break;
            }
            case 5:
                if (so.particles() && r.Range(0, 2) == 0)
                    so.particles()->Play();
                else if (so.particles())
                    so.particles()->Stop();
                if (so.animator()) so.animator()->Play("Run");
                break;
            case 6:
                if (!so.particles()) {
                    so.Add(ParticleEffect{.effect = "late"});
                    engine.NoteNewParts(o);
                }
                break;
            case 7: Frame(0); break;  // destruction, no time
            case 8:
                // Only from an object the clock pass has seen with it: one never
                // seen with an animator must announce the one it is given.
                if (so.animator() && std::find(passed.begin(), passed.end(), o) != passed.end()) {
                    so.Remove<Animator>();
                    taken.push_back(o);
                    if (r.Range(0, 2) == 0) Make();  // may take the slot just freed
                }
                break;
            case 9:
                if (!taken.empty()) {
                    const ObjectRef back = taken[static_cast<std::size_t>(r.Range(0, static_cast<int>(taken.size())))];
                    if (engine.scene.Exists(back) && !engine.scene.Get(back).animator())
                        engine.scene.Get(back).Add(Animator{}).Play("Back");
                }
                break;
        }
    }

    void Frame(float dt) {
        engine.Frame(dt);
        std::erase_if(objects, [&](ObjectRef o) { return !engine.scene.Exists(o); });
        passed = objects;
        while (objects.size() < 10) Make();
    }

    // Every clock of the scene, by object.
    std::vector<std::tuple<std::uint32_t, float, bool, float, bool>> Clocks() const {
        std::vector<std::tuple<std::uint32_t, float, bool, float, bool>> out;
        for (ObjectRef ref : engine.scene.Objects()) {
            const SceneObject& o = engine.scene.Get(ref);
            if (o.isTemplate || (!o.animator() && !o.particles())) continue;
            const ParticleEffect fx = o.particles() ? *o.particles() : ParticleEffect{};
            out.emplace_back(ref.index, o.animator() ? o.animator()->stateTime : -1, fx.playing, fx.time, fx.awake);
        }
        return out;
    }

    Random r;
    Engine engine;
    TemplateRef unit;
    std::vector<ObjectRef> objects;
    std::vector<ObjectRef> passed;  // the objects there were at the last frame's end
    std::vector<ObjectRef> taken;   // objects that had an animator taken away
};

}  // namespace

TEST(ClockPass, TrackedListsMatchAWalkOverEveryObject) {
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ClockWorld tracked(Engine::ClockSearch::Tracked, seed);
        ClockWorld reference(Engine::ClockSearch::EveryObject, seed);
        int playing = 0;
        for (int frame = 0; frame < 60; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const int changes = tracked.r.Range(0, 8);
            reference.r.Range(0, 8);
            for (int k = 0; k < changes; ++k) {
                tracked.Change();
                reference.Change();
            }
            const float dt = tracked.r.Range(0.005f, 0.05f);
            reference.r.Range(0.005f, 0.05f);
            tracked.Frame(dt);
            reference.Frame(dt);
            const auto clocks = tracked.Clocks();
            ASSERT_EQ(clocks, reference.Clocks());
            for (const auto& c : clocks) playing += std::get<2>(c) && std::get<4>(c);
        }
        EXPECT_GT(playing, 100) << "too few effects playing to compare";
    }
}
