// TablePasswordPanel, the kind-0 lobby's password panel: a scene singleton that keeps the row
// that asked for a password. Done here: its registration and the pending row, as the kind-0 row
// uses them. Not done here: the panel's controls, which the application flow's work completes.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"

namespace Game
{
struct TablePasswordPanel : SceneSingleton<TablePasswordPanel>
{
    ScriptRef<OrvexEngine::MonoBehaviour> pendingRow;

    void Awake() { RegisterInstance(); }
    void OnDestroy() { ClearInstance(); }
    void SetPendingRow(OrvexEngine::MonoBehaviour* row) { pendingRow = ScriptRef<OrvexEngine::MonoBehaviour>(row); }
};

void RegisterTablePasswordPanelClass();
} // namespace Game
