#include "game/art/GameArt.h"

#include <utility>

#include "game/art/ArtKit.h"
#include "platform/BuiltForSize.h"
#include "platform/render/Shapes.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace Ecs {

namespace {

void AddShapes(const std::vector<Art::ShapeRecipe>& recipes) {
    Platform::Render::ShapeLibrary& library = Platform::Render::ShapeLibrary::Edit();
    for (const Art::ShapeRecipe& r : recipes) {
        Platform::Render::Shape s;
        s.name = r.name;
        // Built when first drawn or measured: about 2 MB of vertices that a
        // run drawing nothing never needs.
        s.build = r.build;
        s.shadow = r.shadow;
        s.scenery = r.scenery;
        s.strike = r.strike;
        s.halo = r.halo;
        if (r.lowDetail) s.lowDetail = r.lowDetail;
        s.lowDetailBelow = r.lowDetailBelow;
        library.Add(std::move(s));
    }
}

}  // namespace

void RegisterGameArt() {
    static const bool registered = [] {
        // Shapes draw in the order they are added.
        AddShapes(Art::UnitShapes());
        AddShapes(Art::PickupShapes());
        AddShapes(Art::MarkShapes());
        AddShapes(Art::ShotShapes());
        AddShapes(Art::ArenaShapes());
        AddShapes(Art::BannerShapes());
        AddShapes(Art::FarUnitShapes());
        Platform::Render::EffectLibrary& effects = Platform::Render::EffectLibrary::Edit();
        Art::AddEffects(effects);
        Art::AddPickupEffects(effects);
        return true;
    }();
    (void)registered;
}

}  // namespace Ecs

THRONG_BUILT_FOR_SIZE_END
