// ObjectFileWriter: writes live objects into one serialized file, each under the local
// identifier the caller gives it, with references between them stored as file-local
// references (file 0) and references to objects of other files as (external index, local
// identifier). Over SerializedFileWriter; used by the content tools, the benchmarks and the
// tests that build scenes. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Serialize/SerializedFile.h"

#include <map>
#include <vector>

class Object;

class ObjectFileWriter
{
public:
    explicit ObjectFileWriter(bool withTypeTrees = true) : m_Writer(withTypeTrees) {}

    // The object is stored under localIdentifier (> 0); references to it from the file's
    // objects become (0, localIdentifier).
    void AddObject(Object& object, int64_t localIdentifier);
    // An object of another file: references to it become (externalIndex, localIdentifier).
    // externalIndex counts the file's externals from 1 in the order AddExternal added them.
    void MapExternalObject(int32_t instanceID, int32_t externalIndex, int64_t localIdentifier);
    void AddExternal(const char* path);
    // Writes every object; references to anything not mapped are stored as null.
    void Write(dynamic_array<uint8_t>& out);

private:
    struct Target
    {
        int32_t fileID;
        int64_t pathID;
    };
    std::vector<std::pair<Object*, int64_t>> m_Objects;
    std::map<int32_t, Target> m_Targets;
    SerializedFileWriter m_Writer;
};
