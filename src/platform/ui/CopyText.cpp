/*
 * Copies the source label's text into its own object's label each frame, when both objects have
 * one.
 */
#include "platform/ui/CopyText.h"

#include "platform/scene/Engine.h"

namespace Platform {

void CopyText::Update() {
    Scene& scene = engine().scene;
    if (source.IsNull() || !scene.Exists(source)) return;
    const auto* from = scene.Get(source).text();
    auto* to = scene.Get(object()).text();
    if (from && to) to->text = from->text;
}

}  // namespace Platform
