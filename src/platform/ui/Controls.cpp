/*
 * Carries taps and typing to operations bound by name. DeliverTap first takes focus from the other
 * text fields, then hands the tap to the engine for the tapped object. Typing and Backspace both
 * go through SetText, which cleans and cuts the text before Notify reports the placeholder state;
 * a change of focus reports through Notify as well.
 */
#include "platform/ui/Controls.h"

#include <charconv>

#include "platform/Utf8.h"
#include "platform/ui/CopyText.h"
#include "platform/ui/CountUp.h"
#include "platform/scene/Engine.h"

namespace Platform {

bool Button::ParseArgument(std::string_view text, OperationArgument& out) {
    if (text.empty()) {
        out = std::monostate{};
        return true;
    }
    if (text == "true" || text == "false") {
        out = text == "true";
        return true;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12a" stops at the a and is refused, as is a number too
    // large for an int. In both cases out is left as it was.
    if (ec != std::errc{} || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

void Button::OnTap() {
    if (target.IsNull() || operation.empty()) return;
    OperationArgument arg;
    if (!ParseArgument(argument, arg))
        throw std::logic_error("Button: argument \"" + argument + "\" is not a bool or an int");
    engine().Call(target, operation, arg);
}

void ToggleControl::OnTap() {
    SceneObject& o = engine().scene.Get(object());
    if (!o.toggle()) return;
    o.toggle()->isOn = !o.toggle()->isOn;
    if (!target.IsNull() && !operation.empty()) engine().Call(target, operation);
}

void TextFieldControl::Focus(bool focused) {
    SceneObject& o = engine().scene.Get(object());
    // No change means no report, so tapping an already focused field does not call the operation
    // again.
    if (!o.textField() || o.textField()->focused == focused) return;
    o.textField()->focused = focused;
    Notify();
}

void TextFieldControl::Type(std::string_view utf8) {
    SceneObject& o = engine().scene.Get(object());
    if (!o.textField() || !o.textField()->focused) return;
    SetText(o.textField()->text + Utf8::Sanitize(utf8));
}

void TextFieldControl::Backspace() {
    SceneObject& o = engine().scene.Get(object());
    if (!o.textField() || !o.textField()->focused) return;
    SetText(Utf8::DropLast(o.textField()->text));
}

void TextFieldControl::SetText(std::string_view utf8) {
    SceneObject& o = engine().scene.Get(object());
    if (!o.textField()) return;
    std::string text = Utf8::Sanitize(utf8);
    // A limit of zero or less means no limit.
    if (o.textField()->characterLimit > 0)
        text = Utf8::Prefix(text, static_cast<std::size_t>(o.textField()->characterLimit));
    o.textField()->text = std::move(text);
    Notify();
}

void TextFieldControl::Notify() {
    if (target.IsNull() || operation.empty()) return;
    // Focus and SetText check that the text field exists before they come here, so it is not
    // checked again.
    const TextField& field = *engine().scene.Get(object()).textField();
    engine().Call(target, operation, OperationArgument{!field.focused && field.text.empty()});
}

void DeliverTap(Engine& engine, ObjectRef hit) {
    for (ObjectRef ref : engine.scene.Objects()) {
        if (ref == hit) continue;
        const SceneObject& o = engine.scene.Get(ref);
        if (o.isTemplate || !o.textField() || !o.textField()->focused) continue;
        // Focus(false) also reports the change to the bound operation; a field without a control
        // has none to call, so its flag is cleared directly.
        if (auto* field = engine.GetBehaviour<TextFieldControl>(ref))
            field->Focus(false);
        else
            engine.scene.Get(ref).textField()->focused = false;
    }
    if (!hit.IsNull()) engine.Tap(hit);
}

TextFieldControl* FocusedTextField(Engine& engine) {
    for (ObjectRef ref : engine.scene.Objects()) {
        const SceneObject& o = engine.scene.Get(ref);
        if (!o.isTemplate && o.textField() && o.textField()->focused) return engine.GetBehaviour<TextFieldControl>(ref);
    }
    return nullptr;
}

void RegisterControls(BehaviourRegistry& registry) {
    registry.Add<Button>();
    registry.Add<ToggleControl>();
    registry.Add<TextFieldControl>();
    registry.Add<CountUp>();
    registry.Add<CopyText>();
}

}  // namespace Platform
