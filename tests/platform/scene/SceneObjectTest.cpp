#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <type_traits>

#include "platform/StateHash.h"
#include "platform/scene/Engine.h"

using namespace Platform;

namespace {

// Every part an object can carry, given to a template with values unlike the
// defaults, so a clone that shares or loses a box shows.
void GiveEveryPart(SceneObject& o) {
    o.Add(CapsuleCollider{.radius = 2});
    o.Add(SphereCollider{.radius = 3});
    o.Add(RigidBody{.kinematic = false});
    o.Add(LineRenderer{.points = {{1, 2, 3}}});
    o.Add(TextLabel{.text = "label"});
    o.Add(Animator{.states = {"Jump", "Death"}}).Play("Jump");
    o.Add(ParticleEffect{.effect = "spark"});
    o.Add(Camera{.fieldOfView = 40});
    o.Add(Canvas{.order = 2});
    o.Add(Anchor{.at = {0, 1}});
    o.Add(Panel{.size = {7, 8}});
    o.Add(Toggle{.isOn = false});
    o.Add(TextField{.text = "field"});
    o.Add(MeshRenderer{.shape = "soldierSword"});
    o.Add(Tint{.color = {1, 0, 0, 1}});
}

// One line per part: what it holds, "-" when absent.
std::string Describe(const SceneObject& o) {
    std::string s;
    auto add = [&](const char* name, const auto* part, auto show) {
        s += name;
        s += "=";
        s += part ? show(*part) : std::string("-");
        s += " ";
    };
    add("capsule", o.capsule(), [](const CapsuleCollider& p) { return std::to_string(p.radius); });
    add("sphere", o.sphere(), [](const SphereCollider& p) { return std::to_string(p.radius); });
    add("body", o.body(), [](const RigidBody& p) { return std::to_string(p.kinematic); });
    add("line", o.line(), [](const LineRenderer& p) { return std::to_string(p.points.size()); });
    add("text", o.text(), [](const TextLabel& p) { return p.text; });
    add("animator", o.animator(), [](const Animator& p) { return p.state + "/" + std::to_string(p.states.size()); });
    add("particles", o.particles(), [](const ParticleEffect& p) { return p.effect.str(); });
    add("camera", o.camera(), [](const Camera& p) { return std::to_string(p.fieldOfView); });
    add("canvas", o.canvas(), [](const Canvas& p) { return std::to_string(p.order); });
    add("anchor", o.anchor(), [](const Anchor& p) { return std::to_string(p.at.y); });
    add("panel", o.panel(), [](const Panel& p) { return std::to_string(p.size.x); });
    add("toggle", o.toggle(), [](const Toggle& p) { return std::to_string(p.isOn); });
    add("textField", o.textField(), [](const TextField& p) { return p.text; });
    add("mesh", o.mesh ? &*o.mesh : nullptr, [](const MeshRenderer& p) { return p.shape.str(); });
    add("tint", o.tint(), [](const Tint& p) { return std::to_string(p.color.r); });
    return s;
}

TEST(SceneObjectTest, AClonesPartsAreItsOwnCopies) {
    Engine engine;
    const TemplateRef shot = engine.CreateTemplate("Shot");
    GiveEveryPart(engine.scene.Get(shot.object));
    const std::string authored = Describe(engine.scene.Get(shot.object));

    const ObjectRef a = engine.Instantiate(shot);
    const ObjectRef b = engine.Instantiate(shot);
    EXPECT_EQ(Describe(engine.scene.Get(a)), authored);

    // Changing or taking away one clone's parts leaves the template and the other clone alone.
    SceneObject& first = engine.scene.Get(a);
    first.text()->text = "changed";
    first.animator()->Play("Death");
    first.particles()->effect = "smoke";
    first.tint()->color.r = 0;
    first.Remove<Camera>();
    first.Remove<Tint>();
    first.Remove<MeshRenderer>();
    EXPECT_EQ(Describe(engine.scene.Get(shot.object)), authored);
    EXPECT_EQ(Describe(engine.scene.Get(b)), authored);
    EXPECT_EQ(first.camera(), nullptr);
    EXPECT_EQ(first.tint(), nullptr);
    EXPECT_EQ(first.text()->text, "changed");
}

TEST(SceneObjectTest, PartsFoundByTypeAndByName) {
    Engine engine;
    const ObjectRef root = engine.CreateObject({.name = "Root"});
    const ObjectRef child = engine.CreateObject({.name = "Child", .parent = root});
    SceneObject& o = engine.scene.Get(child);
    EXPECT_EQ(o.Find<TextLabel>(), nullptr);  // no box yet
    o.Remove<TextLabel>();                    // nothing to take away: no box made, no harm
    EXPECT_EQ(o.Find<Panel>(), nullptr);

    o.Add(Panel{});
    EXPECT_EQ(o.Find<TextLabel>(), nullptr);  // a box, but not this part
    EXPECT_EQ(o.Find<Panel>(), o.panel());
    EXPECT_EQ(engine.scene.FirstInSubtree<TextLabel>(root), ObjectRef{});
    EXPECT_EQ(engine.scene.FirstInSubtree<Panel>(root), child);

    // Adding again replaces the part in place.
    Panel* held = o.panel();
    o.Add(Panel{.size = {1, 2}});
    EXPECT_EQ(o.panel(), held);
    EXPECT_EQ(o.panel()->size, Vec2(1, 2));
}

TEST(SceneObjectTest, NamesTagsAndLayersReadAsTheirStrings) {
    Engine engine;
    const ObjectRef a = engine.CreateObject({.name = "Unit", .tag = "Player", .layer = "Units"});
    const ObjectRef b = engine.CreateObject({.name = std::string("Un") + "it"});
    const SceneObject& oa = engine.scene.Get(a);
    SceneObject& ob = engine.scene.Get(b);
    EXPECT_EQ(oa.name, ob.name);  // kept once, however they were made
    EXPECT_EQ(oa.name, "Unit");
    EXPECT_EQ(oa.name, std::string("Unit"));
    EXPECT_EQ(ob.tag, "");
    EXPECT_TRUE(ob.tag.empty());
    EXPECT_EQ(ob.layer, "Default");
    EXPECT_FALSE(oa.tag == ob.tag);
    ob.tag = "Player";
    EXPECT_EQ(oa.tag, ob.tag);
    EXPECT_EQ("pickup." + oa.tag, "pickup.Player");

    // The scene's hash reads the name as a string: the same as hashing the string.
    Engine other;
    other.CreateObject({.name = "Unit", .tag = "Enemy"});
    StateHasher mine, theirs;
    Engine single;
    const ObjectRef only = single.CreateObject({.name = "Unit", .tag = "Player", .layer = "Units"});
    single.scene.Hash(mine);
    other.scene.Hash(theirs);
    EXPECT_EQ(mine.Value(), theirs.Value());  // tags and layers are not hashed; names are
    ASSERT_EQ(single.scene.ObjectCount(), 1u);
    StateHasher byHand;
    HashValue(byHand, only);
    HashValue(byHand, std::string("Unit"));
    HashValue(byHand, true);
    HashValue(byHand, ObjectRef{});
    HashValue(byHand, Vec3(0));
    HashValue(byHand, IdentityRotation());
    HashValue(byHand, Vec3(1));
    EXPECT_EQ(mine.Value(), byHand.Value());
}

}  // namespace

