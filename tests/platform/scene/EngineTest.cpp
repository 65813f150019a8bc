/*
 * Runs an Engine frame by frame and compares what its behaviours log with the exact order
 * expected. A frame advances the clocks, runs the Starts that are due, then fixed steps, updates,
 * delayed work, destruction and a requested scene load. Most tests put Probes on objects, call
 * Frame and read the shared log gCalls, clearing it between frames so that a check sees one
 * stretch only. Others read the clocks, the list of drawn objects or the profiler directly. Tests
 * that loop over cases make a new Engine for each, so no time or work is carried over, but the log
 * is still common to them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/scene/Engine.h"

using namespace Platform;

namespace {

// One log for all behaviours, so that the order of calls across objects can be checked. It
// outlives any Engine: a test that reuses it must clear it itself.
std::vector<std::string> gCalls;

// Logs every hook with its object's name.
class Probe : public BehaviourOf<Probe> {
public:
    // Empty unless a test sets it; such a probe logs ":ping", with nothing before the colon.
    std::string label;
    // Counted instead of logged, so the expected call lists need not name a Probe's fixed steps.
    int fixedSteps = 0;

    static const OperationTable<Probe>& Operations() {
        static const OperationTable<Probe> table{{{"Ping", &Probe::Ping}}};
        return table;
    }
    void Ping() { Note("ping"); }

    void Start() override { Note("start"); }
    void FixedUpdate() override { ++fixedSteps; }
    void Update() override { Note("update"); }
    void OnDestroy() override { Note("destroy"); }
    void OnTap() override { Note("tap"); }

private:
    void Note(const char* what) { gCalls.push_back(label + ":" + what); }
};

// Spawns a copy of itself's object template in its first update.
class Spawner : public BehaviourOf<Spawner> {
public:
    TemplateRef what;
    ObjectRef spawned;
    void Update() override {
        // Instantiates in the middle of the update pass. The null check keeps it to a single copy,
        // however many frames follow.
        if (spawned.IsNull()) spawned = engine().Instantiate(what);
    }
};

// Per-frame hooks the engine must find: one declared by a base class, and a
// class that has none (which must cost nothing, and change nothing).
class LoggingBase : public Behaviour {
public:
    std::string label;
    void FixedUpdate() override { gCalls.push_back(label + ":fixed"); }
    void Update() override { gCalls.push_back(label + ":update"); }
};
// Declares no hook itself; the engine has to find FixedUpdate and Update in LoggingBase.
class Inheritor : public BehaviourOf<Inheritor, LoggingBase> {};
class Quiet : public BehaviourOf<Quiet> {
public:
    void OnDestroy() override { gCalls.push_back("quiet:destroy"); }
};

class EngineTest : public ::testing::Test {
protected:
    // The log is a global, so without this a test would begin with the calls of the one before.
    void SetUp() override { gCalls.clear(); }

    ObjectRef Make(const std::string& name, ObjectRef parent = {}) {
        ObjectDesc d;
        d.name = name;
        d.parent = parent;
        return engine.CreateObject(d);
    }
    Probe& AddProbe(ObjectRef o, const std::string& label) {
        auto& p = engine.AddBehaviour<Probe>(o);
        p.label = label;
        return p;
    }
    // Runs frames until the game clock reaches t.
    void RunUntil(double t, float dt = 0.016f) {
        while (engine.time.time + 1e-9 < t) engine.Frame(dt);
    }

    Engine engine;
};

}  // namespace

// The copy is made during the host's update of the first frame, after the starts have run, so it
// does nothing until the second. There its start comes ahead of the host's update, because starts
// are a pass of their own. The template's own probe never logs.
TEST_F(EngineTest, StartComesBeforeFirstUpdateAndNewObjectsWaitAFrame) {
    TemplateRef tpl = engine.CreateTemplate("Spawned");
    AddProbe(tpl.object, "child");
    ObjectRef host = Make("Host");
    AddProbe(host, "host");
    engine.AddBehaviour<Spawner>(host).what = tpl;

    engine.Frame(0.016f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"host:start", "host:update"}));
    gCalls.clear();
    engine.Frame(0.016f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"child:start", "host:update", "child:update"}));
}

TEST_F(EngineTest, HooksRunInCreationOrderWhateverHooksTheNeighboursHave) {
    ObjectRef first = Make("First");
    AddProbe(first, "a");
    engine.AddBehaviour<Quiet>(first);
    ObjectRef second = Make("Second");
    engine.AddBehaviour<Inheritor>(second).label = "b";
    ObjectRef third = Make("Third", second);
    engine.AddBehaviour<Quiet>(third);
    AddProbe(third, "c");

    engine.Frame(0.02f);  // one fixed step
    // Passes, not objects, set the order: starts, then fixed steps, then updates, and creation
    // order within each. Inheritor and Quiet log no start because they do not override it.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a:start", "c:start", "b:fixed", "a:update", "b:update", "c:update"}));
    gCalls.clear();

    // Gone in a frame: skipped at once, and the later ones keep their places.
    engine.RemoveBehaviour(engine.GetBehaviour<Probe>(first)->self());
    // Takes its child Third along, so c and one Quiet go too. The Quiet on First stays.
    engine.Destroy(second);
    engine.Frame(0.02f);
    // The removed probe a is silent at once, while the destroyed objects still get this frame's
    // hooks and log their end after the updates. Removing a alone logs no destroy.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"b:fixed", "b:update", "c:update", "quiet:destroy", "c:destroy"}));
    gCalls.clear();
    AddProbe(Make("Fourth"), "d");
    engine.scene.SetActive(first, false);
    // Added to an inactive object: e neither starts nor updates until First is switched on again.
    AddProbe(first, "e");
    engine.Frame(0.02f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"d:start", "d:update"}));
    gCalls.clear();
    engine.scene.SetActive(first, true);
    engine.Frame(0.016f);
    // Order follows the behaviour's creation, not the object's: First is older than Fourth, yet e
    // was added after d.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"e:start", "d:update", "e:update"}));
}

// Being switched off only postpones the start: it comes in the first frame after the object is
// switched on, followed by an update in that same frame.
TEST_F(EngineTest, InactiveObjectsNeitherStartNorUpdate) {
    ObjectRef o = Make("O");
    AddProbe(o, "o");
    engine.scene.SetActive(o, false);
    engine.Frame(0.016f);
    EXPECT_TRUE(gCalls.empty());
    engine.scene.SetActive(o, true);
    engine.Frame(0.016f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"o:start", "o:update"}));
}

TEST_F(EngineTest, FixedStepsFollowAccumulatedTimeAndTheFrameClamp) {
    struct Case {
        const char* name;
        std::vector<float> frames;
        int steps;
        double clock;
    };
    // The counts follow from a fixed step of 0.02 s, with the remainder carried over. Two frames
    // of 0.016 make 0.032, one step with 0.012 left; 0.05 holds two steps; the hitch is cut to
    // 0.1, which holds five. The clock advances by the clamped frame, not by the steps taken.
    const Case cases[] = {
        {"one short frame takes no step", {0.016f}, 0, 0.016},
        {"two short frames take one", {0.016f, 0.016f}, 1, 0.032},
        {"a 0.05 s frame takes two", {0.05f}, 2, 0.05},
        {"a 2 s hitch counts as 0.1 s", {2.0f}, 5, 0.1},
        {"a negative frame counts as nothing", {-1.0f}, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case, or the time left over from one would add a step to the next.
        Engine e;
        ObjectDesc d;
        d.name = "O";
        auto& probe = e.AddBehaviour<Probe>(e.CreateObject(d));
        for (float dt : c.frames) e.Frame(dt);
        EXPECT_EQ(probe.fixedSteps, c.steps);
        EXPECT_NEAR(e.time.time, c.clock, 1e-6);
    }
}

TEST_F(EngineTest, TimeScaleScalesTheFrame) {
    engine.time.timeScale = 0.5f;
    engine.Frame(0.02f);
    // 0.02 s at half speed is 0.01 s; the unscaled value keeps the frame's own length.
    EXPECT_FLOAT_EQ(engine.time.deltaTime, 0.01f);
    EXPECT_FLOAT_EQ(engine.time.unscaledDeltaTime, 0.02f);
}

TEST_F(EngineTest, DestroyTakesEffectAtTheEndOfTheFrameWithChildrenHooks) {
    ObjectRef parent = Make("Parent");
    ObjectRef child = Make("Child", parent);
    AddProbe(parent, "parent");
    AddProbe(child, "child");
    engine.Frame(0.016f);
    gCalls.clear();

    // Only requests the end: parent and child stay reachable, and both still update in the coming
    // frame. The hooks then run from parent to child.
    engine.Destroy(parent);
    EXPECT_TRUE(engine.scene.Exists(parent));  // still there during the frame
    EXPECT_EQ(engine.scene.ChildCount(parent), 1u);
    engine.Frame(0.016f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"parent:update", "child:update", "parent:destroy", "child:destroy"}));
    EXPECT_FALSE(engine.scene.Exists(parent));
    EXPECT_FALSE(engine.scene.Exists(child));
    // Exists is the way to ask about a handle that may be stale; Get throws on one.
    EXPECT_THROW(engine.scene.Get(child), std::logic_error);
    // The slot is reused, but the old handle stays gone.
    ObjectRef next = Make("Next");
    // Next may sit in the slot Parent had, so a handle must be told apart by more than its index.
    EXPECT_FALSE(engine.scene.Exists(parent));
    EXPECT_TRUE(engine.scene.Exists(next));
    engine.Destroy(parent);  // destroying what is gone is harmless
}

TEST_F(EngineTest, DelayedWorkRunsInTheFirstFrameAtOrPastItsTime) {
    struct Case {
        const char* name;
        float delay;
        float dt;
        int frame;  // 1-based frame in which it happens
    };
    // 12 frames of 1/60 s make 0.2 s. A frame of 0.25 s counts as 0.1 s, so two are needed, just
    // as with frames of 0.1 s.
    const Case cases[] = {
        {"no delay: end of the next frame", 0.0f, 0.016f, 1},
        {"0.2 s at 60 fps", 0.2f, 1.0f / 60, 12},
        {"0.2 s at 0.25 s frames", 0.2f, 0.25f, 2},  // a 0.25 s frame counts as 0.1
        {"0.2 s at 0.1 s frames", 0.2f, 0.1f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        ObjectDesc d;
        d.name = "O";
        ObjectRef doomed = e.CreateObject(d);
        // Ping and destruction sit on different objects, since a pending call is dropped when its
        // object goes.
        ObjectRef host = e.CreateObject(d);
        auto& probe = e.AddBehaviour<Probe>(host);
        e.Invoke(probe.self(), "Ping", c.delay);
        e.Destroy(doomed, c.delay);
        // The ":ping" of the case before is still in the global log and would be found in frame 1.
        gCalls.clear();
        int pingFrame = 0, goneFrame = 0;
        // Zero means it has not happened yet. If it does not happen within 20 frames it stays
        // zero, which matches no case.
        for (int frame = 1; frame <= 20 && (!pingFrame || !goneFrame); ++frame) {
            e.Frame(c.dt);
            if (!pingFrame && std::find(gCalls.begin(), gCalls.end(), ":ping") != gCalls.end()) pingFrame = frame;
            if (!goneFrame && !e.scene.Exists(doomed)) goneFrame = frame;
        }
        EXPECT_EQ(pingFrame, c.frame);
        EXPECT_EQ(goneFrame, c.frame);
    }
}

// Many pieces of delayed work, scheduled before and between frames with
// shared and distinct times, run each in the first frame at or past its time,
// in the order of their times and then of scheduling, as a plain list says;
// waves of thousands leave the list and others stay in it.
TEST_F(EngineTest, DelayedWorkRunsAsAPlainListOfItSaysOnRandomSchedules) {
    struct Case {
        unsigned seed;
        int first;     // scheduled before the first frame
        int perFrame;  // then before each of the first 30 frames
    };
    // The last case schedules 3000 + 30 * 60 = 4800 pieces of work, the first only 31.
    const Case cases[] = {{1, 1, 1}, {2, 40, 3}, {3, 1500, 10}, {4, 3000, 60}};
    struct Work {
        double due;
        // Also the item's index in the model, so the entry "17:ping" belongs to model[17].
        int label;         // the probe's, or -1 for a destruction
        ObjectRef doomed;  // of a destruction
        bool done = false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        Engine e;
        std::mt19937 rng(c.seed);
        std::vector<Work> model;  // in scheduling order
        const auto schedule = [&](int count) {
            for (int i = 0; i < count; ++i) {
                // One of twelve delays from 0 to 0.55 s. With so few values, items scheduled
                // together often fall due at the same moment, which tests the order among equals.
                const float delay = static_cast<float>(rng() % 12) * 0.05f;  // ties between items
                ObjectDesc d;
                d.name = "W";
                const ObjectRef o = e.CreateObject(d);
                // Due times are compared exactly below, so the sum uses the engine's own clock and
                // the very float passed to it. A rounded value could put an item a frame off.
                const double due = e.time.time + delay;
                if (rng() % 3 == 0) {
                    e.Destroy(o, delay);
                    model.push_back(Work{due, -1, o});
                } else {
                    auto& probe = e.AddBehaviour<Probe>(o);
                    const int label = static_cast<int>(model.size());
                    probe.label = std::to_string(label);
                    e.Invoke(probe.self(), "Ping", delay);
                    model.push_back(Work{due, label, {}});
                }
            }
        };
        schedule(c.first);
        // Scheduling ends after 30 frames, about 0.5 s, and the longest delay is 0.55 s. 120
        // frames last 2 s, so the model must be fully done by the end.
        for (int frame = 0; frame < 120; ++frame) {
            if (frame < 30) schedule(c.perFrame);
            gCalls.clear();
            e.Frame(1.0f / 60);
            // Worked out after the frame, because the clock then shows the time the frame ran at.
            // The indices are gathered in scheduling order.
            std::vector<std::size_t> due;
            for (std::size_t i = 0; i < model.size(); ++i)
                if (!model[i].done && model[i].due <= e.time.time) due.push_back(i);
            // The sort must be stable: items with equal times keep the scheduling order in which
            // they were gathered.
            std::stable_sort(due.begin(), due.end(),
                             [&](std::size_t a, std::size_t b) { return model[a].due < model[b].due; });
            std::vector<std::string> pings;
            for (std::size_t i : due) {
                model[i].done = true;
                if (model[i].label >= 0) pings.push_back(std::to_string(model[i].label) + ":ping");
            }
            // The probes log starts and updates as well; only the pings are compared.
            std::vector<std::string> got;
            std::copy_if(gCalls.begin(), gCalls.end(), std::back_inserter(got),
                         [](const std::string& call) { return call.ends_with(":ping"); });
            ASSERT_EQ(got, pings) << "frame " << frame;
            for (const Work& w : model) {
                if (w.label < 0) {
                    // Checked for every destruction in every frame, so one that comes too early
                    // fails as surely as one that comes too late.
                    ASSERT_EQ(e.scene.Exists(w.doomed), !w.done) << "frame " << frame;
                }
            }
        }
        EXPECT_TRUE(std::all_of(model.begin(), model.end(), [](const Work& w) { return w.done; }));
    }
}

TEST_F(EngineTest, DelayedInvocationFailsLoudlyOnUnknownNameAndIsDroppedWithItsObject) {
    ObjectRef o = Make("O");
    auto& probe = AddProbe(o, "o");
    // The name is checked when the call is scheduled, not when it falls due, so the mistake shows
    // where it was made.
    EXPECT_THROW(engine.Invoke(probe.self(), "Pong", 0.1f), std::logic_error);
    engine.Invoke(probe.self(), "Ping", 0.1f);
    // The object goes at the end of the next frame, at 0.016 s, well before the ping is due at 0.1
    // s. Running to 0.5 s gives a forgotten call ample time to show up.
    engine.Destroy(o);
    gCalls.clear();
    RunUntil(0.5);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "o:ping"), 0);
}

TEST_F(EngineTest, SceneLoadUnloadsAllButKeptObjects) {
    int builds = 0;
    engine.RegisterScene(0, [&](Engine& e) {
        ++builds;
        ObjectDesc d;
        d.name = "MenuRoot";
        auto& p = e.AddBehaviour<Probe>(e.CreateObject(d));
        p.label = "menu";
    });
    engine.RegisterScene(1, [](Engine&) {});
    // Builds scene 0 at once, with no frame in between; LoadScene below waits for the end of a
    // frame.
    engine.LoadSceneNow(0);
    ObjectRef carried = Make("Level");
    ObjectRef child = Make("Inside", carried);
    // Children follow their root, so Inside survives without being named, and naming it is an
    // error.
    engine.KeepAlive(carried);
    EXPECT_THROW(engine.KeepAlive(child), std::logic_error);  // roots only
    // Gets the menu's start out of the way, so that the log below holds only what the load causes.
    engine.Frame(0.016f);
    gCalls.clear();

    EXPECT_FALSE(engine.SceneAwaitingStart());
    engine.LoadScene(1);
    EXPECT_EQ(engine.ActiveScene(), 0);  // takes effect at the end of the frame
    engine.Frame(0.016f);
    EXPECT_EQ(engine.ActiveScene(), 1);
    // The old scene still has its full frame; its objects are destroyed only when the load takes
    // effect.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"menu:update", "menu:destroy"}));
    // Drawn now, the new scene would lack all its Starts build: a window keeps its last picture.
    EXPECT_TRUE(engine.SceneAwaitingStart());
    EXPECT_TRUE(engine.scene.Exists(carried));
    EXPECT_TRUE(engine.scene.Exists(child));
    // No scene is registered under 7. The call throws at once and leaves nothing waiting for the
    // next frame to load.
    EXPECT_THROW(engine.LoadScene(7), std::logic_error);
    // Scene 0's builder ran for LoadSceneNow only; moving to scene 1 did not run it again.
    EXPECT_EQ(builds, 1);
    engine.Frame(0.016f);
    // One frame is enough: it runs the new scene's Starts, after which there is a picture to draw.
    EXPECT_FALSE(engine.SceneAwaitingStart());
}

TEST_F(EngineTest, TapReachesEveryBehaviourOfAnActiveObject) {
    ObjectRef o = Make("Button");
    AddProbe(o, "a");
    AddProbe(o, "b");
    // Reaches the behaviours directly, in the order they were added, without a frame and even
    // before their Start. The second tap finds the object inactive and logs nothing.
    engine.Tap(o);
    engine.scene.SetActive(o, false);
    engine.Tap(o);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a:tap", "b:tap"}));
}

TEST_F(EngineTest, AnimationAndEffectClocksRunWithTheFrameWhileTheirObjectIsShown) {
    ObjectRef unit = engine.CreateObject({.name = "Unit"});
    // The mark hangs under the unit, so it can be hidden in two ways: by its own switch, as here,
    // or through its parent, as further down.
    ObjectRef mark = engine.CreateObject({.name = "ShieldMark", .parent = unit, .active = false});
    engine.scene.Get(unit).Add(Animator{});
    engine.scene.Get(mark).Add(ParticleEffect{.effect = "shieldMark"});
    ObjectRef trail = engine.CreateObject({.name = "Trail"});
    engine.scene.Get(trail).Add(ParticleEffect{.effect = "arrowTrail", .playOnStart = false});

    engine.Frame(0.05f);
    EXPECT_FLOAT_EQ(engine.scene.Get(unit).animator()->stateTime, 0) << "nothing played yet";
    EXPECT_FALSE(engine.scene.Get(mark).particles()->playing) << "a hidden mark waits";
    EXPECT_FALSE(engine.scene.Get(trail).particles()->playing) << "not to play on start";

    // Played and shown between frames: the next frame starts them, the one after counts.
    engine.scene.Get(unit).animator()->Play("Jump");
    engine.scene.SetActive(mark, true);
    engine.Frame(0.05f);
    EXPECT_TRUE(engine.scene.Get(mark).particles()->playing);
    // The frame that starts an effect does not count towards its time.
    EXPECT_FLOAT_EQ(engine.scene.Get(mark).particles()->time, 0);
    engine.Frame(0.05f);
    // The animator was played before both frames and has counted them, 2 * 0.05 = 0.1. The effect
    // was started by the first and has counted only the second, 0.05.
    EXPECT_NEAR(engine.scene.Get(unit).animator()->stateTime, 0.1f, 1e-6f);
    EXPECT_NEAR(engine.scene.Get(mark).particles()->time, 0.05f, 1e-6f);

    // Hidden, its clock stops; shown again, it plays from the start.
    engine.scene.SetActive(unit, false);
    engine.Frame(0.05f);
    EXPECT_NEAR(engine.scene.Get(mark).particles()->time, 0.05f, 1e-6f);
    engine.scene.SetActive(unit, true);
    engine.Frame(0.05f);
    // Back to 0 and not on to 0.1: being shown again is a new start, which once more takes a frame
    // without counting it.
    EXPECT_FLOAT_EQ(engine.scene.Get(mark).particles()->time, 0);
}

TEST_F(EngineTest, AClockGivenToAnObjectLaterRunsOnceAnnounced) {
    ObjectRef unit = engine.CreateObject({.name = "Unit"});
    // Lets the engine pass the object while it has no animator, which is why the one added next
    // has to be announced.
    engine.Frame(0.05f);
    engine.scene.Get(unit).Add(Animator{});
    engine.scene.Get(unit).animator()->Play("Jump");
    engine.NoteNewParts(unit);
    engine.NoteNewParts(unit);  // twice is once
    engine.Frame(0.05f);
    engine.Frame(0.05f);
    // Two frames of 0.05 s. If the second announcement had entered the clock twice, it would read
    // 0.2.
    EXPECT_NEAR(engine.scene.Get(unit).animator()->stateTime, 0.1f, 1e-6f);
}

// What the frame builder's list knows of an object is that object's: the
// parts it carried when looked at (a part taken off since still counts), every
// part before it was looked at, and nothing of an earlier object of its slot.
TEST_F(EngineTest, TheDrawnListKnowsEachObjectsPartsAsLastLookedAt) {
    // Asking for the list is also what makes the engine look at new objects, so these calls change
    // what DrawnParts answers next. Counting, where a find would do for presence, also catches an
    // object listed twice.
    const auto listed = [&](ObjectRef ref) {
        const auto& drawn = engine.DrawnObjects();
        return std::count(drawn.begin(), drawn.end(), ref);
    };
    const ObjectRef shown = engine.CreateObject({.name = "Shown"});
    engine.scene.Get(shown).mesh = MeshRenderer{.shape = "box"};
    const ObjectRef plain = engine.CreateObject({.name = "Plain"});
    // Until it has looked, the engine claims every part, so a caller that skips by parts cannot
    // miss anything.
    EXPECT_EQ(engine.DrawnParts(shown), Engine::kDrawsAnything) << "not looked at yet";

    EXPECT_EQ(listed(shown), 1);
    EXPECT_EQ(listed(plain), 0);
    EXPECT_EQ(engine.DrawnParts(shown), Engine::kDrawsMesh);
    // Zero is a real answer, looked at and nothing to draw, unlike kDrawsAnything above.
    EXPECT_EQ(engine.DrawnParts(plain), 0);

    engine.scene.Get(shown).Add(ParticleEffect{.effect = "spark"});
    EXPECT_EQ(engine.DrawnParts(shown), Engine::kDrawsMesh) << "a part given later is seen once announced";
    engine.NoteNewParts(shown);
    // Still once: announcing an object already in the list adds to its parts, not a second entry.
    EXPECT_EQ(listed(shown), 1);
    EXPECT_EQ(engine.DrawnParts(shown), Engine::kDrawsMesh | Engine::kDrawsParticles);
    engine.scene.Get(shown).mesh.reset();
    engine.NoteNewParts(shown);
    EXPECT_EQ(listed(shown), 1);
    // Parts are only ever added to what is known, so the mesh stays noted after its reset. A set
    // bit means the part may be there, and the object itself has to be asked.
    EXPECT_EQ(engine.DrawnParts(shown), Engine::kDrawsMesh | Engine::kDrawsParticles);

    engine.Destroy(shown);
    engine.Frame(0.016f);
    const ObjectRef next = engine.CreateObject({.name = "Next"});
    // The checks below rest on this reuse: in a fresh slot there would be no old parts to leak
    // through.
    ASSERT_EQ(next.index, shown.index) << "the freed slot is the next one used";
    EXPECT_EQ(engine.DrawnParts(next), Engine::kDrawsAnything);
    EXPECT_EQ(listed(next), 0);
    EXPECT_EQ(engine.DrawnParts(next), 0) << "nothing of the slot's earlier object";
    // Old and new handle share an index, yet the old one does not get the new object's 0.
    EXPECT_EQ(engine.DrawnParts(shown), Engine::kDrawsAnything) << "a handle to an object gone";
}

TEST_F(EngineTest, ProfilerTimesEveryFrameStepOnlyWhileOn) {
    AddProbe(Make("O"), "o");
    // Off from the outset: a frame leaves neither a count nor a zone behind.
    engine.Frame(0.016f);
    EXPECT_EQ(engine.profiler.Frames(), 0u);
    EXPECT_TRUE(engine.profiler.Zones().empty());

    engine.profiler.Enable(true);
    for (int i = 0; i < 3; ++i) engine.Frame(0.016f);
    engine.profiler.Enable(false);
    // A fourth frame with the profiler off again. The zones keep what they hold, so the calls
    // below stay at 3.
    engine.Frame(0.016f);

    // In the order a frame runs them; the names are compared as a list, so moving a step fails the
    // test as well.
    const std::vector<std::string> steps = {"clocks",  "starts",      "fixedSteps", "updates",
                                            "delayed", "destruction", "sceneLoad",  "render"};
    std::vector<std::string> names;
    double shares = 0;
    for (const ProfileZone& z : engine.profiler.Zones()) {
        EXPECT_EQ(z.group, ProfileGroup::Step) << z.name;
        // Once per frame even for steps with nothing to do, such as sceneLoad here.
        EXPECT_EQ(z.calls, 3u) << z.name;
        names.push_back(z.name);
        shares += engine.profiler.Share(z);
    }
    EXPECT_EQ(names, steps);
    EXPECT_EQ(engine.profiler.Frames(), 3u);
    // The small margin is for rounding in the sum of the shares.
    EXPECT_LE(shares, 1.0 + 1e-9);  // the steps lie inside the frame
}
