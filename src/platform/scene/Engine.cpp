#include "platform/scene/Engine.h"

#include <algorithm>
#include <functional>

#include "platform/physics/Physics.h"
#include "platform/scene/ClearList.h"
#include "platform/ui/CanvasItems.h"

namespace Platform {

Engine& Behaviour::engine() const {
    if (!engine_) throw std::logic_error("behaviour " + std::string(ClassName()) + " is not attached to an object");
    return *engine_;
}

std::string_view ParameterName(OperationParameter p) {
    switch (p) {
        case OperationParameter::None: return "no argument";
        case OperationParameter::Bool: return "a bool";
        case OperationParameter::Int: return "an int";
    }
    return "?";
}

namespace {

// Points references into the template's tree at the copy's parts.
class ReferenceRemapper final : public FieldVisitor {
public:
    explicit ReferenceRemapper(const std::map<std::uint32_t, ObjectRef>& copies, const Scene& scene)
        : copies_(copies), scene_(scene) {}

    using FieldVisitor::Visit;
    void Visit(const char*, ObjectRef& r) override { Remap(r); }
    void Visit(const char*, std::vector<ObjectRef>& v) override { RemapAll(v); }
    void Visit(const char*, TransformRef& r) override { Remap(r.object); }
    void Visit(const char*, std::vector<TransformRef>& v) override { RemapAll(v); }
    void Visit(const char*, TemplateRef& r) override { Remap(r.object); }
    void Visit(const char*, std::vector<TemplateRef>& v) override { RemapAll(v); }
    void Visit(const char*, CapsuleColliderRef& r) override { Remap(r.object); }
    void Visit(const char*, std::vector<CapsuleColliderRef>& v) override { RemapAll(v); }
    void Visit(const char*, SphereColliderRef& r) override { Remap(r.object); }
    void Visit(const char*, std::vector<SphereColliderRef>& v) override { RemapAll(v); }
    void Visit(const char*, LineRendererRef& r) override { Remap(r.object); }
    void Visit(const char*, std::vector<LineRendererRef>& v) override { RemapAll(v); }
    void Visit(const char*, TextLabelRef& r) override { Remap(r.object); }
    void Visit(const char*, std::vector<TextLabelRef>& v) override { RemapAll(v); }
    void Visit(const char*, AnimatorRef& r) override { Remap(r.object); }
    void Visit(const char*, std::vector<AnimatorRef>& v) override { RemapAll(v); }
    void Visit(const char*, ParticleEffectRef& r) override { Remap(r.object); }
    void Visit(const char*, std::vector<ParticleEffectRef>& v) override { RemapAll(v); }
    void Visit(const char*, CameraRef& r) override { Remap(r.object); }
    void Visit(const char*, std::vector<CameraRef>& v) override { RemapAll(v); }
    void Visit(const char*, ToggleRef& r) override { Remap(r.object); }
    void Visit(const char*, std::vector<ToggleRef>& v) override { RemapAll(v); }
    void Visit(const char*, TextFieldRef& r) override { Remap(r.object); }
    void Visit(const char*, std::vector<TextFieldRef>& v) override { RemapAll(v); }
    void Visit(const char*, BehaviourRef& r) override { Remap(r.object); }
    void Visit(const char*, std::vector<BehaviourRef>& v) override { RemapAll(v); }

private:
    void Remap(ObjectRef& r) const {
        if (!scene_.Exists(r)) return;
        auto it = copies_.find(r.index);
        if (it != copies_.end()) r = it->second;
    }
    template <class T>
    void RemapAll(std::vector<T>& list) const {
        for (auto& r : list) {
            if constexpr (std::is_same_v<T, ObjectRef>)
                Remap(r);
            else
                Remap(r.object);
        }
    }

