/*
 * Checks the loading of the game's data files by breaking a temporary copy of them and comparing
 * the reported errors with the expected file, JSON pointer and reason. A fixture makes the copy
 * and gives the tests ways to edit it as JSON or as raw text, then loads it with a fresh engine
 * and registry. Most cases sit in tables of a name, a function that does the damage and the
 * expected error, and the loops over them renew the copy before each entry. Two tests go through
 * the built program instead and check its exit status and error output. The first test loads the
 * copy unbroken, which the others rely on: their one edit has to be what makes loading fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>

#include "content/GameData.h"
#include "content/GameBehaviours.h"
#include "menu/MenuController.h"
#include "game/frame/Providers.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A copy of the bundled data in a temporary directory, to break on purpose.
class DataFixture : public ::testing::Test {
public:
    // The data goes one level down, in root/data, so that root itself can hold what must lie
    // outside the data directory: the targets of links, the captured output of the program and its
    // settings file.
    void SetUp() override {
        temp.emplace("data");
        root = temp->Path();
        dir = root / "data";
        fs::copy(THRONG_DEFAULT_DATA_DIR, dir, fs::copy_options::recursive);
    }
    // The table loops also call this by hand, followed by SetUp, to start a case on a new copy.
    // Resetting an empty optional does nothing, so an extra call is harmless.
    void TearDown() override { temp.reset(); }

    // Works only while the file is still valid JSON: parse throws on a missing or malformed file,
    // and the exception fails the test. Files broken as text are therefore not read through here
    // again.
    json Read(const std::string& rel) {
        std::ifstream in(dir / rel);
        return json::parse(in);
    }
    // The stream is a temporary that is closed at the end of the statement, so the file is
    // complete on disk before the next Read or Load. The text comes out with sorted keys and fresh
    // indentation, so a later EditText must not count on the bundled layout.
    void Write(const std::string& rel, const json& j) { std::ofstream(dir / rel) << j.dump(2); }
    // The change works on a parsed copy, which is written back afterwards. If the change throws,
    // for instance because Behaviour finds nothing, the file stays as it was.
    void Edit(const std::string& rel, const std::function<void(json&)>& change) {
        json j = Read(rel);
        change(j);
        Write(rel, j);
    }

    std::string Text(const std::string& rel) {
        std::ifstream in(dir / rel);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Replaces the first `from` in the file's text: for what a JSON value cannot hold.
    void EditText(const std::string& rel, const std::string& from, const std::string& to) {
        std::string text = Text(rel);
        const auto at = text.find(from);
        // ASSERT_NE needs a function returning void and leaves only this one. The caller goes on
        // with the file unchanged, but the failure is recorded, so a bundled value that no longer
        // matches `from` shows up here by name.
        ASSERT_NE(at, std::string::npos) << from << " in " << rel;
        text.replace(at, from.size(), to);
        std::ofstream(dir / rel) << text;
    }
    // A template of effects.json `depth` objects deep, each the only child of the
    // one above; written as text, since the library's printer recurses.
    void AddDeepTemplate(int depth) {
        // Opens depth - 1 children and then closes as many. A depth of 3 gives {"name": "Deep",
        // "children": [{"name": "Down", "children": [{"name": "Down"}]}]}.
        std::string chain = R"({"name": "Deep")";
        for (int i = 1; i < depth; ++i) chain += R"(, "children": [{"name": "Down")";
        for (int i = 1; i < depth; ++i) chain += "}]";
        chain += "}";
        std::string text = Text("templates/effects.json");
        // The last "]" of the file is taken as the end of the templates array, so no other array
        // may follow it, and the leading comma needs at least one template before it. The new
        // template becomes the last one, which the expected pointers give as /templates/8: adding
        // a bundled effect shifts that number.
        text.insert(text.rfind(']'), ", " + chain);
        std::ofstream(dir / "templates/effects.json") << text;
    }

    // Registry, engine and data are new for every call and dropped on return, so a case cannot see
    // objects or templates from the one before. Only the errors outlive the call; a test that
    // needs the loaded objects has to build these itself.
    bool Load(Content::DataErrors& errors) {
        Platform::BehaviourRegistry registry;
        Ecs::RegisterGameBehaviours(registry);
        Platform::Engine engine;
        Content::GameData data;
        return Content::LoadGameData(engine, registry, dir, data, errors);
    }

    // Optional, so that SetUp can create a new directory within one test, after TearDown has ended
    // the previous one.
    std::optional<TestSupport::TempDir> temp;
    fs::path root, dir;
};

// Returns a reference into the document, so assigning through it changes what Edit writes back.
// The first behaviour of the type wins. An object without behaviours gets a null there, which
// iterates as empty, and so ends in the exception too.
json& Behaviour(json& object, const std::string& type) {
    for (auto& b : object["behaviours"])
        if (b["type"] == type) return b;
    throw std::runtime_error("no behaviour " + type);
}

// Searches the top level of the scene only. Nested objects are reached by child index from the one
// returned here.
json& SceneObject(json& scene, const std::string& name) {
    for (auto& o : scene["objects"])
        if (o["name"] == name) return o;
    throw std::runtime_error("no object " + name);
}

}  // namespace

// Does by hand what Load does, because the engine and the data must still be there afterwards to
// look up the levels' providers.
TEST_F(DataFixture, BundledDataLoadsClean) {
    Platform::BehaviourRegistry registry;
    Ecs::RegisterGameBehaviours(registry);
    Platform::Engine engine;
    Content::GameData data;
    Content::DataErrors errors;
    // The message is built only when the load fails, so front() is not called on the empty list of
    // a good load.
    ASSERT_TRUE(Content::LoadGameData(engine, registry, dir, data, errors)) << errors.front().ToString();
    EXPECT_EQ(data.levelsRandom.size(), 21u);
    EXPECT_FALSE(data.levelsSword.empty());
    EXPECT_FALSE(data.levelsArcher.empty());
    EXPECT_FALSE(data.levelsWizard.empty());
    // The level a stored index plays has the unit type the menu previews for it.
    for (int stored : {0, 1, 2, 5, 20, 21, 22, 23, 3003, 1000000}) {
        SCOPED_TRACE(stored);
        // With 21 levels the last index that fits directly is 20. The values 21 to 23 lie just
        // past the end and 3003 and 1000000 far past it, so this subscript depends on LevelIndexOf
        // bringing them back into 0 to 20.
        auto level = data.levelsRandom[static_cast<std::size_t>(Ecs::MenuController::LevelIndexOf(stored))];
        EXPECT_EQ(engine.GetBehaviour<Ecs::LevelProvider>(level.object)->value.playerStartUnitType,
                  Ecs::MenuController::UnitTypeOf(stored));
    }
}

// An entry passes when loading fails and at least one error matches in file, pointer and reason.
// Further errors are tolerated, since one edit may upset several checks or several levels.
TEST_F(DataFixture, EachBrokenFileIsNamedWithWhereAndWhy) {
    struct Case {
        const char* name;
        std::function<void(DataFixture&)> breakIt;
        std::string file;     // ends with
        std::string pointer;  // exactly
        std::string reason;   // contains
    };
    // The functions take the fixture as a parameter, so the table can be built once while the
    // directory behind it is replaced for every entry.
    const Case cases[] = {
        {"missing level field",
         [](DataFixture& f) { f.Edit("levels/level_07.json", [](json& j) { j.erase("bounds"); }); },
         "levels/level_07.json", "/bounds", "missing"},
        {"wrong type",
         [](DataFixture& f) { f.Edit("levels/level_03.json", [](json& j) { j["neutralsCount"] = "many"; }); },
         "levels/level_03.json", "/neutralsCount", "must be a whole number"},
        {"constraint broken",
         [](DataFixture& f) {
             // Both ends are set, so the result does not hang on the minimum in the bundled level.
             // The error is expected at the maximum, with the minimum quoted in the reason.
             f.Edit("levels/level_07.json", [](json& j) {
                 j["enemyUnitsMin"] = 3;
                 j["enemyUnitsMax"] = 2;
             });
         },
         "levels/level_07.json", "/enemyUnitsMax", "must be ≥ enemyUnitsMin (3), is 2"},
        {"unit type out of range",
         [](DataFixture& f) { f.Edit("levels/level_01.json", [](json& j) { j["playerStartUnitType"] = 3; }); },
         "levels/level_01.json", "/playerStartUnitType", "must be 0 (sword), 1 (archer) or 2 (wizard)"},
        {"unresolved template",
         [](DataFixture& f) {
             // The edit finds GameSetup by name, but the expected pointer holds its position:
             // index 1 in the scene, with the provider as behaviour 0. Reordering the scene's
             // objects breaks the expectation and not the edit; the same goes for MenuUI at 6 and
             // Shop at 7.
             f.Edit("scenes/game.json", [](json& j) {
                 Behaviour(SceneObject(j, "GameSetup"), "GameSetupProvider")["units"][0] = "UnitSpear";
             });
         },
         "scenes/game.json", "/objects/1/behaviours/0/units/0", "no template named \"UnitSpear\""},
        {"unknown behaviour field",
         [](DataFixture& f) {
             f.Edit("scenes/game.json", [](json& j) {
                 Behaviour(SceneObject(j, "GameSetup"), "GameSetupProvider")["colours"] = json::array();
             });
         },
         "scenes/game.json", "/objects/1/behaviours/0/colours", "unknown field"},
        {"path escapes with ..",
         [](DataFixture& f) { f.Edit("levels/lists.json", [](json& j) { j["levelsSword"][0] = "../outside.json"; }); },
         "levels/lists.json", "/levelsSword/0", "\"..\" is not allowed"},
        {"absolute path",
         [](DataFixture& f) { f.Edit("manifest.json", [](json& j) { j["levelLists"] = "/etc/passwd"; }); },
         "manifest.json", "/levelLists", "absolute paths are not allowed"},
        {"link leading outside",
         [](DataFixture& f) {
             // The target exists and is valid JSON, so the link is neither dangling nor
             // unreadable. What is left to refuse is the place it leads to.
             std::ofstream(f.root / "outside.json") << "{}";
             fs::create_symlink(f.root / "outside.json", f.dir / "levels" / "sneaky.json");
             f.Edit("levels/lists.json", [](json& j) { j["levelsWizard"][0] = "levels/sneaky.json"; });
         },
         "levels/lists.json", "/levelsWizard/0", "leads outside the data directory"},
        {"not JSON", [](DataFixture& f) { std::ofstream(f.dir / "levels/level_05.json") << "{\"bounds\": 5,"; },
         "levels/level_05.json", "", "not valid JSON"},
        {"too few colours for the rivals",
         [](DataFixture& f) {
             // Keeps colours 0 to 2. The error appears in a level and not in the scene, because
             // the need comes from the level's rival count: 11 colours are colour 0 and one for
             // each of 10 rivals.
             f.Edit("scenes/game.json", [](json& j) {
                 auto& colors = Behaviour(SceneObject(j, "GameSetup"), "GameSetupProvider")["colors"];
                 colors.erase(colors.begin() + 3, colors.end());
             });
         },
         "levels/level_03.json", "/enemyCount", "needs 11 colors; it has 3"},
        {"unit without its marks",
         [](DataFixture& f) {
             // Removes the first two children of template 1, so the expectation rests on marks
             // being among them. Children added in front of them in units.json would be removed in
             // their place.
             f.Edit("templates/units.json", [](json& j) {
                 auto& children = j["templates"][1]["children"];
                 children.erase(children.begin(), children.begin() + 2);
             });
         },
         "templates/units.json", "/templates/1/children", "needs its speed, shield and double-damage marks"},
        {"shape the renderer has not",
         [](DataFixture& f) {
             f.Edit("templates/platforms.json", [](json& j) { j["templates"][0]["mesh"]["shape"] = "pyramid"; });
         },
         "templates/platforms.json", "/templates/0/mesh/shape", "no shape named \"pyramid\""},
        {"control bound to no such operation",
         [](DataFixture& f) {
             f.Edit("scenes/menu.json", [](json& j) {
                 SceneObject(j, "MenuUI")["children"][0]["children"][3]["behaviours"][0]["operation"] = "StartLvl";
             });
         },
         "scenes/menu.json", "/objects/6/children/0/children/3/behaviours/0/operation",
         "\"StartLvl\" is not an operation of MenuController"},
        {"control giving the wrong argument",
         [](DataFixture& f) {
             // The missing argument is reported at the operation, since there is no argument left
             // for a pointer to name.
             f.Edit("scenes/menu.json", [](json& j) {
                 SceneObject(j, "Shop")["children"][1]["children"][0]["children"][2]["behaviours"][0].erase("argument");
             });
         },
         "scenes/menu.json", "/objects/7/children/1/children/0/children/2/behaviours/0/operation",
         "\"SelectUnit\" of MenuController takes an int, the control gives no argument"},
        {"level list authored in the menu",
         [](DataFixture& f) {
             // The scene may not set this list even with well-formed content, because it is filled
             // from levels/lists.json.
             f.Edit("scenes/menu.json", [](json& j) {
                 Behaviour(SceneObject(j, "MenuUI"), "MenuController")["levelsRandom"] = json::array({"level_00"});
             });
         },
         "scenes/menu.json", "/objects/6/behaviours/0/levelsRandom", "comes from levels/lists.json"},

        // Values no reader can take.
        {"number beyond the range of a double",
         [](DataFixture& f) { f.EditText("levels/level_03.json", "\"bounds\": 7.2", "\"bounds\": 1e309"); },
         "levels/level_03.json", "/bounds", "the number 1e309 is beyond the range of a double"},
        {"number where a bool is expected",
         [](DataFixture& f) { f.Edit("levels/level_03.json", [](json& j) { j["randomEnemyCount"] = 1; }); },
         "levels/level_03.json", "/randomEnemyCount", "must be true or false, is 1"},
        {"key given twice in a level",
         [](DataFixture& f) { f.EditText("levels/level_03.json", "\"bounds\": ", "\"bounds\": 3, \"bounds\": "); },
         "levels/level_03.json", "/bounds", "is given twice in this object"},
        {"key given twice in a template",
         [](DataFixture& f) { f.EditText("templates/shots.json", "\"speed\": 3.0,", "\"speed\": 3.0, \"speed\": 9,"); },
         "templates/shots.json", "/templates/0/behaviours/0/speed", "is given twice in this object"},
        {"level value 100,000 arrays deep",
         [](DataFixture& f) {
             // The brackets balance, so the text is still well-formed JSON and depth is the one
             // thing wrong with it. It is edited as text because building and printing such a
             // value through the library would recurse 100,000 times.
             f.EditText("levels/level_03.json", "\"levelId\": 3",
                        "\"levelId\": " + std::string(100000, '[') + std::string(100000, ']'));
         },
         "levels/level_03.json", "/levelId/0/0/0...", "nest deeper than 100 levels"},
        {"template 4,000 objects deep", [](DataFixture& f) { f.AddDeepTemplate(4000); }, "templates/effects.json",
         "/templates/8/children/0/children/0/children/0...", "nest deeper than 100 levels"},
        {"template past the object depth", [](DataFixture& f) { f.AddDeepTemplate(40); }, "templates/effects.json",
         [] {
             // The template's root is level 1, so 31 steps of /children/0 lead to the object at
             // level 32, and its own children are what is refused. At 40 objects the JSON nests
             // about 81 levels (3 for the first object, 2 more for each of the other 39), below
             // the limit of 100, so the object limit is the one that is met.
             std::string p = "/templates/8";
             for (int i = 1; i < 32; ++i) p += "/children/0";
             return p + "/children";
         }(),
         "objects nest deeper than 32 levels"},

        // Files that are not plain data files of the directory.
        {"manifest a link leading outside",
         [](DataFixture& f) {
             // The manifest keeps its valid content and merely moves out of the directory, so a
             // loader that follows the link without looking where it leads would succeed and fail
             // this case.
             fs::rename(f.dir / "manifest.json", f.root / "manifest.json");
             fs::create_symlink(f.root / "manifest.json", f.dir / "manifest.json");
         },
         "manifest.json", "", "leads outside the data directory"},
        {"manifest a link to a device",
         [](DataFixture& f) {
             fs::remove(f.dir / "manifest.json");
             // Reading /dev/zero has no end, so the link has to be refused before its content is
             // read.
             fs::create_symlink("/dev/zero", f.dir / "manifest.json");
         },
         "manifest.json", "", "leads outside the data directory"},
        {"level a FIFO",
         [](DataFixture& f) {
             // The file must go first, as mkfifo fails on an existing path. Opening a FIFO for
             // reading normally blocks until a writer appears, so the kind of file has to be found
             // out before it is opened; otherwise the test would hang here.
             fs::remove(f.dir / "levels/level_03.json");
             ASSERT_EQ(::mkfifo((f.dir / "levels/level_03.json").c_str(), 0600), 0);
         },
         "levels/level_03.json", "", "is not a regular file"},
        {"level over the size limit",
         [](DataFixture& f) { f.EditText("levels/level_03.json", "{", "{" + std::string(5 << 20, ' ')); },
         "levels/level_03.json", "", "is larger than the limit of 4 MiB"},
        {"template file listed twice",
         [](DataFixture& f) {
             // The manifest holds eight template files, so the repeated one lands at index 8. The
             // error belongs to the second mention and cites the first, at index 2.
             f.Edit("manifest.json", [](json& j) { j["templates"].push_back("templates/shots.json"); });
         },
         "manifest.json", "/templates/8", "\"templates/shots.json\" is listed already, at /templates/2"},

        // Counts past their limits.
        {"neutrals",
         [](DataFixture& f) { f.Edit("levels/level_03.json", [](json& j) { j["neutralsCount"] = 1000000; }); },
         "levels/level_03.json", "/neutralsCount", "must be at most 1000 (the limit for a level), is 1000000"},
        {"player's units",
         [](DataFixture& f) { f.Edit("levels/level_03.json", [](json& j) { j["playerUnitsCount"] = 101; }); },
         "levels/level_03.json", "/playerUnitsCount", "must be at most 100"},
        {"rivals of one type",
         [](DataFixture& f) { f.Edit("levels/level_03.json", [](json& j) {
                                  // One above the limit of 50, in the first of the three counts.
                                  // The braces make a JSON array, because their first element is
                                  // not a string-led pair.
                                  j["enemyCount"] = {51, 0, 0};
                              }); },
         "levels/level_03.json", "/enemyCount/0", "must be at most 50"},
        {"rivals by random count",
         [](DataFixture& f) { f.Edit("levels/level_04.json", [](json& j) { j["enemyCountMax"] = 2147483647; }); },
         "levels/level_04.json", "/enemyCountMax", "must be at most 50"},
        {"units per rival crowd",
         [](DataFixture& f) { f.Edit("levels/level_03.json", [](json& j) { j["enemyUnitsMax"] = 101; }); },
         "levels/level_03.json", "/enemyUnitsMax", "must be at most 100"},
        {"carriers",
         [](DataFixture& f) { f.Edit("levels/level_03.json", [](json& j) { j["neutralsPowerupCount"] = 101; }); },
         "levels/level_03.json", "/neutralsPowerupCount", "must be at most 100"},
        {"platforms",
         [](DataFixture& f) {
             // The largest 32-bit int: adding anything to it in that type would overflow, so the
             // limit has to apply to the single count before any sum is made.
             f.Edit("levels/level_00.json", [](json& j) { j["platformsCount"] = {2147483647, 1, 0}; });
         },
         "levels/level_00.json", "/platformsCount/0", "must be at most 50"},

        // Template references to a template of another kind.
        {"unit that is its own shot",
         [](DataFixture& f) {
             // The name resolves, so the check for unknown templates is passed. What is refused is
             // the kind, which is told from the behaviours on the template's root.
             f.Edit("templates/units.json",
                    [](json& j) { Behaviour(j["templates"][0], "UnitProvider")["shotObject"] = "UnitSword"; });
         },
         "templates/units.json", "/templates/0/behaviours/0/shotObject",
         "template \"UnitSword\" is a unit (its root carries UnitProvider); shotObject needs a shot"},
        {"leader used as a shot",
         [](DataFixture& f) {
             f.Edit("templates/units.json",
                    [](json& j) { Behaviour(j["templates"][1], "UnitProvider")["missShotObject"] = "RivalSword"; });
         },
         "templates/units.json", "/templates/1/behaviours/0/missShotObject", "is a crowd leader"},
        {"shot that is its own impact effect",
         [](DataFixture& f) {
             f.Edit("templates/shots.json",
                    [](json& j) { Behaviour(j["templates"][0], "ProjectileProvider")["impactEffect"] = "ShotSlash"; });
         },
         "templates/shots.json", "/templates/0/behaviours/0/impactEffect", "is a shot"},
        {"unit named as the leaderboard row",
         [](DataFixture& f) {
             f.Edit("scenes/game.json", [](json& j) {
                 Behaviour(SceneObject(j, "GameSetup"), "GameSetupProvider")["boardObjects"][0] = "UnitSword";
             });
         },
         "scenes/game.json", "/objects/1/behaviours/0/boardObjects/0", "needs a leaderboard row"},
        {"name label without a text label",
         [](DataFixture& f) {
             // PlatformSquare is an existing template, so the complaint is about what it lacks and
             // not about its name.
             f.Edit("scenes/game.json", [](json& j) {
                 Behaviour(SceneObject(j, "GameSetup"), "GameSetupProvider")["playerNameTextTemplate"] =
                     "PlatformSquare";
             });
         },
         "scenes/game.json", "/objects/1/behaviours/0/playerNameTextTemplate", "\"PlatformSquare\" has no text label"},
        {"unit used as a carrier",
         [](DataFixture& f) {
             f.Edit("scenes/game.json", [](json& j) {
                 Behaviour(SceneObject(j, "GameSetup"), "GameSetupProvider")["powerupParents"][1] = "UnitArcher";
             });
         },
         "scenes/game.json", "/objects/1/behaviours/0/powerupParents/1", "needs a power-up carrier"},
        {"carrier used as the neutral",
         [](DataFixture& f) {
             f.Edit("scenes/game.json", [](json& j) {
                 Behaviour(SceneObject(j, "GameSetup"), "GameSetupProvider")["units"][3] = "CarrierSmall";
             });
         },
         "scenes/game.json", "/objects/1/behaviours/0/units/3", "is a power-up carrier"},
        {"unit below an effect's root",
         [](DataFixture& f) {
             // The root of the effect is left as it is and the unit's behaviour hides in a child.
             // The error points to the template as a whole and names the child, so a check of the
             // root alone would miss this case.
             f.Edit("templates/effects.json", [](json& j) {
                 // The library reads a braced list of string-led pairs as an object. The innermost
                 // braces thus become {"type": "UnitController"}, and the pair around them makes
                 // it an array of one behaviour.
                 j["templates"][0]["children"].push_back(
                     {{"name", "Stowaway"}, {"behaviours", {{{"type", "UnitController"}}}}});
             });
         },
         "templates/effects.json", "/templates/0", "its object \"Stowaway\" carries UnitController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the copy the previous entry broke, or the unused one made before the test began.
        // Without this the damage would add up, and an entry could pass on an error that belongs
        // to another.
        TearDown();
        SetUp();
        c.breakIt(*this);
        Content::DataErrors errors;
        EXPECT_FALSE(Load(errors));
        // A pointer ending in "..." is matched by its beginning.
        const bool prefix = c.pointer.size() >= 3 && c.pointer.compare(c.pointer.size() - 3, 3, "...") == 0;
        // Cuts the dots off: "/levelId/0/0/0..." is compared as "/levelId/0/0/0" with the start of
        // the reported pointer. Without the dots the whole pointer must be equal, so "/bounds"
        // does not accept "/bounds/0".
        const std::string pointer = prefix ? c.pointer.substr(0, c.pointer.size() - 3) : c.pointer;
        bool found = false;
        // Files are compared by their ending, as the reported name may carry a directory in front.
        // The length is tested first because the subtraction after it is unsigned and would wrap
        // for a shorter name.
        for (const auto& e : errors)
            found |= e.file.size() >= c.file.size() &&
                     e.file.compare(e.file.size() - c.file.size(), c.file.size(), c.file) == 0 &&
                     (prefix ? e.pointer.rfind(pointer, 0) == 0 : e.pointer == pointer) &&
                     e.reason.find(c.reason) != std::string::npos;
        // Collects what was reported, so a failing entry shows the real errors next to its name.
        std::string all;
        for (const auto& e : errors) all += "\n  " + e.ToString();
        EXPECT_TRUE(found) << "errors were:" << all;
    }
}

// A value of the wrong kind leaves the rest of its file checked; a missing or
// unreadable value gives its one error and no second one about its default.
TEST_F(DataFixture, EveryValueOfALevelIsCheckedOnce) {
    // Seven edits give six errors: the minimum of 5 for powerupSpawnMin is acceptable by itself,
    // and only the maximum of 4 that contradicts it is reported.
    Edit("levels/level_03.json", [](json& j) {
        j.erase("bounds");
        j["playerUnitsCount"] = 2.5;
        j["enemyUnitsMin"] = "few";
        j["enemyUnitsMax"] = -1;  // not compared with the unreadable minimum
        j["neutralsCount"] = -3;
        j["powerupSpawnMin"] = 5;
        j["powerupSpawnMax"] = 4;
    });
    Content::DataErrors errors;
    EXPECT_FALSE(Load(errors));
    std::vector<std::string> found;
    // Only errors of the edited level are compared; any that another file might report are left
    // out.
    for (const auto& e : errors)
        if (e.file.find("level_03.json") != std::string::npos) found.push_back(e.pointer + ": " + e.reason);
    const std::vector<std::string> expected = {
        "/bounds: missing",
        "/playerUnitsCount: must be a whole number, is 2.5",
        "/enemyUnitsMin: must be a whole number, is \"few\"",
        "/enemyUnitsMax: must be ≥ 0, is -1",
        "/neutralsCount: must be ≥ 0, is -3",
        "/powerupSpawnMax: must be ≥ powerupSpawnMin (5.000000), is 4.000000",
    };
    // Sorting both sides leaves the order of the checks free, while the number of errors still
    // counts: a second error for the same value makes the lists differ.
    std::sort(found.begin(), found.end());
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(found, sorted);
}

// Through the real program: inputs that once crashed it, hung it or ended it
// with exit 1 and no file named end with exit 2 and the file.
TEST_F(DataFixture, HostileDataEndsWithExit2NamingTheFile) {
    struct Case {
        const char* name;
        std::function<void(DataFixture&)> breakIt;
        std::string message;  // in the error output
    };
    const Case cases[] = {
        {"a level value 100,000 arrays deep",
         [](DataFixture& f) {
             // The same damage as in the table of the loader test, but here a stack overflow or an
             // endless read would end a child process and not the whole test run.
             f.EditText("levels/level_03.json", "\"levelId\": 3",
                        "\"levelId\": " + std::string(100000, '[') + std::string(100000, ']'));
         },
         "level_03.json: /levelId/0/0"},
        {"a template 4,000 objects deep", [](DataFixture& f) { f.AddDeepTemplate(4000); },
         "effects.json: /templates/8/children/0"},
        {"a number beyond double range",
         [](DataFixture& f) { f.EditText("levels/level_03.json", "\"bounds\": 7.2", "\"bounds\": 1e309"); },
         "level_03.json: /bounds: the number 1e309"},
        {"a number for a bool",
         [](DataFixture& f) { f.Edit("levels/level_03.json", [](json& j) { j["randomEnemyCount"] = 1; }); },
         "level_03.json: /randomEnemyCount: must be true or false"},
        {"a FIFO for a level",
         [](DataFixture& f) {
             fs::remove(f.dir / "levels/level_03.json");
             ASSERT_EQ(::mkfifo((f.dir / "levels/level_03.json").c_str(), 0600), 0);
         },
         "level_03.json: is not a regular file"},
        {"the manifest a link to /dev/zero",
         [](DataFixture& f) {
             fs::remove(f.dir / "manifest.json");
             fs::create_symlink("/dev/zero", f.dir / "manifest.json");
         },
         "manifest.json: leads outside the data directory"},
        // Layers are a set of 255 for the whole program: in a process of its own here.
        {"300 layers",
         [](DataFixture& f) {
             // The 300 objects are siblings, one level below the root, so neither depth limit is
             // involved and the count of layers is what fails.
             f.Edit("templates/effects.json", [](json& j) {
                 json many = {{"name", "Layered"}, {"children", json::array()}};
                 // With 300 names the limit of 255 is passed whatever layers the other data
                 // already uses. Which child passes it depends on those, so the expected message
                 // starts at "/layer" and leaves out the index.
                 for (int i = 0; i < 300; ++i)
                     many["children"].push_back(
                         {{"name", "L" + std::to_string(i)}, {"layer", "layer-" + std::to_string(i)}});
                 j["templates"].push_back(many);
             });
         },
         "/layer: more than 255 distinct layers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.breakIt(*this);
        // The timeout turns a hang into a failure (status 124) rather than a stuck suite.
        const std::string cmd = "timeout 60 " + std::string(THRONG_BINARY) + " --validate-data --data " + dir.string() +
                                " >/dev/null 2>" + (root / "err.txt").string();
        // system returns a wait status and not the exit code, so the macros below have to decode
        // it.
        const int status = std::system(cmd.c_str());
        const std::string err = [&] {
            std::ifstream in(root / "err.txt");
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }();
        // WEXITSTATUS means something only after a normal exit, hence this check first. It is an
        // ASSERT, so an abnormal end also skips the entries that follow.
        ASSERT_TRUE(WIFEXITED(status)) << "killed by a signal\n" << err;
        EXPECT_EQ(WEXITSTATUS(status), 2) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// Two files are broken in different ways, and both must be reported, which shows that loading goes
// on after the first bad file. Starting a game must refuse the data in the same way as asking for
// validation.
TEST_F(DataFixture, ValidationListsEveryErrorAndTheGameRefusesToStart) {
    Edit("levels/level_02.json", [](json& j) { j.erase("bounds"); });
    Edit("levels/level_09.json", [](json& j) { j["neutralsCount"] = -4; });
    Content::DataErrors errors;
    EXPECT_FALSE(Load(errors));
    // A lower bound, because one edit may lead to more than one error.
    EXPECT_GE(errors.size(), 2u);

    // Returns the exit code and the error output, with -1 for a process that did not exit
    // normally, which cannot be mistaken for the expected 2. The settings file is placed in the
    // temporary root, so a run does not use one from elsewhere.
    auto run = [&](const std::string& args) {
        const std::string cmd = std::string(THRONG_BINARY) + " " + args + " --data " + dir.string() + " --settings " +
                                (root / "s.json").string() + " >" + (root / "out.txt").string() + " 2>" +
                                (root / "err.txt").string();
        int status = std::system(cmd.c_str());
        std::ifstream in(root / "err.txt");
        // The extra parentheses around the first iterator matter: without them the line would
        // declare a function instead of a string.
        std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, err);
    };
    for (const char* args : {"--validate-data", "--headless --frames 5"}) {
        SCOPED_TRACE(args);
        auto [status, err] = run(args);
        EXPECT_EQ(status, 2);
        EXPECT_NE(err.find("level_02.json: /bounds: missing"), std::string::npos) << err;
        EXPECT_NE(err.find("level_09.json: /neutralsCount: must be ≥ 0, is -4"), std::string::npos) << err;
    }
    // The shell truncates out.txt at every run, so this looks at the last one, the headless run.
    std::ifstream out(root / "out.txt");
    EXPECT_EQ(out.peek(), std::ifstream::traits_type::eof());  // no summary: nothing ran
}

// A palette that breaks one colour rule is refused, naming the level and the
// two colours; the first level of the list is edited so that it is the first
// to meet the problem whatever the other levels place.
TEST_F(DataFixture, CrowdColoursThatLookAlikeAreRefused) {
    // The return type is spelled out because a plain lambda would return a copy, and the colours
    // and banners set through it would be lost.
    auto setup = [](json& scene) -> json& { return Behaviour(SceneObject(scene, "GameSetup"), "GameSetupProvider"); };
    // Reads the list anew at each call, so it follows the current copy of the data. The get makes
    // a string of its own before the temporary document is gone.
    auto firstLevel = [](DataFixture& f) { return f.Read("levels/lists.json")["levelsRandom"][0].get<std::string>(); };
    // The first level places exactly `rivals` rival crowds, so it uses colours 0 .. rivals.
    auto rivals = [&](DataFixture& f, int count) {
        // Turning the random count off makes the fixed counts apply. All rivals go to the first
        // type, so a count of 15 gives 15 crowds and uses colours 0 to 15.
        f.Edit(firstLevel(f), [&](json& j) {
            j["randomEnemyCount"] = false;
            j["enemyCount"] = json::array({count, 0, 0});
        });
    };
    auto colour = [&](DataFixture& f, int id, json value) {
        f.Edit("scenes/game.json", [&](json& j) { setup(j)["colors"][id] = value; });
    };
    auto banner = [&](DataFixture& f, int id, json value) {
        f.Edit("scenes/game.json", [&](json& j) { setup(j)["banners"][id] = value; });
    };
    struct Case {
        const char* name;
        std::function<void(DataFixture&)> breakIt;
        std::string file;  // ends with; "" = the first level
        std::string pointer;
        std::string reason;  // contains
    };
    const Case cases[] = {
        {"two rivals of nearly one colour",
         [&](DataFixture& f) {
             rivals(f, 15);
             // The two differ by 11 in green and 10 in blue. Raising the rivals to 15 first makes
             // sure that both colours are placed in this level.
             colour(f, 2, {255, 100, 10, 255});  // next to colour 1, [255, 111, 0]
         },
         "", "/enemyCount", "crowd colours 1 [255, 111, 0] and 2 [255, 100, 10]"},
        {"a white rival among the neutrals",
         [&](DataFixture& f) {
             rivals(f, 15);
             colour(f, 5, {245, 245, 245, 255});
         },
         "", "/enemyCount", "crowd colour 5 [245, 245, 245] ("},
        {"a white rival among the neutrals, the reason",
         [&](DataFixture& f) {
             // The same damage as the entry before, checking the other end of the message. The
             // measured distance stands between the two parts, and splitting the check keeps that
             // number out of the expectation.
             rivals(f, 15);
             colour(f, 5, {245, 245, 245, 255});
         },
         "", "/enemyCount", "from the neutrals' clothing (template \"Neutral\") [214, 209, 194], needs at least 25"},
        {"a green rival on the meadow",
         [&](DataFixture& f) {
             rivals(f, 15);
             colour(f, 3, {110, 190, 80, 255});
         },
         "", "/enemyCount", "crowd colour 3 [110, 190, 80]"},
        {"a sand-coloured rival on the stone ground",
         [&](DataFixture& f) {
             rivals(f, 15);
             colour(f, 4, {190, 170, 130, 255});
         },
         "", "/enemyCount", "from the ground of EnvironmentLater"},
        {"look-alikes to a colour-blind player under one banner",
         [&](DataFixture& f) {
             rivals(f, 15);
             // Blue and purple: 22 apart to most players, under 5 without green cones.
             colour(f, 0, {30, 110, 240, 255});
             colour(f, 5, {145, 60, 205, 255});
             // Sharing a banner is part of the case: the shape can no longer tell the two crowds
             // apart, so the colours have to do it alone.
             banner(f, 5, "bannerSquare");
             banner(f, 0, "bannerSquare");
         },
         "", "/enemyCount", "under deuteranopia crowd colours 0 [30, 110, 240] and 5 [145, 60, 205]"},
        {"a random count reaches one below its maximum",
         [&](DataFixture& f) {
             f.Edit(firstLevel(f), [](json& j) {
                 j["randomEnemyCount"] = true;
                 j["enemyCountMin"] = 14;
                 j["enemyCountMax"] = 16;  // 15 rivals at most: colours 0 to 15
             });
             // The draw from [14, 16) gives 14 or 15, and colour 15 is placed only with 15 rivals.
             // A check made for the minimum would stop at colour 14 and miss it. As the count is
             // random, the error is expected at enemyCountMax and not at enemyCount.
             colour(f, 15, {246, 246, 246, 255});
         },
         "", "/enemyCountMax", "crowd colour 15 [246, 246, 246]"},
        {"a banner the renderer has not", [&](DataFixture& f) { banner(f, 3, "bannerDragon"); }, "scenes/game.json",
         "/objects/1/behaviours/0/banners/3", "no shape named \"bannerDragon\""},
        {"banners with a leader that cannot show one",
         [&](DataFixture& f) {
             f.Edit("templates/crowds.json", [](json& j) {
                 auto& body = j["templates"][1]["children"][0]["children"];
                 // Removes the last child, which must be the "Banner". A child added after it in
                 // crowds.json would be removed instead, and the expected error would not appear.
                 body.erase(body.size() - 1);
             });
         },
         "templates/crowds.json", "/templates/1/children/0", "needs a child \"Banner\" with a mesh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.breakIt(*this);
        // Looked up after the copy has been renewed. None of the entries edits levels/lists.json,
        // so this is the same level that their functions changed.
        const std::string file = c.file.empty() ? firstLevel(*this) : c.file;
        Content::DataErrors errors;
        EXPECT_FALSE(Load(errors));
        bool found = false;
        // Here the pointer must be equal as a whole; this table has no shortened pointers.
        for (const auto& e : errors)
            found |= e.file.size() >= file.size() &&
                     e.file.compare(e.file.size() - file.size(), file.size(), file) == 0 && e.pointer == c.pointer &&
                     e.reason.find(c.reason) != std::string::npos;
        std::string all;
        for (const auto& e : errors) all += "\n  " + e.ToString();
        EXPECT_TRUE(found) << "errors were:" << all;
    }
}

// The colours a level cannot place are not held against it: the draw from
// [min, max) never gives max, and a level with fewer crowds uses fewer colours.
TEST_F(DataFixture, OnlyTheColoursALevelCanPlaceAreChecked) {
    const std::string first = Read("levels/lists.json")["levelsRandom"][0].get<std::string>();
    // The draw from [2, 3) can only give 2, so colour 3 is the first one this level cannot place.
    Edit(first, [](json& j) {
        j["randomEnemyCount"] = true;
        j["enemyCountMin"] = 2;
        j["enemyCountMax"] = 3;  // 2 rivals: colours 0 to 2
    });
    Edit("scenes/game.json", [](json& j) {
        // Nearly white, so it comes too close to the neutrals' clothing wherever colour 3 is
        // placed.
        Behaviour(SceneObject(j, "GameSetup"), "GameSetupProvider")["colors"][3] = {246, 246, 246, 255};
    });
    Content::DataErrors errors;
    EXPECT_FALSE(Load(errors));  // other levels do place colour 3
    // Every error must come from another level and concern colour 3. That shows both that the
    // first level is left alone and that the edit upsets nothing else.
    for (const auto& e : errors) {
        SCOPED_TRACE(e.ToString());
        EXPECT_EQ(e.file.find(first), std::string::npos);
        // Searches without the words in front, so that it fits a message about this colour alone
        // as well as one that names it second in a pair.
        EXPECT_NE(e.reason.find("3 [246, 246, 246]"), std::string::npos);
    }
}
