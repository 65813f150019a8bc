// Every record of the game's entity world.
#pragma once

#include "game/components/Components.h"
#include "game/components/Events.h"
#include "game/components/GameSetupComponent.h"
#include "game/components/LevelControllerComponent.h"
#include "game/components/Tags.h"
#include "game/components/UnitComponent.h"
#include "game/components/UnitParentComponent.h"