    const std::map<std::uint32_t, ObjectRef>& copies_;
    const Scene& scene_;
};

// Keeps a list of objects in storage order, so that a pass over it walks
// memory forwards, at a bounded cost per entry: the `unsorted` entries at its
// end (those added since) are merged in once they are an eighth of it.
template <class Item, class Less>
void KeepInOrder(std::vector<Item>& list, std::size_t& unsorted, Less less) {
    if (unsorted == 0 || 8 * unsorted < list.size()) return;
    const auto tail = list.end() - static_cast<std::ptrdiff_t>(unsorted);
    std::sort(tail, list.end(), less);
    std::inplace_merge(list.begin(), tail, list.end(), less);
    unsorted = 0;
}
// A lambda, not a function: std::sort and std::inplace_merge inline it.
constexpr auto InStorageOrder = [](ObjectRef a, ObjectRef b) { return a.index < b.index; };
void KeepInStorageOrder(std::vector<ObjectRef>& list, std::size_t& unsorted) {
    KeepInOrder(list, unsorted, InStorageOrder);
}
// Puts a list of objects in storage order whose entries from `sorted` on are
// in it already: the few before them are sorted and merged in.
void MergeIntoStorageOrder(std::vector<ObjectRef>& list, std::size_t sorted) {
    const auto run = list.begin() + static_cast<std::ptrdiff_t>(sorted);
    std::sort(list.begin(), run, InStorageOrder);
    std::inplace_merge(list.begin(), run, list.end(), InStorageOrder);
}

// The frame's steps as the profiler names them, in their order.
enum FrameStep : std::size_t { kClocks, kStarts, kFixedSteps, kUpdates, kDelayed, kDestruction, kSceneLoad, kRender };
constexpr const char* kFrameSteps[] = {"clocks",  "starts",      "fixedSteps", "updates",
                                       "delayed", "destruction", "sceneLoad",  "render"};

}  // namespace

Engine::Engine(EngineServices services, std::uint64_t seed)
    : random(seed), services_(services), audio_(services.audio) {
    if (!services_.settings) services_.settings = (ownSettings_ = std::make_unique<MemorySettingsStore>()).get();
    if (!services_.haptics) services_.haptics = (ownHaptics_ = std::make_unique<RecordingHaptics>()).get();
    if (!services_.analytics) services_.analytics = (ownAnalytics_ = std::make_unique<RecordingAnalytics>()).get();
    if (!services_.log) services_.log = (ownLog_ = std::make_unique<RecordingLog>()).get();
    physics_ = std::make_unique<Physics>(*this);
    AddFixedStepHook([this](float) { physics_->Step(); });
}

Engine::~Engine() {
    // Run the destruction hooks of everything still standing, so behaviours that
    // own resources (the game controller's world) release them in order.
    std::vector<ObjectRef> roots;
    for (ObjectRef ref : scene.Objects()) {
        const SceneObject& o = scene.Get(ref);
        if (!o.isTemplate && o.parent.IsNull()) roots.push_back(ref);
    }
    DestroyNow(roots);
}

ObjectRef Engine::CreateObject(const ObjectDesc& desc) {
    const bool isTemplate = !desc.parent.IsNull() && scene.Get(desc.parent).isTemplate;
    ObjectRef ref = scene.Allocate(desc, isTemplate);
    if (!isTemplate) {
        NoteCreated(ref);
        for (auto& [id, listener] : std::map<int, CreationListener>(creationListeners_)) listener(ref);
    }
    return ref;
}

TemplateRef Engine::CreateTemplate(const std::string& name) {
    if (templates_.count(name)) throw std::logic_error("template \"" + name + "\" already exists");
    ObjectDesc desc;
    desc.name = name;
    TemplateRef ref{scene.Allocate(desc, true)};
    templates_[name] = ref;
    return ref;
}

TemplateRef Engine::FindTemplate(const std::string& name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? TemplateRef{} : it->second;
}

ObjectRef Engine::CloneTree(ObjectRef source, ObjectRef parent, std::map<std::uint32_t, ObjectRef>& copies,
                            std::vector<ObjectRef>& created) {
    const SceneObject& src = scene.Get(source);
    ObjectDesc desc;
    desc.parent = parent;  // name, tag and layer are copied below, kept strings and all
    desc.localPosition = src.localPosition;
    desc.localRotation = src.localRotation;
    desc.localScale = src.localScale;
    desc.active = src.activeSelf;
    ObjectRef copy = scene.Allocate(desc, false);
    copies[source.index] = copy;
    created.push_back(copy);

    // Re-fetch: allocation never moves objects, but keep the two names apart.
    const SceneObject& from = scene.Get(source);
    SceneObject& to = scene.Get(copy);
    to.name = from.name;
    to.tag = from.tag;
    to.layer = from.layer;
    to.CopyPartsFrom(from);
    to.behaviours.reserve(from.behaviours.size());
    for (const auto& b : from.behaviours) to.behaviours.push_back(b ? b->Clone() : nullptr);

    const std::vector<ObjectRef> children(from.children.begin(), from.children.end());
    to.children.reserve(children.size());
    for (ObjectRef child : children) CloneTree(child, copy, copies, created);
    return copy;
}

ObjectRef Engine::Instantiate(TemplateRef source, const InstantiateDesc& desc) {
    if (!scene.Exists(source.object)) throw std::logic_error("Instantiate of a template that does not exist");
    if (!scene.Get(source.object).isTemplate)
        throw std::logic_error("Instantiate of \"" + scene.Get(source.object).name + "\", which is not a template");
    if (!desc.parent.IsNull() && scene.Get(desc.parent).isTemplate)
        throw std::logic_error("Instantiate under a template object");

    std::map<std::uint32_t, ObjectRef> copies;
    std::vector<ObjectRef> created;
    ObjectRef root = CloneTree(source.object, desc.parent, copies, created);
    if (desc.worldPose) {
        scene.SetWorldRotation(root, desc.rotation);
        scene.SetWorldPosition(root, desc.position);
    }

    FinishCopies(copies, created);
    return root;
}

std::vector<ObjectRef> Engine::InstantiateRoots(TemplateRef container) {
    if (!scene.Exists(container.object) || !scene.Get(container.object).isTemplate)
        throw std::logic_error("InstantiateRoots of something that is not a template");
    std::map<std::uint32_t, ObjectRef> copies;
    std::vector<ObjectRef> created;
    std::vector<ObjectRef> roots;
    const auto& held = scene.Get(container.object).children;
    const std::vector<ObjectRef> children(held.begin(), held.end());
    for (ObjectRef child : children) roots.push_back(CloneTree(child, {}, copies, created));
    FinishCopies(copies, created);
    return roots;
}

void Engine::FinishCopies(const std::map<std::uint32_t, ObjectRef>& copies, const std::vector<ObjectRef>& created) {
    ReferenceRemapper remapper(copies, scene);
    for (ObjectRef ref : created) {
        auto& behaviours = scene.Get(ref).behaviours;
        for (std::uint32_t slot = 0; slot < behaviours.size(); ++slot) {
            if (!behaviours[slot]) continue;
            behaviours[slot]->VisitFields(remapper);
            Register(*behaviours[slot], ref, slot);
        }
    }
    for (ObjectRef ref : created)
        if (scene.Exists(ref) && !scene.Get(ref).isTemplate) NoteCreated(ref);
    for (ObjectRef ref : created)
        for (auto& [id, listener] : std::map<int, CreationListener>(creationListeners_))
            if (scene.Exists(ref)) listener(ref);
    // A new interface layer, or an anchored object, goes where the screen wants it straight away.
    for (ObjectRef ref : created)
        if (scene.Exists(ref) && (scene.Get(ref).canvas() || scene.Get(ref).anchor())) {
            PlaceCanvasesIfNeeded(true);
            break;
        }
}

void Engine::Register(Behaviour& b, ObjectRef ref, std::uint32_t slot) {
    b.engine_ = this;
    b.object_ = ref;
    b.slot_ = slot;
    b.started_ = false;
    if (scene.Get(ref).isTemplate) return;
    const std::uint8_t hooks = b.Hooks();
    if (hooks & kHookUpdate) updaters_.push_back(BehaviourRef{ref, slot});
    if (hooks & kHookFixedUpdate) fixedUpdaters_.push_back(BehaviourRef{ref, slot});
    pendingStart_.push_back(BehaviourRef{ref, slot});
}

Behaviour& Engine::Attach(ObjectRef ref, std::unique_ptr<Behaviour> behaviour) {
    if (!behaviour) throw std::logic_error("Attach of a null behaviour");
    auto& list = scene.Get(ref).behaviours;
    list.push_back(std::move(behaviour));
    const auto slot = static_cast<std::uint32_t>(list.size() - 1);
    Register(*list.back(), ref, slot);
    return *list.back();
}

Behaviour* Engine::Resolve(BehaviourRef ref) {
    if (!scene.Exists(ref.object)) return nullptr;
    auto& list = scene.Get(ref.object).behaviours;
    return ref.slot < list.size() ? list[ref.slot].get() : nullptr;
}

void Engine::RemoveBehaviour(BehaviourRef ref) {
    if (!scene.Exists(ref.object)) return;
    auto& list = scene.Get(ref.object).behaviours;
    if (ref.slot < list.size() && list[ref.slot]) {
        list[ref.slot].reset();
        behavioursGone_ = true;
    }
}

void Engine::Destroy(ObjectRef ref) {
    if (!scene.Exists(ref)) return;  // already gone: nothing to do
    SceneObject& o = scene.Get(ref);
    if (o.isTemplate) throw std::logic_error("Destroy of template object \"" + o.name + "\"");
    if (o.destroyQueued) return;
    o.destroyQueued = true;
    destroyQueue_.push_back(ref);
}

void Engine::Destroy(ObjectRef ref, float delaySeconds) {
    if (!scene.Exists(ref)) return;
    if (scene.Get(ref).isTemplate) throw std::logic_error("Destroy of template object \"" + scene.Get(ref).name + "\"");
    delayed_.push_back(Delayed{time.time + delaySeconds, delayedSequence_++, {}, ref, {}});
}

void Engine::KeepAlive(ObjectRef root) {
    SceneObject& o = scene.Get(root);
    if (!o.parent.IsNull()) throw std::logic_error("KeepAlive of \"" + o.name + "\", which is not a root");
    o.keepAlive = true;
}

void Engine::Invoke(BehaviourRef target, const std::string& operation, float delaySeconds) {
    Behaviour* b = Resolve(target);
    if (!b) throw std::logic_error("Invoke(\"" + operation + "\") on a behaviour that does not exist");
    if (!b->HasOperation(operation))
        throw std::logic_error("Invoke: no operation \"" + operation + "\" on behaviour " +
                               std::string(b->ClassName()));
    delayed_.push_back(Delayed{time.time + delaySeconds, delayedSequence_++, target, {}, Interned(operation)});
}

void Engine::Call(BehaviourRef target, const std::string& operation, const OperationArgument& argument) {
    Behaviour* b = Resolve(target);
    if (!b) throw std::logic_error("Call(\"" + operation + "\") on a behaviour that does not exist");
    b->InvokeOperation(operation, argument);
}

void Engine::DeliverTriggerEnter(const TriggerContact& contact) {
    if (!scene.Exists(contact.self)) return;
    auto& list = scene.Get(contact.self).behaviours;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->enabled) list[i]->OnTriggerEnter(contact);
}

