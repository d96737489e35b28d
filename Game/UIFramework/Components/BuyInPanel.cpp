/*
 * Shows the figures of a table's buy-in, checks the amount a player enters and sends it to the
 * server. OnShow takes a BuyInInfo, fills the labels and the field, and remembers the table; OnBuy
 * parses the texts back into numbers, refuses a bad amount with a popup, and otherwise sends the
 * command and puts up the loading display. While that display is up, Update measures the wait and
 * ends it with a message when it takes too long. Formatting and parsing go through GameUtility on
 * both sides, so what OnShow and OnAmountEdited write is what OnBuy can read.
 */
#include "Game/UIFramework/Components/BuyInPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Time.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/Selectable.h"

#include <cmath>
#include <cstdlib>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::UIFramework;

namespace
{
void PlayBuyInClick() { SoundController::GetInstance()->PlaySound(1, false, 0.0f); }

ScriptRef<ScriptString> BuyInText(const std::string& text) { return ScriptStringNew(text.c_str()); }

// A null reference reads as an empty text, so callers need no check of their own.
std::string BuyInTextOf(const ScriptRef<ScriptString>& text) { return text ? ScriptStringToUtf8(text.Get()) : std::string(); }

void ShowFigure(const ScriptRef<ui::Text>& label, double value)
{
    if (api::Object::op_Implicit(label.Get()))
        label->set_text(BuyInText(GameUtility::FormatNumber(value)).Get());
}

// Composite formatting with one argument: every "{0}" becomes the argument.
std::string FormatWithArgument(const std::string& format, const std::string& argument)
{
    // A single pass from left to right: an argument that itself contains "{0}" is not expanded
    // again, and other braces are copied as they stand.
    std::string out;
    for (size_t at = 0; at < format.size();)
    {
        if (format.compare(at, 3, "{0}") == 0)
        {
            out += argument;
            at += 3;
        }
        else
            out += format[at++];
    }
    return out;
}

// The empty text counts as blank too, since the search finds nothing in it.
bool IsBlankText(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }
} // namespace

std::string AbbreviateAmount(double value, const std::string& thousandsFormat, const std::string& millionsFormat)
{
    // The general form of 15 significant digits, with the quotient taken on those digits: 1234.56
    // passes 1.23456, never the binary quotient's 1.2345599999999999.
    const std::string plain = NumberText::DecimalText(value);
    // The tier is chosen by the rounded value, the one the reader would see: 999.9999999999999
    // rounds to 1000 at 15 digits and so takes the thousands format.
    const double rounded = std::strtod(plain.c_str(), nullptr);
    // Written as a negation so that NaN also ends up here. Negative amounts do as well, so -5000
    // is never shortened.
    if (!(rounded >= 1000.0))
        return plain;
    // The second argument moves the decimal point: 999999 becomes 999.999 in the thousands format,
    // while 1000000 is already 1 in the millions format.
    if (rounded < 1000000.0)
        return FormatWithArgument(thousandsFormat, NumberText::DecimalText(value, 3));
    // There is no higher tier, so a thousand million reads as 1000 in this format.
    return FormatWithArgument(millionsFormat, NumberText::DecimalText(value, 6));
}

// The formats are fetched at each call, so a text follows the localization in force when it is
// made and is not updated later.
std::string AbbreviateAmount(double value) { return AbbreviateAmount(value, Localization::Get(lit::kAmountThousandsKey), Localization::Get(lit::kAmountMillionsKey)); }

// ---- BuyInInfo -------------------------------------------------------------------------------------

ScriptRef<BuyInInfo> BuyInInfo::New(int32_t tableId, double amountA, double minimumAmount, double amountC, double amountD, double amountE)
{
    // BuyInInfoClass registers the classes if needed, so this works before any explicit
    // registration.
    ScriptRef<BuyInInfo> info = api::NewScriptObject<BuyInInfo>(BuyInInfoClass());
    info->Construct(tableId, amountA, minimumAmount, amountC, amountD, amountE);
    return info;
}

void BuyInInfo::Construct(int32_t id, double a, double minimum, double c, double d, double e)
{
    amountA = a;
    minimumAmount = minimum;
    amountC = c;
    amountD = d;
    amountE = e;
    tableId = id;
}

// ---- BuyInPanel ------------------------------------------------------------------------------------

void BuyInPanel::Construct()
{
    // -1 means that no table has been given yet, and OnBuy refuses to send while it stands.
    tableId = -1;
    waitTime = 0.0f;
}

void BuyInPanel::OnInit()
{
    ViewBehaviour::OnInit();
    TurnOffKeyboardNavigation();
}

