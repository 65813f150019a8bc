/*
 * Builds templates, scenes and levels in the engine from a directory of JSON files and checks them
 * against one another. Loader works through a queue of steps: the manifest queues the files, then
 * the resolving of behaviour fields, then the checks that span files. Fields wait until the
 * objects of all files exist, and the checks read what the resolving filled in. Records made while
 * building let those later steps name the file and place of a problem. Problems are collected and
 * loading goes on; an exception ends it.
 */
#include "content/GameData.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "content/ColourCheck.h"
#include "content/DataFile.h"
#include "content/JsonFieldReader.h"
#include "platform/BuiltForSize.h"
#include "platform/conversion/Conversion.h"
#include "platform/render/Shapes.h"
#include "platform/scene/Interned.h"
#include "game/art/GameArt.h"
#include "game/behaviours/TriggerController.h"
#include "game/behaviours/UnitController.h"
#include "game/behaviours/UnitParentController.h"
#include "game/frame/Providers.h"
#include "menu/MenuController.h"
#include "platform/ui/Controls.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace Content {

using namespace Platform;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Kept beside things built from the data, so that a check that runs long after the reading can
// still name the file and the JSON pointer to mend.
struct Location {
    std::string file;
    std::string pointer;
};

// Upper limits of a level's counts: far above what the shipped levels use (in
// brackets), low enough that a slip of the keyboard cannot make a level grow
// until memory runs out. docs/data-format.md lists them.
constexpr int kMaxPlayerUnits = 100;      // playerUnitsCount (7)
// Holds for one entry at a time: three entries of 50 pass this limit and make 150 rival crowds,
// and it is CheckLevel that then asks the game setup for 151 colours and names.
constexpr int kMaxRivalsPerType = 50;     // each entry of enemyCount (15)
constexpr int kMaxRivals = 50;            // enemyCountMin, enemyCountMax (16)
constexpr int kMaxUnitsPerCrowd = 100;    // enemyUnitsMin, enemyUnitsMax (17)
constexpr int kMaxNeutrals = 1000;        // neutralsCount (84)
constexpr int kMaxCarriers = 100;         // neutralsPowerupCount (7)
constexpr int kMaxPlatformsPerType = 50;  // each entry of platformsCount (2)

// An object and its children, grandchildren and so on: a template or scene root
// counts as level 1. The shipped data goes 5 deep.
constexpr int kMaxObjectDepth = 32;

// One load in progress. It keeps references to the engine, the registry, the data and the error
// list, so the caller must keep those alive until the last step; the directory path is its own
// copy.
class Loader {
public:
    Loader(Engine& engine, const BehaviourRegistry& registry, fs::path dataDir, GameData& data, DataErrors& errors)
        : engine_(engine),
          registry_(registry),
          dataDir_(std::move(dataDir)),
          dataDirText_(dataDir_.string()),
          data_(data),
          errors_(errors),
          errorsBefore_(errors.size()) {
        Then([this] { ReadManifest(); });
        todo_.assign(std::make_move_iterator(added_.begin()), std::make_move_iterator(added_.end()));
        added_.clear();
    }

    // The work in the order it is done, one part (a file, a check across
    // files) a step; a part that finds more to read queues it right after itself.
    bool Step();
    std::size_t StepsDone() const { return done_; }
    // Grows while the load runs, since steps queue more steps. A manifest with 3 template files
    // adds 3 steps and 8 others, so the total goes from 1 to 12 once it is read, and progress
    // measured against it can fall back.
    std::size_t StepsKnown() const { return done_ + todo_.size(); }
    // Errors that were in the caller's list beforehand do not count. Before the last step, true
    // means no more than that nothing has been found yet.
    bool Ok() const { return errors_.size() == errorsBefore_; }

private:
    // A behaviour that is attached but whose fields are still unread. `entry` points into a tree
    // held by documents_ and `behaviour` at the object the engine was given, so both must stay in
    // place until the last check has run.
    struct Pending {
        const json* entry;
        Location at;
        ReferenceContext context;
        Behaviour* behaviour;
    };

    // Each part runs in a function of its own, built for size: a lambda's
    // body is otherwise inlined into std::function's call operator, a
    // template from outside the size pragma, and so built for speed.
    template <class Part>
    void Then(Part part) {
        added_.push_back([part = std::move(part)]() mutable { Run(part); });
    }
    template <class Part>
    [[gnu::noinline]] static void Run(Part& part) {
        part();
    }
    // current_ is empty before the first document and again during the checks across files; the
    // data directory is named then.
    const std::string& CurrentFile() const { return current_.empty() ? dataDirText_ : current_; }
    void ReadManifest();
    void LoadTemplateEntry(const json& manifest, std::size_t i);
    void LoadSceneEntry(const json& scenes, const char* key, TemplateRef& out);

    void Error(const std::string& file, const std::string& pointer, const std::string& reason) {
        errors_.push_back(DataError{file, pointer, reason});
    }
    std::string Label(const std::string& relative) const { return (dataDir_ / relative).string(); }

    // A relative path inside the data directory, or nothing (with the error noted).
    std::optional<std::string> FileReference(const json& j, const std::string& file, const std::string& pointer);
    const json* ReadDocument(const std::string& relative);
    // The data directory without links, resolved once; empty when it cannot be.
    const fs::path& CanonicalDir();

    void LoadTemplateFile(const std::string& relative);
    void LoadScene(const std::string& relative, const std::string& containerName, TemplateRef& out);
    TemplateRef LoadLevel(const std::string& relative);
    void LoadLevelLists(const std::string& relative);

    ObjectRef BuildObject(const json& j, ObjectRef parent, bool templateRoot, const std::string& file,
                          const std::string& pointer, ReferenceContext context, int depth = 1);
    void ResolveFields();
    void CheckAcrossFiles();
    void CheckControls();
    void FillMenuLevels();
    void CheckLevel(const Ecs::LevelControllerComponent& level, const Location& at,
                    const Ecs::GameSetupComponent& setup);
    void CheckTemplates(const Ecs::GameSetupComponent& setup, const Location& at);
    void CheckCrowdColours(const Ecs::GameSetupComponent& setup, const Location& at);
    void CheckTemplateKinds();

    Engine& engine_;
    const BehaviourRegistry& registry_;
    // Must stay declared before dataDirText_: members are initialised in the order of declaration,
    // and the text is made from this member after the constructor's parameter has been moved from.
    fs::path dataDir_;
    std::string dataDirText_;
    GameData& data_;
    DataErrors& errors_;
    std::size_t errorsBefore_;
    std::deque<std::function<void()>> todo_;
    std::vector<std::function<void()>> added_;  // by the part running now, to go next
    std::size_t done_ = 0;
    // Each tree sits behind a unique_ptr so that its address holds while the vector grows. Queued
    // steps and pending_ keep pointers to these trees and into them, so nothing may be removed
    // before the load ends.
    std::vector<std::unique_ptr<json>> documents_;
    // Filled by BuildObject in the order the objects are built, and walked by ResolveFields,
    // CheckTemplateKinds, CheckControls and FillMenuLevels.
    std::vector<Pending> pending_;
    std::map<std::uint32_t, Location> templateAt_;  // template root index -> where it was authored
    std::map<const Behaviour*, Location> behaviourAt_;
    // Level files already tried, by normalised path. A null reference marks one that failed, so a
    // file named in several lists is read once and its errors are reported once.
    std::map<std::string, TemplateRef> levelsByFile_;
    // The levels that were built, one entry for a file however many lists name it, in the order
    // they were first met. The checks walk this and not the lists, so a shared level is not
    // reported twice.
    std::vector<std::pair<TemplateRef, Location>> levels_;
    std::map<std::string, std::string> templateFiles_;  // file -> the manifest pointer that listed it first
    std::string current_;                               // the file being read, for a failure no check foresaw
    // Unset until first needed. Set but empty means that resolving failed, which keeps the failed
    // attempt from being made again for the next file.
    std::optional<fs::path> canonicalDir_;
    enum class Reach { Missing, Outside, Inside };
    std::map<std::string, Reach> references_;  // each file reference's path as checked first (levels repeat)
};

std::optional<std::string> Loader::FileReference(const json& j, const std::string& file, const std::string& pointer) {
    if (!j.is_string() || j.get<std::string>().empty()) {
        Error(file, pointer, "must be a file path relative to the data directory");
        return std::nullopt;
    }
    const std::string text = j.get<std::string>();
    const fs::path path(text);
    if (path.is_absolute()) {
        Error(file, pointer, "\"" + text + "\": absolute paths are not allowed; name a file inside the data directory");
        return std::nullopt;
    }
    // Looks at whole parts of the path, so "levels/../x.json" is refused while a name such as
    // "a..b.json" passes.
    for (const auto& part : path)
        if (part == "..") {
            Error(file, pointer, "\"" + text + "\": \"..\" is not allowed; name a file inside the data directory");
            return std::nullopt;
        }
    // The disk is asked once for a path as written, and the finding is remembered. The error is
    // not: a bad path named in two places is reported at both, because the switch below runs on
    // each call.
    auto [known, isNew] = references_.try_emplace(text, Reach::Inside);
    if (isNew) {
        std::error_code ec;
        const fs::path full = dataDir_ / path;
        // The test follows links, so a link whose target is gone counts as missing and not as
        // leading outside.
        if (!fs::exists(full, ec)) {
            known->second = Reach::Missing;
        } else {
            // A link may point anywhere; what counts is where it leads.
            const fs::path& root = CanonicalDir();
            const fs::path target = fs::canonical(full, ec);
            auto mismatch = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
            if (ec || mismatch.first != root.end()) known->second = Reach::Outside;
        }
    }
    switch (known->second) {
        case Reach::Missing: Error(file, pointer, "\"" + text + "\": no such file in the data directory"); break;
        case Reach::Outside: Error(file, pointer, "\"" + text + "\" leads outside the data directory"); break;
        // "levels/./a.json" and "levels//a.json" both come back as "levels/a.json". The maps of
        // levels and template files use this text as their key, so different spellings of one path
        // meet in one entry.
        case Reach::Inside: return path.lexically_normal().string();
    }
    return std::nullopt;
}

