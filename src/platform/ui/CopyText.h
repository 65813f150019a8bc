// Shows what another object's text label says, kept up to date every frame:
// a result screen repeating the level name from the HUD.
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
