// What the procedural fuzz targets (and the stored-form tests) share: a quiet object model with
// the texture, shading and procedural classes, and the material's older stored layout. Header
// only.
#pragma once

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterials.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/Textures/Textures.h"

#include <cstdarg>
#include <cstdint>

namespace proceduralfuzz
{
// Corrupt data is expected in a fuzz run: its messages stay off standard output.
inline bool SilenceLog(const LogEntry&, void*)
{
    return false;
}
inline bool SwallowConsole(int32_t, const char*, va_list)
{
    return false;
}

inline void InitializeProceduralForFuzzing()
{
    AddLogListener(&SilenceLog, nullptr);
    SetConsoleHook(&SwallowConsole);
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterShadingClasses);
    AddClassRegistrationFunction(&RegisterProceduralMaterialClasses);
    InitializeObjectModel();
    RegisterBuiltinConverters();
}

// A ProceduralMaterial of version 2, whose size was one "m_MaximumSize".
struct StoredMaterialVersion2
{
    int32_t maximumSize = 10;
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(maximumSize, "m_MaximumSize");
    }
};
} // namespace proceduralfuzz
