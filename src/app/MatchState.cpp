/*
 * Finds the game's entity world from the engine, then reads the result, kills, crowds and hash out
 * of it and the scene; it also taps controls in the player's place. Having no world is a normal
 * case, as in the menu: the result is then "running", the kills are 0 and the hash covers the
 * scene alone. Summarise finds the world once and hands it to MatchResult and PlayerKills, while
 * StateHash looks it up for itself.
 */
#include "app/MatchState.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/MatchView.h"
#include "platform/BuiltForSize.h"
#include "content/SoundData.h"
#include "game/components/Records.h"
#include "platform/ui/Controls.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace App {

using namespace Platform;

namespace {

std::string Hex(std::uint64_t v) {
    // Sixteen digits with leading zeros plus the closing NUL, so 255 gives "00000000000000ff".
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(v));
    return hex;
}

EcsWorld* GameWorld(Engine& engine) {
    BehaviourRef cache;
    return FindGameWorld(engine, cache);
}

}  // namespace

bool TapControl(Engine& engine, std::string_view operation) {
    for (ObjectRef ref : engine.scene.Objects()) {
        const SceneObject& o = engine.scene.Get(ref);
        if (o.isTemplate || !engine.scene.ActiveInHierarchy(ref)) continue;
        if (auto* button = engine.GetBehaviour<Button>(ref); button && button->operation == operation) {
            // Returns straight after the tap, so the loop does not go on over a scene the tap may
            // have changed.
            DeliverTap(engine, ref);
            return true;
        }
    }
    return false;
}

std::string MatchResult(Engine& engine, EcsWorld* world) {
    // The result screen that is up says how the level went; with both raised
    // in one frame the lose screen is the one that stays.
    if (!world) return "running";
    // First gives a null entity when none holds the record; that is ruled out before Get, which
    // would add a missing record to the world.
    Entity setup = FilterOf<Ecs::GameSetupComponent>(*world).First();
    if (setup.IsNull()) return "running";
    const auto& game = world->Get<Ecs::GameSetupComponent>(setup);
    auto shown = [&](ObjectRef ref) { return engine.scene.Exists(ref) && engine.scene.ActiveSelf(ref); };
    if (shown(game.loseUI)) return "lose";
    if (shown(game.winUI)) return "win";
    return "running";
}

std::string MatchResult(Engine& engine) { return MatchResult(engine, GameWorld(engine)); }

int PlayerKills(EcsWorld* world) {
    if (!world) return 0;
    Entity counter = FilterOf<Ecs::PlayerKillsComponent>(*world).First();
    return counter.IsNull() ? 0 : world->Get<Ecs::PlayerKillsComponent>(counter).count;
}

std::uint64_t StateHash(Engine& engine) {
    StateHasher h;
    // World first, then scene, into one hasher: a recorded hash can only be compared with one
    // gathered in the same order.
    if (EcsWorld* world = GameWorld(engine)) world->Hash(h);
    engine.HashScene(h);
    return h.Value();
}

nlohmann::ordered_json Summarise(Engine& engine, std::uint64_t seed, int level, double wallSeconds) {
    using json = nlohmann::ordered_json;
    json crowds = json::array();
    int neutrals = 0;
    EcsWorld* world = GameWorld(engine);
    if (world) {
        for (Entity e : FilterOf<Ecs::UnitParentComponent>(*world)) {
            const auto& crowd = world->Get<Ecs::UnitParentComponent>(e);
            // A crowd whose object is gone still gets its entry, placed at the origin.
            Vec3 pos =
                engine.scene.Exists(crowd.transform) ? engine.scene.WorldPosition(crowd.transform.object) : Vec3(0);
            crowds.push_back({{"id", crowd.playerId},
                              {"name", crowd.playerName},
                              {"unitType", crowd.unitType},
                              {"units", crowd.unitsCount},
                              {"pos", {pos.x, pos.y, pos.z}}});
        }
        // A neutral with health is a power-up carrier and is left out, the same split ReadMatch
        // makes.
        for (Entity e : FilterOf<Ecs::NeutralTag>(*world))
            if (!world->Has<Ecs::HealthComponent>(e)) ++neutrals;
    }
    json stats = json::object();
    // Set to 0 first so the keys are there even when nothing was counted. ordered_json keeps
    // insertion order, so the counters below overwrite these values in place and new names are
    // appended.
    for (const char* name : {"recruits", "deaths", "kills", "shots", "carriers", "pickups", "typeChanges"})
        stats[name] = 0;
    for (const auto& [name, value] : engine.telemetry.Counters()) stats[name] = value;
    // Every effect the game has, by the times it was asked for (heard or not).
    for (const std::string& name : Content::SoundNames()) stats["sound." + name] = 0;
    for (const auto& [name, count] : engine.soundsPlayed().Counts()) stats["sound." + name] = count;
    return json{{"seed", seed},
                {"level", level},
                {"frames", engine.time.frameCount},
                {"gameSeconds", engine.time.time},
                {"wallSeconds", wallSeconds},
                {"result", MatchResult(engine, world)},
                {"kills", PlayerKills(world)},
                {"crowds", crowds},
                {"neutrals", neutrals},
                {"stats", stats},
                {"stateHash", Hex(StateHash(engine))}};
}

}  // namespace App

THRONG_BUILT_FOR_SIZE_END
