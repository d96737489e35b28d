/*
 * Runs the seat and leave flows of the table by turning player actions into requests on the table
 * link. Taking a seat has two steps that share pendingSeat: RequestSeatAt stores it, and
 * ConfirmSitDown sends it with the amount and clears it, so that another seat can be asked for.
 * Leaving either sends requests over the current connection under the loading overlay or goes
 * straight to ReturnToLobby.
 */
#include "Game/TableViews/PokerTableView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Network/GameRequest.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/UIManager.h"
#include "Game/TableViews/PokerTableModel.h"
#include "Game/TableViews/TableNetController.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <cmath>

namespace Game::TableViews
{
TableNetController* PokerTableView::GetController()
{
    // A cached link that is no longer alive is searched for again; the second check turns a failed
    // search into nullptr, which the callers test for.
    if (!IsAlive(controller.Get()))
        controller = OrvexEngine::Object::FindObjectOfType<TableNetController>();
    return IsAlive(controller.Get()) ? controller.Get() : nullptr;
}

MessageHub* PokerTableView::GetContext()
{
    if (!IsAlive(context.Get()))
        context = Hub();
    return context.Get();
}

PokerTableModel* PokerTableView::GetModel()
{
    return ContextModel<PokerTableModel>(GetContext()).Get();
}

void PokerTableView::LeaveTable()
{
    if (leaving)
        return;
    // Set before anything is sent, so a repeated call cannot stand the player up or leave the room
    // twice.
    leaving = true;
    leavePending = true;
    TableNetController* net = GetController();
    if (net == nullptr || !net->IsCurrentConnection())
    {
        ReturnToLobby();
        return;
    }
    PokerTableModel* model = GetModel();
    // Standing up has to go out before LeaveRoom, while the player is still in the room; a watcher
    // without a seat sends the leave alone.
    if (model != nullptr && model->HasLocalPlayer())
        net->SendStandUp();
    net->LeaveRoom();
    UIManager::GetInstance()->ShowLoading(false, true);
}

void PokerTableView::ReturnToLobby()
{
    LoadSceneAsync(GameLiterals::Network::kLobbySceneName);
    UIManager* ui = UIManager::GetInstance();
    ui->ClosePopup();
    ui->HideLoading(true);
}

void PokerTableView::RequestSeatAt(int32_t seat)
{
    if (seatRequestPending)
        return;
    seatRequestPending = true;
    pendingSeat = seat;
    if (TableNetController* net = GetController())
        net->RequestSeat();
}

void PokerTableView::ConfirmSitDown(double amount)
{
    UIManager::GetInstance()->ShowLoading(false, true);
    // Reads pendingSeat, so the clearing below must stay after it, or seat -1 would be sent. An
    // amount of 2.5 goes out as 2, and 3.5 as 4.
    if (TableNetController* net = GetController())
        net->SendSitDown(pendingSeat, std::nearbyint(amount));
    ClearSeatRequest();
}

void PokerTableView::ClearSeatRequest()
{
    seatRequestPending = false;
    pendingSeat = -1;
}

ScriptClass* PokerTableViewClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2View"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<PokerTableView>(image, "", "Table2View", MessageReceiverClass());
    ScriptAddField(klass, "context", ScriptTypeOf(MessageHubClass()), kScriptFieldPublic, ScriptFieldOffset(&PokerTableView::context));
    return klass;
}
} // namespace Game::TableViews
