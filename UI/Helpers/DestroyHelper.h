// DestroyHelper: destroys engine objects the way the running program needs: while playing at the
// end of the frame (a game object leaves its parent at once), otherwise at once; DestroyImmediate
// is immediate only in the editor and deferred in the player. Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"

namespace OrvexEngine::UI
{
struct DestroyHelper
{
    // Nothing for null or destroyed objects.
    static void Destroy(Object* obj);
    static void DestroyImmediate(Object* obj);
};
} // namespace OrvexEngine::UI
