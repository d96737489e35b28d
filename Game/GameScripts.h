// The game's script classes: RegisterGameScriptClasses registers every class of the game that
// the engine or the script host finds by name (behaviours, serialized classes) in the game's
// assembly. Joins the player's and the content builder's script-class registrations; call after
// the engine's classes. Idempotent. Main thread.
#pragma once

void RegisterGameScriptClasses();

#include <cstddef>
#include <cstdint>

namespace Game
{
// The byte offset of a member inside its script class, for the field metadata (the classes are
// not standard-layout, so offsetof does not apply). No object is built.
template<class T, class M>
int32_t ScriptFieldOffset(M T::*member)
{
    alignas(T) static unsigned char storage[sizeof(T)];
    const T* object = reinterpret_cast<const T*>(storage);
    return int32_t(reinterpret_cast<const unsigned char*>(&(object->*member)) - storage);
}
} // namespace Game
