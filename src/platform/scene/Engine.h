// The engine: the scene, behaviours, templates, delayed work, scene loading,
// time, random numbers and the services the game talks to.
//
// One frame (Frame(dt)), in this order:
//   1. sample the pointer; clamp dt to maximumDeltaTime and scale it; centre
//      the interface layers on a screen that changed; animation and particle
//      clocks advance by the frame time, and effects that play on start begin
//      once their object is active (before any Start, which may stop them)
//   2. start behaviours that have not started (objects active), in creation order
//   3. fixed steps: as many 0.02 s steps as the accumulated time asks for; each
//      runs the fixed-step hooks (contacts) and then every FixedUpdate
//   4. every Update, in creation order (the game controller's pipeline run is one)
//   (Steps 3 and 4 visit only the behaviours whose class has the hook: see Behaviour.h.)
//   5. delayed invocations and delayed destructions that are due, by due time
//   6. end-of-frame destruction: destruction hooks run, then objects are freed
//   7. a pending scene load: unload everything not kept alive, build the scene
//      (its interface layers centred on the screen at once)
//   8. render hook (after a scene load the scene is not worth showing yet:
//      see SceneAwaitingStart)
//
// Use: make one Engine with its services (EngineServices; any left null gets a
// quiet in-memory one) and the run's seed; RegisterScene for each scene index,
// LoadSceneNow for the first, set onRender, then call Frame once per displayed
// frame with the seconds since the previous one. Not here: the main loop, the
// clock, the window and drawing (the front ends, render/, gl/) and the game's
// entity world (the game controller, a behaviour like any other).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/FrameTime.h"
#include "platform/Haptics.h"
#include "platform/Analytics.h"
#include "platform/Log.h"
#include "platform/PointerInput.h"
#include "platform/Profile.h"
#include "platform/Random.h"
#include "platform/SettingsStore.h"
#include "platform/Telemetry.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Interned.h"
#include "platform/scene/Scene.h"

