// Interface controls: behaviours that turn taps and typing into calls of a
// behaviour's operation by name, as the authored data binds them.
//
// Use: RegisterControls once on the registry the data loader uses, then author
// the controls on interface objects. A front end passes taps through TapAt
// (Picking.h) and typing to FocusedTextField's Type and Backspace. Not here:
// the operations the controls call (the game's behaviours) or the keyboard
// itself.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene/Behaviour.h"
#include "platform/scene/BehaviourRegistry.h"

namespace Platform {

class Engine;

// Calls `operation` on `target` when its object is tapped. `argument` is what
// the operation takes: "" for nothing, "true"/"false" for a bool, a whole
// number for an int.
class Button : public BehaviourOf<Button> {
public:
    BehaviourRef target;
    std::string operation;
    std::string argument;

    void OnTap() override;
    // False when the text is none of the forms above.
    static bool ParseArgument(std::string_view text, OperationArgument& out);
};

// Flips its object's toggle when tapped, then calls `operation` on `target`
// (no argument): the bound operation reads the new state from the toggle.
class ToggleControl : public BehaviourOf<ToggleControl> {
public:
    BehaviourRef target;
    std::string operation;

    void OnTap() override;
};

// Edits its object's text field. A tap focuses the field; typed text is added
// while the field is focused, up to its character limit, and is always valid
// UTF-8. `operation` on `target`, when bound, is told with a bool whether the
// placeholder should show: true when the field is unfocused and empty.
class TextFieldControl : public BehaviourOf<TextFieldControl> {
public:
    BehaviourRef target;
    std::string operation;

    void OnTap() override { Focus(true); }
    void Focus(bool focused);
    void Type(std::string_view utf8);
    void Backspace();
    void SetText(std::string_view utf8);

private:
    void Notify();
};

// A tap from the input layer: fields other than the tapped object lose focus,
// then the tapped object's behaviours get the tap. `hit` may be none.
void DeliverTap(Engine& engine, ObjectRef hit);
// The focused text field's control, if any.
TextFieldControl* FocusedTextField(Engine& engine);

// The controls, with the interface's CountUp and CopyText.
void RegisterControls(BehaviourRegistry& registry);

THRONG_REFLECT(Button, target, operation, argument)
THRONG_REFLECT(ToggleControl, target, operation)
THRONG_REFLECT(TextFieldControl, target, operation)

}  // namespace Platform
