// The fuzz targets' ways into an object's readers: a choice picks the streamed reader, the
// byte-swapped streamed reader or the name-checked (safe) reader under a stored tree, and
// in the four-way form also the byte-swapped name-checked reader.
#pragma once

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferFlags.h"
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

// Reader 0 streamed, 1 streamed byte-swapped, 2 name-checked, 3 name-checked byte-swapped.
inline void ReadObjectWithFuzzedReaderOf4(Object& object, const TypeTree& storedTree, dynamic_array<uint8_t>& bytes, int reader)
{
    if (reader < 2)
    {
        ReadObjectFromVector(object, bytes, 0, reader == 1);
        return;
    }
    MemoryCacheReader cache(bytes);
    ReadObjectSafe(object, storedTree, cache, 0, bytes.size(), reader == 3 ? uint32_t(kByteSwapped) : 0u);
}

// The stored tree a class's name-checked reads go by: the tree of one object of the class at its
// defaults (made and destroyed here). The caller owns the tree.
inline TypeTree* MakeDefaultsTypeTree(const RuntimeTypeInfo* type)
{
    Object* object = Object::Produce(type);
    object->ResetToDefaults();
    TypeTree* tree = new TypeTree();
    GenerateTypeTree(*object, *tree, 0);
    Object::DestroyAndFree(object);
    return tree;
}