void Engine::DeliverTriggerExit(const TriggerContact& contact) {
    if (!scene.Exists(contact.self)) return;
    auto& list = scene.Get(contact.self).behaviours;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->enabled) list[i]->OnTriggerExit(contact);
}

void Engine::Tap(ObjectRef ref) {
    if (!scene.Exists(ref) || !scene.ActiveInHierarchy(ref)) return;
    auto& list = scene.Get(ref).behaviours;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->enabled) list[i]->OnTap();
}

void Engine::RegisterScene(int index, SceneBuilder builder) { sceneBuilders_[index] = std::move(builder); }

void Engine::LoadScene(int index) {
    if (!sceneBuilders_.count(index)) throw std::logic_error("LoadScene: no scene with index " + std::to_string(index));
    pendingScene_ = index;
}

void Engine::LoadSceneNow(int index) {
    if (inFrame_) throw std::logic_error("LoadSceneNow inside a frame; use LoadScene");
    auto it = sceneBuilders_.find(index);
    if (it == sceneBuilders_.end()) throw std::logic_error("LoadScene: no scene with index " + std::to_string(index));
    UnloadScene();
    activeScene_ = index;
    it->second(*this);
    PlaceCanvasesIfNeeded(true);
    sceneAwaitingStart_ = true;
}

