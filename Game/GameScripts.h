// The game's script classes: RegisterGameScriptClasses registers every class of the game that
// the engine or the script host finds by name (behaviours, serialized classes) in the game's
// assembly. Joins the player's and the content builder's script-class registrations; call after
// the engine's classes. Idempotent. Main thread.
#pragma once

void RegisterGameScriptClasses();

#include "Platform/GameKits/Common/KitScripts.h"

namespace Game
{
// The byte offset of a member inside its script class, for the field metadata.
using GameKits::ScriptFieldOffset;
} // namespace Game