// Tens of thousands of meshes keep their colour packed; what is authored and
// read is still a Color, and each channel keeps its nearest 255th.
TEST(SceneObjectTest, AMeshKeepsItsColourToTheNearest255thOfEachChannel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float authored;
        float kept;
    } cases[] = {{0, 0}, {1, 1}, {0.43f, 110 / 255.0f}, {0.8f, 0.8f}, {0.001f, 0}, {-0.5f, 0}, {7, 1}, {nan, 0}};
    for (const auto& c : cases) {
        MeshRenderer mesh{.shape = "soldierSword"};
        mesh.color = Color{c.authored, 0.6f, 1, 0.5f};
        const Color kept = mesh.color;
        EXPECT_EQ(kept, (Color{c.kept, 0.6f, 1, 128 / 255.0f})) << c.authored;
    }
    EXPECT_EQ(Color(MeshRenderer{}.color), (Color{1, 1, 1, 1}));

    // A visitor (the loader, the hash) sees a Color, and what it writes is kept.
    MeshRenderer mesh;
    Reflect(mesh, [](const char* name, auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, Color>) {
            EXPECT_STREQ(name, "color");
            EXPECT_EQ(field, (Color{1, 1, 1, 1}));
            field = Color{0.2f, 0.4f, 0.6f, 1};
        }
    });
    EXPECT_EQ(Color(mesh.color), (Color{0.2f, 0.4f, 0.6f, 1}));
}