namespace Platform {

class Physics;

struct InstantiateDesc {
    ObjectRef parent;  // none: a root
    // With worldPose the instance's root is placed at position and rotation in
    // the world; without it, it keeps the template root's local placement
    // (under parent, or as a root).
    bool worldPose = true;
    Vec3 position{0, 0, 0};
    Quat rotation = IdentityRotation();
};

// Where the engine finds its services. Any left null gets a quiet in-memory one.
struct EngineServices {
    ISettingsStore* settings = nullptr;
    IHaptics* haptics = nullptr;
    IAnalytics* analytics = nullptr;
    ILog* log = nullptr;
    IPointerSource* pointer = nullptr;
    IAudio* audio = nullptr;  // what is heard; null: nothing (the engine's recorder counts either way)
};

class Engine {
public:
    explicit Engine(EngineServices services = {}, std::uint64_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- objects ----
    ObjectRef CreateObject(const ObjectDesc& desc);
    // A template root outside the scene, registered by name; children are made
    // with CreateObject under it.
    TemplateRef CreateTemplate(const std::string& name);
    TemplateRef FindTemplate(const std::string& name) const;
    // Deep copy of a template. References inside its behaviours and provider
    // values that point into the template's own tree point, on the copy, to
    // the copy's parts; other references are copied unchanged.
    ObjectRef Instantiate(TemplateRef source, const InstantiateDesc& desc = {});
    // Copies every child of a container template as a scene root, keeping its
    // local placement; references between the copied trees are remapped too.
    // This is how an authored scene is built.
    std::vector<ObjectRef> InstantiateRoots(TemplateRef container);

    // Destroyed at the end of this frame, children first through their hooks.
    void Destroy(ObjectRef ref);
    void Destroy(ObjectRef ref, float delaySeconds);
    void KeepAlive(ObjectRef root);

    // ---- behaviours ----
    template <class B, class... Args>
    B& AddBehaviour(ObjectRef ref, Args&&... args) {
        return static_cast<B&>(Attach(ref, std::make_unique<B>(std::forward<Args>(args)...)));
    }
    Behaviour& Attach(ObjectRef ref, std::unique_ptr<Behaviour> behaviour);
    template <class B>
    B* GetBehaviour(ObjectRef ref) {
        for (auto& b : scene.Get(ref).behaviours)
            if (auto* typed = dynamic_cast<B*>(b.get())) return typed;
        return nullptr;
    }
    template <class B>
    B* GetBehaviourInParents(ObjectRef ref) {
        for (ObjectRef at = ref; !at.IsNull(); at = scene.Parent(at))
            if (B* b = GetBehaviour<B>(at)) return b;
        return nullptr;
    }
    Behaviour* Resolve(BehaviourRef ref);
    template <class B>
    B* Resolve(BehaviourRef ref) {
        return dynamic_cast<B*>(Resolve(ref));
    }
    void RemoveBehaviour(BehaviourRef ref);

    // Calls the named operation after delaySeconds of game time; the name is
    // checked now. Dropped if the behaviour is gone by then.
    void Invoke(BehaviourRef target, const std::string& operation, float delaySeconds);
    // Calls the named operation now (the interface's controls do); throws for
    // an unknown name, a missing behaviour or an argument of the wrong kind.
    void Call(BehaviourRef target, const std::string& operation, const OperationArgument& argument = {});

    // ---- events from the contacts and input layers ----
    void DeliverTriggerEnter(const TriggerContact& contact);
    void DeliverTriggerExit(const TriggerContact& contact);
    void Tap(ObjectRef ref);

    // ---- scenes ----
    using SceneBuilder = std::function<void(Engine&)>;
    void RegisterScene(int index, SceneBuilder builder);
    // Takes effect at the end of the current frame.
    void LoadScene(int index);
    // Loads at once: for start-up, outside a frame.
    void LoadSceneNow(int index);
    int ActiveScene() const { return activeScene_; }
    // Everything goes, outside a frame: every scene object (kept-alive ones too,
    // through their destruction hooks) and every template, so authored data can
    // be loaded anew into this engine. The scene builders stay registered; no
    // scene is active until the next load.
    void UnloadEverything();
    // True from a scene load at the end of a frame until the next frame has
    // started its behaviours: the scene stands as authored, without what its
    // Starts build (a level), so a window keeps the picture it shows instead.
    bool SceneAwaitingStart() const { return sceneAwaitingStart_; }

    // ---- the frame ----
    void Frame(float deltaSeconds);
    void AddFixedStepHook(std::function<void(float)> hook) { fixedStepHooks_.push_back(std::move(hook)); }
    std::function<void()> onRender;

    // Called for every new scene object (not templates), in creation order.
    using CreationListener = std::function<void(ObjectRef)>;
    int AddCreationListener(CreationListener listener);
    void RemoveCreationListener(int id);

    // The clocks (step 1) and the contacts look at a new object's animator,
    // particle effect and colliders once, at their first pass after it was
    // made (a copy of a template has its parts from the start; parts set on an
    // object just made are in time). An object that gains one of these parts
    // later must be announced here, or it is not seen.
    void NoteNewParts(ObjectRef ref);

    // The objects that carry something the frame builder draws or looks for
    // (a shape, ribbon, label, particle effect, animator, camera or interface
    // layer), found as the clock pass finds its own: a new object is looked at
    // once, when this is next asked for or at the next clock pass, and one that
    // gains such a part later must be announced (NoteNewParts). No useful
    // order but storage order; entries of objects gone since may remain (test
    // with Exists). DrawnCameras: those of them that carry a camera.
    const std::vector<ObjectRef>& DrawnObjects();
    const std::vector<ObjectRef>& DrawnCameras();
    // Which of those parts an object of the scene may carry, as last looked
    // at (a part taken off since still counts; a Tint is never counted, as it
    // may be given at any time); every bit for an object not yet looked at.
    static constexpr std::uint8_t kDrawsMesh = 1, kDrawsLine = 2, kDrawsText = 4, kDrawsParticles = 8,
                                  kDrawsAnimator = 16, kDrawsCamera = 32, kDrawsCanvas = 64, kDrawsAnything = 0x7f;
    std::uint8_t DrawnParts(ObjectRef ref) const {
        const SceneObject* o = scene.Slot(ref.index);
        return o && o->generation == ref.generation && (o->drawn & kLooked) ? o->drawn & kDrawsAnything
                                                                            : kDrawsAnything;
    }

    // How the clock pass (step 1) finds its work: lists kept as objects are
    // made, switched and moved, or a walk over every object of the scene (the
    // reference the lists must match).
    enum class ClockSearch : std::uint8_t { Tracked, EveryObject };
    ClockSearch clockSearch = ClockSearch::Tracked;

    // Hash of the scene's transforms; the game adds its entity world.
    void HashScene(StateHasher& h) const { scene.Hash(h); }

    // ---- state and services ----
    Scene scene;
    FrameTime time;
    Random random;
    Telemetry telemetry;
    // Off unless enabled: then each Frame times its steps, and the pipeline
    // bound to this engine its systems.
    Profiler profiler;
    PointerState pointer;
    // The screen in pixels: cameras project into it and the interface is laid
    // out in it. A window sets it to its drawable size, or (see FitScreen) to
    // a size of the same shape that holds the reference screen.
    Vec2 screen{1080, 1920};
    // The screen the interface is authored for: each canvas is kept centred on `screen`.
    Vec2 canvasReference{1080, 1920};

    ISettingsStore& settings() { return *services_.settings; }
    IHaptics& haptics() { return *services_.haptics; }
    IAnalytics& analytics() { return *services_.analytics; }
    ILog& log() { return *services_.log; }
    // The engine's recorder: it counts every sound asked for and passes it on
    // to EngineServices::audio, if one was given.
    IAudio& audio() { return audio_; }
    const RecordingAudio& soundsPlayed() const { return audio_; }
    // Trigger contacts, stepped by the fixed-step hook the engine installs first.
    Physics& physics() { return *physics_; }

private:
    struct Delayed {
        double due;
        std::uint64_t sequence;
        BehaviourRef target;  // an invocation
        ObjectRef destroy;    // or a destruction
        Interned operation;   // a few names, each checked when it was asked for
    };

    ObjectRef CloneTree(ObjectRef source, ObjectRef parent, std::map<std::uint32_t, ObjectRef>& copies,
                        std::vector<ObjectRef>& created);
    void FinishCopies(const std::map<std::uint32_t, ObjectRef>& copies, const std::vector<ObjectRef>& created);
    void Register(Behaviour& b, ObjectRef ref, std::uint32_t slot);
    void StartPending();
    void RunFixedSteps();
    void UpdateAll();
    void RunDelayed();
    void DestroyQueued();
    void DestroyNow(const std::vector<ObjectRef>& roots);
    void UnloadScene();
    void CompactBehaviours();
    void NoteCreated(ObjectRef ref);
    void AdvanceClocks();
    void PlaceCanvasesIfNeeded(bool force);
    template <class Fn>
    void ForEachBehaviour(const std::vector<BehaviourRef>& list, Fn&& fn);

    EngineServices services_;
    std::unique_ptr<ISettingsStore> ownSettings_;
    std::unique_ptr<IHaptics> ownHaptics_;
    std::unique_ptr<IAnalytics> ownAnalytics_;
    std::unique_ptr<ILog> ownLog_;
    RecordingAudio audio_;

    std::map<std::string, TemplateRef> templates_;
    // The behaviours whose class has an Update, and those with a FixedUpdate,
    // in creation order; entries whose behaviour is gone are dropped at the end
    // of a frame in which some behaviour went.
    std::vector<BehaviourRef> updaters_;
    std::vector<BehaviourRef> fixedUpdaters_;
    bool behavioursGone_ = false;
    // The clock pass: the objects with an animator; those whose particle
    // effect was active at its last look (an inactive one is looked at again
    // only when something above it, or it, is switched or moved); the objects
    // made, and those announced, since the last pass.
    // An animated object and its animator's slot, as last seen (the slot names
    // its owner while that holds); kept in the slots' memory order.
    struct Clocked {
        ObjectRef object;
        PooledBox<Animator>::Slot* slot;
    };
    std::vector<Clocked> animated_;
    std::vector<ObjectRef> awakeEffects_;
    std::vector<ObjectRef> unclocked_;
    std::vector<ObjectRef> announced_;
    // The frame builder's objects (DrawnObjects); by object index, what was
    // seen of each (an object is listed once); how many objects were freed
    // since the list was last tidied.
    std::vector<ObjectRef> drawn_;
    std::vector<ObjectRef> drawnCameras_;
    std::size_t drawnUnsorted_ = 0;                // at the end of drawn_, added since it was put in storage order
    std::size_t animatedUnsorted_ = 0;             // the same of animated_ (in slot order)
    static constexpr std::uint8_t kLooked = 0x80;  // in SceneObject::drawn, beside the parts
    std::size_t freedSinceTidy_ = 0;
    void NoteDrawn(ObjectRef ref);
    std::vector<ObjectRef> effectsToLook_;  // scratch of the pass
    std::vector<ObjectRef> subtree_;        // scratch of the pass
    // By object index: the clock pass that last looked at it (above kLookedShift)
    // and what that pass found: its effect listed, its activity up to the root.
    static constexpr std::uint32_t kLookedEffect = 4, kLookedActivity = 2, kLookedActive = 1, kLookedShift = 3;
    std::vector<std::uint32_t> looked_;
    std::vector<ObjectRef> path_;  // scratch of the pass
    std::uint32_t clockPass_ = 0;  // below 1 << 29
    std::vector<BehaviourRef> pendingStart_;
    std::vector<Delayed> delayed_;
    std::uint64_t delayedSequence_ = 0;
    std::vector<ObjectRef> destroyQueue_;
    std::vector<std::function<void(float)>> fixedStepHooks_;
    std::map<int, CreationListener> creationListeners_;
    int nextListenerId_ = 1;
    std::map<int, SceneBuilder> sceneBuilders_;
    int activeScene_ = -1;
    int pendingScene_ = -1;
    bool sceneAwaitingStart_ = false;
    double fixedAccumulator_ = 0;
    Vec2 placedScreen_{0, 0};  // the screen the interface layers were last centred on
    bool inFrame_ = false;
    std::vector<int> stepZones_;  // the profiler's zone of each frame step, once a frame is timed
    // Last, so it goes first: it unregisters its creation listener on the way out.
    std::unique_ptr<Physics> physics_;
};

}  // namespace Platform
