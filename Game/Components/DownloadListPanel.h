// DownloadListPanel: a panel that downloads the game web service's text list (the list the home
// screen shows as its schedule) and shows it as rows of four texts in its row list. Each download
// shows the loading overlay, posts to the session's base and the list path, and on success hands
// the rows (ParseDownloadedRows) to the row list and shows it; a failure is only logged, without
// the address, and the previous rows stay; both release the request. A row of fewer than four
// fields is the index error: the routine ends there, before the list or the request. Main thread.
#pragma once

#include "Game/Components/TextRowList.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Web/WWW.h"

namespace Game
{
struct DownloadListPanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<TextRowList> rowList; // stored
    ScriptRef<OrvexEngine::WWW> request; // the last download's request (released once read)

    ScriptCoroutine LoadList();
    void StartLoadList() { StartCoroutine(LoadList()); }
    // Its open and close commands (PanelToggle.h): opening also starts a download; the click on
    // every call.
    void Toggle(ScriptString* command);
};

void RegisterDownloadListPanelClass();
} // namespace Game