int Engine::AddCreationListener(CreationListener listener) {
    creationListeners_[nextListenerId_] = std::move(listener);
    return nextListenerId_++;
}

void Engine::RemoveCreationListener(int id) { creationListeners_.erase(id); }

void Engine::NoteCreated(ObjectRef ref) { unclocked_.push_back(ref); }

void Engine::NoteNewParts(ObjectRef ref) {
    if (!scene.Exists(ref) || scene.Get(ref).isTemplate) return;
    announced_.push_back(ref);
    physics_->Watch(ref);
}

void Engine::NoteDrawn(ObjectRef ref) {
    if (!scene.Exists(ref)) return;
    SceneObject& o = scene.Get(ref);
    const std::uint8_t parts = (o.mesh ? kDrawsMesh : 0) | (o.line() ? kDrawsLine : 0) | (o.text() ? kDrawsText : 0) |
                               (o.particles() ? kDrawsParticles : 0) | (o.animator() ? kDrawsAnimator : 0) |
                               (o.camera() ? kDrawsCamera : 0) | (o.canvas() ? kDrawsCanvas : 0);
    // Looked at before (an announcement): what it carried then stays counted.
    const std::uint8_t before = (o.drawn & kLooked) ? o.drawn & kDrawsAnything : 0;
    o.drawn = kLooked | before | parts;
    if (before == 0 && parts != 0) {
        MakeRoom(drawn_, drawn_.size() + 1);
        drawn_.push_back(ref);
    }
    if (!(before & kDrawsCamera) && (parts & kDrawsCamera)) drawnCameras_.push_back(ref);
}

