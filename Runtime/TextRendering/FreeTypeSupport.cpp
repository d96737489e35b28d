/*
 * Starts and stops FreeType with its memory requests sent to the engine's memory manager, and
 * builds the list of fallback font families. StartFreeType passes a template of allocation
 * callbacks to FT_Init_FreeType, which makes the library and files its memory record under the
 * library handle; StopFreeType gives that handle to ShutdownFreeType, which looks the record up
 * again. The handle, the started flag and the family lists are process-wide statics without locks,
 * so calls must come from one thread.
 */
#include "Runtime/TextRendering/FreeTypeSupport.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/TextRendering/FontFaces.h"

#include <cstring>
#include <map>

namespace TextRendering
{
namespace
{
void* FreeTypeAllocate(FT_Memory, long size)
{
    return AllocateMemory(size_t(size), 16, kMemFont, 0, __FILE__, __LINE__);
}
void FreeTypeFree(FT_Memory, void* block)
{
    FreeMemory(block, kMemFont);
}
// FreeType passes the current size too; the memory manager knows it.
void* FreeTypeReallocate(FT_Memory, long, long newSize, void* block)
{
    return ReallocateMemory(block, size_t(newSize), 16, kMemFont, 0, __FILE__, __LINE__);
}

// The memory record of each library made here (FreeType keeps it in its private record).
std::map<FT_Library, FT_Memory>& MemoryRecords()
{
    static std::map<FT_Library, FT_Memory> records;
    return records;
}

FT_Library s_Library = nullptr;
bool s_Started = false;
dynamic_array<core::string>* s_DefaultFamilies = nullptr;
// Created and destroyed with the default family list; nothing fills or reads it.
dynamic_array<core::string>* s_CompanionFamilies = nullptr;
} // namespace

FT_MemoryRec_ GetEngineFreeTypeMemoryTemplate()
{
    FT_MemoryRec_ record;
    record.user = nullptr;
    record.alloc = &FreeTypeAllocate;
    record.free = &FreeTypeFree;
    record.realloc = &FreeTypeReallocate;
    return record;
}

FT_Error FT_Init_FreeType(FT_Library* library, const FT_MemoryRec_& memoryTemplate)
{
    *library = nullptr;
    // FreeType keeps the pointer it is given, so the record needs storage of its own: the template
    // StartFreeType passes is a temporary that is gone after the call.
    FT_Memory memory = static_cast<FT_Memory>(AllocateMemory(sizeof(FT_MemoryRec_), 16, kMemFont, 0, __FILE__, __LINE__));
    if (memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Unimplemented_Feature;
    }
    *memory = memoryTemplate;
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        *library = nullptr;
        FreeMemory(memory, kMemFont);
        return error;
    }
    // FT_New_Library yields a library without font drivers or rasterisers; without this step no
    // font could be opened.
    FT_Add_Default_Modules(*library);
    MemoryRecords()[*library] = memory;
    return 0;
}

FT_Error ShutdownFreeType(FT_Library library)
{
    if (library == nullptr)
        return 0;
    // The record outlives the library: FreeType frees the library through it.
    auto record = MemoryRecords().find(library);
    // A library with no record here is still destroyed below, but no record is freed for it.
    FT_Memory memory = record != MemoryRecords().end() ? record->second : nullptr;
    if (record != MemoryRecords().end())
        MemoryRecords().erase(record);
    // The map entry is already erased, so a later library at the same address cannot be matched
    // with this record.
    FT_Done_Library(library);
    if (memory != nullptr)
        FreeMemory(memory, kMemFont);
    return 0;
}

FT_Library GetFreeTypeLibrary() { return s_Library; }
bool IsFreeTypeStarted() { return s_Started; }

void StartFreeType()
{
    if (FT_Init_FreeType(&s_Library, GetEngineFreeTypeMemoryTemplate()) != 0)
    {
        ErrorString("Could not initialize FreeType");
        s_Library = nullptr;
    }
    s_Started = true;
}

void StopFreeType()
{
    ReleaseSharedGlyphBitmap();
    if (s_Started)
    {
        // The handle is null after a failed start, and ShutdownFreeType returns at once for that.
        ShutdownFreeType(s_Library);
        s_Library = nullptr;
        s_Started = false;
    }
}

void CreateDefaultFamilyNames()
{
    if (s_DefaultFamilies == nullptr)
        s_DefaultFamilies = new dynamic_array<core::string>(kMemFont);
    if (s_CompanionFamilies == nullptr)
        s_CompanionFamilies = new dynamic_array<core::string>(kMemFont);
}

void DestroyDefaultFamilyNames()
{
    delete s_DefaultFamilies;
    delete s_CompanionFamilies;
    // Nulling the pointers makes a second call harmless and lets CreateDefaultFamilyNames build
    // new lists.
    s_DefaultFamilies = s_CompanionFamilies = nullptr;
}

const dynamic_array<core::string>& GetDefaultFamilyNames()
{
    CreateDefaultFamilyNames();
    dynamic_array<core::string>& names = *s_DefaultFamilies;
    // An empty list means not yet filled. Each fill appends "LastResort", so a filled list is not
    // built twice. With two platform families the result has 9 + 2 + 1 = 12 entries; duplicates
    // are kept.
    if (!names.empty())
        return names;
    static const char* const kFixed[] = { "Arial",           "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
                                          "Gulim",           "Malgun Gothic",    "MS Gothic",      "Nirmala UI" };
    for (const char* name : kFixed)
        names.push_back(core::string(name));
    if (GetPlatformFontServices().fallbackFamilies != nullptr)
    {
        dynamic_array<core::string> platform(kMemTempAlloc);
        GetPlatformFontServices().fallbackFamilies(platform);
        for (const core::string& name : platform)
            names.push_back(name);
    }
    names.push_back(core::string("LastResort"));
    return names;
}
} // namespace TextRendering