const fs::path& Loader::CanonicalDir() {
    if (!canonicalDir_) {
        std::error_code ec;
        canonicalDir_ = fs::canonical(dataDir_, ec);
        if (ec) canonicalDir_->clear();
    }
    return *canonicalDir_;
}

// Reads one file and keeps its tree for the rest of the load, so the pointer returned may be
// stored. Null means that the error is already noted and the caller has nothing to add. A tree may
// also come back with errors noted, as for a repeated key, and the caller then goes on building
// from it.
const json* Loader::ReadDocument(const std::string& relative) {
    std::string reason;
    const std::string file = Label(relative);
    // Set before the file is touched, so that an exception thrown while reading or using it is
    // reported under its name.
    current_ = file;
    // When the directory could not be resolved, the overload that resolves it by itself is called
    // instead. An empty root must not be passed on, as it would match any target, and this way the
    // failure comes back as a reason in words.
    auto text = CanonicalDir().empty() ? ReadDataFile(dataDir_, relative, kMaxDataFileBytes, reason)
                                       : ReadDataFile(dataDir_, CanonicalDir(), relative, kMaxDataFileBytes, reason);
    // Counts attempts: a file that cannot be read or parsed is counted too.
    ++data_.files;
    if (!text) {
        Error(file, "", reason);
        return nullptr;
    }
    auto parsed = ParseDataJson(*text, file, errors_);
    if (!parsed) return nullptr;
    if (!parsed->is_object()) {
        Error(file, "", "must be a JSON object");
        return nullptr;
    }
    documents_.push_back(std::make_unique<json>(std::move(*parsed)));
    return documents_.back().get();
}

template <class Part>
void ReadPart(const json& j, const std::string& file, const std::string& pointer, Engine& engine, SceneObject& out,
              DataErrors& errors) {
    // A part that is not an object is not added at all, so later code must still ask whether the
    // part is there.
    if (!j.is_object()) {
        errors.push_back({file, pointer, "must be an object of part settings"});
        return;
    }
    Part part{};
    JsonFieldReader reader(j, file, pointer, ReferenceContext{&engine}, errors);
    Reflect(part, reader);
    reader.ReportUnknownKeys({});
    // Added even when some of its fields were refused. Later checks then see that the object has,
    // say, a text label or a mesh, and do not report it as lacking one on top of the real error.
    out.Add(part);
}

