#include "app/PictureMatch.h"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/MatchState.h"
#include "app/MatchView.h"
#include "game/components/Records.h"
#include "platform/ui/CanvasItems.h"
#include "platform/ui/Controls.h"

namespace App {

using namespace Platform;

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kFightSoldiers = 3;  // soldiers of the player's in reach that make a fight (all, when fewer)

// What one frame shows of the player's match. Read only: TryGet and Has never add a record.
struct Look {
    std::string result = "running";  // the result screen that is up, as the headless summary says it
    bool boost = false;              // a speed, shield or double-damage boost runs on the player's crowd
    int playerUnits = 0;
    int inReach = 0;  // the player's soldiers with an enemy soldier in reach
    int battle = 0;   // those, and the enemy soldiers with one of the player's in reach
};

Look LookAt(const Scene& scene, EcsWorld* world) {
    Look look;
    if (!world) return look;
    for (Entity e : world->Entities()) {
        if (const auto* setup = world->TryGet<Ecs::GameSetupComponent>(e)) {
            // With both raised in one frame the lose screen is the one that stays.
            auto shown = [&](ObjectRef ref) { return scene.Exists(ref) && scene.ActiveSelf(ref); };
            if (shown(setup->loseUI))
                look.result = "lose";
            else if (shown(setup->winUI))
                look.result = "win";
            continue;
        }
        if (const auto* crowd = world->TryGet<Ecs::UnitParentComponent>(e); crowd && world->Has<Ecs::PlayerTag>(e)) {
            look.playerUnits = crowd->unitsCount;
            const auto* speed = world->TryGet<Ecs::BoostedEvent>(e);
            const auto* shield = world->TryGet<Ecs::ShieldEvent>(e);
            const auto* damage = world->TryGet<Ecs::DamageEvent>(e);
            // A sword dash is the crowd's own lunge, not a boost it took.
            look.boost = (speed && !speed->isSwordBoost && crowd->isBoosted) || (shield && shield->boosted) ||
                         (damage && damage->boosted);
            continue;
        }
        const auto* unit = world->TryGet<Ecs::UnitComponent>(e);
        const auto* attack = world->TryGet<Ecs::AttackState>(e);
        if (!unit || !attack || attack->isNeutralAttack || !world->IsAlive(attack->attackEntity)) continue;
        const auto* target = world->TryGet<Ecs::UnitComponent>(attack->attackEntity);
        if (unit->playerId == 0) {
            ++look.inReach;
            ++look.battle;
        } else if (target && target->playerId == 0) {
            ++look.battle;
        }
    }
    return look;
}

bool IsFight(const Look& look) {
    return look.inReach > 0 && look.inReach >= std::min(kFightSoldiers, look.playerUnits);
}

const char* Awaited(Moment::Event event) {
    switch (event) {
        case Moment::Event::Win: return "a win";
        case Moment::Event::Lose: return "a loss";
        case Moment::Event::Boost: return "a boost on the player's crowd";
        case Moment::Event::Fight: return "a fight of the player's crowd";
        case Moment::Event::Battle: return "a fight of the player's crowd";
        case Moment::Event::Time: break;
    }
    return "the moment";
}

std::string Seconds(double t) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << t;
    return s.str();
}

}  // namespace

PictureMatch::PictureMatch(const Options& options, Vec2 framebuffer) : options_(options), framebuffer_(framebuffer) {
    // A picture is the same on every machine: progress starts from nothing
    // rather than from the player's settings file.
    settings_.SetInt("CurrentLevel", options.level.value_or(0));
}

bool PictureMatch::Load(std::ostream& err) {
    return host_.Init({.dataDir = options_.dataDir,
                       .seed = options_.seed,
                       .settings = &settings_,
                       .log = &log_,
                       .autoplay = options_.autoplay,
                       .drag = options_.drag,
                       .framebuffer = framebuffer_},
                      err) == 0;
}

int PictureMatch::Play(std::ostream& err) {
    Engine& engine = host_.engine();
    if (!host_.EnterScene(options_.scene, err)) return 1;
    if (!options_.at) {
        const std::int64_t frames = options_.frames.value_or(60);
        for (std::int64_t i = 0; i < frames; ++i) host_.Frame(kFrameSeconds);
        return 0;
    }
    const Moment& at = *options_.at;
    switch (at.event) {
        case Moment::Event::Time:
            PlayUntilTime(at.seconds);
            // The level loads at the end of the frame after the tap: the picture shows it, not the menu.
            if (options_.scene == "game" && engine.time.frameCount < 2) host_.Frame(kFrameSeconds);
            return 0;
        case Moment::Event::Battle: {
            std::uint64_t frame = 0, hash = 0;
            if (!FindBattle(frame, hash, err)) return 1;
            while (engine.time.frameCount < frame) host_.Frame(kFrameSeconds);
            if (StateHash(engine) != hash) {
                err << "throng: --at battle: the match played again differs from the one searched at frame " << frame
                    << "\n";
                return 1;
            }
            break;
        }
        default:
            if (!PlayToEvent(at.event, err)) return 1;
            break;
    }
    eventSeconds_ = engine.time.time;
    PlayUntilTime(engine.time.time + at.seconds);
    return 0;
}

