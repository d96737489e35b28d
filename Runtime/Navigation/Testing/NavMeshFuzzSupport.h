// What the navigation fuzz targets share: a quiet object model with the navigation classes
// (and the player-loop classes the components stand on), and the stored forms of older
// component versions that their name-checked reads take as trees.
#pragma once

#include "Runtime/Core/Logging.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstdarg>
#include <cstdint>

namespace navtest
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

inline void InitializeNavigationForFuzzing()
{
    AddLogListener(&SilenceLog, nullptr);
    SetConsoleHook(&SwallowConsole);
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterNavigationClasses);
    InitializeObjectModel();
    RegisterBuiltinConverters();
}

// An OffMeshLink of version 2, whose area was "m_NavMeshLayer".
struct StoredLinkV2
{
    uint32_t layer = 3;
    static const char* GetTypeString() { return "OffMeshLink"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(layer, "m_NavMeshLayer");
    }
};
}