// Builds one object with its parts and then, by recursion, its children. Behaviours are created
// and attached here but their fields are left to ResolveFields, since they may refer to objects
// built later. A null result means that the name was missing or taken; nothing is built for that
// entry or below it, and the error is noted.
ObjectRef Loader::BuildObject(const json& j, ObjectRef parent, bool templateRoot, const std::string& file,
                              const std::string& pointer, ReferenceContext context, int depth) {
    // A new kind of part needs its key in this set as well as a ReadPart call further down;
    // without the key here, data that uses it is reported as unknown. An unknown key is an error
    // but does not stop the object from being built.
    static const std::set<std::string> keys{
        "name",   "tag",    "layer",     "active", "position", "rotation",   "scale",   "convert", "capsule",
        "sphere", "body",   "line",      "text",   "animator", "particles",  "camera",  "canvas",  "anchor",
        "panel",  "toggle", "textField", "mesh",   "tint",     "behaviours", "children"};
    if (!j.is_object()) {
        Error(file, pointer, "must be an object");
        return {};
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!keys.count(it.key())) Error(file, PointerAppend(pointer, it.key()), "unknown key");

    auto name = j.find("name");
    if (name == j.end() || !name->is_string() || name->get<std::string>().empty()) {
        Error(file, PointerAppend(pointer, "name"), "must be a non-empty string");
        return {};
    }
    ObjectDesc desc;
    desc.name = name->get<std::string>();
    desc.parent = parent;
    // A missing key leaves `out` as it was, so the defaults of ObjectDesc hold. The same goes for
    // "active" and for the vectors below.
    auto text = [&](const char* key, std::string& out) {
        if (auto it = j.find(key); it != j.end()) {
            if (it->is_string())
                out = it->get<std::string>();
            else
                Error(file, PointerAppend(pointer, key), "must be a string");
        }
    };
    text("tag", desc.tag);
    text("layer", desc.layer);
    // Tags and layers are small sets kept for the whole program: the one too
    // many is refused at its field here, not where the object is made.
    auto fits = [&](const char* key, std::string& value, auto intern) {
        try {
            intern(value);
        } catch (const std::length_error& e) {
            Error(file, PointerAppend(pointer, key), e.what());
            // Cleared so that the object can still be made, with an empty tag or layer, and the
            // rest of it can be checked in the same load.
            value.clear();
        }
    };
    fits("tag", desc.tag, [](const std::string& s) { return InternedTag(s); });
    fits("layer", desc.layer, [](const std::string& s) { return InternedLayer(s); });
    if (auto it = j.find("active"); it != j.end()) {
        if (it->is_boolean())
            desc.active = it->get<bool>();
        else
            Error(file, PointerAppend(pointer, "active"), "must be true or false");
    }
    auto vec = [&](const char* key, Vec3& out) {
        if (auto it = j.find(key); it != j.end() && !ReadVec3(*it, out))
            Error(file, PointerAppend(pointer, key), "must be [x, y, z]");
    };
    vec("position", desc.localPosition);
    Vec3 euler(0);
    vec("rotation", euler);
    // Authored angles are degrees about x, y and z, and the quaternion wants radians: [0, 90, 0]
    // becomes a quarter turn about y, about 1.5708. With no "rotation" the angles stay zero and
    // the object is not turned.
    desc.localRotation = Quat(glm::radians(euler));
    vec("scale", desc.localScale);

    ObjectRef object;
    if (templateRoot) {
        // Template names are unique across files, and LoadLevel makes the same test for the names
        // it takes from level files, so a level and a template cannot share one either.
        if (!engine_.FindTemplate(desc.name).IsNull()) {
            Error(file, PointerAppend(pointer, "name"), "a template named \"" + desc.name + "\" already exists");
            return {};
        }
        TemplateRef t = engine_.CreateTemplate(desc.name);
        object = t.object;
        SceneObject& o = engine_.scene.Get(object);
        // CreateTemplate is given nothing but the name, so the rest of the description is copied
        // by hand. A field added to ObjectDesc has to be copied here too, or it will hold for
        // child objects and not for template roots.
        o.tag = desc.tag, o.layer = desc.layer, o.activeSelf = desc.active;
        o.localPosition = desc.localPosition, o.localRotation = desc.localRotation, o.localScale = desc.localScale;
        templateAt_[object.index] = Location{file, pointer};
        // `context` is this call's own copy. Setting the root here passes it to the children
        // through the recursion, while the next template in the file starts again without one.
        context.root = object;
    } else {
        // Siblings must differ in name because objects are looked up by name below a parent, as
        // the ground and the banner are in CheckCrowdColours. The same name elsewhere in the tree
        // is allowed.
        if (!engine_.scene.FindChild(parent, desc.name).IsNull()) {
            Error(file, PointerAppend(pointer, "name"), "\"" + desc.name + "\" is already the name of a sibling");
            return {};
        }
        object = engine_.CreateObject(desc);
    }

    SceneObject& o = engine_.scene.Get(object);
    if (auto it = j.find("capsule"); it != j.end())
        ReadPart<CapsuleCollider>(*it, file, PointerAppend(pointer, "capsule"), engine_, o, errors_);
    if (auto it = j.find("sphere"); it != j.end())
        ReadPart<SphereCollider>(*it, file, PointerAppend(pointer, "sphere"), engine_, o, errors_);
    if (auto it = j.find("body"); it != j.end())
        ReadPart<RigidBody>(*it, file, PointerAppend(pointer, "body"), engine_, o, errors_);
    if (auto it = j.find("line"); it != j.end())
        ReadPart<LineRenderer>(*it, file, PointerAppend(pointer, "line"), engine_, o, errors_);
    if (auto it = j.find("text"); it != j.end())
        ReadPart<TextLabel>(*it, file, PointerAppend(pointer, "text"), engine_, o, errors_);
    if (auto it = j.find("animator"); it != j.end())
        ReadPart<Animator>(*it, file, PointerAppend(pointer, "animator"), engine_, o, errors_);
    if (auto it = j.find("particles"); it != j.end())
        ReadPart<ParticleEffect>(*it, file, PointerAppend(pointer, "particles"), engine_, o, errors_);
    if (auto it = j.find("camera"); it != j.end())
        ReadPart<Camera>(*it, file, PointerAppend(pointer, "camera"), engine_, o, errors_);
    if (auto it = j.find("canvas"); it != j.end())
        ReadPart<Canvas>(*it, file, PointerAppend(pointer, "canvas"), engine_, o, errors_);
    if (auto it = j.find("anchor"); it != j.end())
        ReadPart<Anchor>(*it, file, PointerAppend(pointer, "anchor"), engine_, o, errors_);
    if (auto it = j.find("panel"); it != j.end())
        ReadPart<Panel>(*it, file, PointerAppend(pointer, "panel"), engine_, o, errors_);
    if (auto it = j.find("toggle"); it != j.end())
        ReadPart<Toggle>(*it, file, PointerAppend(pointer, "toggle"), engine_, o, errors_);
    if (auto it = j.find("textField"); it != j.end())
        ReadPart<TextField>(*it, file, PointerAppend(pointer, "textField"), engine_, o, errors_);
    if (auto it = j.find("mesh"); it != j.end()) {
        ReadPart<MeshRenderer>(*it, file, PointerAppend(pointer, "mesh"), engine_, o, errors_);
        // mesh is unset when the "mesh" value was not an object, and that is reported already. An
        // unknown name is answered with the full list of shapes, so that the right one can be
        // picked from the message.
        if (o.mesh && !Render::IsKnownShape(o.mesh->shape.str())) {
            std::string known;
            const Render::ShapeLibrary& shapes = Render::ShapeLibrary::Get();
            for (Render::ShapeId id = 0; id < shapes.Count(); ++id)
                known += (known.empty() ? "" : ", ") + shapes.NameOf(id);
            Error(file, PointerAppend(PointerAppend(pointer, "mesh"), "shape"),
                  "no shape named \"" + o.mesh->shape + "\"; the shapes are " + known);
        }
    }
    if (auto it = j.find("tint"); it != j.end())
        ReadPart<Tint>(*it, file, PointerAppend(pointer, "tint"), engine_, o, errors_);

    if (auto it = j.find("convert"); it != j.end()) {
        if (!it->is_boolean())
            Error(file, PointerAppend(pointer, "convert"), "must be true or false");
        else if (it->get<bool>())
            engine_.AddBehaviour<ConvertToEntity>(object);
    }
    if (auto it = j.find("behaviours"); it != j.end()) {
        const std::string at = PointerAppend(pointer, "behaviours");
        if (!it->is_array()) Error(file, at, "must be a list");
        // The list test is repeated in the loop condition because the JSON library gives a plain
        // value such as a string the size 1, and the loop would otherwise try to index it.
        for (std::size_t i = 0; it->is_array() && i < it->size(); ++i) {
            const json& entry = (*it)[i];
            const std::string here = PointerAppend(at, i);
            auto type = entry.is_object() ? entry.find("type") : entry.end();
            if (!entry.is_object() || type == entry.end() || !type->is_string()) {
                Error(file, PointerAppend(here, "type"), "must name a behaviour class");
                // A bad entry is passed over and the others are still read, so that one load shows
                // as many problems as it can.
                continue;
            }
            auto behaviour = registry_.Create(type->get<std::string>());
            if (!behaviour) {
                Error(file, PointerAppend(here, "type"),
                      "no behaviour class named \"" + type->get<std::string>() + "\"");
                continue;
            }
            // The engine takes over the behaviour, while pending_ and behaviourAt_ keep its
            // address. The context is stored as well, because resolving happens when this call's
            // root is no longer at hand.
            Behaviour& attached = engine_.Attach(object, std::move(behaviour));
            pending_.push_back(Pending{&entry, Location{file, here}, context, &attached});
            behaviourAt_[&attached] = Location{file, here};
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        const std::string at = PointerAppend(pointer, "children");
        if (!it->is_array())
            Error(file, at, "must be a list");
        else if (!it->empty() && depth >= kMaxObjectDepth)
            Error(file, at, "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels here");
        // An object at level 32 may exist, but its children are not built: a list with entries
        // there is reported once and not entered, while an empty list passes. This also bounds the
        // recursion of this function.
        for (std::size_t i = 0; it->is_array() && depth < kMaxObjectDepth && i < it->size(); ++i)
            BuildObject((*it)[i], object, false, file, PointerAppend(at, i), context, depth + 1);
    }
    return object;
}

// A file may hold several templates. Each is built by itself, so one that is refused does not keep
// the next from being built and checked.
void Loader::LoadTemplateFile(const std::string& relative) {
    const json* doc = ReadDocument(relative);
    if (!doc) return;
    const std::string file = Label(relative);
    for (auto it = doc->begin(); it != doc->end(); ++it)
        if (it.key() != "templates") Error(file, PointerAppend("", it.key()), "unknown key");
    auto list = doc->find("templates");
    if (list == doc->end() || !list->is_array()) {
        Error(file, "/templates", "must be a list of template objects");
        return;
    }
    for (std::size_t i = 0; i < list->size(); ++i)
        BuildObject((*list)[i], {}, true, file, PointerAppend("/templates", i), ReferenceContext{&engine_});
}

// Puts the scene's objects under one container template, which RegisterScenes later instantiates.
// `out` is set only once the list of objects is found, and a null scene tells CheckAcrossFiles and
// FillMenuLevels that the failure is already reported.
void Loader::LoadScene(const std::string& relative, const std::string& containerName, TemplateRef& out) {
    const json* doc = ReadDocument(relative);
    if (!doc) return;
    const std::string file = Label(relative);
    for (auto it = doc->begin(); it != doc->end(); ++it)
        if (it.key() != "objects") Error(file, PointerAppend("", it.key()), "unknown key");
    auto list = doc->find("objects");
    if (list == doc->end() || !list->is_array()) {
        Error(file, "/objects", "must be a list of objects");
        return;
    }
    out = engine_.CreateTemplate(containerName);
    ReferenceContext context{&engine_, out.object, true};
    for (std::size_t i = 0; i < list->size(); ++i)
        BuildObject((*list)[i], out.object, false, file, PointerAppend("/objects", i), context);
}

TemplateRef Loader::LoadLevel(const std::string& relative) {
    if (auto it = levelsByFile_.find(relative); it != levelsByFile_.end()) return it->second;
    const json* doc = ReadDocument(relative);
    // The file is marked as tried, with a null reference, before anything can fail. Each early
    // return below leaves that mark, and the end of the function replaces it with the real
    // template.
    levelsByFile_[relative] = {};
    if (!doc) return {};
    const std::string file = Label(relative);

    // Works on a copy, because a forbidden levelObject is taken out of it and the kept document
    // should stay as authored. Without that the reader would go on to handle a key that has been
    // reported already.
    json values = *doc;
    if (values.contains("levelObject")) {
        Error(file, "/levelObject", "is set by the game to the level itself; remove it");
        values.erase("levelObject");
    }
    static const char* required[] = {"playerStartUnitType",  "playerUnitsCount", "bounds",
                                     "closeToPlayerCof",     "playerStartPos",   "randomEnemyCount",
                                     "enemyUnitsMin",        "enemyUnitsMax",    "neutralsCount",
                                     "neutralsPowerupCount", "powerupSpawnMin",  "powerupSpawnMax"};
    for (const char* key : required)
        if (!values.contains(key)) Error(file, PointerAppend("", key), "missing");
    // Which keys the mode needs is known only when the mode is a bool; the reader reports it otherwise.
    const auto mode = values.find("randomEnemyCount");
    const bool modeKnown = mode != values.end() && mode->is_boolean();
    const bool random = modeKnown && mode->get<bool>();
    if (modeKnown && random) {
        for (const char* key : {"enemyCountMin", "enemyCountMax"})
            if (!values.contains(key)) Error(file, PointerAppend("", key), "missing (randomEnemyCount is true)");
    } else if (modeKnown && !values.contains("enemyCount")) {
        Error(file, "/enemyCount", "missing (randomEnemyCount is false)");
    }

    Ecs::LevelControllerComponent level;
    JsonFieldReader reader(values, file, "", ReferenceContext{&engine_}, errors_);
    Reflect(level, reader);
    reader.ReportUnknownKeys({});

    // Each value is checked when it was given and read; a missing or unreadable
    // one is already reported, and its default says nothing.
    auto given = [&](const char* key) { return values.contains(key) && !reader.Failed(key); };
    // The reason is built by the caller whether or not it is needed, so it must be valid to build
    // for a good value too.
    auto check = [&](bool ok, const char* key, const std::string& reason) {
        if (given(key) && !ok) Error(file, PointerAppend("", key), reason);
    };
    // Ends a message with the value found: -3 gives ", is -3", and a floating-point 0 gives ", is
    // 0.000000".
    auto is = [](auto v) { return ", is " + std::to_string(v); };
    // A count from 0 to its limit, at `pointer`.
    auto count = [&](int v, int limit, const std::string& pointer) {
        if (v < 0)
            Error(file, pointer, "must be ≥ 0" + is(v));
        else if (v > limit)
            Error(file, pointer, "must be at most " + std::to_string(limit) + " (the limit for a level)" + is(v));
    };
    auto countOf = [&](int v, int limit, const char* key) {
        if (given(key)) count(v, limit, PointerAppend("", key));
    };
    auto ordered = [&](auto low, auto high, const char* lowKey, const char* highKey) {
        // Equal bounds pass: 3 and 3 are fine, 3 and 2 are refused at the upper key. With either
        // of the two missing or unreadable there is nothing to compare, and that is reported
        // elsewhere.
        if (given(lowKey) && given(highKey) && high < low)
            Error(file, PointerAppend("", highKey),
                  "must be ≥ " + std::string(lowKey) + " (" + std::to_string(low) + ")" + is(high));
    };

    check(level.playerStartUnitType >= 0 && level.playerStartUnitType <= 2, "playerStartUnitType",
          "must be 0 (sword), 1 (archer) or 2 (wizard)" + is(level.playerStartUnitType));
    countOf(level.playerUnitsCount, kMaxPlayerUnits, "playerUnitsCount");
    check(level.bounds > 0, "bounds", "must be > 0" + is(level.bounds));
    check(level.closeToPlayerCof >= 0, "closeToPlayerCof", "must be ≥ 0" + is(level.closeToPlayerCof));
    // The size is judged at /enemyCount and the entries at pointers of their own, such as
    // /enemyCount/2. A value that is not a list is left to the reader's report.
    if (values.contains("enemyCount") && values["enemyCount"].is_array()) {
        check(level.enemyCount.size() <= 3, "enemyCount",
              "has one entry per unit type, at most 3, has " + std::to_string(level.enemyCount.size()));
        for (std::size_t i = 0; i < level.enemyCount.size(); ++i)
            count(level.enemyCount[i], kMaxRivalsPerType, PointerAppend("/enemyCount", i));
    }
    if (values.contains("platformsCount") && values["platformsCount"].is_array())
        for (std::size_t i = 0; i < level.platformsCount.size(); ++i)
            count(level.platformsCount[i], kMaxPlatformsPerType, PointerAppend("/platformsCount", i));
    // Outside the random mode the two bounds are not looked at here, just as MostRivals leaves
    // them out and adds up enemyCount instead.
    if (random) {
        countOf(level.enemyCountMin, kMaxRivals, "enemyCountMin");
        countOf(level.enemyCountMax, kMaxRivals, "enemyCountMax");
        ordered(level.enemyCountMin, level.enemyCountMax, "enemyCountMin", "enemyCountMax");
    }
    countOf(level.enemyUnitsMin, kMaxUnitsPerCrowd, "enemyUnitsMin");
    countOf(level.enemyUnitsMax, kMaxUnitsPerCrowd, "enemyUnitsMax");
    ordered(level.enemyUnitsMin, level.enemyUnitsMax, "enemyUnitsMin", "enemyUnitsMax");
    countOf(level.neutralsCount, kMaxNeutrals, "neutralsCount");
    countOf(level.neutralsPowerupCount, kMaxCarriers, "neutralsPowerupCount");
    check(level.powerupSpawnMin >= 0, "powerupSpawnMin", "must be ≥ 0" + is(level.powerupSpawnMin));
    ordered(level.powerupSpawnMin, level.powerupSpawnMax, "powerupSpawnMin", "powerupSpawnMax");

    // A level has no name of its own and takes that of its file: levels/level_07.json becomes
    // "level_07". Two files of that name in different folders therefore clash, and the second is
    // refused at the file as a whole.
    const std::string name = fs::path(relative).stem().string();
    if (!engine_.FindTemplate(name).IsNull()) {
        Error(file, "", "a template named \"" + name + "\" already exists");
        return {};
    }
    TemplateRef t = engine_.CreateTemplate(name);
    engine_.AddBehaviour<ConvertToEntity>(t.object);
    level.levelObject = t.object;  // each copy points at itself
    // Assigned after levelObject is set, because the provider keeps its own copy and a later
    // change to `level` would not reach it.
    engine_.AddBehaviour<Ecs::LevelProvider>(t.object).value = level;
    engine_.AddBehaviour<Ecs::NewObjectEventProvider>(t.object);
    levelsByFile_[relative] = t;
    // Reached only by a level that has a LevelProvider, which is why the later checks use the
    // result of GetBehaviour on these entries without testing it. Values out of range are reported
    // but do not keep a level out of this list.
    levels_.emplace_back(t, Location{file, ""});
    return t;
}

void Loader::LoadLevelLists(const std::string& relative) {
    const json* doc = ReadDocument(relative);
    if (!doc) return;
    const std::string file = Label(relative);
    // Levels are appended in the order of the steps, so a list keeps its authored order with the
    // failed files left out. Its positions then no longer match those in the JSON, but the load
    // has an error in that case.
    const std::pair<const char*, std::vector<TemplateRef>*> lists[] = {{"levelsRandom", &data_.levelsRandom},
                                                                       {"levelsSword", &data_.levelsSword},
                                                                       {"levelsArcher", &data_.levelsArcher},
                                                                       {"levelsWizard", &data_.levelsWizard}};
    // A list, then each of its level files, one a step.
    for (const auto& [key, out] : lists)
        Then([this, doc, file, key = key, out = out] {
            auto it = doc->find(key);
            const std::string at = PointerAppend("", key);
            if (it == doc->end() || !it->is_array() || it->empty()) {
                Error(file, at, "must be a non-empty list of level files");
                return;
            }
            // The step keeps a pointer to the entry and copies of the file name and pointer. The
            // entry lives in documents_, so it is still there when the step runs, long after this
            // function has returned.
            for (std::size_t i = 0; i < it->size(); ++i)
                Then([this, entry = &(*it)[i], file, pointer = PointerAppend(at, i), out = out] {
                    if (auto path = FileReference(*entry, file, pointer))
                        if (TemplateRef level = LoadLevel(*path); !level.IsNull()) out->push_back(level);
                });
        });
    Then([this, doc, file] {
        for (auto it = doc->begin(); it != doc->end(); ++it)
            if (it.key() != "levelsRandom" && it.key() != "levelsSword" && it.key() != "levelsArcher" &&
                it.key() != "levelsWizard")
                Error(file, PointerAppend("", it.key()), "unknown key");
    });
}

// Second pass over the behaviours: each one's VisitFields is driven by a JSON reader that fills
// the fields. It must come after all files are built, since a field may name a template from a
// later file, and before the checks, which read the filled fields.
void Loader::ResolveFields() {
    for (const Pending& p : pending_) {
        // No file is opened here, so the name is set by hand for the case that reading a field
        // throws.
        current_ = p.at.file;
        JsonFieldReader reader(*p.entry, p.at.file, p.at.pointer, p.context, errors_);
        p.behaviour->VisitFields(reader);
        // "type" was used by BuildObject to choose the class and is not a field of it, so it is
        // the one key let through.
        reader.ReportUnknownKeys({"type"});
    }
}

// ---- template kinds: each template reference names a template the code that instantiates it can use ----

// What a template is, told by what its root carries. Checked in this order, so
// a template is of one kind only.
enum class Role { Leader, Unit, Carrier, Neutral, Shot, Pickup, Level, SceneOnly, Plain };

struct RoleMarker {
    const char* behaviour;
    Role role;
};
// The order of these rows does not matter, since RoleOf goes by the order of the Role enum. A role
// may have several rows, any of which is enough to give it. The names are compared as text with
// ClassName, so a renamed class must be renamed here.
constexpr RoleMarker kRoleMarkers[] = {
    {"UnitParentProvider", Role::Leader},
    {"UnitParentController", Role::Leader},
    {"UnitController", Role::Unit},
    {"UnitProvider", Role::Unit},
    {"NeutralPowerupController", Role::Carrier},
    {"NeutralTagProvider", Role::Neutral},
    {"ProjectileProvider", Role::Shot},
    {"PowerupFXController", Role::Pickup},
    {"ChangeUnitTypeController", Role::Pickup},
    {"LevelProvider", Role::Level},
    {"GameSetupProvider", Role::SceneOnly},
    {"ECSGameController", Role::SceneOnly},
    {"MenuController", Role::SceneOnly},
};

// The words follow "is" in the message of CheckTemplateKinds, hence the article at the start of
// each.
const char* RoleName(Role role) {
    switch (role) {
        case Role::Leader: return "a crowd leader";
        case Role::Unit: return "a unit";
        case Role::Carrier: return "a power-up carrier";
        case Role::Neutral: return "a neutral";
        case Role::Shot: return "a shot";
        case Role::Pickup: return "a pick-up";
        case Role::Level: return "a level";
        case Role::SceneOnly: return "an object of a scene";
        case Role::Plain: return "an object without a game role";
    }
    // The switch has no default, so that a compiler can warn about a role added without words
    // here; this return is for a value outside the enum.
    return "";
}

// What makes a template of the role.
const char* RoleRule(Role role) {
    switch (role) {
        case Role::Leader: return "a template whose root carries a UnitParentProvider";
        case Role::Unit: return "a template whose root carries a UnitController";
        case Role::Carrier: return "a template whose root carries a NeutralPowerupController";
        case Role::Neutral: return "a template whose root carries a NeutralTagProvider and no NeutralPowerupController";
        case Role::Shot: return "a template whose root carries a ProjectileProvider";
        case Role::Pickup: return "a template whose root carries a PowerupFXController";
        case Role::Level: return "a level file";
        case Role::SceneOnly: return "a GameSetupProvider, ECSGameController or MenuController";
        case Role::Plain:
            return "a template with none of the behaviours that make leaders, units, neutrals, carriers, shots and pick-ups";
    }
    return "";
}

// The role an object's own behaviours give it, and the behaviour that gives it.
std::pair<Role, std::string_view> RoleOf(const Scene& scene, ObjectRef object) {
    // Starts from the last role and keeps the earliest in the enum's order that a behaviour gives.
    // A root with both NeutralTagProvider and NeutralPowerupController is a carrier, whichever of
    // the two was attached first.
    std::pair<Role, std::string_view> found{Role::Plain, {}};
    for (const auto& b : scene.Get(object).behaviours) {
        if (!b) continue;
        for (const RoleMarker& m : kRoleMarkers)
            if (b->ClassName() == m.behaviour && (found.first == Role::Plain || m.role < found.first))
                found = {m.role, b->ClassName()};
    }
    return found;
}

// What a reference needs, by the behaviour that holds it, its field and the entry of a list.
struct Need {
    Role role = Role::Plain;
    bool text = false;  // a text label on the root or below it
    const char* what = "";
};

// Returns nothing when a reference is not to be checked. Behaviours that are not named here fall
// through to the last line, so a new class may refer to plain templates without a change, but
// needs a case of its own for any other role.
std::optional<Need> NeedOf(std::string_view behaviour, std::string_view field, std::optional<std::size_t> index) {
    const Need effect{Role::Plain, false, "an effect"};
    const Need label{Role::Plain, true, "a label"};
    if (behaviour == "GameSetupProvider") {
        // A field that is not a list has no index and counts as 0. The value is used for `parents`
        // and `units`, where the position decides the role.
        const std::size_t i = index.value_or(0);
        if (field == "powerupParents") return Need{Role::Carrier, false, "a power-up carrier"};
        if (field == "powerupObjects") return Need{Role::Pickup, false, "a pick-up"};
        if (field == "platformObjects") return Need{Role::Plain, false, "a platform"};
        if (field == "parents")
            return i < 4 ? Need{Role::Leader, false, "a crowd leader"}
                         : Need{Role::Plain, false, "the neutrals' parent"};
        if (field == "units") {
            if (i < 3) return Need{Role::Unit, false, "a unit"};
            if (i == 3) return Need{Role::Neutral, false, "the neutral"};
            return std::nullopt;  // not used by the game
        }
        if (field == "playerNameTextTemplate") return Need{Role::Plain, true, "a name label"};
        if (field == "boardObjects") return Need{Role::Plain, true, "a leaderboard row"};
        return effect;  // plusOneFXTemplate, killPlayerFXTemplate, powerupParentDeathFX
    }
    if (behaviour == "UnitProvider") return Need{Role::Shot, false, "a shot"};  // shotObject, missShotObject
    if (behaviour == "UIController") return label;
    if (behaviour == "MenuController") {
        if (field == "units") return Need{Role::Plain, false, "a preview model"};
        if (field == "unitTips") return Need{Role::Plain, false, "a tip"};
        return std::nullopt;  // the level lists come from levels/lists.json
    }
    return effect;  // impactEffect, spawnEffect, the pick-up effects and any reference added later
}

// Every template reference among a behaviour's fields.
class TemplateReferences final : public FieldVisitor {
public:
    struct Reference {
        std::string field;
        std::optional<std::size_t> index;
        TemplateRef target;
    };
    std::vector<Reference> found;

    using FieldVisitor::Visit;
    // These two overrides would hide the base class's other overloads, hence the using line above.
    // A null reference is left out, as there is no template to judge.
    void Visit(const char* name, TemplateRef& value) override {
        if (!value.IsNull()) found.push_back({name, std::nullopt, value});
    }
    void Visit(const char* name, std::vector<TemplateRef>& value) override {
        // The position in the whole list is kept, null entries included: for an empty entry
        // followed by A, A gets index 1, and the pointer in a message matches the authored list.
        for (std::size_t i = 0; i < value.size(); ++i)
            if (!value[i].IsNull()) found.push_back({name, i, value[i]});
    }
};

std::string PathBelow(const Scene& scene, ObjectRef root, ObjectRef object) {
    std::string path;
    // Walks up from the object and puts each name in front, leaving out the root's own: an object
    // B under A under the root gives "A/B", and the root itself gives an empty path.
    for (ObjectRef o = object; !o.IsNull() && o != root; o = scene.Parent(o))
        path = scene.Get(o).name + (path.empty() ? "" : "/" + path);
    return path;
}

// Each reference is checked against what its template is; and each template
// referenced, once, for a game role below its root, which would come to life
// as part of whatever the template is made into.
void Loader::CheckTemplateKinds() {
    const Scene& scene = engine_.scene;
    std::set<std::uint32_t> lookedBelow;
    for (const Pending& p : pending_) {
        TemplateReferences refs;
        // The same VisitFields that ResolveFields used to fill the fields is driven here by a
        // visitor that collects the references from them.
        p.behaviour->VisitFields(refs);
        for (const auto& ref : refs.found) {
            if (!scene.Exists(ref.target)) continue;
            const ObjectRef root = ref.target.object;
            const std::string name = "template \"" + scene.Get(root).name + "\"";
            // The insert succeeds the first time a root is met, so a template named by five
            // references has its tree walked once. The check of the reference itself, further
            // down, is made for all five.
            if (lookedBelow.insert(root.index).second) {
                std::vector<ObjectRef> tree;
                scene.CollectSubtree(root, tree);
                for (ObjectRef o : tree) {
                    if (o == root) continue;
                    const auto [role, marker] = RoleOf(scene, o);
                    if (role == Role::Plain) continue;
                    auto at = templateAt_.find(root.index);
                    // Levels and scene containers are not in templateAt_, so for those the place
                    // of the reference is reported instead.
                    const Location l = at != templateAt_.end() ? at->second : p.at;
                    Error(l.file, l.pointer,
                          name + ": its object \"" + PathBelow(scene, root, o) + "\" carries " + std::string(marker) +
                              ", which only the root of a template may carry");
                    // One such object is enough to report; the next shows up in the load after it
                    // is mended.
                    break;
                }
            }
            const auto need = NeedOf(p.behaviour->ClassName(), ref.field, ref.index);
            if (!need) continue;
            std::string pointer = PointerAppend(p.at.pointer, ref.field);
            if (ref.index) pointer = PointerAppend(pointer, *ref.index);
            const auto [role, marker] = RoleOf(scene, root);
            const bool hasText = !scene.FirstInSubtree<TextLabel>(root).IsNull();
            // The role must match exactly, also for Plain: a field that wants an effect refuses a
            // unit as firmly as a field that wants a unit refuses an effect.
            if (role == need->role && (hasText || !need->text)) continue;
            // A wrong role is named before a missing label, so a reference that fails on both
            // counts gives one message, about the role.
            const std::string is = role != need->role
                                       ? name + " is " + RoleName(role) +
                                             (marker.empty() ? "" : " (its root carries " + std::string(marker) + ")")
                                       : name + " has no text label";
            Error(p.at.file, pointer,
                  is + "; " + ref.field + " needs " + need->what + ": " + RoleRule(need->role) +
                      (need->text ? ", with a text label" : ""));
        }
    }
}

// Either class is enough to count as a unit, as in the role table. CheckTemplates is stricter and
// asks a unit template for both.
bool IsUnit(Engine& engine, ObjectRef o) {
    return engine.GetBehaviour<Ecs::UnitProvider>(o) || engine.GetBehaviour<Ecs::UnitController>(o);
}

bool HasLineInTree(Engine& engine, ObjectRef root) {
    std::vector<ObjectRef> tree;
    engine.scene.CollectSubtree(root, tree);
    return std::any_of(tree.begin(), tree.end(), [&](ObjectRef o) { return engine.scene.Get(o).line() != nullptr; });
}

// Looks inside the templates the game setup uses by position: four crowd leaders and three units,
// then the neutral. It runs after CheckTemplateKinds, so a template of another role is passed over
// here and not reported a second time.
void Loader::CheckTemplates(const Ecs::GameSetupComponent& setup, const Location& at) {
    // Errors go to the place where the template was authored, as that is what has to change; the
    // setup's own place serves when that is not known.
    auto where = [&](TemplateRef t) {
        auto it = templateAt_.find(t.object.index);
        return it != templateAt_.end() ? it->second : at;
    };
    auto name = [&](TemplateRef t) { return "template \"" + engine_.scene.Get(t.object).name + "\""; };
    for (std::size_t i = 0; i < 4 && i < setup.parents.size(); ++i) {
        TemplateRef t = setup.parents[i];
        if (t.IsNull() || RoleOf(engine_.scene, t.object).first != Role::Leader)
            continue;  // else reported as of another kind
        Location l = where(t);
        auto* controller = engine_.GetBehaviour<Ecs::UnitParentController>(t.object);
        // RoleOf takes a UnitParentProvider alone as the mark of a leader, so a leader may get
        // this far without its controller.
        if (!controller)
            Error(l.file, l.pointer,
                  name(t) + " is a crowd leader (parents " + std::to_string(i) + ") and needs a UnitParentController");
        const std::size_t children = engine_.scene.ChildCount(t.object);
        // The count is tested first because child 0 can be asked for only when there is one. A
        // leader with exactly one child that is not a unit passes both tests.
        if (children == 0 || IsUnit(engine_, engine_.scene.Child(t.object, 0)))
            Error(l.file, PointerAppend(l.pointer, "children"),
                  name(t) + ": a crowd leader's child 0 must be an object that is not a unit");
        else if (children > 1)
            // Every child after the first counts as a unit.
            Error(l.file, PointerAppend(l.pointer, "children"),
                  name(t) +
                      ": a crowd leader has one authored child; put its trigger and area circle under that child");
        // With no controller there is no trigger to look at and the error above stands alone. The
        // null test has to come before the lookup through _trigger.
        if (controller && (controller->_trigger.IsNull() ||
                           !engine_.GetBehaviour<Ecs::TriggerController>(controller->_trigger.object)))
            Error(l.file, l.pointer,
                  name(t) + ": _trigger must name a sphere whose object carries a TriggerController");
        if (!HasLineInTree(engine_, t.object))
            Error(l.file, l.pointer, name(t) + " needs a line renderer for its area circle");
        // Contacts of the crowd's trigger and body reach the leader through its rigid body.
        if (!engine_.scene.Get(t.object).body())
            Error(l.file, l.pointer, name(t) + " is a crowd leader and needs a \"body\"");
    }
    for (std::size_t i = 0; i < 3 && i < setup.units.size(); ++i) {
        TemplateRef t = setup.units[i];
        if (t.IsNull() || RoleOf(engine_.scene, t.object).first != Role::Unit)
            continue;  // else reported as of another kind
        Location l = where(t);
        // Either of the two classes gives the role, so a unit with just one of them reaches this
        // line.
        if (!engine_.GetBehaviour<Ecs::UnitProvider>(t.object) || !engine_.GetBehaviour<Ecs::UnitController>(t.object))
            Error(l.file, l.pointer,
                  name(t) + " is a unit (units " + std::to_string(i) +
                      ") and needs a UnitProvider and a UnitController");
        // With two children, marks 0 and 1 are still tested for being inactive, and mark 2 reports
        // the missing child and ends the loop. Without the break an object with no children would
        // get the same error three times.
        for (std::size_t mark = 0; mark < 3; ++mark) {
            if (engine_.scene.ChildCount(t.object) <= mark) {
                Error(l.file, PointerAppend(l.pointer, "children"),
                      name(t) + " needs its speed, shield and double-damage marks as children 0, 1 and 2");
                break;
            }
            if (engine_.scene.ActiveSelf(engine_.scene.Child(t.object, mark)))
                Error(l.file, PointerAppend(PointerAppend(l.pointer, "children"), mark),
                      name(t) + ": boost mark " + std::to_string(mark) + " must be authored inactive");
        }
    }
    if (setup.units.size() > 3 && !setup.units[3].IsNull() &&
        engine_.GetBehaviour<Ecs::HealthProvider>(setup.units[3].object)) {
        Location l = where(setup.units[3]);
        Error(l.file, l.pointer,
              name(setup.units[3]) +
                  " is the neutral (units 3) and must not carry a HealthProvider: it would become an attack target");
    }
}

// The most rival crowds the level can place: the draw from [min, max) never gives max (and gives min when they are equal).
// Counts beyond their limits are reported already; the sum here must still not overflow.
int SumOfCounts(const std::vector<int>& counts) {
    // Added in 64 bits and capped: two entries of 2000000000 make 4000000000, which comes back as
    // 2147483647. Negative entries count as 0.
    std::int64_t sum = 0;
    for (int c : counts) sum += std::max(0, c);
    return static_cast<int>(std::min<std::int64_t>(sum, std::numeric_limits<int>::max()));
}

// In the random mode, bounds of 5 and 16 give 15, and 4 and 4 give 4. Bounds in the wrong order,
// such as 6 and 2, are reported by LoadLevel and give 6 here, so the result is still usable.
// Otherwise it is the sum of enemyCount.
int MostRivals(const Ecs::LevelControllerComponent& level) {
    if (level.randomEnemyCount)
        return std::max(0, level.enemyCountMax > level.enemyCountMin ? level.enemyCountMax - 1 : level.enemyCountMin);
    return SumOfCounts(level.enemyCount);
}

void Loader::CheckLevel(const Ecs::LevelControllerComponent& level, const Location& at,
                        const Ecs::GameSetupComponent& setup) {
    const int rivals = MostRivals(level);
    // Crowds are numbered with one id more than there are rivals: 15 rivals need 16 colours and 16
    // names. The cast comes before the addition, so a count capped at the largest int does not
    // overflow.
    const std::size_t ids = static_cast<std::size_t>(rivals) + 1;
    if (setup.colors.size() < ids)
        Error(at.file, level.randomEnemyCount ? "/enemyCountMax" : "/enemyCount",
              "can place " + std::to_string(rivals) + " rival crowds, so the game setup needs " + std::to_string(ids) +
                  " colors; it has " + std::to_string(setup.colors.size()));
    if (setup.playerNames.size() < ids)
        Error(at.file, level.randomEnemyCount ? "/enemyCountMax" : "/enemyCount",
              "can place " + std::to_string(rivals) + " rival crowds, so the game setup needs " + std::to_string(ids) +
                  " playerNames; it has " + std::to_string(setup.playerNames.size()));
    // Two different sizes matter for platforms. Counts of [2, 1] need two templates, one for each
    // entry, but three spawn points, one for each platform placed.
    if (setup.platformObjects.size() < level.platformsCount.size())
        Error(at.file, "/platformsCount",
              "names " + std::to_string(level.platformsCount.size()) + " platform templates; the game setup has " +
                  std::to_string(setup.platformObjects.size()));
    const int platforms = SumOfCounts(level.platformsCount);
    if (setup.platformSpawnNewbiePoints.size() < static_cast<std::size_t>(std::max(0, platforms)))
        Error(at.file, "/platformsCount",
              "places " + std::to_string(platforms) + " platforms; the game setup has " +
                  std::to_string(setup.platformSpawnNewbiePoints.size()) + " platform points");
    // A carrier's template and its drop are drawn by index from these lists; an empty one has no valid index.
    if (level.neutralsPowerupCount > 0)
        for (const auto& [field, list] :
             {std::pair{"powerupParents", &setup.powerupParents}, std::pair{"powerupObjects", &setup.powerupObjects}})
            if (list->empty())
                Error(at.file, "/neutralsPowerupCount",
                      "creates " + std::to_string(level.neutralsPowerupCount) +
                          " power-up carriers, so the game setup's " + field + " must not be empty");
}

// ---- crowd colours: every two crowds of a level, and each crowd against what it stands among ----

constexpr double kCrowdColourMin = 20;      // CIEDE2000, two crowds of one level
constexpr double kReferenceColourMin = 25;  // a crowd and the neutrals' clothing or a ground
constexpr double kSeenColourMin = 10;       // two crowds under a simulated colour vision, unless their banners differ

Srgb8 ToSrgb8(Color32 c) { return {c.r, c.g, c.b}; }
Srgb8 ToSrgb8(Color c) { return ToSrgb8(PackedColor(c).channels); }

std::string Describe(Srgb8 c) {
    return "[" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + "]";
}

std::string Whole(double v) { return std::to_string(std::lround(v)); }

// The text is rounded while the comparison is not: a difference of 19.996 fails a limit of 20 and
// is printed as 20.00.
std::string Fixed2(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// What the arena floor of a ground shape mostly looks like: the area-weighted
// mean (in linear light) of its upward faces inside the arena square
// (|x|, |z| <= 0.5 in the shape's own space); the kerb and the land around it
// are left out. Worn faces take `worn`. None for a shape with no upward face.
std::optional<Srgb8> GroundColour(const Render::Shape& shape, Color worn) {
    // Stored channels must be turned into linear light before they are averaged and back again
    // afterwards. An even mix of black and white comes out at byte 188 this way; averaging the
    // stored values would give 128 and too dark a ground.
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    auto encoded = [](double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; };
    const auto& mesh = shape.mesh;
    // The first pass takes faces inside the arena square. When it finds none, the second takes all
    // upward faces, so a ground made of a few large triangles still gets a colour.
    for (bool inside : {true, false}) {
        double sum[3] = {0, 0, 0}, total = 0;
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const Render::Vertex* v[3] = {&mesh.vertices[mesh.indices[t]], &mesh.vertices[mesh.indices[t + 1]],
                                          &mesh.vertices[mesh.indices[t + 2]]};
            // The cross product points along the face's normal and is twice as long as the face's
            // area, hence the half below. Its sign depends on the order of the corners, so a face
            // wound the other way counts as facing down.
            const Vec3 n = glm::cross(v[1]->position - v[0]->position, v[2]->position - v[0]->position);
            const double area = 0.5 * glm::length(n);
            // Drops faces without area, which have no direction, and those tilted more than about
            // 45 degrees, as the cosine of the tilt is then below 0.7.
            if (area <= 0 || n.y < 0.7f * glm::length(n)) continue;
            // All three corners must lie inside, so a face that crosses the edge of the square is
            // left out. The 0.0001 beyond the half keeps corners that sit on the edge and were
            // rounded outwards.
            if (inside && !std::all_of(std::begin(v), std::end(v), [](const Render::Vertex* p) {
                    return std::abs(p->position.x) <= 0.5001f && std::abs(p->position.z) <= 0.5001f;
                }))
                continue;
            // A tint of 0 keeps the face's own colour and 255 takes `worn` in full; 51 gives 0.2,
            // one fifth worn. The two are mixed as stored values and made linear after that. The
            // first corner's colour and tint stand for the whole face.
            const double mix = v[0]->tint / 255.0;
            const float wornChannel[3] = {worn.r, worn.g, worn.b};
            for (int c = 0; c < 3; ++c)
                sum[c] += area * linear((1 - mix) * v[0]->color[c] / 255.0 + mix * wornChannel[c]);
            total += area;
        }
        // Nothing was counted in this pass. Going on here also keeps the division below from
        // dividing by zero.
        if (total <= 0) continue;
        auto byte = [&](int c) { return static_cast<std::uint8_t>(std::lround(255 * encoded(sum[c] / total))); };
        return Srgb8{byte(0), byte(1), byte(2)};
    }
    return std::nullopt;
}

// Each ground is measured once a run: building its mesh to read it takes
// longer than the rest of a load, and the library lends the mesh without
// keeping it (nothing draws it in a headless run).
std::optional<Srgb8> MeasuredGroundColour(Render::ShapeId id, Color worn) {
    struct Measured {
        Render::ShapeId id;
        Color worn;
        std::optional<Srgb8> colour;
    };
    // Lives as long as the program and is shared by all loads, which spares a second load the
    // measuring. Nothing locks it, so calls must not overlap on different threads.
    static std::vector<Measured> measured;
    static std::uint32_t measuredAt = 0;  // the library's generation: shapes added since make them out of date
    const Render::ShapeLibrary& shapes = Render::ShapeLibrary::Get();
    if (measuredAt != shapes.Generation()) {
        measured.clear();
        measuredAt = shapes.Generation();
    }
    for (const Measured& m : measured)
        if (m.id == id && m.worn == worn) return m.colour;
    // The game has a handful of grounds and worn colours; data that names
    // ever new ones (a fuzzer's) must not grow this without end.
    if (measured.size() >= 16) measured.clear();
    std::optional<Srgb8> colour;
    shapes.Look(id, [&](const Render::Shape& shape) { colour = GroundColour(shape, worn); });
    // A shape without an upward face is remembered too, as an empty colour, so that its mesh is
    // not built again just to find nothing.
    measured.push_back({id, worn, colour});
    return colour;
}

// Gathers what crowds have to stand out from, finds out whether banners can help, works out how
// many colours the levels use, and then compares each colour in use with the references and with
// the colours before it. Errors about colours are placed at a level, since it is the level's
// number of crowds that brings a colour into play.
void Loader::CheckCrowdColours(const Ecs::GameSetupComponent& setup, const Location& at) {
    Scene& scene = engine_.scene;
    const std::string colorsWhere = " (" + at.file + " " + PointerAppend(at.pointer, "colors") + ")";

    // What crowds must stand out from.
    struct Reference {
        std::string what;
        Srgb8 colour;
    };
    std::vector<Reference> references;
    if (setup.units.size() > 3 && scene.Exists(setup.units[3].object)) {
        const ObjectRef worn = scene.FirstInSubtree<MeshRenderer>(setup.units[3].object);
        if (!worn.IsNull())
            references.push_back({"the neutrals' clothing (template \"" + scene.Get(setup.units[3].object).name + "\")",
                                  ToSrgb8(scene.Get(worn).mesh->color)});
    }
    for (ObjectRef environment : setup.environmentVariant) {
        if (!scene.Exists(environment)) continue;
        ObjectRef ground = scene.FindChild(environment, "Ground");
        // A child named "Ground" is preferred, but one without a mesh has no colour to offer, and
        // the first mesh found in the environment is used instead.
        if (ground.IsNull() || !scene.Get(ground).mesh) ground = scene.FirstInSubtree<MeshRenderer>(environment);
        if (ground.IsNull()) continue;
        const auto& mesh = *scene.Get(ground).mesh;
        const Render::ShapeId id = Render::ShapeLibrary::Get().Find(mesh.shape.str());
        // BuildObject reports an unknown shape where it is authored, so it is passed over here.
        if (id == Render::kNoShape) continue;
        if (const auto colour = MeasuredGroundColour(id, mesh.color))
            references.push_back(
                {"the ground of " + scene.Get(environment).name + " (shape \"" + mesh.shape + "\")", *colour});
    }

    // Banners tell crowds apart only where every leader can show one.
    const std::string bannersAt = PointerAppend(at.pointer, "banners");
    for (std::size_t i = 0; i < setup.banners.size(); ++i)
        if (!Render::IsKnownShape(setup.banners[i]))
            Error(at.file, PointerAppend(bannersAt, i), "no shape named \"" + setup.banners[i] + "\"");
    bool bannersShown = !setup.banners.empty();
    for (std::size_t i = 0; !setup.banners.empty() && i < 4 && i < setup.parents.size(); ++i) {
        const ObjectRef leader = setup.parents[i].object;
        // A leader with no children has no place for a banner, and CheckTemplates asks for that
        // child already.
        if (!scene.Exists(leader) || scene.ChildCount(leader) == 0) continue;
        const ObjectRef banner = scene.FindChild(scene.Child(leader, 0), Ecs::kBannerObjectName);
        if (banner.IsNull() || !scene.Get(banner).mesh) {
            auto where = templateAt_.find(leader.index);
            const Location l = where != templateAt_.end() ? where->second : at;
            Error(l.file, PointerAppend(PointerAppend(l.pointer, "children"), 0),
                  "template \"" + scene.Get(leader).name +
                      "\": the game setup names banners, so its child 0 needs a child \"" + Ecs::kBannerObjectName +
                      "\" with a mesh to show them");
            // One leader that cannot show a banner switches the cue off for all crowds, so each
            // pair is then judged by its colours alone.
            bannersShown = false;
        }
    }
    // Gives an empty name for an id past the end of the list, and for any id when banners are not
    // shown.
    auto banner = [&](std::size_t id) -> std::string {
        return bannersShown && id < setup.banners.size() ? setup.banners[id] : std::string();
    };

    // Levels use the colours of ids 0 .. k - 1; a problem is reported once, at
    // the first level that meets it.
    struct Use {
        std::size_t colours;
        Location at;
    };
    std::vector<Use> uses;
    for (const auto& [level, where] : levels_) {
        const auto& value = engine_.GetBehaviour<Ecs::LevelProvider>(level.object)->value;
        // Five rivals use the ids 0 to 5, so k is 6. With four colours in the setup k is 4, which
        // keeps the loops below within the list; CheckLevel reports the shortage.
        const std::size_t k = std::min(setup.colors.size(), static_cast<std::size_t>(MostRivals(value)) + 1);
        uses.push_back({k, Location{where.file, value.randomEnemyCount ? "/enemyCountMax" : "/enemyCount"}});
    }
    // `highest` is the larger id of a problem, and a level meets it when it uses more colours than
    // that. With levels of 4, 6 and 8 colours and highest 5, the error goes to the second level
    // and counts one more.
    auto report = [&](std::size_t highest, const std::string& reason) {
        const Use* first = nullptr;
        std::size_t others = 0;
        for (const Use& u : uses) {
            if (u.colours <= highest) continue;
            if (first)
                ++others;
            else
                first = &u;
        }
        if (!first) return;
        Error(first->at.file, first->at.pointer,
              reason + (others ? "; also in " + std::to_string(others) + " more levels" : ""));
    };

    std::size_t used = 0;
    // Colours that no level uses are not compared at all: with 20 colours and levels that use at
    // most 8, the ids 0 to 7 are looked at.
    for (const Use& u : uses) used = std::max(used, u.colours);
    auto name = [&](std::size_t id) { return std::to_string(id) + " " + Describe(ToSrgb8(setup.colors[id])); };
    for (std::size_t j = 0; j < used; ++j) {
        const Srgb8 cj = ToSrgb8(setup.colors[j]);
        for (const Reference& r : references) {
            const double d = DeltaE2000(cj, r.colour);
            if (d < kReferenceColourMin)
                report(j, "crowd colour " + name(j) + colorsWhere + " is " + Fixed2(d) + " (CIEDE2000) from " + r.what +
                              " " + Describe(r.colour) + ", needs at least " + Whole(kReferenceColourMin));
        }
        // Stopping before j visits each pair once and makes j the higher id, which is what
        // `report` has to be given.
        for (std::size_t i = 0; i < j; ++i) {
            const Srgb8 ci = ToSrgb8(setup.colors[i]);
            const double d = DeltaE2000(ci, cj);
            if (d < kCrowdColourMin)
                report(j, "crowd colours " + name(i) + " and " + name(j) + colorsWhere + " differ by " + Fixed2(d) +
                              " (CIEDE2000), crowds of one level need at least " + Whole(kCrowdColourMin));
            // Two different banners excuse a small difference under a simulated vision, but not
            // one under normal vision, which the test above judges by colour alone. A crowd
            // without a banner gives no cue, even beside one that has it.
            const bool cued = !banner(i).empty() && !banner(j).empty() && banner(i) != banner(j);
            for (ColourVision vision : kSimulatedVisions) {
                const double seen = DeltaE2000Seen(vision, ci, cj);
                if (seen < kSeenColourMin && !cued)
                    report(j, "under " + std::string(VisionName(vision)) + " crowd colours " + name(i) + " and " +
                                  name(j) + colorsWhere + " differ by " + Fixed2(seen) + ", less than " +
                                  Whole(kSeenColourMin) + ", so they need different banners (" + bannersAt + " " +
                                  std::to_string(i) + ": " + (banner(i).empty() ? "none" : "\"" + banner(i) + "\"") +
                                  ", " + std::to_string(j) + ": " +
                                  (banner(j).empty() ? "none" : "\"" + banner(j) + "\"") + ")");
            }
        }
    }
}

// Finds the one game setup in the game scene and holds the templates and levels against it.
// Without the scene there is nothing to compare with, and its absence has been reported by then.
void Loader::CheckAcrossFiles() {
    if (data_.gameScene.IsNull()) return;
    std::vector<ObjectRef> tree;
    engine_.scene.CollectSubtree(data_.gameScene.object, tree);
    std::vector<const Ecs::GameSetupProvider*> setups;
    for (ObjectRef o : tree)
        if (auto* p = engine_.GetBehaviour<Ecs::GameSetupProvider>(o)) setups.push_back(p);
    const std::string gameFile = Label("scenes/game.json");
    // With none there is nothing to check against, and with several it would be open which one
    // counts, so either ends the check.
    if (setups.size() != 1) {
        Error(gameFile, "", "needs exactly one object with a GameSetupProvider, has " + std::to_string(setups.size()));
        return;
    }
    const Location at = behaviourAt_.count(setups[0]) ? behaviourAt_[setups[0]] : Location{gameFile, ""};
    // Refers to the provider's own value, which is complete at this point because ResolveFields
    // has run.
    const Ecs::GameSetupComponent& setup = setups[0]->value;
    auto atLeast = [&](std::size_t have, std::size_t need, const char* field, const std::string& why) {
        // Reports a list that is too short but does not stop the checks after it, so they have to
        // test sizes themselves before they index.
        if (have < need)
            Error(at.file, PointerAppend(at.pointer, field),
                  "needs " + std::to_string(need) + " entries (" + why + "), has " + std::to_string(have));
    };
    atLeast(setup.parents.size(), 5, "parents",
            "rival leaders of the three unit types, the player's leader, the neutrals' parent");
    atLeast(setup.units.size(), 4, "units", "units of the three unit types, the neutral");
    atLeast(setup.environmentVariant.size(), 2, "environmentVariant", "first six levels, later levels");
    atLeast(setup.boardObjects.size(), 1, "boardObjects", "the leaderboard row");
    CheckTemplates(setup, at);
    for (const auto& [level, where] : levels_)
        CheckLevel(engine_.GetBehaviour<Ecs::LevelProvider>(level.object)->value, where, setup);
    CheckCrowdColours(setup, at);
}

// The menu plays the levels of levels/lists.json; one list of levels, kept in one place.
void Loader::FillMenuLevels() {
    // Works on pending_, which holds behaviours from scenes and templates alike, so a
    // MenuController is counted wherever it was authored.
    std::size_t menus = 0;
    for (const Pending& p : pending_) {
        auto* menu = dynamic_cast<Ecs::MenuController*>(p.behaviour);
        if (!menu) continue;
        ++menus;
        for (const char* key : {"levelsRandom", "levelsSword", "levelsArcher", "levelsWizard"})
            if (p.entry->contains(key))
                Error(p.at.file, PointerAppend(p.at.pointer, key), "comes from levels/lists.json; remove it here");
        // Replaces whatever the fields held before, so a list written in the menu's own data is an
        // error and has no effect either.
        menu->levelsRandom = data_.levelsRandom;
        menu->levelsSword = data_.levelsSword;
        menu->levelsArcher = data_.levelsArcher;
        menu->levelsWizard = data_.levelsWizard;
    }
    // When the menu scene could not be loaded a count of 0 says nothing new, so it is not
    // reported.
    if (menus != 1 && !data_.menuScene.IsNull())
        Error(Label("scenes/menu.json"), "", "needs exactly one MenuController, has " + std::to_string(menus));
}

// A control bound to an operation that is not there would fail only when tapped.
void Loader::CheckControls() {
    for (const Pending& p : pending_) {
        const Behaviour* behaviour = p.behaviour;
        const Location& at = p.at;
        BehaviourRef target;
        std::string operation;
        OperationArgument argument;
        if (auto* b = dynamic_cast<const Button*>(behaviour)) {
            target = b->target, operation = b->operation;
            // Besides testing the text, the call fills `argument` with the kind of value it stands
            // for, which is compared with the operation's parameter further down.
            if (!Button::ParseArgument(b->argument, argument)) {
                Error(at.file, PointerAppend(at.pointer, "argument"),
                      "\"" + b->argument + "\" must be empty, true, false or a whole number");
                continue;
            }
        } else if (auto* t = dynamic_cast<const ToggleControl*>(behaviour)) {
            target = t->target, operation = t->operation;
        } else if (auto* f = dynamic_cast<const TextFieldControl*>(behaviour)) {
            target = f->target, operation = f->operation;
            // Just the kind of value held matters, as the comparison below reads index() and not
            // the value; false makes it a bool.
            argument = false;
        } else {
            continue;
        }
        // Both must be empty to count as unbound. A control with an operation but no target, or
        // the other way round, goes on and is reported.
        if (operation.empty() && target.IsNull()) continue;  // a control bound to nothing
        Behaviour* resolved = engine_.Resolve(target);
        if (!resolved) {
            Error(at.file, PointerAppend(at.pointer, "target"),
                  "must name the behaviour whose operation the control calls");
            continue;
        }
        // Gives the kind of parameter the operation takes, or nothing for an unknown name. The
        // kind is compared by number with the argument's index(), so the values of
        // OperationParameter must stand in the same order as the alternatives of
        // OperationArgument.
        const auto parameter = resolved->FindOperation(operation);
        if (!parameter) {
            Error(at.file, PointerAppend(at.pointer, "operation"),
                  "\"" + operation + "\" is not an operation of " + std::string(resolved->ClassName()));
        } else if (static_cast<std::size_t>(*parameter) != argument.index()) {
            Error(at.file, PointerAppend(at.pointer, "operation"),
                  "\"" + operation + "\" of " + std::string(resolved->ClassName()) + " takes " +
                      std::string(ParameterName(*parameter)) + ", the control gives " +
                      std::string(ParameterName(static_cast<OperationParameter>(argument.index()))));
        }
    }
}

// Runs one queued part and returns false when there was none to run. A part that fails still
// returns true; the queue is emptied, so the next call returns false and the caller learns of the
// failure from Ok.
bool Loader::Step() {
    if (todo_.empty()) return false;
    // Taken out of the queue before it runs, so that the queue holds nothing but work still to do
    // and StepsKnown counts this part once, as done.
    std::function<void()> part = std::move(todo_.front());
    todo_.pop_front();
    ++done_;
    try {
        part();
    } catch (const std::exception& e) {
        // No check foresaw this; the data is still refused, naming the file being read, and nothing more is read.
        errors_.push_back(DataError{CurrentFile(), "", std::string("cannot be loaded: ") + e.what()});
        // Parts that the failed one had already queued are dropped as well, since they would go on
        // from work left half finished.
        todo_.clear();
        added_.clear();
        return true;
    }
    // New parts go in front of the waiting ones and keep their own order: with A and B queued, an
    // A that adds A1 and A2 leaves A1, A2, B.
    todo_.insert(todo_.begin(), std::make_move_iterator(added_.begin()), std::make_move_iterator(added_.end()));
    added_.clear();
    return true;
}

// Reads the manifest and lays out the rest of the load as steps. Their order here is the order in
// which things depend on each other, and each step's own additions run before the next one.
void Loader::ReadManifest() {
    // The shapes the data names are checked against the game's models.
    Ecs::RegisterGameArt();
    const std::string manifestFile = Label("manifest.json");
    std::error_code ec;
    if (!fs::is_directory(dataDir_, ec)) {
        Error(dataDir_.string(), "", "not a directory");
        // Nothing has been queued at this point, so the load ends after this one step with a
        // single error.
        return;
    }
    const json* manifest = ReadDocument("manifest.json");
    if (!manifest) return;
    for (auto it = manifest->begin(); it != manifest->end(); ++it)
        if (it.key() != "scenes" && it.key() != "templates" && it.key() != "levelLists" && it.key() != "sounds")
            Error(manifestFile, PointerAppend("", it.key()), "unknown key");

    // Templates first: scenes and levels name them.
    auto templates = manifest->find("templates");
    if (templates == manifest->end() || !templates->is_array()) {
        // The steps below are queued all the same, so mistakes in the scenes and levels show up in
        // this load too.
        Error(manifestFile, "/templates", "must be a list of template files");
    } else {
        for (std::size_t i = 0; i < templates->size(); ++i)
            Then([this, manifest, i] { LoadTemplateEntry(*manifest, i); });
    }
    // Each scene becomes a step of its own, so a caller can do other work between the two files.
    // The inner steps hold a pointer to the "scenes" object in the manifest, which documents_
    // keeps in place.
    Then([this, manifest, manifestFile] {
        auto scenes = manifest->find("scenes");
        if (scenes == manifest->end() || !scenes->is_object()) {
            Error(manifestFile, "/scenes", "must name the menu and game scene files");
            return;
        }
        Then([this, scenes = &*scenes] { LoadSceneEntry(*scenes, "menu", data_.menuScene); });
        Then([this, scenes = &*scenes] { LoadSceneEntry(*scenes, "game", data_.gameScene); });
    });
    Then([this, manifest, manifestFile] {
        auto lists = manifest->find("levelLists");
        if (lists == manifest->end())
            Error(manifestFile, "/levelLists", "missing");
        else if (auto path = FileReference(*lists, manifestFile, "/levelLists"))
            LoadLevelLists(*path);
    });
    Then([this, manifest, manifestFile] {
        // Sounds are optional: a manifest without the key gives no error, unlike one without the
        // scenes or the level lists.
        if (auto sounds = manifest->find("sounds"); sounds != manifest->end())
            if (auto path = FileReference(*sounds, manifestFile, "/sounds")) {
                // This file is read by LoadSounds and not through ReadDocument, so the two things
                // that function keeps up, the current file and the count, are done by hand.
                current_ = Label(*path);
                ++data_.files;
                LoadSounds(dataDir_, *path, data_.sounds, errors_);
            }
    });
    // Queued before any level list has been read, yet it runs after the last level file, because
    // the steps for the lists and their levels are put in ahead of it.
    Then([this] { ResolveFields(); });
    // The checks below span files.
    Then([this] {
        // From here on no single file is being read, so an exception should name the data
        // directory and not the last file.
        current_.clear();
        CheckTemplateKinds();
    });
    Then([this] { CheckAcrossFiles(); });
    Then([this] { CheckControls(); });
    Then([this] { FillMenuLevels(); });
}

void Loader::LoadTemplateEntry(const json& manifest, std::size_t i) {
    const std::string manifestFile = Label("manifest.json");
    const std::string at = PointerAppend("/templates", i);
    auto path = FileReference(manifest.at("templates")[i], manifestFile, at);
    if (!path) return;
    // The first place that listed a file is kept and named in the error about the second. The path
    // is normalised, so "a.json" and "./a.json" count as the same file; building it twice would
    // give an error for each template name instead.
    if (auto [first, isNew] = templateFiles_.emplace(*path, at); !isNew)
        Error(manifestFile, at, "\"" + *path + "\" is listed already, at " + first->second);
    else
        LoadTemplateFile(*path);
}

// `out` is a field of the caller's GameData. The container becomes a template named "@scene/menu"
// or "@scene/game", in the same set of names as the authored templates.
void Loader::LoadSceneEntry(const json& scenes, const char* key, TemplateRef& out) {
    const std::string manifestFile = Label("manifest.json");
    auto it = scenes.find(key);
    if (it == scenes.end()) {
        Error(manifestFile, PointerAppend("/scenes", key), "missing");
        return;
    }
    if (auto path = FileReference(*it, manifestFile, PointerAppend("/scenes", key)))
        LoadScene(*path, std::string("@scene/") + key, out);
}

}  // namespace

