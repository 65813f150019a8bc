// Every record of the game's entity world.
#pragma once

#include "Components.h"
#include "Events.h"
#include "GameSetupComponent.h"
#include "LevelControllerComponent.h"
#include "Tags.h"
#include "UnitComponent.h"
#include "UnitParentComponent.h"