void PictureMatch::PlayUntilTime(double seconds) {
    // As a headless run with --seconds stops.
    while (host_.engine().time.time + 1e-9 < seconds) host_.Frame(kFrameSeconds);
}

bool PictureMatch::PlayToEvent(Moment::Event event, std::ostream& err) {
    Engine& engine = host_.engine();
    const std::string at = std::string("throng: --at ") + EventName(event);
    for (;;) {
        host_.Frame(kFrameSeconds);
        const Look look = LookAt(engine.scene, FindGameWorld(engine, controller_));
        const bool seen = (event == Moment::Event::Win && look.result == "win") ||
                          (event == Moment::Event::Lose && look.result == "lose") ||
                          (event == Moment::Event::Boost && look.boost) ||
                          (event == Moment::Event::Fight && IsFight(look));
        if (seen) return true;
        if (look.result != "running") {
            err << at << ": the level was " << (look.result == "win" ? "won" : "lost") << " at "
                << Seconds(engine.time.time) << " game seconds, before " << Awaited(event) << "\n";
            return false;
        }
        if (engine.time.time >= kMomentCapSeconds) {
            err << at << ": no " << Awaited(event) << " in " << kMomentCapSeconds << " game seconds\n";
            return false;
        }
    }
}

bool PictureMatch::FindBattle(std::uint64_t& frame, std::uint64_t& hash, std::ostream& err) {
    // The match is played through once to find its biggest fight; the same
    // seed and pointer then play it again to that frame.
    PictureMatch scout(options_, framebuffer_);
    if (!scout.Load(err)) return false;
    Engine& engine = scout.engine();
    if (!scout.host_.EnterScene(options_.scene, err)) return false;
    int best = 0;
    for (;;) {
        scout.host_.Frame(kFrameSeconds);
        const Look look = LookAt(engine.scene, FindGameWorld(engine, scout.controller_));
        if (look.result != "running") break;
        if (look.battle > 0 && look.battle >= best) {
            best = look.battle;
            frame = engine.time.frameCount;
            hash = StateHash(engine);
        }
        if (engine.time.time >= kMomentCapSeconds) break;
    }
    if (best > 0) return true;
    err << "throng: --at battle: no soldier of the player's crowd came within reach of an enemy soldier before "
        << (engine.time.time >= kMomentCapSeconds ? "the cap of 600 game seconds" : "the level ended") << "\n";
    return false;
}

nlohmann::ordered_json PictureMatch::Facts() {
    using json = nlohmann::ordered_json;
    Engine& engine = host_.engine();
    json facts{{"scene", options_.scene}, {"frames", engine.time.frameCount}, {"gameSeconds", engine.time.time}};
    if (options_.at) facts["at"] = ToString(*options_.at);
    if (eventSeconds_) facts["eventSeconds"] = *eventSeconds_;
    const json summary = Summarise(engine, options_.seed, options_.level.value_or(0), 0);
    facts["result"] = summary["result"];
    facts["kills"] = summary["kills"];
    // What a player could tap now, in the order of the scene.
    json controls = json::array();
    for (ObjectRef ref : engine.scene.Objects()) {
        const SceneObject& o = engine.scene.Get(ref);
        if (o.isTemplate || !engine.scene.ActiveInHierarchy(ref)) continue;
        std::string operation;
        if (auto* b = engine.GetBehaviour<Button>(ref))
            operation = b->operation;
        else if (auto* t = engine.GetBehaviour<ToggleControl>(ref))
            operation = t->operation;
        else if (auto* f = engine.GetBehaviour<TextFieldControl>(ref))
            operation = f->operation;
        if (!operation.empty() && std::find(controls.begin(), controls.end(), operation) == controls.end())
            controls.push_back(operation);
    }
    facts["controls"] = controls;
    facts["stateHash"] = summary["stateHash"];
    if (options_.scene == "game") facts["crowds"] = summary["crowds"];
    return facts;
}

}  // namespace App
