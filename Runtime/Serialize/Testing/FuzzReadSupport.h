// The fuzz targets' one way into an object's readers: a choice picks the streamed reader, the
// byte-swapped streamed reader or the name-checked (safe) reader under a stored tree.
#pragma once

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"

inline void ReadObjectWithFuzzedReader(Object& object, dynamic_array<uint8_t>& bytes, int choice, const TypeTree& storedTree)
{
    switch (choice % 3)
    {
    case 0: ReadObjectFromVector(object, bytes, 0, false); break;
    case 1: ReadObjectFromVector(object, bytes, 0, true); break;
    default:
    {
        MemoryCacheReader cache(bytes);
        ReadObjectSafe(object, storedTree, cache, 0, bytes.size(), 0);
        break;
    }
    }
}
