// Casts through LayerCasts give exactly the hits of Physics::SphereCastAll,
// field by field and in the same order, on random scenes changed between the
// casts (every change announced), and look only at the colliders near a cast.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Random.h"
#include "platform/physics/LayerCasts.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"

using namespace Platform;

namespace {

using Described = std::vector<std::tuple<std::uint32_t, std::uint32_t, float, float, float, float>>;

// The floats are later compared with plain equality, so both casts must compute the same values,
// not just close ones. Comparing vectors also checks the order of the hits.
Described Describe(const std::vector<Hit>& hits) {
    Described out;
    for (const Hit& h : hits)
        out.emplace_back(h.object.index, h.object.generation, h.point.x, h.point.y, h.point.z, h.distance);
    return out;
}

// The upper bound of the integer Range is exclusive, so the size itself is never used as an index.
// Repeating a choice in the list makes it more likely.
float Pick(Random& r, std::initializer_list<float> choices) { return choices.begin()[r.Range(0, int(choices.size()))]; }

// Objects on a half-unit lattice with radii of quarter units, so that casts
// often end exactly on a collider's surface (which is no hit); objects under
// others, mirrored, turned, with two colliders, switched off; every change the
// game makes between two casts, each returning the object to announce.
class CastWorld {
public:
    // The same seed rebuilds the same scene, so a failure can be repeated from the seed in its
    // trace.
    explicit CastWorld(std::uint64_t seed) : r(seed) {
        for (int i = 0; i < 60; ++i) Make();
    }

    // x and z run from -4 to 4 in steps of a half; the height is 0 in three of the four choices.
    // For an object with a parent this is a local position.
    Vec3 Spot() { return Vec3(0.5f * float(r.Range(-8, 9)), Pick(r, {0, 0, 0, 0.5f}), 0.5f * float(r.Range(-8, 9))); }
    // Five of the six choices are multiples of a quarter, which lets surfaces meet exactly on the
    // lattice; the last gives arbitrary sizes. Zero is included on purpose as a radius.
    float Radius() { return Pick(r, {0, 0.25f, 0.5f, 1, 1.5f, r.Range(0.05f, 2.0f)}); }
    // Needs at least one object; EndFrame keeps the list from running low.
    ObjectRef Any() { return objects[std::size_t(r.Range(0, int(objects.size())))]; }

    ObjectRef Make() {
        ObjectDesc d{.name = "O", .localPosition = Spot(), .layer = layers[r.Range(0, 3)]};
        // The first object has nothing to hang under, and Any would have an empty list to pick
        // from.
        if (!objects.empty() && r.Range(0, 3) == 0) d.parent = Any();
        if (r.Range(0, 4) == 0) d.localRotation = Quat(glm::radians(Vec3(0, 0, Pick(r, {90, 45, 180}))));
        if (r.Range(0, 5) == 0) d.localScale = Vec3(Pick(r, {-1, 2, 0.5f}), 1, 1);
        const ObjectRef made = engine.CreateObject(d);
        SceneObject& o = engine.scene.Get(made);
        switch (r.Range(0, 5)) {
            case 0: o.Add(SphereCollider{.radius = Radius()}); break;
            case 1: o.Add(CapsuleCollider{.radius = Radius(), .height = Pick(r, {0, 1, 2})}); break;
            case 2:
                o.Add(CapsuleCollider{.radius = Radius(), .height = 1.5f});
                o.Add(SphereCollider{.radius = Radius(), .center = Spot(), .enabled = r.Range(0, 2) == 0});
                break;
            case 3: break;  // a parent only
            case 4: o.Add(SphereCollider{.radius = Radius(), .enabled = false}); break;
        }
        objects.push_back(made);
        return made;
    }