const std::vector<ObjectRef>& Engine::DrawnObjects() {
    // What the clock pass has not yet looked at stays on its lists for it.
    const std::size_t listed = drawn_.size();
    for (ObjectRef ref : unclocked_) NoteDrawn(ref);
    for (ObjectRef ref : announced_) NoteDrawn(ref);
    drawnUnsorted_ += drawn_.size() - listed;
    KeepInStorageOrder(drawn_, drawnUnsorted_);
    // Tidied once the objects freed since outnumber half the list: each
    // object gone costs a bounded share of one pass over it.
    if (freedSinceTidy_ > drawn_.size() / 2) {
        freedSinceTidy_ = 0;
        const auto gone = [&](ObjectRef ref) { return !scene.Exists(ref); };
        std::erase_if(drawn_, gone);
        std::erase_if(drawnCameras_, gone);
        drawnUnsorted_ = std::min(drawnUnsorted_, drawn_.size());
    }
    return drawn_;
}

const std::vector<ObjectRef>& Engine::DrawnCameras() {
    DrawnObjects();
    return drawnCameras_;
}

void Engine::Frame(float deltaSeconds) {
    if (inFrame_) throw std::logic_error("Engine::Frame called from inside a frame");
    inFrame_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inFrame_};

    // Each lap charges the step just done to its zone; nothing is read while profiling is off.
    ProfileLaps laps(profiler);
    if (laps.On() && stepZones_.empty())
        for (const char* step : kFrameSteps) stepZones_.push_back(profiler.Zone(ProfileGroup::Step, step));
    const auto lap = [&](FrameStep step) {
        if (laps.On()) laps.Lap(stepZones_[step]);
    };

    float dt = deltaSeconds;
    if (!(dt >= 0)) dt = 0;  // also catches NaN
    dt = std::min(dt, time.maximumDeltaTime);
    time.unscaledDeltaTime = dt;
    time.deltaTime = dt * time.timeScale;
    time.time += time.deltaTime;
    if (services_.pointer) pointer = services_.pointer->Sample(time.time);
    PlaceCanvasesIfNeeded(false);
    AdvanceClocks();
    lap(kClocks);

    StartPending();
    sceneAwaitingStart_ = false;
    lap(kStarts);
    RunFixedSteps();
    lap(kFixedSteps);
    UpdateAll();
    lap(kUpdates);
    RunDelayed();
    lap(kDelayed);
    DestroyQueued();
    lap(kDestruction);
    if (pendingScene_ >= 0) {
        int index = pendingScene_;
        pendingScene_ = -1;
        UnloadScene();
        activeScene_ = index;
        sceneBuilders_.at(index)(*this);
        PlaceCanvasesIfNeeded(true);
        sceneAwaitingStart_ = true;
    }
    CompactBehaviours();  // the bookkeeping of the behaviours gone in this frame, counted with the load
    lap(kSceneLoad);
    if (onRender) onRender();
    lap(kRender);
    ++time.frameCount;
    laps.EndFrame();
}

namespace {

void AdvanceEffect(ParticleEffect& effect, bool active, float dt) {
    // Like a freshly shown object, a boost mark that is switched on plays
    // from its start; before any Start, so a behaviour may stop it there.
    if (active && !effect.awake && effect.playOnStart)
        effect.Play();
    else if (active && effect.playing)
        effect.time += dt;
    effect.awake = active;
}

// Asks for the lines of an object that say whether it is live and where its
// clocked parts' boxes are: everything before its position, which may
// straddle two lines (the second is the position's own).
void PrefetchObject(const SceneObject* o) {
    if (!o) return;
    __builtin_prefetch(o);
    __builtin_prefetch(&o->localPosition);
}

}  // namespace

