// Shows what another object's text label says, kept up to date every frame:
// a result screen repeating the level name from the HUD.
//
// Use: author it on a label's object with `source` set; it copies in Update,
// once per frame. Registered with the other controls (Controls.h). Not here:
// formatting the copied text.
#pragma once

#include "platform/Handles.h"
#include "platform/scene/Behaviour.h"

namespace Platform {

class CopyText : public BehaviourOf<CopyText> {
public:
    ObjectRef source;  // the object whose label is copied; nothing is copied while it is gone

    void Update() override;
};

THRONG_REFLECT(CopyText, source)

}  // namespace Platform
