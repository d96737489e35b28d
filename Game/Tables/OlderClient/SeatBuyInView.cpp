/*
 * Shows and hides a panel with three amounts taken from a buy-in request. OnShow switches the
 * panel on, checks the data's class and writes the formatted numbers; OnHide switches it off.
 * Registration describes the class, its fields and both methods to the script runtime.
 */
#include "Game/Tables/OlderClient/SeatBuyInView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Network/GameErrors.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace Game
{
namespace seatbuyinview
{
// A label that is unset or already destroyed is passed over, so the other amounts still appear.
void Put(const ScriptRef<OrvexEngine::UI::Text>& label, double amount)
{
    if (IsAlive(label.Get()))
        label->set_text(ScriptStringNew(GameUtility::FormatNumber(amount).c_str()).Get());
}
} // namespace seatbuyinview

void SeatBuyInView::OnShow(ScriptObject* data)
{
    ViewBehaviour::OnShow(data);
    if (IsAlive(panelRoot.Get()))
        panelRoot->SetActive(true);
    // The labels keep the texts they had before.
    if (data == nullptr)
        return;
    // The static_cast below checks nothing itself, so the class has to be tested first. The panel
    // is already switched on when the error is raised.
    if (!ScriptClassIsSubclassOf(data->m_Class, OrvexEngine::ScriptClassOf<BuyInRequest>(), false))
        RaiseInvalidCastError("Specified cast is not valid.");
    const auto* request = static_cast<const BuyInRequest*>(data);
    seatbuyinview::Put(balanceText, request->balance);
    seatbuyinview::Put(minimumText, request->first);
    seatbuyinview::Put(maximumText, request->second);
}

void SeatBuyInView::OnHide(ScriptObject* data)
{
    ViewBehaviour::OnHide(data);
    if (IsAlive(panelRoot.Get()))
        panelRoot->SetActive(false);
}

void RegisterSeatBuyInViewClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A second call finds the class by name and leaves, so it is registered once.
    if (ScriptClassFromName(image, "", "SeatBuyInView") != nullptr)
        return;
    ScriptClass* view = api::RegisterScriptClassOf<SeatBuyInView>(image, "", "SeatBuyInView", ViewBehaviourClass());
    ScriptClass* text = api::ScriptClassOf<api::UI::Text>();
    ScriptAddField(view, "balanceText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&SeatBuyInView::balanceText));
    ScriptAddField(view, "minimumText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&SeatBuyInView::minimumText));
    ScriptAddField(view, "maximumText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&SeatBuyInView::maximumText));
    ScriptAddField(view, "panelRoot", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&SeatBuyInView::panelRoot));
    api::AddScriptMethod<&SeatBuyInView::OnShow>(view, "OnShow", kScriptMethodVirtual);
    api::AddScriptMethod<&SeatBuyInView::OnHide>(view, "OnHide", kScriptMethodVirtual);
}
} // namespace Game