void Engine::AdvanceClocks() {
    const float dt = time.deltaTime;
    DrawnObjects();  // before the lists it reads from are cleared
    if (clockSearch == ClockSearch::EveryObject) {
        ClearList(unclocked_);
        ClearList(announced_);
        scene.TakeActivityChanges();
        scene.ForEachObject([&](ObjectRef ref, SceneObject& o) {
            if (o.isTemplate) return;
            if (o.animator() && !o.animator()->state.empty()) o.animator()->stateTime += dt;
            if (o.particles()) AdvanceEffect(*o.particles(), scene.ActiveInHierarchy(ref), dt);
        });
        return;
    }
    // Which effects to look at: the new, the announced, those below anything
    // switched or moved, and those awake. Each object's clocks are its own, so
    // the order changes nothing.
    // Pass numbers are 29 bits (three bits beside them hold what the pass
    // found): when they run out, every mark of an earlier pass is wiped and
    // they start over.
    if (++clockPass_ == std::uint32_t{1} << (32 - kLookedShift)) {
        std::fill(looked_.begin(), looked_.end(), 0);
        clockPass_ = 1;
    }
    // An object's marks of this pass; those of an earlier one read as none.
    const auto marks = [&](std::uint32_t index) -> std::uint32_t& {
        GrowToCover(looked_, index);
        std::uint32_t& m = looked_[index];
        if (m >> kLookedShift != clockPass_) m = clockPass_ << kLookedShift;
        return m;
    };
    effectsToLook_.clear();
    const auto lookAt = [&](ObjectRef ref) {
        std::uint32_t& m = marks(ref.index);
        if (m & kLookedEffect) return;
        m |= kLookedEffect;
        MakeRoom(effectsToLook_, effectsToLook_.size() + 1);
        effectsToLook_.push_back(ref);
    };
    const std::size_t animatedBefore = animated_.size();
    for (ObjectRef ref : unclocked_) {
        if (!scene.Exists(ref)) continue;
        if (auto* slot = scene.Get(ref).animatorSlot()) {
            slot->owner = ref;
            slot->countedBy = this;
            MakeRoom(animated_, animated_.size() + 1);
            animated_.push_back(Clocked{ref, slot});
        }
        if (scene.Get(ref).particles()) lookAt(ref);
    }
    ClearList(unclocked_);
    for (ObjectRef ref : announced_) {
        if (!scene.Exists(ref)) continue;
        if (auto* slot = scene.Get(ref).animatorSlot();
            slot &&
            std::none_of(animated_.begin(), animated_.end(), [&](const Clocked& c) { return c.object == ref; })) {
            slot->owner = ref;
            slot->countedBy = this;
            MakeRoom(animated_, animated_.size() + 1);
            animated_.push_back(Clocked{ref, slot});
        }
        if (scene.Get(ref).particles()) lookAt(ref);
    }
    ClearList(announced_);
    for (ObjectRef changed : scene.TakeActivityChanges()) {
        if (!scene.Exists(changed) || scene.Get(changed).isTemplate) continue;
        subtree_.clear();
        scene.CollectSubtree(changed, subtree_);
        for (ObjectRef ref : subtree_)
            if (scene.Get(ref).particles()) lookAt(ref);
    }
    // The awake effects come last (an object made in the slot of one that went
    // is looked at as itself): the last pass left them in storage order, and
    // they are most of those looked at (tens of thousands in a large level),
    // so only the few before them need sorting in among them.
    const std::size_t fresh = effectsToLook_.size();
    for (ObjectRef ref : awakeEffects_) lookAt(ref);

    animatedUnsorted_ += animated_.size() - animatedBefore;
    KeepInOrder(animated_, animatedUnsorted_,
                [](const Clocked& a, const Clocked& b) { return std::less<const void*>()(a.slot, b.slot); });
    // The animators are read through their slots, which lie side by side in
    // the order they were made, asked for some ahead; an object is reached
    // only when its slot no longer names it (it went, or its animator was
    // taken or replaced).
    constexpr std::size_t kAhead = 16;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < animated_.size(); ++i) {
        if (i + kAhead < animated_.size())
            if (const auto* next = animated_[i + kAhead].slot) __builtin_prefetch(next);
        Clocked c = animated_[i];
        if (!c.slot || c.slot->owner != c.object || c.slot->countedBy != this) {
            if (!scene.Exists(c.object)) continue;
            c.slot = scene.Get(c.object).animatorSlot();
            if (c.slot) {
                c.slot->owner = c.object;
                c.slot->countedBy = this;
            }
        }
        if (c.slot && !c.slot->part.state.empty()) c.slot->part.stateTime += dt;
        animated_[kept++] = c;
    }
    animated_.resize(kept);
    animatedUnsorted_ = std::min(animatedUnsorted_, kept);

    // Whether an object is active up to its root, each object on the way found
    // once in this pass: effects share their parents (a unit's marks, a crowd's units).
    const auto activeInHierarchy = [&](ObjectRef ref) {
        path_.clear();
        bool active = true;
        for (ObjectRef at = ref; !at.IsNull();) {
            if (const std::uint32_t seen = marks(at.index); seen & kLookedActivity) {
                active = seen & kLookedActive;
                break;
            }
            const SceneObject& o = scene.Get(at);
            path_.push_back(at);
            if (!o.activeSelf) {
                active = false;
                break;
            }
            at = o.parent;
        }
        for (ObjectRef at : path_) marks(at.index) |= kLookedActivity | (active ? kLookedActive : 0);
        return active;
    };
    // In storage order, the memory forwards; each effect's clock is its own.
    MergeIntoStorageOrder(effectsToLook_, fresh);
    awakeEffects_.clear();
    for (std::size_t i = 0; i < effectsToLook_.size(); ++i) {
        if (i + kAhead < effectsToLook_.size()) PrefetchObject(scene.Slot(effectsToLook_[i + kAhead].index));
        // Half as far ahead, the object has arrived: its effect's box, and the
        // parent its activity is read from (a unit's, for its marks), with that
        // parent's marks of this pass.
        if (i + kAhead / 2 < effectsToLook_.size())
            if (const SceneObject* next = scene.Slot(effectsToLook_[i + kAhead / 2].index)) {
                if (const ParticleEffect* box = next->particles()) __builtin_prefetch(box);
                if (const SceneObject* parent = next->parent.IsNull() ? nullptr : scene.Slot(next->parent.index)) {
                    __builtin_prefetch(parent);
                    if (next->parent.index < looked_.size()) __builtin_prefetch(&looked_[next->parent.index]);
                }
            }
        const ObjectRef ref = effectsToLook_[i];
        if (!scene.Exists(ref) || !scene.Get(ref).particles()) continue;
        const bool active = activeInHierarchy(ref);
        AdvanceEffect(*scene.Get(ref).particles(), active, dt);
        if (active) {
            MakeRoom(awakeEffects_, awakeEffects_.size() + 1);
            awakeEffects_.push_back(ref);
        }
    }
}

