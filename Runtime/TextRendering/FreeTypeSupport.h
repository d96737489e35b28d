// FreeType under the engine: the library started with every FreeType allocation routed through
// the memory manager (font label), the process-wide library handle the font code uses, and the
// default family list dynamic fonts fall back to. Main thread only; unguarded.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

namespace TextRendering
{
// FreeType's memory record, filled by InitFreeType from the caller's template.
FT_MemoryRec_ GetEngineFreeTypeMemoryTemplate();
// Creates a library over a copy of the template (allocated under the font label) and adds the
// default modules. 7 (unimplemented feature) after logging "FT_Init_FreeType: cannot allocate
// memory manager" when the record cannot be allocated; FreeType's error when the library
// cannot be made (the record is freed then); 0 on success.
FT_Error FT_Init_FreeType(FT_Library* library, const FT_MemoryRec_& memoryTemplate);
// Destroys the library, then frees its memory record; a null library is ignored. Always 0.
FT_Error ShutdownFreeType(FT_Library library);

// The library the font code uses: null before the Font class initialisation, after its
// clean-up, and when FreeType failed to start.
FT_Library GetFreeTypeLibrary();
bool IsFreeTypeStarted();
// The Font class's start and end of FreeType (error "Could not initialize FreeType" when it
// does not start; the started flag is set either way).
void StartFreeType();
void StopFreeType();

// Families tried, in order, for characters no named face has: a fixed list, the platform's
// fallback list, "LastResort". Filled on the first call.
const dynamic_array<core::string>& GetDefaultFamilyNames();
void CreateDefaultFamilyNames();
void DestroyDefaultFamilyNames();
} // namespace TextRendering