void BuyInPanel::OnShow(ScriptObject* data)
{
    ViewBehaviour::OnShow(data);
    if (api::Object::op_Implicit(dialogRoot.Get()))
        dialogRoot->SetActive(true);
    // Opened without data, the panel keeps the figures and the table of its previous showing and
    // only restarts the wait.
    if (data == nullptr)
    {
        waitTime = 0.0f;
        return;
    }
    // The static_cast below is valid only for this class or one derived from it, so any other
    // object raises the cast error first.
    if (!ScriptClassIsSubclassOf(data->m_Class, BuyInInfoClass(), false))
        RaiseInvalidCastError("Specified cast is not valid.");
    const auto* info = static_cast<const BuyInInfo*>(data);
    ShowFigure(amountAText, info->amountA);
    ShowFigure(minimumText, info->minimumAmount);
    ShowFigure(amountDText, info->amountD);
    // The field starts with the local player's whole amount, in the grouped form that OnBuy
    // parses.
    if (api::Object::op_Implicit(amountField.Get()))
        amountField->set_text(BuyInText(GameUtility::FormatNumber(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount())).Get());
    minimumShort = BuyInText(AbbreviateAmount(info->minimumAmount));
    amountCShort = BuyInText(AbbreviateAmount(info->amountC));
    amountDShort = BuyInText(AbbreviateAmount(info->amountD));
    tableId = info->tableId;
    waitTime = 0.0f;
}

void BuyInPanel::OnHide(ScriptObject* data)
{
    ViewBehaviour::OnHide(data);
    waitTime = 0.0f;
    if (api::Object::op_Implicit(dialogRoot.Get()))
        dialogRoot->SetActive(false);
    // The panel can be closed while a purchase is still waiting, and the loading display must not
    // stay up behind it.
    UIManager::GetInstance()->HideLoading(true);
}

void BuyInPanel::Update()
{
    UIManager* manager = UIManager::GetInstance();
    // Time counts only while the loading display is up and the panel's own object is active;
    // otherwise the count stands still and is not cleared.
    if (!manager->IsLoadingShown() || !get_gameObject()->get_activeSelf())
        return;
    waitTime += api::Time::get_deltaTime();
    if (waitTime < kBuyInWaitSeconds)
        return;
    // Cleared first, so the next wait gets its full time. The loading display goes before the
    // message is shown.
    waitTime = 0.0f;
    manager->HideLoading(true);
    manager->ShowMessage(Localization::Get(lit::kBuyInTimeoutKey));
}

void BuyInPanel::OnBuy()
{
    PlayBuyInClick();
    // This case is only logged, and the player gets no message.
    if (tableId == -1)
    {
        api::Debug::LogError(BuyInText(lit::kBuyInNoTableError).Get());
        return;
    }
    // A missing field reads as empty and takes the same path as a blank entry.
    const std::string text = api::Object::op_Implicit(amountField.Get()) ? BuyInTextOf(amountField->get_text()) : std::string();
    UIManager* manager = UIManager::GetInstance();
    if (IsBlankText(text))
    {
        // The popup can outlive the panel, so its callback holds a reference and checks that the
        // panel still exists. If it is gone the answer is true, the same as the handler's.
        manager->ShowMessageWithCallback(Localization::Get(lit::kBuyInInvalidAmountKey), [self = ScriptRef<BuyInPanel>(this)] {
            return api::Object::op_Implicit(self.Get()) ? self->OnPopupClosedEmpty() : true;
        });
        return;
    }
    // The field holds the amount as FormatNumber wrote it (thousands grouped), so the one
    // amount parser reads it; a text that is no number raises the format error.
    const double amount = GameUtility::ParseNumber(text);
    // The panel stores no number for the minimum, so it is read back from the label: the amount is
    // compared with the figure the player sees, as FormatNumber wrote it.
    const double minimum = GameUtility::ParseNumber(api::Object::op_Implicit(minimumText.Get()) ? BuyInTextOf(minimumText->get_text()) : std::string());
    // Not at least the minimum also refuses a non-finite amount.
    if (!(amount >= minimum) || !std::isfinite(amount))
    {
        // An amount equal to the minimum is accepted. NaN fails the comparison, but positive
        // infinity passes it and is caught by the isfinite test alone.
        manager->ShowMessageWithCallback(Localization::Get(lit::kBuyInInvalidAmountKey), [self = ScriptRef<BuyInPanel>(this)] {
            return api::Object::op_Implicit(self.Get()) ? self->OnPopupClosedLow() : true;
        });
        return;
    }
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(lit::kBuyInNameKey)), LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName()));
    params.emplace_back(LegacyKey(std::string(lit::kBuyInTableKey)), LegacyValue(tableId));
    // The parsed number is sent and not the field's text, so the grouping never reaches the
    // server.
    params.emplace_back(LegacyKey(std::string(lit::kBuyInAmountKey)), LegacyValue(amount));
    SessionManager* session = SessionManager::GetInstance();
    session->GetClient().SendExtensionMessage(session->ExtensionName, lit::kBuyInCommand, params, LegacyLiterals::kJsonFormat);
    // Putting up the loading display is also what sets the clock in Update going.
    manager->ShowLoading(false, true);
}

void BuyInPanel::OnClose()
{
    PlayBuyInClick();
    // Closing goes through the manager by panel id, and the tidying up is left to OnHide.
    UIManager::GetInstance()->ClosePanel(kBuyInPanelId, nullptr);
}