void Engine::PlaceCanvasesIfNeeded(bool force) {
    // Only when something can have moved them: a new screen or new layers.
    if (!force && screen == placedScreen_) return;
    PlaceCanvases(scene, screen, canvasReference);
    placedScreen_ = screen;
}

void Engine::StartPending() {
    std::vector<BehaviourRef> waiting;
    // Behaviours created by a Start are started in the same pass, before any update.
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        BehaviourRef ref = pendingStart_[i];
        Behaviour* b = Resolve(ref);
        if (!b || b->started_) continue;
        if (!b->enabled || !scene.ActiveInHierarchy(ref.object)) {
            waiting.push_back(ref);
            continue;
        }
        b->started_ = true;
        b->Start();
    }
    pendingStart_ = std::move(waiting);
}

template <class Fn>
void Engine::ForEachBehaviour(const std::vector<BehaviourRef>& list, Fn&& fn) {
    // Behaviours made during the pass wait for the next (they have not started).
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        BehaviourRef ref = list[i];
        Behaviour* b = Resolve(ref);
        if (!b || !b->started_ || !b->enabled || !scene.ActiveInHierarchy(ref.object)) continue;
        fn(*b);
    }
}

void Engine::RunFixedSteps() {
    fixedAccumulator_ += time.deltaTime;
    const double step = time.fixedDeltaTime;
    while (step > 0 && fixedAccumulator_ >= step) {
        fixedAccumulator_ -= step;
        for (auto& hook : fixedStepHooks_) hook(time.fixedDeltaTime);
        ForEachBehaviour(fixedUpdaters_, [](Behaviour& b) { b.FixedUpdate(); });
    }
}