// Loader is local to this file, so the header can name no more than this nested type, which adds
// nothing but the inherited constructor.
class DataLoader::Impl : public Loader {
public:
    using Loader::Loader;
};

DataLoader::DataLoader(Engine& engine, const BehaviourRegistry& registry, const fs::path& dataDir, GameData& data,
                       DataErrors& errors)
    : impl_(std::make_unique<Impl>(engine, registry, dataDir, data, errors)) {}
// Defined here because unique_ptr needs the complete type of Impl to delete it.
DataLoader::~DataLoader() = default;
bool DataLoader::Step() { return impl_->Step(); }
std::size_t DataLoader::StepsDone() const { return impl_->StepsDone(); }
std::size_t DataLoader::StepsKnown() const { return impl_->StepsKnown(); }
bool DataLoader::Ok() const { return impl_->Ok(); }

// Runs all steps in one go. False means that this load added at least one error; `data` may then
// be partly filled and the engine may hold templates that were built before it.
bool LoadGameData(Engine& engine, const BehaviourRegistry& registry, const fs::path& dataDir, GameData& data,
                  DataErrors& errors) {
    DataLoader loader(engine, registry, dataDir, data, errors);
    while (loader.Step()) {
    }
    return loader.Ok();
}

// The lambdas copy the container references, so `data` need not outlive this call. The templates
// they refer to have to stay in the engine for as long as the scenes can be started.
void RegisterScenes(Engine& engine, const GameData& data) {
    engine.RegisterScene(kMenuScene, [container = data.menuScene](Engine& e) { e.InstantiateRoots(container); });
    engine.RegisterScene(kGameScene, [container = data.gameScene](Engine& e) { e.InstantiateRoots(container); });
}

// The copy of the level is made and marked with KeepAlive before the game scene is loaded, and
// that order has to stay: it belongs to the scene that is about to start, not to the one that is
// left.
ObjectRef StartLevel(Engine& engine, TemplateRef level) {
    ObjectRef instance = engine.Instantiate(level, {.worldPose = false});
    engine.KeepAlive(instance);
    engine.LoadScene(kGameScene);
    return instance;
}

}  // namespace Content

THRONG_BUILT_FOR_SIZE_END
