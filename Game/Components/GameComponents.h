// The game flow's shared components (Game/Components/): their script classes, registered in the
// game's assembly with the rest of the game (RegisterGameScriptClasses).
#pragma once

namespace Game
{
void RegisterGameComponentClasses();
} // namespace Game