void Engine::UpdateAll() {
    ForEachBehaviour(updaters_, [](Behaviour& b) { b.Update(); });
}

void Engine::RunDelayed() {
    // Work scheduled while this runs waits for a later frame, even with no delay.
    // What waits stays where it is, in its order: a list of thousands (a crowd's
    // fallen, each destroyed after a delay) is not copied every frame.
    const std::uint64_t horizon = delayedSequence_;
    std::vector<Delayed> due;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < delayed_.size(); ++i) {
        Delayed& d = delayed_[i];
        if (d.due <= time.time && d.sequence < horizon)
            due.push_back(std::move(d));
        else {
            if (kept != i) delayed_[kept] = std::move(d);
            ++kept;
        }
    }
    delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(kept), delayed_.end());
    // The room of a wave of work gone by goes back to the heap.
    if (delayed_.capacity() > 1024 && delayed_.size() < delayed_.capacity() / 4) delayed_.shrink_to_fit();
    std::sort(due.begin(), due.end(), [](const Delayed& a, const Delayed& b) {
        return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    });
    for (auto& d : due) {
        if (!d.destroy.IsNull()) {
            Destroy(d.destroy);
            continue;
        }
        if (Behaviour* b = Resolve(d.target)) b->InvokeOperation(d.operation.str());
    }
}

void Engine::DestroyQueued() {
    while (!destroyQueue_.empty()) {
        std::vector<ObjectRef> batch;
        batch.swap(destroyQueue_);
        DestroyNow(batch);
    }
}

void Engine::DestroyNow(const std::vector<ObjectRef>& roots) {
    for (ObjectRef root : roots) {
        if (!scene.Exists(root)) continue;
        std::vector<ObjectRef> subtree;
        scene.CollectSubtree(root, subtree);
        for (ObjectRef ref : subtree) scene.Get(ref).destroyQueued = true;
        // Every hook of the tree runs while the whole tree still stands.
        for (ObjectRef ref : subtree) {
            if (!scene.Exists(ref)) continue;
            for (std::size_t slot = 0; slot < scene.Get(ref).behaviours.size(); ++slot) {
                Behaviour* b = scene.Get(ref).behaviours[slot].get();
                if (b) b->OnDestroy();
                if (!scene.Exists(ref)) break;
            }
        }
        for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
            if (scene.Exists(*it)) {
                if (!scene.Get(*it).behaviours.empty()) behavioursGone_ = true;
                scene.Free(*it);
                ++freedSinceTidy_;
            }
    }
}

void Engine::UnloadScene() {
    std::vector<ObjectRef> roots;
    for (ObjectRef ref : scene.Objects()) {
        const SceneObject& o = scene.Get(ref);
        if (!o.isTemplate && o.parent.IsNull() && !o.keepAlive) roots.push_back(ref);
    }
    DestroyNow(roots);
    DestroyQueued();
}

void Engine::UnloadEverything() {
    if (inFrame_) throw std::logic_error("UnloadEverything inside a frame");
    std::vector<ObjectRef> roots;
    for (ObjectRef ref : scene.Objects()) {
        const SceneObject& o = scene.Get(ref);
        if (!o.isTemplate && o.parent.IsNull()) roots.push_back(ref);
    }
    DestroyNow(roots);
    DestroyQueued();
    // Template trees run no hooks (their behaviours never started): freed leaves first.
    for (const auto& [name, root] : templates_) {
        if (!scene.Exists(root.object)) continue;
        std::vector<ObjectRef> tree;
        scene.CollectSubtree(root.object, tree);
        for (auto it = tree.rbegin(); it != tree.rend(); ++it)
            if (scene.Exists(*it)) scene.Free(*it);
    }
    templates_.clear();
    activeScene_ = -1;
    pendingScene_ = -1;
    sceneAwaitingStart_ = false;
    CompactBehaviours();
}

void Engine::CompactBehaviours() {
    if (!behavioursGone_) return;
    behavioursGone_ = false;
    const auto gone = [this](BehaviourRef ref) { return Resolve(ref) == nullptr; };
    std::erase_if(updaters_, gone);
    std::erase_if(fixedUpdaters_, gone);
}

}  // namespace Platform
