/*
 * Taps controls and checks what reaches a target behaviour that logs the operations called on it.
 * A button or toggle holds the target's handle, an operation name and, for a button, an argument
 * as text; DeliverTap makes the control look the name up in the target's operation table and call
 * it. Text fields use taps differently: a tap gives them the focus, and only then do they take
 * typing.
 */
#include <gtest/gtest.h>

#include "platform/scene/Engine.h"
#include "platform/ui/Controls.h"

using namespace Platform;

namespace {

class Target : public BehaviourOf<Target> {
public:
    static const OperationTable<Target>& Operations() {
        // Built once, on the first call, and shared by every Target, so handing out a reference is
        // fine.
        static const OperationTable<Target> table{{
            {"Plain", &Target::Plain},
            {"WithBool", &Target::WithBool},
            {"WithInt", &Target::WithInt},
        }};
        return table;
    }
    void Plain() { calls.push_back("plain"); }
    void WithBool(bool b) { calls.push_back(b ? "true" : "false"); }
    void WithInt(int i) { calls.push_back(std::to_string(i)); }
    std::vector<std::string> calls;
};

}  // namespace

TEST(Controls, ButtonsCallTheirOperationWithTheirArgument) {
    Engine engine;
    ObjectRef holder = engine.CreateObject({.name = "Holder"});
    auto& target = engine.AddBehaviour<Target>(holder);
    struct Case {
        const char* operation;
        const char* argument;
        const char* call;
    };
    const Case cases[] = {{"Plain", "", "plain"},
                          {"WithBool", "true", "true"},
                          {"WithBool", "false", "false"},
                          {"WithInt", "3", "3"},
                          {"WithInt", "-12", "-12"}};
    for (const Case& c : cases) {
        ObjectRef b = engine.CreateObject({.name = std::string("Button") + c.operation});
        auto& button = engine.AddBehaviour<Button>(b);
        button.target = target.self();
        button.operation = c.operation;
        button.argument = c.argument;
        DeliverTap(engine, b);
        // Stops here if nothing was called, since back() on an empty vector is undefined.
        ASSERT_FALSE(target.calls.empty());
        EXPECT_EQ(target.calls.back(), c.call);
    }
    // An inactive control does not answer.
    ObjectRef hidden = engine.CreateObject({.name = "Hidden", .active = false});
    auto& button = engine.AddBehaviour<Button>(hidden);
    button.target = target.self();
    button.operation = "Plain";
    // Compared by count: the loop above has already left a "plain" in the log.
    const std::size_t before = target.calls.size();
    DeliverTap(engine, hidden);
    EXPECT_EQ(target.calls.size(), before);
}

TEST(Controls, AnArgumentOfTheWrongKindIsRefusedByName) {
    Engine engine;
    auto& target = engine.AddBehaviour<Target>(engine.CreateObject({.name = "Holder"}));
    // Three ways to fail: an argument missing, one too many, and an unknown name. None may reach
    // the target, so its log stays empty.
    EXPECT_THROW(engine.Call(target.self(), "WithInt"), std::logic_error);
    EXPECT_THROW(engine.Call(target.self(), "Plain", OperationArgument{true}), std::logic_error);
    EXPECT_THROW(engine.Call(target.self(), "Missing"), std::logic_error);
    EXPECT_TRUE(target.calls.empty());
    // The whole text must parse: "3x" has a good start and " 3" a good end, and both are refused.
    for (const char* bad : {"yes", "1.5", "3x", " 3"}) {
        OperationArgument arg;
        EXPECT_FALSE(Button::ParseArgument(bad, arg)) << bad;
    }
}

TEST(Controls, TogglesFlipThenTellAndFieldsKeepToTheirLimit) {
    Engine engine;
    auto& target = engine.AddBehaviour<Target>(engine.CreateObject({.name = "Holder"}));
    ObjectRef t = engine.CreateObject({.name = "Toggle"});
    engine.scene.Get(t).Add(Toggle{.isOn = true});
    auto& toggle = engine.AddBehaviour<ToggleControl>(t);
    toggle.target = target.self();
    toggle.operation = "Plain";
    DeliverTap(engine, t);
    EXPECT_FALSE(engine.scene.Get(t).toggle()->isOn);
    EXPECT_EQ(target.calls, std::vector<std::string>{"plain"});

    ObjectRef f = engine.CreateObject({.name = "Field"});
    engine.scene.Get(f).Add(TextField{.characterLimit = 4});
    auto& field = engine.AddBehaviour<TextFieldControl>(f);
    field.Type("ignored");  // not focused
    EXPECT_EQ(engine.scene.Get(f).textField()->text, "");
    DeliverTap(engine, f);
    EXPECT_EQ(FocusedTextField(engine), &field);
    // Three characters but four bytes in UTF-8: were the limit of 4 counted in bytes, the field
    // would be full here.
    field.Type("Zoë");
    // The byte 0xff is never valid UTF-8 and becomes U+FFFD, the fourth character, so "ab" no
    // longer fits. The literal is split because "\xffab" would read as one long hex escape.
    field.Type(
        "\xff"
        "ab");
    EXPECT_EQ(engine.scene.Get(f).textField()->text, "Zoë\xEF\xBF\xBD");
    // Backspace takes whole characters: first the three bytes of U+FFFD, then the two of "ë".
    field.Backspace();
    field.Backspace();
    EXPECT_EQ(engine.scene.Get(f).textField()->text, "Zo");
    // A tap on no object takes the focus away.
    DeliverTap(engine, {});
    EXPECT_EQ(FocusedTextField(engine), nullptr);
}
