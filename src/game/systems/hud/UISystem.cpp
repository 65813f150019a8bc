/*
 * Turns the crowds' records into captions, floating labels and a board sorted by size, and shows
 * the kill total. Init looks up the camera and the kill text once, so it has to come before Run.
 * Run gathers one board row per crowd while it updates the labels, and only then sorts and places
 * the rows; pending kill events are used up last.
 */
#include "game/systems/hud/UISystem.h"

#include <algorithm>

#include "game/systems/Prefetch.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Projection.h"

namespace Ecs {

// Run takes this off the label's screen y. It grows by 3.5 per unit, so 10 units give 35 and 17
// give 59.5; from 18 units on it is a flat 87.
float UISystem::Lift(int unitsCount) { return unitsCount <= 17 ? 3.5f * static_cast<float>(unitsCount) : 87.0f; }

void UISystem::Init() {
    _cam = Platform::FindMainCamera(_engine->scene);
    if (Entity game = gameFilter.First(); !game.IsNull())
        killedText = _world->Get<GameSetupComponent>(game).killStatText;
}

void UISystem::Run() {
    Platform::Scene& scene = _engine->scene;
    std::vector<std::pair<int, ObjectRef>> rows;
    // A crowd's records and the objects they name lie apart in memory: the
    // records are asked for two steps ahead, the objects one step ahead (read
    // from the records that have arrived by then). The loop's own iterator
    // holds the filter's members in place meanwhile.
    Platform::EcsFilter& crowds = textFilter.Get();
    auto& crowdPool = _world->Pool<UnitParentComponent>();
    auto& textPool = _world->Pool<TextComponent>();
    std::size_t position = 0;
    for (Entity e : textFilter) {
        if (position + 2 * kAhead < crowds.Count()) {
            const std::uint32_t ahead = crowds.At(position + 2 * kAhead).index;
            PrefetchRecord(crowdPool.At(ahead));
            PrefetchRecord(textPool.At(ahead));
        }
        if (position + kAhead < crowds.Count()) {
            const std::uint32_t ahead = crowds.At(position + kAhead).index;
            const TextComponent& text = textPool.At(ahead);
            for (ObjectRef o : {text.textObject, text.playerNameText.object, text.playerNameBoardText.object})
                PrefetchObject(scene, o);
            PrefetchObject(scene, crowdPool.At(ahead).transform.object);
        }
        ++position;
        const UnitParentComponent& crowd = _world->Get<UnitParentComponent>(e);
        const TextComponent& text = _world->Get<TextComponent>(e);
        const int n = crowd.unitsCount;
        const std::string caption = crowd.playerName + " " + std::to_string(n);
        for (TextLabelRef label : {text.playerNameBoardText, text.playerNameText}) {
            if (auto* t = scene.Get(label.object).text()) {
                t->text = caption;
                t->color = crowd.playerColor;
            }
        }
        // Without a camera the captions and the board are still updated; only the floating label
        // stays where it was.
        if (!_cam.IsNull() && scene.Exists(_cam)) {
            const Vec3 p = scene.WorldPosition(crowd.transform.object);
            const Vec3 s = Platform::WorldToScreenPoint(scene, _cam, _engine->screen, p);
            scene.SetWorldPosition(text.textObject, Vec3(s.x + offset.x, s.y + offset.y - Lift(n), s.z + offset.z));
        }
        // The count goes first because the sort below compares nothing else.
        rows.emplace_back(n, text.boardObject);
    }

    // Stable: crowds of equal size keep the order they were visited in.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    int placed = 0;
    for (const auto& [count, row] : rows) {
        if (placed < kBoardRows) {
            // Needed on every run: a row that was hidden earlier may have climbed back onto the
            // board.
            scene.SetActive(row, true);
            const float m = static_cast<float>(placed);
            // The largest crowd, m = 0, sits exactly on kFirstRow; the third, m = 2, sits two
            // boardOffset steps from it.
            scene.SetLocalPosition(row, Vec3(kFirstRow.x - boardOffset.x * m, kFirstRow.y - boardOffset.y * m, 0));
            ++placed;
        } else {
            scene.SetActive(row, false);
        }
    }

    // With several events in one run, the last one visited stays on screen. Each is destroyed even
    // when there is no text to write to.
    for (Entity e : eventFilter) {
        if (scene.Exists(killedText))
            if (auto* t = scene.Get(killedText.object).text())
                t->text = std::to_string(_world->Get<PlayerKillEvent>(e).count);
        _world->Destroy(e);
    }
}

}  // namespace Ecs
