// The renderer's, the picker's and the frame builder's tests draw the game's
// own models and effects by name: the test program puts them in the engine's
// libraries before any test runs, as every front end does at start-up.
#include "game/art/GameArt.h"

namespace {

[[maybe_unused]] const bool kGameArt = (Ecs::RegisterGameArt(), true);

}  // namespace
