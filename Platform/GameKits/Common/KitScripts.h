// What the kits and the game share for their script classes: the byte offset of a member inside
// its script class, for the field metadata (the classes are not standard-layout, so offsetof does
// not apply; no object is built), and the key-not-found failure of their registries and tables
// (System.Collections.Generic.KeyNotFoundException, made once in the core library). Main thread.
#pragma once

#include <cstdint>
#include <string>

struct ScriptClass;

namespace GameKits
{
template<class T, class M>
int32_t ScriptFieldOffset(M T::*member)
{
    alignas(T) static unsigned char storage[sizeof(T)];
    const T* object = reinterpret_cast<const T*>(storage);
    return int32_t(reinterpret_cast<const unsigned char*>(&(object->*member)) - storage);
}

ScriptClass* KeyNotFoundClass();
// "The given key '<key>' was not present in the dictionary."
[[noreturn]] void RaiseKeyNotFound(const std::string& key);
} // namespace GameKits
