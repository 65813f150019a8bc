/*
 * Builds the same frame in two ways, from the list the engine keeps and by a walk over the whole
 * scene, and expects equal draw lists. The first test drives a random world through many small
 * changes, advancing the engine between most builds; the second uses a large fixed crowd and a
 * camera that goes from a wide view to a narrow one. Each side keeps its own builder and draw list
 * from frame to frame, so anything left over from an earlier frame shows up as a difference.
 * Floors on how much was drawn keep two nearly empty frames from passing as agreement.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Random.h"
#include "platform/render/Effects.h"
#include "platform/render/FrameBuilder.h"
#include "platform/scene/Engine.h"
#include "platform/render/SameFrame.h"

using namespace Platform;
using namespace Platform::Render;

namespace {

constexpr const char* kShapes[] = {"soldierSword", "soldierArcher", "soldierNeutral", "tree", "pickupSpeed", "carrier"};
constexpr const char* kStates[] = {"", "Jump", "Attack", "Death", "Idle"};
// The test registers listTestLift with no layers and a lift of 0.6, and must do so before a world
// plays it.
constexpr const char* kEffects[] = {"spawn", "listTestLift"};

// A random scene in front of a camera and around it, changed at random from
// frame to frame: objects made alone, under others and as copies of a
// template (a unit with a hidden mark and a posed model), moved, switched on
// and off, moved under other parents or to the roots, destroyed, their
// effects played and stopped, their poses played, parts given late (and
// announced), tints given, flashes and pops from the overlay, a second
// camera, interface layers.
struct DrawWorld {
    // The seed drives the choices made here, in Make and in Change, so a failing seed can be run
    // again with the same scene. The camera and the layer are left out of objects: Change picks
    // from that list, so it can't destroy or move them, and a view and an interface last through
    // the run.
    explicit DrawWorld(std::uint64_t seed) : r(seed) {
        ObjectRef camera = engine.CreateObject({.name = "Camera", .localPosition = {0, 6, -12}});
        engine.scene.Get(camera).Add(Camera{});
        engine.scene.LookAt(camera, {0, 0, 4});
        ObjectRef layer = engine.CreateObject({.name = "Layer"});
        engine.scene.Get(layer).Add(Canvas{});
        for (int i = 0; i < 3; ++i) {
            ObjectRef label =
                engine.CreateObject({.name = "Label", .parent = layer, .localPosition = {300, 400.0f + 90 * i, 0}});
            engine.scene.Get(label).Add(TextLabel{.text = "Count " + std::to_string(i), .punch = 0.5f});
            // The labels go into the list, so Change may pick them, and Make has possible parents
            // from its first call on.
            objects.push_back(label);
        }
        unit = engine.CreateTemplate("Unit");
        // Inactive in the template, so a copy's mark stays hidden until Change happens to switch
        // it on.
        ObjectRef mark = engine.CreateObject({.name = "Mark", .parent = unit.object, .active = false});
        engine.scene.Get(mark).Add(ParticleEffect{.effect = "listTestLift"});
        engine.scene.Get(mark).mesh = MeshRenderer{.shape = "markSpeed"};
        ObjectRef model = engine.CreateObject({.name = "Model", .parent = unit.object});
        engine.scene.Get(model).mesh = MeshRenderer{.shape = "soldierSword"};
        engine.scene.Get(model).Add(Animator{});
        for (int i = 0; i < 100; ++i) Make();
    }

    // The upper bound of Range is exclusive, as the table lookups below rely on too. The list must
    // not be empty, which the constructor and Frame see to. Objects given to Destroy stay listed
    // until Frame drops them, so one of those may be picked as well.
    ObjectRef Any() { return objects[static_cast<std::size_t>(r.Range(0, static_cast<int>(objects.size())))]; }
    Vec3 Somewhere() { return {r.Range(-20.0f, 20.0f), r.Range(0.0f, 2.0f), r.Range(-10.0f, 40.0f)}; }

    void Make() {
        // Two in three get a parent, picked from everything made so far, so chains of several
        // levels grow.
        const ObjectRef parent = !objects.empty() && r.Range(0, 3) > 0 ? Any() : ObjectRef{};
        if (r.Range(0, 5) == 0) {
            std::vector<ObjectRef> tree;
            // The copy's parts are listed one by one, not just its root, so Change can later
            // switch, move or destroy a part on its own.
            engine.scene.CollectSubtree(engine.Instantiate(unit, {.parent = parent, .position = Somewhere()}), tree);
            objects.insert(objects.end(), tree.begin(), tree.end());
            return;
        }
        // A child's position is relative to its parent, so a small offset keeps it near; a root
        // may land anywhere in the field.
        const Vec3 at = parent.IsNull() ? Somewhere() : Vec3(r.Range(-2.0f, 2.0f), 0, r.Range(-2.0f, 2.0f));
        const ObjectRef made =
            engine.CreateObject({.name = "O", .parent = parent, .localPosition = at, .active = r.Range(0, 5) > 0});
        SceneObject& o = engine.scene.Get(made);
        // A third get no shape, which leaves bare objects for Change to give one later; one in six
        // of the shapes starts disabled.
        if (r.Range(0, 3) > 0) o.mesh = MeshRenderer{.shape = kShapes[r.Range(0, 6)], .enabled = r.Range(0, 6) > 0};
        if (r.Range(0, 4) == 0) o.Add(Tint{{r.Range(0.0f, 1.0f), 0.5f, 0.2f, 1}});
        if (r.Range(0, 3) == 0) o.Add(Animator{.state = kStates[r.Range(0, 5)], .stateTime = r.Range(0.0f, 1.5f)});
        if (r.Range(0, 4) == 0) {
            o.Add(ParticleEffect{.effect = kEffects[r.Range(0, 2)], .time = r.Range(0.0f, 0.4f)});
            o.particles()->playing = r.Range(0, 2) == 0;
        }
        if (r.Range(0, 8) == 0)
            o.Add(LineRenderer{.points = {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}}, .loop = r.Range(0, 2) == 0});
        if (r.Range(0, 8) == 0) o.Add(TextLabel{.text = "Crowd", .punch = r.Range(0, 2) * 0.4f});
        // Kept rare, as a canvas or a camera affects more of the frame than the object it sits on.
        if (r.Range(0, 25) == 0) o.Add(Canvas{.order = r.Range(0, 3)});
        if (r.Range(0, 40) == 0) o.Add(Camera{});
        objects.push_back(made);
    }

    // Makes one random change to one random object. Some choices do nothing on a given object,
    // such as toggling particles it doesn't have.
    void Change() {
        const ObjectRef o = Any();
        SceneObject& so = engine.scene.Get(o);
        switch (r.Range(0, 12)) {
            case 0: Make(); break;
            case 1: engine.Destroy(o); break;
            case 2:
            case 3: engine.scene.SetActive(o, !so.activeSelf); break;
            case 4: {
                const ObjectRef parent = Any();
                // Going under itself or one of its own descendants would close a loop in the tree,
                // so such a pick moves the object to the roots instead.
                if (parent != o && !engine.scene.IsDescendantOf(parent, o))
                    engine.scene.SetParent(o, parent, r.Range(0, 2) == 0);
                else
                    engine.scene.Detach(o);
                break;
            }
            case 5:
                // Children get a fixed offset from the parent and roots a new place in the field,
                // as in Make.
                engine.scene.SetLocalPosition(o, engine.scene.Get(o).parent.IsNull() ? Somewhere() : Vec3(1, 0, 0));
                engine.scene.Rotate(o, {0, 1, 0}, r.Range(0.0f, 90.0f));
                break;
            case 6:
                if (so.particles()) so.particles()->playing = !so.particles()->playing;
                if (so.animator()) so.animator()->Play(kStates[r.Range(0, 5)]);
                break;
            case 7:
                // Given late, and announced.
                if (!so.mesh)
                    so.mesh = MeshRenderer{.shape = kShapes[r.Range(0, 6)]};
                else if (!so.particles())
                    so.Add(ParticleEffect{.effect = "listTestLift", .playing = true});
                // Announced even when the object already had both parts, so an announcement with
                // nothing new behind it is covered too.
                engine.NoteNewParts(o);
                break;
            case 8: so.Add(Tint{{0.1f, 0.9f, r.Range(0.0f, 1.0f), 1}}); break;  // a tint needs no announcing
            case 9:
                // Entries are not removed when their object is destroyed, so both builders also
                // meet looks for objects that are gone.
                if (r.Range(0, 2) == 0)
                    overlay.objects[o] = ObjectLook{.flash = r.Range(0.0f, 1.0f), .scale = r.Range(0.5f, 1.5f)};
                else
                    overlay.objects.erase(o);
                break;
            case 10:
                // Written straight into the parts with no announcement: the list has to pick up
                // such changes by itself.
                if (so.mesh) so.mesh->enabled = !so.mesh->enabled;
                if (so.text()) so.text()->text += "!";
                break;
            case 11: Frame(0); break;  // destruction, no time
        }
    }

    // Runs the engine first, as destroyed objects are gone only afterwards, then drops their
    // references and tops the list up to 20 so that Any has something to pick.
    void Frame(float dt) {
        engine.Frame(dt);
        std::erase_if(objects, [&](ObjectRef o) { return !engine.scene.Exists(o); });
        while (objects.size() < 20) Make();
    }

    Random r;
    Engine engine;
    TemplateRef unit;
    std::vector<ObjectRef> objects;
    Overlay overlay;
};

}  // namespace

TEST(FrameBuilderList, BuildsTheFrameOfAWalkOverEverything) {
    EffectLibrary::Edit().Add("listTestLift", EffectRecipe{{}, 0.6f});
    std::string error;
    const auto font = Font::Load(std::string(THRONG_DEFAULT_DATA_DIR) + "/fonts/DejaVuSans-Bold.ttf", &error);
    ASSERT_TRUE(font) << error;
    for (const FrameOptions options : {FrameOptions{}, FrameOptions{.cull = false, .lowDetail = false}}) {
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed) + (options.cull ? ", culled" : ", whole"));
            DrawWorld world(seed);
            // Two builders, so that nothing one of them remembers can reach the other. They live
            // through all 40 frames, as the differences looked for depend on what came before.
            FrameBuilder listed(font.get(), options), walked(font.get(), options);
            DrawList fromList, fromWalk;
            std::size_t instances = 0, lifted = 0, sprites = 0;
            for (int frame = 0; frame < 40; ++frame) {
                SCOPED_TRACE("frame " + std::to_string(frame));
                for (int k = world.r.Range(0, 10); k > 0; --k) world.Change();
                // Some frames are built mid-frame: before the clock pass has looked at what is new.
                if (frame % 3 != 0) world.Frame(world.r.Range(0.005f, 0.05f));
                // The time passed to the builders moves by a fixed 0.1 a frame, apart from the
                // random steps the engine gets, and is the same for both.
                const double time = 0.1 * frame;
                listed.Build(world.engine, fromList, &world.overlay, time);
                walked.Build(world.engine.scene, world.engine.screen, fromWalk, &world.overlay, time);
                ExpectSameFrame(fromList, fromWalk);
                // A first difference tends to repeat in the frames after it, so the test stops
                // there and the trace names the seed and frame.
                if (HasFatalFailure() || HasNonfatalFailure()) return;
                instances += fromWalk.instances.size();
                sprites += fromWalk.particles.size();
                for (const ObjectRef o : world.objects) {
                    const SceneObject& so = world.engine.scene.Get(o);
                    // Adds 1 for each object playing the lifting effect under a parent, the case
                    // in which there is something above it to raise.
                    lifted += so.particles() && so.particles()->playing && so.particles()->effect == "listTestLift" &&
                              so.activeSelf && !so.parent.IsNull();
                }
            }
            // The counts are summed over the 40 frames of one seed, so a change to the odds in
            // Make or Change can bring a seed below these floors.
            EXPECT_GT(instances, 200u) << "too few shapes drawn to compare";
            EXPECT_GT(sprites, 50u) << "too few particles drawn to compare";
            EXPECT_GT(lifted, 10u) << "too few lifted objects to compare";
        }
    }
}

TEST(FrameBuilderList, AViewOverMuchOfTheSceneIsTheSameFrameWhicheverWayItIsBuilt) {
    Engine engine;
    ObjectRef camera = engine.CreateObject({.name = "Camera", .localPosition = {0, 60, -60}});
    engine.scene.Get(camera).Add(Camera{.farPlane = 1000});
    engine.scene.LookAt(camera, {0, 0, 0});
    // Crowds of soldiers, many more in view than the builder sorts back into walk order itself.
    for (int crowd = 0; crowd < 60; ++crowd) {
        // Ten crowds to a row, 6 apart, using integer division for the row: crowd 37 stands at x =
        // 7 * 6 - 30 = 12 and z = 3 * 6 - 18 = 0.
        ObjectRef leader = engine.CreateObject(
            {.name = "Crowd", .localPosition = {crowd % 10 * 6.0f - 30, 0, crowd / 10 * 6.0f - 18}});
        engine.scene.Get(leader).Add(Tint{{crowd / 60.0f, 0.4f, 0.6f, 1}});
        for (int unit = 0; unit < 50; ++unit) {
            // Rows of seven, half a unit apart, make a block about 3 by 3.5, so neighbouring
            // crowds don't overlap.
            ObjectRef o = engine.CreateObject(
                {.name = "Unit", .parent = leader, .localPosition = {unit % 7 * 0.5f, 0, unit / 7 * 0.5f}});
            // The remainder by 3 picks only the first three shapes, the soldiers; reordering
            // kShapes would change this scene.
            engine.scene.Get(o).mesh = MeshRenderer{.shape = kShapes[unit % 3]};
        }
    }
    // Kept across the five views, because the way a frame is built depends on how much the one
    // before it had in view.
    FrameBuilder listed, walked;
    DrawList fromList, fromWalk;
    // Wide, wide again (built by the walk now), then narrowed to a corner (by the list again).
    for (const Vec3 at : {Vec3(0, 60, -60), Vec3(0, 60, -60), Vec3(0, 60, -60), Vec3(-30, 3, -22), Vec3(-30, 3, -22)}) {
        SCOPED_TRACE(at.y);
        engine.scene.SetLocalPosition(camera, at);
        // From the wide place, z = -60, the camera looks at z = 0. From the narrow one, z = -22,
        // it looks at -18, only 4 ahead from a height of 3, so most of the crowds fall outside.
        engine.scene.LookAt(camera, {at.x, 0, at.z > -30 ? at.z + 4 : 0});
        listed.Build(engine, fromList);
        walked.Build(engine.scene, engine.screen, fromWalk);
        ExpectSameFrame(fromList, fromWalk);
        // The height tells the wide views from the narrow ones. Of 60 * 50 = 3000 soldiers more
        // than 2500 must be drawn.
        if (at.y > 10) {
            EXPECT_GT(fromWalk.instances.size(), 2500u) << "the wide view should keep most";
        }
    }
    // The list still holds the last view of the loop, a narrow one.
    EXPECT_LT(fromWalk.instances.size(), 2000u) << "the narrow view should keep few";
}
