/*
 * Fetches a text list over the web in a coroutine and passes the parsed rows to a row list.
 * Toggle's open command starts that coroutine, and registration exposes the class, its list field
 * and its methods to the script runtime by name.
 */
#include "Game/Components/DownloadListPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Components/DownloadedRows.h"
#include "Game/Components/GameWebRequests.h"
#include "Game/Components/PanelToggle.h"
#include "Game/GameScripts.h"
#include "Game/Network/GameErrors.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"

namespace Game
{
namespace api = OrvexEngine;

ScriptCoroutine DownloadListPanel::LoadList()
{
    UIManager::GetInstance()->ShowLoading(false, true);
    const std::string address = SessionManager::GetInstance()->GetUrl() + GameLiterals::Components::kDownloadListPath;
    // The loop below polls this local reference, so a second download that replaces the field does
    // not redirect it.
    ScriptRef<api::WWW> download = StartGamePost(address);
    request = download;
    while (!download->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    // Hidden before the answer is read, since a short row or a missing list raises below and ends
    // the routine.
    UIManager::GetInstance()->HideLoading(true);
    const std::string error = RequestError(download.Get());
    if (!error.empty())
        api::Debug::LogError(ScriptStringNew(ErrorForLog(error, address).c_str()).Get());
    else
    {
        // Parsed before the list is touched: a row "A,B,C" has three fields and raises here,
        // leaving the earlier rows in place.
        std::vector<TextRow> rows = ParseDownloadedRows(RequestText(download.Get()));
        if (!IsAlive(rowList.Get()))
            RaiseNullReferenceError();
        rowList->SetRows(std::move(rows));
        rowList->get_gameObject()->SetActive(true);
    }
    download->Dispose();
}

void DownloadListPanel::Toggle(ScriptString* command)
{
    RunPanelToggle(*this, command,
                   {GameLiterals::Components::kDownloadListOpenCommand, GameLiterals::Components::kDownloadListCloseCommand, true,
                    [this] { StartLoadList(); }, nullptr});
}

void RegisterDownloadListPanelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call finds the class and adds nothing twice.
    if (ScriptClassFromName(image, "", "DownloadListPanel") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<DownloadListPanel>(image, "", "DownloadListPanel", api::ScriptClassOf<api::MonoBehaviour>());
    // Only rowList becomes a script field; request stays on the C++ side.
    ScriptAddField(klass, "rowList", ScriptTypeOf(api::ScriptClassOf<TextRowList>()), kScriptFieldPublic, ScriptFieldOffset(&DownloadListPanel::rowList));
    ScriptAddCoroutineMethod<DownloadListPanel, &DownloadListPanel::LoadList>(klass, "LoadList");
    ScriptAddVoidMethod<DownloadListPanel, &DownloadListPanel::StartLoadList>(klass, "StartLoadList");
    OrvexEngine::AddScriptMethod<&DownloadListPanel::Toggle>(klass, "Toggle");
}
} // namespace Game