    ObjectRef Change() {
        const ObjectRef o = Any();
        Scene& scene = engine.scene;
        SceneObject& so = scene.Get(o);
        switch (r.Range(0, 10)) {
            // Returns the new object, not the one picked above, because the new one is what has to
            // be announced.
            case 0: return Make();
            // The object goes only at the end of the frame, and its handle stays in the list until
            // then, so later changes may still pick it.
            case 1: engine.Destroy(o); break;
            case 2: scene.SetActive(o, !so.activeSelf); break;
            case 3: {
                const ObjectRef parent = Any();
                // An object must not end up under itself or under one of its own descendants. When
                // the picked parent would cause that, the object is detached instead.
                if (parent != o && !scene.IsDescendantOf(parent, o))
                    scene.SetParent(o, parent, r.Range(0, 2) == 0);
                else
                    scene.Detach(o);
                break;
            }
            // The object can leave one layer and join another, so the casts of both layers need to
            // hear of it.
            case 4: so.layer = layers[r.Range(0, 3)]; break;
            case 5:
                // An object without colliders passes through unchanged and is still announced, so
                // needless announcements are covered too.
                if (so.sphere()) so.sphere()->enabled = !so.sphere()->enabled;
                if (so.capsule()) so.capsule()->radius = Radius();
                break;
            case 6: scene.SetLocalPosition(o, Spot()); break;
            case 7: scene.Translate(o, Vec3(Pick(r, {0.5f, -1, 7}), 0, Pick(r, {0, 0.25f})), Space::Self); break;
            case 8: scene.Rotate(o, Vec3(0, 0, 1), 90); break;
            // Mirrors the object along x; a second time turns it back.
            case 9: scene.SetLocalScale(o, scene.LocalScale(o) * Vec3(-1, 1, 1)); break;
        }
        return o;
    }

    // Ends the frame (destruction included) and forgets what went.
    void EndFrame() {
        engine.Frame(0);
        // Asks the scene which handles still exist, so it does not matter how an object came to be
        // removed.
        std::erase_if(objects, [&](ObjectRef o) { return !engine.scene.Exists(o); });
        while (objects.size() < 20) Make();
    }

    Random r;
    Engine engine;
    std::vector<ObjectRef> objects;
    const std::string layers[3] = {"Default", "Neutrals", "Units"};
};

}  // namespace

TEST(LayerCasts, HitsAsTheWalkOverTheLayerDoesOnRandomChangingScenes) {
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CastWorld w(seed);
        LayerCasts casts[3];
        std::size_t hits = 0, onSurface = 0;
        for (int round = 0; round < 30; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            // Started anew each round because EndFrame removes and adds objects without announcing
            // them.
            for (int layer = 0; layer < 3; ++layer) casts[layer].Start(w.engine.physics(), w.layers[layer]);
            for (int step = 0; step < 40; ++step) {
                if (w.r.Range(0, 3) == 0) {
                    const ObjectRef changed = w.Change();
                    // Every layer's casts are told, whatever layer the object is on. Only the
                    // changed object is named, though its children move with it.
                    for (LayerCasts& c : casts) c.Changed(changed);
                    continue;
                }
                const Vec3 from = w.Spot();
                const float radius = w.Radius();
                // One cast in four is given no direction at all. The others are not normalised,
                // for example (-2, 1, 0.5).
                const Vec3 direction = w.r.Range(0, 4) == 0
                                           ? Vec3(0)
                                           : Vec3(Pick(w.r, {0, 1, -2}), Pick(w.r, {0, 1}), Pick(w.r, {0, 0.5f, -1}));
                // A distance of zero or below is accepted input, and both ways of casting must
                // agree on it.
                const float distance = Pick(w.r, {0, 1, 2.5f, -1, w.r.Range(0.0f, 6.0f)});
                for (int layer = 0; layer < 3; ++layer) {
                    SCOPED_TRACE(w.layers[layer]);
                    const Described want =
                        Describe(w.engine.physics().SphereCastAll(from, radius, direction, distance, w.layers[layer]));
                    ASSERT_EQ(Describe(casts[layer].SphereCastAll(from, radius, direction, distance)), want);
                    hits += want.size();
                    // The same cast with a slightly larger ball touches what stood exactly on its surface.
                    const float wider = std::nextafter(radius, 10.0f);
                    const Described more =
                        Describe(w.engine.physics().SphereCastAll(from, wider, direction, distance, w.layers[layer]));
                    ASSERT_EQ(Describe(casts[layer].SphereCastAll(from, wider, direction, distance)), more);
                    // The sizes are unsigned, so a smaller second count would wrap round to a huge
                    // number without the check.
                    onSurface += more.size() > want.size() ? more.size() - want.size() : 0;
                }
            }
            if (w.r.Range(0, 2) == 0) w.EndFrame();
        }
        // Two empty results also compare equal, so these minimums keep a seed from passing with
        // nothing tested.
        EXPECT_GT(hits, 500u) << "too few hits to compare";
        EXPECT_GT(onSurface, 3u) << "too few colliders exactly on a cast's surface";
    }
}

