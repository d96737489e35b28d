// MarkerBehaviourA and MarkerBehaviourB: two tags of the game helpers with no fields and no
// operations. Scenes attach them to objects so that they can be told apart by component type;
// registered with the game's script classes so that a scene names them. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct MarkerBehaviourA : OrvexEngine::MonoBehaviour
{
};

struct MarkerBehaviourB : OrvexEngine::MonoBehaviour
{
};

void RegisterMarkerBehaviourClasses();
} // namespace Game
