// The script classes of the shared screens and utilities: RegisterSharedClasses registers every
// class of Game/Shared that the engine finds by name. Idempotent. Main thread.
#pragma once

namespace Game
{
void RegisterSharedClasses();
} // namespace Game
