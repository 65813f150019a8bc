#include "app/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/BuiltForSize.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace App {

using Platform::Vec2;

namespace {

// How a person plays: looks at the arena a few times a second, drags a thumb's
// length, holds for a few seconds, lifts briefly.
constexpr float kLookMin = 0.2f;  // seconds between two looks
constexpr float kLookMax = 0.4f;
constexpr float kDragMin = 140;  // pixels from the press point
constexpr float kDragMax = 240;
constexpr float kFingerSpeed = 2500;  // pixels per second
constexpr float kHoldMin = 3;         // seconds a press lasts
constexpr float kHoldMax = 9;
constexpr float kLiftMin = 0.12f;  // seconds the finger stays up
constexpr float kLiftMax = 0.45f;
constexpr float kAimNoise = 0.05f;  // radians either way

// The game's rules as a player learns them.
constexpr float kArenaFactor = 1.3f;       // the crowd turns back at this many times the arena size
constexpr float kRingPerUnit = 1.0f / 40;  // formation ring radius per unit
constexpr int kSweepUnits = 13;            // a sword crowd this big overruns what it touches
constexpr float kSweepPerUnit = 0.018f;    // reach of the overrun per unit
constexpr int kHuntingUnits = 4;           // a rival this big comes after the player
constexpr float kSwordLunge = 1.0f;        // world units a sword crowd's dash closes before it can be answered
constexpr float kMissChance = 0.4f;

// Judgement.
constexpr float kAttackAdvantage = 2.5f;  // strength ratio at which a crowd is worth attacking
constexpr float kPatienceSeconds = 40;    // without gain before boldness starts to grow...
constexpr float kDespairSeconds = 100;    // ... until anything is attacked, win or lose
// With one rival left nobody else will wear it down: circling it gets nowhere.
constexpr float kLastRivalPatience = 8;  // seconds without a death before boldness grows...
constexpr float kLastRivalDespair = 30;  // ... until it is attacked whatever its strength
constexpr float kFearAdvantage = 2.5f;   // below this a crowd is kept away from
constexpr float kSafetyMargin = 0.5f;    // world units beyond a threat's reach
constexpr float kEdgeMargin = 0.6f;      // world units inside the turning circle
constexpr float kKeepGoal = 1.35f;       // a goal already chosen counts this much more
constexpr float kKiteClearance = 0.3f;   // world units kept beyond a slower crowd's reach when shooting it
constexpr float kKiteWindow = 0.3f;      // the band of distances that must be left to shoot from
constexpr float kKiteAdvantage = 0.3f;   // weaker than this, even a crowd that cannot reach back is left alone
constexpr int kHeadings = 32;
constexpr float kNeighbourhood = 1.5f;    // world units around a neutral that count as its group
constexpr float kNeighbourValue = 0.25f;  // each neutral of the group adds this share

float MissChance(int attacker, int target) {
    const bool misses =
        (attacker == 0 && target == 2) || (attacker == 1 && target == 0) || (attacker == 2 && target == 1);
    return misses ? kMissChance : 0.0f;
}

bool Sweeps(const CrowdView& c) { return c.unitType == 0 && c.units >= kSweepUnits; }

float Ring(const CrowdView& c) { return static_cast<float>(c.units) * kRingPerUnit; }

// Damage per second a lands on b, shields aside.
float Punch(const CrowdView& a, const CrowdView& b) { return a.damageRate * (1 - MissChance(a.unitType, b.unitType)); }

// How much stronger a is than b in a stand-up fight: with every unit shooting
// at once, a fight is won by damage rate times health, not by either alone.
float Advantage(const CrowdView& a, const CrowdView& b) {
    constexpr float kTiny = 1e-3f;
    float pa = Punch(a, b);
    float pb = Punch(b, a);
    // A shield makes every attack on its crowd miss while it lasts: over a fight
    // as long as the quicker side takes to win, it saves its share of that time.
    const float fight = std::min(b.health / (pa + kTiny), a.health / (pb + kTiny));
    if (b.shielded) pa *= std::max(0.0f, 1 - b.shieldLeft / (fight + kTiny));
    if (a.shielded) pb *= std::max(0.0f, 1 - a.shieldLeft / (fight + kTiny));
    float sa = pa * a.health;
    float sb = pb * b.health;
    // The overrun takes a point from every unit each frame, shield or not: it
    // decides the fight against a crowd that cannot overrun back. Two crowds
    // that both overrun wipe each other out in the same frames.
    if (Sweeps(a) && !Sweeps(b)) sa = 6 * a.damageRate * a.health;
    if (Sweeps(b) && !Sweeps(a)) sb = 6 * b.damageRate * b.health;
    return (sa + kTiny) / (sb + kTiny);
}

Vec2 Flat(Vec3 v) { return Vec2(v.x, v.z); }
Vec3 Ground(Vec2 v) { return Vec3(v.x, 0, v.y); }

Vec2 Normalized(Vec2 v) {
    const float length = glm::length(v);
    return length > 1e-6f ? v / length : Vec2(0, 0);
}

Vec2 Rotated(Vec2 v, float radians) {
    const float c = Platform::Cos(radians);
    const float s = Platform::Sin(radians);
    return Vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// Where a walker at q moving at v meets a crowd leaving p at speed s, near enough.
Vec2 Intercept(Vec2 p, float s, Vec2 q, Vec2 v) {
    if (s <= 0) return q;
    float t = glm::length(q - p) / s;
    for (int i = 0; i < 2; ++i) t = glm::length(q + v * t - p) / s;
    return q + v * std::min(t, 2.0f);
}

Vec2 InsideCircle(Vec2 p, float radius) {
    const float length = glm::length(p);
    return length > radius && length > 0 ? p * (radius / length) : p;
}

std::uint64_t KeyOf(Platform::Entity e) { return (std::uint64_t{e.index} << 32) | e.generation; }
std::uint64_t KeyOf(Platform::ObjectRef o) {
    return (std::uint64_t{1} << 63) | (std::uint64_t{o.index} << 32) | o.generation;
}

}  // namespace

struct AutoplayBot::Rival {
    const CrowdView* crowd = nullptr;
    float advantage = 0;  // how much stronger the player's crowd is in a stand-up fight
    bool kite = false;    // it can be shot from beyond its reach, and it cannot catch up
    float standOff = 0;   // world units between the leaders to shoot from
    bool prey = false;    // worth attacking
};

struct AutoplayBot::Threat {
    Vec2 position;
    Vec2 velocity;
    float speed = 0;
    bool hunts = false;  // comes after the player's crowd
    float weight = 0;    // how much stronger it is
    float radius = 0;    // world units from its leader that are unsafe
};

AutoplayBot::AutoplayBot(std::uint64_t seed) : random_(seed ^ 0x9e3779b97f4a7c15ull) {}

Platform::PointerState AutoplayBot::Sample(double time) {
    const double dt = std::max(0.0, time - lastSample_);
    lastSample_ = time;
    const bool wasHeld = held_;
    if (engine_ && time >= nextLook_) {
        Look(time);
        nextLook_ = time + random_.Range(kLookMin, kLookMax);
    }
    // The press is reported where it landed; the finger moves from the next frame on.
    if (wasHeld && held_ && !pressed_) {
        const Vec2 to = fingerGoal_ - finger_;
        const float step = kFingerSpeed * static_cast<float>(dt);
        finger_ = glm::length(to) <= step ? fingerGoal_ : finger_ + Normalized(to) * step;
    }
    Platform::PointerState state;
    state.held = held_;
    state.downThisFrame = pressed_;
    state.position = finger_;
    pressed_ = false;
    return state;
}

void AutoplayBot::Look(double time) {
    Platform::EcsWorld* world = FindGameWorld(*engine_, controller_);
    if (!world) {
        if (held_) Lift(time);
        hasGoal_ = false;
        return;
    }
    const MatchView view = ReadMatch(*engine_, *world);
    if (view.playerStopped) {
        if (held_) Lift(time);
        return;
    }
    // While the crowd is being rebuilt with another unit type it has no entity:
    // the finger stays where it is and steers the new crowd when it appears.
    if (!view.player) return;

    // Rivals wearing each other down is progress too: waiting for it is worth it.
    if (view.player->units > bestUnits_ || view.rivals.size() < rivalsLeft_) lastGain_ = time;
    bestUnits_ = std::max(bestUnits_, view.player->units);
    // A unit lost on either side, or the field thinning out, is a clash.
    int rivalUnits = 0;
    for (const CrowdView& rival : view.rivals) rivalUnits += rival.units;
    if (view.rivals.size() != rivalsLeft_ || view.player->units < lastUnits_ || rivalUnits < rivalUnits_ ||
        view.kills != kills_)
        lastClash_ = time;
    lastUnits_ = view.player->units;
    rivalUnits_ = rivalUnits;
    kills_ = view.kills;
    rivalsLeft_ = view.rivals.size();

    const Vec2 heading = Plan(view, time);
    if (!held_) {
        if (time >= pressAt_) Press(time, heading);
        return;
    }
    if (time >= liftAt_) {
        Lift(time);
        return;
    }
    fingerGoal_ = anchor_ + heading * dragRadius_;
}

void AutoplayBot::Press(double time, Vec2 heading) {
    // The phone the interface is made for, whatever the window: only the drag's
    // direction steers, and the same pixels on every screen play the same match.
    const Vec2 screen = engine_->canvasReference;
    dragRadius_ = random_.Range(kDragMin, kDragMax);
    // A thumb rests in the lower half of a phone held upright, clear of the edges.
    const float margin = dragRadius_ + 30;
    const float x = random_.Range(std::min(margin, screen.x / 2), std::max(screen.x - margin, screen.x / 2));
    const float y = random_.Range(std::min(margin, screen.y / 2), std::max(screen.y * 0.5f, margin));
    anchor_ = Vec2(x, y);
    finger_ = anchor_;
    fingerGoal_ = anchor_ + heading * dragRadius_;
    held_ = true;
    pressed_ = true;
    liftAt_ = time + random_.Range(kHoldMin, kHoldMax);
}

void AutoplayBot::Lift(double time) {
    held_ = false;
    pressed_ = false;
    pressAt_ = time + random_.Range(kLiftMin, kLiftMax);
}

Vec2 AutoplayBot::Plan(const MatchView& view, double time) {
    const CrowdView& me = *view.player;
    const Vec2 p = Flat(me.position);
    const float s = std::max(me.speed, 0.1f);
    const float limit = view.bounds * kArenaFactor;

    // Someone who has waited long without gain grows bold, and in the end goes
    // for whatever is left rather than run for ever.
    const float waited = static_cast<float>(time - lastGain_);
    float boldness = std::clamp((waited - kPatienceSeconds) / (kDespairSeconds - kPatienceSeconds), 0.0f, 1.0f);
    if (view.rivals.size() == 1) {
        const float quiet = static_cast<float>(time - lastClash_);
        boldness = std::max(
            boldness, std::clamp((quiet - kLastRivalPatience) / (kLastRivalDespair - kLastRivalPatience), 0.0f, 1.0f));
    }
    const float attackAdvantage = kAttackAdvantage * (1 - boldness);
    const float fearAdvantage = std::min(kFearAdvantage, attackAdvantage);

    std::vector<Rival> rivals;
    std::vector<Threat> threats;
    for (const CrowdView& crowd : view.rivals) {
        Rival r{&crowd, Advantage(me, crowd)};
        const float rings = Ring(me) + Ring(crowd);
        const float sweep = Sweeps(crowd) ? static_cast<float>(crowd.units) * kSweepPerUnit : 0.0f;
        // A sword crowd that has touched another lunges at the next leader right ahead of it.
        const float lunge = crowd.unitType == 0 ? kSwordLunge : 0.0f;
        // Outranging a slower crowd, keep to where our shots reach and theirs do not.
        const float nearest = lunge + std::max(sweep + kKiteClearance, crowd.reach + rings + kKiteClearance);
        const float farthest = me.reach + rings - kKiteClearance / 2;
        r.kite = me.speed > crowd.speed && farthest - nearest > kKiteWindow;
        if (r.kite) r.standOff = (nearest + farthest) / 2;
        r.prey = r.advantage >= attackAdvantage || (r.kite && r.advantage >= kKiteAdvantage);
        rivals.push_back(r);

        if (r.advantage >= fearAdvantage) continue;
        Threat t;
        t.position = Flat(crowd.position);
        t.velocity = Flat(crowd.velocity);
        t.speed = crowd.speed;
        t.hunts = crowd.units >= kHuntingUnits;
        // A crowd that would win easily weighs most; one nearly even, a little.
        t.weight = std::clamp(fearAdvantage / std::max(r.advantage, 0.05f) - 0.5f, 0.3f, 4.0f);
        t.radius = r.kite ? nearest : crowd.reach + rings + sweep + kSafetyMargin;
        threats.push_back(t);
    }

    const std::optional<Goal> goal = ChooseGoal(view, rivals, threats);
    hasGoal_ = goal.has_value();
    if (goal) goal_ = *goal;
    Vec2 desired;
    if (goal) {
        desired = Normalized(Flat(goal->point) - p);
    } else {
        // Nothing worth having: circle the middle of the arena, where things turn up.
        const Vec2 round = glm::length(p) > 0.1f ? Rotated(p, 1.0f) : Vec2(1, 0);
        desired = Normalized(InsideCircle(round, 0.45f * limit) - p);
    }

    // Change-type pick-ups that would make the crowd weaker are walked round:
    // touching one is not undone.
    std::vector<Vec2> obstacles;
    for (const PickupView& pickup : view.pickups)
        if (pickup.kind == PickupKind::ChangeType && pickup.unitType != me.unitType &&
            !(goal && goal->aim == Aim::Pickup && goal->key == KeyOf(pickup.object)))
            obstacles.push_back(Flat(pickup.position));

    // Try headings all round and take the one that best serves the goal while
    // keeping clear of stronger crowds, the arena's edge and unwanted pick-ups.
    constexpr float kTimes[] = {0.2f, 0.45f, 0.75f, 1.1f, 1.6f};
    constexpr float kTimeWeights[] = {1.0f, 0.9f, 0.75f, 0.55f, 0.4f};
    float bestScore = -std::numeric_limits<float>::infinity();
    Vec2 best = desired;
    for (int i = 0; i <= kHeadings; ++i) {
        const Vec2 u =
            i == kHeadings ? desired : Rotated(Vec2(1, 0), 2 * 3.14159265f * static_cast<float>(i) / kHeadings);
        if (glm::length(u) < 0.5f) continue;
        float score = glm::dot(u, desired) * 1.5f;
        for (std::size_t k = 0; k < std::size(kTimes); ++k) {
            const float t = kTimes[k];
            Vec2 at = p + u * s * t;
            // Held against the turning circle the crowd stands still.
            if (glm::length(at) >= limit - 0.05f) {
                at = InsideCircle(at, limit - 0.05f);
                score -= 0.4f * kTimeWeights[k];
            }
            const float edge = glm::length(at) - (limit - kEdgeMargin);
            if (edge > 0) score -= 0.8f * edge * kTimeWeights[k];
            for (const Threat& threat : threats) {
                const Vec2 toMe = Normalized(p - threat.position);
                const Vec2 them = threat.position + (threat.hunts ? toMe * threat.speed : threat.velocity) * t;
                const float closeness = std::max(0.0f, 1 - glm::length(at - them) / threat.radius);
                score -= 3.0f * threat.weight * closeness * closeness * kTimeWeights[k];
            }
            for (Vec2 o : obstacles)
                if (glm::length(at - o) < 0.4f) score -= 2.0f * kTimeWeights[k];
        }
        if (score > bestScore) {
            bestScore = score;
            best = u;
        }
    }
    if (trace) {
        static const char* const kAims[] = {"roam", "recruit", "pickup", "carrier", "attack"};
        trace << "t=" << time << " at (" << p.x << ", " << p.y << ") units " << me.units << " goes for "
              << (goal ? kAims[static_cast<int>(goal->aim)] : "nothing");
        if (goal) trace << " at (" << goal->point.x << ", " << goal->point.z << ")";
        trace << " threats " << threats.size() << " heading (" << best.x << ", " << best.y << ")\n";
    }
    // A thumb is not exact.
    return Rotated(best, random_.Range(-kAimNoise, kAimNoise));
}

std::optional<AutoplayBot::Goal> AutoplayBot::ChooseGoal(const MatchView& view, const std::vector<Rival>& rivals,
                                                         const std::vector<Threat>& threats) {
    const CrowdView& me = *view.player;
    const Vec2 p = Flat(me.position);
    const float s = std::max(me.speed, 0.1f);
    const float limit = view.bounds * kArenaFactor;
    const float reachable = limit - 0.3f;

    // Unsafe ground near a goal makes it worth less, the more the stronger crowd is.
    const auto danger = [&](Vec2 at) {
        float d = 0;
        for (const Threat& t : threats) {
            const float closeness = std::max(0.0f, 1 - glm::length(at - t.position) / (t.radius + 1.5f));
            d += t.weight * closeness;
        }
        return d;
    };

    std::optional<Goal> best;
    float bestUtility = 0;
    const auto consider = [&](Aim aim, std::uint64_t key, Vec2 point, float value) {
        point = InsideCircle(point, reachable);
        const float eta = glm::length(point - p) / s;
        float utility = value / (eta + 1.0f) - 0.6f * danger(point);
        if (hasGoal_ && goal_.aim == aim && goal_.key == key) utility *= utility > 0 ? kKeepGoal : 1 / kKeepGoal;
        if (utility > bestUtility) {
            bestUtility = utility;
            best = Goal{aim, key, Ground(point), value};
        }
    };

    // Small crowds live by recruiting; a neutral with others around it is worth
    // more, for the crowd picks them up one after another.
    const float neutralValue = me.units < 12 ? 1.2f : 0.8f;
    for (const WalkerView& n : view.neutrals) {
        int neighbours = 0;
        for (const WalkerView& other : view.neutrals)
            if (&other != &n && glm::length(Flat(other.position - n.position)) < kNeighbourhood) ++neighbours;
        const float value = neutralValue * (1 + kNeighbourValue * static_cast<float>(std::min(neighbours, 4)));
        consider(Aim::Recruit, KeyOf(n.entity), Intercept(p, s, Flat(n.position), Flat(n.velocity)), value);
    }

    // A carrier falls to the crowd's units as it passes and leaves a pick-up.
    for (const WalkerView& c : view.carriers)
        consider(Aim::Carrier, KeyOf(c.entity), Intercept(p, s, Flat(c.position), Flat(c.velocity)), 1.4f);

    bool nearThreat = false;
    for (const Threat& t : threats) nearThreat = nearThreat || glm::length(t.position - p) < t.radius + 3;
    bool anyPrey = false;
    for (const Rival& r : rivals) anyPrey = anyPrey || r.prey;

    for (const PickupView& pickup : view.pickups) {
        float value = 0;
        switch (pickup.kind) {
            case PickupKind::Speed: value = 0.8f; break;
            case PickupKind::Shield: value = nearThreat ? 3.0f : 1.8f; break;
            case PickupKind::Damage: value = anyPrey ? 2.0f : 1.2f; break;
            case PickupKind::ChangeType: {
                if (pickup.unitType == me.unitType) continue;
                // Worth taking only if the crowd would stand better against those left.
                CrowdView changed = me;
                changed.unitType = pickup.unitType;
                const CrowdView* model = nullptr;
                for (const CrowdView& rival : view.rivals)
                    if (rival.unitType == pickup.unitType) model = &rival;
                if (!model || model->units == 0) continue;
                const float perUnit = 1.0f / static_cast<float>(model->units);
                changed.damageRate = model->damageRate * perUnit * static_cast<float>(me.units);
                changed.health = model->health * perUnit * static_cast<float>(me.units);
                changed.reach = model->reach;
                float gain = 0;
                for (const CrowdView& rival : view.rivals)
                    gain += std::log(Advantage(changed, rival)) - std::log(Advantage(me, rival));
                if (gain < 0.5f) continue;
                value = std::min(3.0f, gain);
                break;
            }
        }
        consider(Aim::Pickup, KeyOf(pickup.object), Flat(pickup.position), value);
    }

    for (const Rival& r : rivals) {
        if (!r.prey) continue;
        const CrowdView& rival = *r.crowd;
        const Vec2 q = Flat(rival.position);
        // Outranging them, stand off and shoot rather than walk into their swords.
        const Vec2 point = r.kite ? q + Normalized(p - q) * r.standOff : Intercept(p, s, q, Flat(rival.velocity));
        float value = 2.0f + 0.4f * static_cast<float>(rival.units);
        if (view.rivals.size() == 1) value += 3;  // the last one wins the level
        consider(Aim::Attack, KeyOf(rival.entity), point, value);
    }
    return best;
}

}  // namespace App

THRONG_BUILT_FOR_SIZE_END
