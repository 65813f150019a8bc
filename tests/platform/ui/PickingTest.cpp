/*
 * Checks which object a screen point selects and what a tap there sets off. Picking tries the
 * canvas panels first, from the topmost down, and falls back to a ray from the camera into the
 * scene. TapAt builds on it: it delivers the tap to the object hit and on to its ancestors, and
 * updates the text field focus. The fixture supplies an engine with a camera and helpers for
 * layers and buttons, while the gesture test at the end needs no engine and feeds pointer samples
 * straight in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Picking.h"

using namespace Platform;

namespace {

// Shared by the behaviours of a whole test, so SetUp empties it; otherwise taps from an earlier
// test would be compared too.
std::vector<std::string> gTaps;

class TapLog : public BehaviourOf<TapLog> {
public:
    std::string label;
    void OnTap() override { gTaps.push_back(label); }
};

class PickFixture : public ::testing::Test {
protected:
    void SetUp() override {
        gTaps.clear();
        // The camera stands at z = -5 and looks along +z, so of two objects on the centre ray the
        // one with the smaller z is nearer.
        camera = engine.CreateObject({.name = "Camera", .localPosition = {0, 0, -5}});
        engine.scene.Get(camera).Add(Camera{});
    }
    ObjectRef Object(const char* name, ObjectRef parent = {}, Vec3 at = {0, 0, 0}) {
        return engine.CreateObject({.name = name, .parent = parent, .localPosition = at});
    }
    ObjectRef Layer(int order) {
        ObjectRef o = Object("Layer");
        engine.scene.Get(o).Add(Canvas{.order = order});
        return o;
    }
    // The name doubles as the tap label, so a logged tap tells which button received it.
    ObjectRef Button(const char* name, ObjectRef layer, Vec3 at, Vec2 size = {200, 100}) {
        ObjectRef o = Object(name, layer, at);
        engine.scene.Get(o).Add(Panel{.size = size});
        engine.AddBehaviour<TapLog>(o).label = name;
        return o;
    }
    ObjectRef Pick(Vec2 pixel) { return PickAt(engine.scene, engine.screen, pixel); }

    Engine engine;
    ObjectRef camera;
};

}  // namespace

// The big panel spans 200 to 800 both ways and lies under the other buttons, so a point that a
// button lets through lands on it. At (650, 500) the front button has already ended at x = 600,
// which leaves the contest to the higher layer. (100, 100) is outside them all.
TEST_F(PickFixture, TheTopmostTappablePanelUnderThePointerTakesTheTap) {
    ObjectRef low = Layer(0);
    ObjectRef high = Layer(2);
    ObjectRef back = Button("back", low, {500, 500, 0}, {600, 600});
    ObjectRef front = Button("front", low, {500, 500, 0});
    ObjectRef over = Button("over", high, {700, 500, 0});
    ObjectRef glass = Button("glass", high, {300, 300, 0});
    engine.scene.Get(glass).panel()->tappable = false;
    ObjectRef closed = Button("closed", high, {500, 700, 0});
    engine.scene.SetActive(closed, false);

    struct Case {
        Vec2 pixel;
        ObjectRef expected;
        const char* why;
    };
    const Case cases[] = {
        {{500, 500}, front, "a later sibling lies over an earlier one"},
        {{650, 500}, over, "a higher layer lies over a lower one"},
        {{300, 300}, back, "a panel that takes no taps lets them through"},
        {{500, 700}, back, "an inactive panel takes none"},
        {{100, 100}, ObjectRef{}, "nothing there and nothing in the scene"},
    };
    for (const Case& c : cases) EXPECT_EQ(Pick(c.pixel), c.expected) << c.why;
}

// Objects are added one at a time on the same centre ray, and each pick shows whether the newcomer
// wins. Earlier ones stay in place, so the order of the steps matters.
TEST_F(PickFixture, InTheSceneTheNearestSolidThingOnTheRayIsHit) {
    const Vec2 centre = engine.screen * 0.5f;
    ObjectRef far = Object("Far", {}, {0, 0, 5});
    engine.scene.Get(far).Add(CapsuleCollider{.radius = 0.5f, .height = 2});
    EXPECT_EQ(Pick(centre), far);
    ObjectRef model = Object("Model", {}, {0, -0.1f, 1});
    engine.scene.Get(model).mesh = MeshRenderer{.shape = "soldierWizard"};
    EXPECT_EQ(Pick(centre), model) << "shapes count as bounds";
    // Nearer than the model, so it would win if disabled colliders were tested.
    ObjectRef off = Object("Off", {}, {0, 0, 0});
    engine.scene.Get(off).Add(SphereCollider{.radius = 1, .enabled = false});
    EXPECT_EQ(Pick(centre), model) << "a disabled collider is not there";
    // A sphere of radius 1 at the origin is entered at z = -1, well before the model at z = 1.
    ObjectRef target = Object("TapTarget", {}, {0, 0, 0});
    engine.scene.Get(target).Add(SphereCollider{.radius = 1, .isTrigger = true});
    EXPECT_EQ(Pick(centre), target) << "a trigger round a small model catches taps for it";
    // Near the screen's corner the ray passes beside everything, so the result is the null
    // reference.
    EXPECT_EQ(Pick({10, 10}), ObjectRef{});
    ObjectRef backdrop = Object("Hills", {}, {0, 0, 0});
    engine.scene.Get(backdrop).mesh = MeshRenderer{.shape = "hillsNewbie"};
    EXPECT_EQ(Pick(centre), target) << "a backdrop round the camera is behind everything, not in front";
}

// The part is hit because it carries the mesh; its parent has none. TapAt returns the object hit,
// though the parent's behaviour hears the tap as well, after the part's.
TEST_F(PickFixture, ATapOnAModelReachesTheModelAndThenItsAncestors) {
    ObjectRef shopModel = Object("ShopModel", {}, {0, 0, 1});
    engine.AddBehaviour<TapLog>(shopModel).label = "model";
    ObjectRef part = Object("Body", shopModel);
    engine.scene.Get(part).mesh = MeshRenderer{.shape = "soldierArcher"};
    engine.AddBehaviour<TapLog>(part).label = "part";
    engine.scene.SetLocalPosition(part, {0, -0.15f, 0});
    EXPECT_EQ(TapAt(engine, engine.screen * 0.5f), part);
    EXPECT_EQ(gTaps, (std::vector<std::string>{"part", "model"}));
}

TEST_F(PickFixture, ATapElsewhereTakesTheFocusFromATextField) {
    ObjectRef layer = Layer(0);
    ObjectRef field = Object("Nickname", layer, {540, 900, 0});
    engine.scene.Get(field).Add(Panel{.size = {500, 100}});
    engine.scene.Get(field).Add(TextField{});
    auto& control = engine.AddBehaviour<TextFieldControl>(field);
    // The field covers x 290 to 790 and y 850 to 950, so this tap is on its centre and (100, 100)
    // below misses it.
    TapAt(engine, {540, 900});
    EXPECT_EQ(FocusedTextField(engine), &control);
    // This tap hits nothing at all, and focus must still be dropped.
    TapAt(engine, {100, 100});
    EXPECT_EQ(FocusedTextField(engine), nullptr);
}

// What counts is how far the pointer strayed while held, not just where it was released. The first
// row drifts about 5 pixels and is still a tap. Dragging back ends 1 pixel from the start, but was
// 100 away in between, so it is none. A press and release within one frame arrives as down without
// held, and must count at once.
TEST(TapGesture, APressAndReleaseInPlaceIsATapAndADragIsNot) {
    struct Sample {
        bool down, held;
        Vec2 at;
    };
    struct Case {
        const char* name;
        std::vector<Sample> samples;
        bool tap;
    };
    const Case cases[] = {
        {"press, hold, release", {{true, true, {100, 100}}, {false, true, {104, 98}}, {false, false, {105, 99}}}, true},
        {"press and release between two frames", {{true, false, {50, 60}}}, true},
        {"drag", {{true, true, {100, 100}}, {false, true, {300, 100}}, {false, false, {300, 100}}}, false},
        {"drag back to the start",
         {{true, true, {100, 100}}, {false, true, {200, 100}}, {false, false, {101, 100}}},
         false},
        {"still held", {{true, true, {100, 100}}, {false, true, {100, 100}}}, false},
        {"release without a press", {{false, false, {100, 100}}}, false},
    };
    for (const Case& c : cases) {
        // A new gesture for each row, since it remembers the press between updates.
        TapGesture gesture;
        bool tapped = false;
        Vec2 at;
        for (const Sample& s : c.samples) tapped |= gesture.Update(PointerState{s.down, s.held, s.at}, &at);
        EXPECT_EQ(tapped, c.tap) << c.name;
        // The position is compared for taps alone. It is the point of release: (105, 99) in the
        // first row, not (100, 100) where the press began.
        if (c.tap) {
            EXPECT_EQ(at, c.samples.back().at) << c.name;
        }
    }
}
