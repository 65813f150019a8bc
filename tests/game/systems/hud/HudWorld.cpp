/*
 * Builds the scene and the records that the HUD and ending tests run against. The constructor
 * creates the screen objects first, then stores references to them in one setup record, adds the
 * kill counter and the level, and registers the systems last. Crowds come later, one call each,
 * and a crowd's text record ties it to its label and board row.
 */
#include "game/systems/hud/HudWorld.h"

#include "game/systems/hud/FXSystem.h"
#include "game/systems/hud/UISystem.h"
#include "game/systems/hud/WinLoseSystem.h"

namespace HudTest {

using namespace Platform;

namespace {

ObjectRef Labelled(Engine& engine, const std::string& name, ObjectRef parent, const std::string& text) {
    ObjectRef o = engine.CreateObject({.name = name, .parent = parent});
    // The label sits on a child: the systems look for it below the object too.
    ObjectRef t = engine.CreateObject({.name = "Text", .parent = o});
    engine.scene.Get(t).Add(TextLabel{.text = text});
    return o;
}

}  // namespace

HudWorld::HudWorld() {
    ObjectRef ui = engine.CreateObject({.name = "UI"});
    engine.scene.Get(ui).Add(Canvas{});
    hud = engine.CreateObject({.name = "HUD", .parent = ui});
    labels = engine.CreateObject({.name = "Labels", .parent = hud});
    board = engine.CreateObject({.name = "Board", .parent = hud});
    killLabel = Labelled(engine, "KillCounter", hud, "0");
    // Both end screens start hidden, so a test that finds one shown knows a system switched it on.
    win = engine.CreateObject({.name = "Win", .parent = ui, .active = false});
    lose = engine.CreateObject({.name = "Lose", .parent = ui, .active = false});
    // The dash is a text no count produces, so even an expected "0" proves that the counter was
    // written.
    winKilled = Labelled(engine, "Killed", win, "-");
    winCoins = Labelled(engine, "Coins", win, "-");
    loseKilled = Labelled(engine, "Killed", lose, "-");
    loseCoins = Labelled(engine, "Coins", lose, "-");

    // Looking along +z from behind the arena, level with it.
    camera = engine.CreateObject({.name = "Camera", .localPosition = Vec3(0, 0, -10)});
    engine.scene.Get(camera).Add(Camera{});

    setup = world.NewEntity();
    auto& game = world.Get<Ecs::GameSetupComponent>(setup);
    game.gamePlayUI = hud;
    game.winUI = win;
    game.loseUI = lose;
    game.killedText = {winKilled, loseKilled};
    game.coinsText = {winCoins, loseCoins};
    game.killStatText = TextLabelRef{engine.scene.FirstInSubtree<TextLabel>(killLabel)};
    game.UIParent = TransformRef{labels};
    game.boardParent = TransformRef{board};

    killCounter = world.NewEntity();
    // Called for its effect: the new entity gains the record that SetKills later writes to.
    world.Get<Ecs::PlayerKillsComponent>(killCounter);
    level = AddLevel();
    levelObject = world.Get<Ecs::LevelControllerComponent>(level).levelObject;

    Add<Ecs::UISystem>();
    Add<Ecs::FXSystem>();
    Add<Ecs::WinLoseSystem>();
}

// Label and row start empty and are filled by the next run. Crowds share playerId 0, so tests tell
// them apart by name and by the returned handles.
Crowd HudWorld::AddCrowd(const std::string& name, int units, Vec3 at, bool player) {
    Crowd c;
    const TestSupport::Crowd built = AddLeader(
        {.units = units, .playerId = 0, .player = player, .at = at, .direction = Vec3(1, 0, 0), .name = name});
    c.leader = built.leader;
    c.label = Labelled(engine, name + "Label", labels, "");
    c.row = Labelled(engine, name + "Row", board, "");
    c.entity = built.entity;
    auto& crowd = world.Get<Ecs::UnitParentComponent>(c.entity);
    crowd.playerName = name;
    // Quarter steps are exact in a float, so tests can compare the colour with plain equality.
    crowd.playerColor = Color{0.25f, 0.5f, 0.75f, 1};
    auto& text = world.Get<Ecs::TextComponent>(c.entity);
    text.textObject = c.label;
    text.boardObject = c.row;
    text.playerNameText = TextLabelRef{engine.scene.FirstInSubtree<TextLabel>(c.label)};
    text.playerNameBoardText = TextLabelRef{engine.scene.FirstInSubtree<TextLabel>(c.row)};
    return c;
}

// Changes the recorded count alone; no unit objects are added or removed to match it.
void HudWorld::SetUnits(const Crowd& crowd, int units) {
    world.Get<Ecs::UnitParentComponent>(crowd.entity).unitsCount = units;
}

}  // namespace HudTest
