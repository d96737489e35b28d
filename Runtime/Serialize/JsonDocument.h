// The JSON back end's document types: RapidJSON values, documents and text buffers whose
// storage comes from the engine's memory manager under the temporary label. Included only by
// the JSON back end and its users; any thread (a document belongs to one thread).
#pragma once

#include "Runtime/Memory/MemoryManager.h"

// Non-finite doubles print as NaN, Infinity and -Infinity. Set through the default (rather
// than a writer argument) because the pretty writer of this RapidJSON release only accepts
// the default flags.
#ifndef RAPIDJSON_WRITE_DEFAULT_FLAGS
#define RAPIDJSON_WRITE_DEFAULT_FLAGS 2 /* kWriteNanAndInfFlag */
#endif

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>

// RapidJSON's base allocator concept over the temporary label.
class JsonTempAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size) { return size != 0 ? AllocateMemory(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__) : nullptr; }
    void* Realloc(void* block, size_t /*oldSize*/, size_t newSize)
    {
        if (newSize == 0)
        {
            Free(block);
            return nullptr;
        }
        return ReallocateMemory(block, newSize, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    }
    static void Free(void* block)
    {
        if (block != nullptr)
            FreeMemory(block, kMemTempAlloc);
    }
};

typedef rapidjson::MemoryPoolAllocator<JsonTempAllocator> JsonPoolAllocator;
typedef rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPoolAllocator, JsonTempAllocator> JsonDocument;
typedef JsonDocument::ValueType JsonValue;
typedef rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonTempAllocator> JsonTextBuffer;

// Parse-stack chunk of both directions, and the pool's chunk of document values.
constexpr size_t kJsonStackCapacity = 1024;
constexpr size_t kJsonPoolChunkSize = 16 * 1024;
// The writer's pool chunk: every object or array it writes takes room for 16 entries first
// (512 or 256 bytes), so its documents need several times the room of a parsed one.
constexpr size_t kJsonWritePoolChunkSize = 64 * 1024;

// Logs "Unexpected node type.": a node that is not of the kind its place needs (the writer's
// parent that is neither an object nor an array, the reader's field of the wrong kind).
void ReportUnexpectedJsonNodeType();

// The English message of a parse error code ("Unknown error." past the known codes).
const char* GetJsonParseErrorMessage(int code);