TEST(LayerCasts, FailsAsTheWalkDoes) {
    Engine engine;
    LayerCasts casts;
    // The arguments are valid; what is wrong is casting before Start.
    EXPECT_THROW(casts.SphereCastAll({0, 0, 0}, 1, {0, 1, 0}, 1), std::logic_error);
    casts.Start(engine.physics(), "Neutrals");
    // Each case has one bad value and two good ones: a negative radius, a NaN origin, an infinite
    // distance. Both ways of casting must refuse it with the same kind of exception.
    for (const auto& [origin, radius, distance] :
         {std::tuple{Vec3(0), -1.0f, 1.0f}, std::tuple{Vec3(NAN, 0, 0), 1.0f, 1.0f},
          std::tuple{Vec3(0), 1.0f, INFINITY}}) {
        EXPECT_THROW(engine.physics().SphereCastAll(origin, radius, {0, 1, 0}, distance, "Neutrals"),
                     std::invalid_argument);
        EXPECT_THROW(casts.SphereCastAll(origin, radius, {0, 1, 0}, distance), std::invalid_argument);
    }
}

// A level's neutrals spread over a wide square: a cast looks at the few near
// it, wherever it is cast from, and still finds the one it touches.
TEST(LayerCasts, LooksOnlyNearTheCast) {
    Engine engine;
    for (int x = 0; x < 60; ++x)
        for (int z = 0; z < 60; ++z) {
            // 3600 neutrals four units apart, from 0 to 236 along both axes.
            const ObjectRef n = engine.CreateObject(
                {.name = "N", .localPosition = {4.0f * float(x), 0, 4.0f * float(z)}, .layer = "Neutrals"});
            engine.scene.Get(n).Add(CapsuleCollider{.radius = 0.06f, .height = 0.25f, .center = {0, 0.125f, 0}});
        }
    LayerCasts casts;
    casts.Start(engine.physics(), "Neutrals");
    // The first three positions lie near a corner, the middle and the far corner, each less than a
    // unit from one neutral. The last is outside the square and touches none.
    for (const Vec3 from : {Vec3(0.5f, 0, 0.5f), Vec3(120, 0, 120.5f), Vec3(236, 0, 235.5f), Vec3(-50, 0, 400)}) {
        SCOPED_TRACE(from.x);
        const Described want = Describe(engine.physics().SphereCastAll(from, 1, {0, 1, 0}, 1, "Neutrals"));
        EXPECT_EQ(Describe(casts.SphereCastAll(from, 1, {0, 1, 0}, 1)), want);
        // Four of 3600 at most, also where there is nothing to find, so a search that falls back
        // to the whole layer fails here.
        EXPECT_LE(casts.LastLookedAt(), 4u);
    }
    // Makes sure the comparison above was not between empty lists. The neutral at (120, 0, 120) is
    // half a unit away, the next one along z is 3.5 away and out of reach.
    EXPECT_EQ(casts.SphereCastAll({120, 0, 120.5f}, 1, {0, 1, 0}, 1).size(), 1u);
}