void BuyInPanel::OnAmountEdited()
{
    if (!api::Object::op_Implicit(amountField.Get()))
        return;
    // A text that is no number raises its error here, before the field or amountPlain is changed.
    const double value = GameUtility::ParseNumber(BuyInTextOf(amountField->get_text()));
    // The entry is written back in grouped form, while amountPlain keeps the same value in plain
    // form.
    amountField->set_text(BuyInText(GameUtility::FormatNumber(value)).Get());
    amountPlain = BuyInText(PlainNumberText(value));
}

bool BuyInPanel::OnPopupClosedEmpty()
{
    // Puts the cursor back into the input so the player can correct the entry; without a target
    // the popup simply closes.
    if (api::Object::op_Implicit(popupTarget.Get()))
        popupTarget->ActivateInputField();
    return true;
}

bool BuyInPanel::OnPopupClosedLow()
{
    if (api::Object::op_Implicit(popupTarget.Get()))
        popupTarget->ActivateInputField();
    return true;
}

ScriptClass* BuyInInfoClass()
{
    // Registration comes first, so the class returned is there even for the first caller. Later
    // calls end at the guard in that function.
    RegisterBuyInPanelClasses();
    return api::ScriptClassOf<BuyInInfo>();
}

void RegisterBuyInPanelClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // BuyInInfo stands for both classes, which are always registered together. The early return
    // matters because BuyInInfoClass comes through here on every use.
    if (ScriptClassFromName(image, "", "BuyInInfo") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* info = api::RegisterScriptClassOf<BuyInInfo>(image, "", "BuyInInfo", nullptr);
    ScriptAddField(info, "amountA", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInInfo::amountA));
    ScriptAddField(info, "minimumAmount", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInInfo::minimumAmount));
    ScriptAddField(info, "amountC", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInInfo::amountC));
    ScriptAddField(info, "amountD", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInInfo::amountD));
    ScriptAddField(info, "amountE", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInInfo::amountE));
    ScriptAddField(info, "tableId", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&BuyInInfo::tableId));
    api::AddScriptMethod<&BuyInInfo::Construct>(info, ".ctor");

    ScriptClass* panel = api::RegisterScriptClassOf<BuyInPanel>(image, "", "BuyInPanel", ViewBehaviourClass());
    ScriptClass* text = api::ScriptClassOf<ui::Text>();
    ScriptClass* input = api::ScriptClassOf<ui::InputField>();
    ScriptAddField(panel, "amountAText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&BuyInPanel::amountAText));
    ScriptAddField(panel, "minimumText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&BuyInPanel::minimumText));
    ScriptAddField(panel, "amountDText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&BuyInPanel::amountDText));
    ScriptAddField(panel, "amountField", ScriptTypeOf(input), kScriptFieldPublic, ScriptFieldOffset(&BuyInPanel::amountField));
    ScriptAddField(panel, "dialogRoot", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&BuyInPanel::dialogRoot));
    ScriptAddField(panel, "popupTarget", ScriptTypeOf(input), kScriptFieldPublic, ScriptFieldOffset(&BuyInPanel::popupTarget));
    // From here on the fields are private and not serialized: they hold the state of a running
    // panel, which Construct and OnShow set.
    ScriptAddField(panel, "tableId", ScriptTypeOf(c.int32), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&BuyInPanel::tableId));
    ScriptAddField(panel, "waitTime", ScriptTypeOf(c.single), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&BuyInPanel::waitTime));
    ScriptAddField(panel, "amountPlain", ScriptTypeOf(c.string), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&BuyInPanel::amountPlain));
    ScriptAddField(panel, "minimumShort", ScriptTypeOf(c.string), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&BuyInPanel::minimumShort));
    ScriptAddField(panel, "amountCShort", ScriptTypeOf(c.string), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&BuyInPanel::amountCShort));
    ScriptAddField(panel, "amountDShort", ScriptTypeOf(c.string), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&BuyInPanel::amountDShort));
    ScriptAddVoidMethod<BuyInPanel, &BuyInPanel::Construct>(panel, ".ctor");
    // These three override methods of ViewBehaviour and are marked virtual, unlike the plain
    // methods after them.
    api::AddScriptMethod<&BuyInPanel::OnInit>(panel, "OnInit", kScriptMethodVirtual);
    api::AddScriptMethod<&BuyInPanel::OnShow>(panel, "OnShow", kScriptMethodVirtual);
    api::AddScriptMethod<&BuyInPanel::OnHide>(panel, "OnHide", kScriptMethodVirtual);
    ScriptAddVoidMethod<BuyInPanel, &BuyInPanel::Update>(panel, "Update");
    ScriptAddVoidMethod<BuyInPanel, &BuyInPanel::OnBuy>(panel, "OnBuy");
    ScriptAddVoidMethod<BuyInPanel, &BuyInPanel::OnClose>(panel, "OnClose");
    ScriptAddVoidMethod<BuyInPanel, &BuyInPanel::OnAmountEdited>(panel, "OnAmountEdited");
    api::AddScriptMethod<&BuyInPanel::OnPopupClosedEmpty>(panel, "OnPopupClosedEmpty");
    api::AddScriptMethod<&BuyInPanel::OnPopupClosedLow>(panel, "OnPopupClosedLow");
}
} // namespace Game
