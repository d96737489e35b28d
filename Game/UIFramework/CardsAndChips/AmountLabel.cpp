#include "Game/UIFramework/CardsAndChips/AmountLabel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/GameUtilityLiterals.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/ScriptRuntime/ScriptNumbers.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Graphics/Text.h"

namespace Game
{
using OrvexEngine::Object;

std::string FormatAmount(double value, bool formatA)
{
    return formatA ? GameUtility::FormatNumber(value) : ScriptFormatDouble(value, GameLiterals::GameUtility::kPlainAmountFormat);
}

void AmountLabel::ResolveParts()
{
    if (!Object::op_Implicit(stack.Get()))
        stack = GetComponent<ChipStack>();
    if (!Object::op_Implicit(label.Get()))
        label = GetComponent<OrvexEngine::UI::Text>();
}

void AmountLabel::Attach()
{
    if (Object::op_Implicit(label.Get()))
        label->set_text(ScriptStringNew("").Get());
    if (Object::op_Implicit(stack.Get()) && subscription == 0)
    {
        ScriptRef<AmountLabel> self(this);
        subscription = stack->amountShown.Add([self](double amount) {
            if (Object::op_Implicit(self.Get()))
                self->OnAmountShown(amount);
        });
    }
    get_gameObject()->SetActive(alwaysShow);
}

void AmountLabel::Detach()
{
    if (Object::op_Implicit(stack.Get()) && subscription != 0)
        stack->amountShown.Remove(subscription);
    subscription = 0;
}

void AmountLabel::OnAmountShown(double amount)
{
    if (!Object::op_Implicit(label.Get()))
        return;
    double ignored = 0.0;
    ScriptRef<ScriptString> text = label->get_text();
    // Any number style: a text such as "(5)" or "1,000" is a number to count from, only one that
    // is none gets the start text.
    if (!NumberText::TryParseAmount(text ? ScriptStringToUtf8(text.Get()) : std::string(), ignored))
        label->set_text(ScriptStringNew(GameLiterals::Table::kAmountStartText).Get());
    ScriptRef<AmountLabel> self(this);
    // The newest amount is the one to show: an earlier count still running would write its
    // own, older figure over this one and, ending last, leave it standing (a call's pill read
    // the 0 of the table's reset).
    GameKits::KillTweensOf(this);
    GameKits::TweenHandle count = GameKits::TweenDouble([self]() { return self->ShownValue(); }, [self](double value) { self->SetShownValue(value); }, amount, 0.5f);
    count->SetTarget(this).OnComplete([self]() { self->OnCountDone(); });
}

double AmountLabel::ShownValue()
{
    ScriptRef<ScriptString> text = label->get_text();
    double value = 0.0;
    // The same style as the test before the count: a text that test let stand as a number (a
    // "(5)") would otherwise raise here and the count would never run.
    if (!NumberText::TryParseAmount(text ? ScriptStringToUtf8(text.Get()) : std::string(), value))
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().formatException, "Input string was not in a correct format.", nullptr));
    return value;
}

void AmountLabel::SetShownValue(double value)
{
    const std::string text = FormatAmount(value, useFormatA);
    label->set_text(ScriptStringNew(text.c_str()).Get());
    // A count's last steps toward 0 (and its first from 0) write "0": a bare 0 on a pill means
    // nothing to the player, so the label shows only a figure above nothing.
    SetVisible((value > 0.0 && text != FormatAmount(0.0, useFormatA)) || alwaysShow);
}

void AmountLabel::SetVisible(bool visible)
{
    get_gameObject()->SetActive(visible);
}

void AmountLabel::OnCountDone()
{
    double shown = 0.0;
    ScriptRef<ScriptString> text = Object::op_Implicit(label.Get()) ? label->get_text() : ScriptRef<ScriptString>();
    const bool written = text && NumberText::TryParseAmount(ScriptStringToUtf8(text.Get()), shown) && shown != 0.0;
    SetVisible((Object::op_Implicit(stack.Get()) && stack->Amount() > 0.0 && written) || alwaysShow);
}

void RegisterAmountLabelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "AmountLabel") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<AmountLabel>(image, "", "AmountLabel", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<AmountLabel, &AmountLabel::ResolveParts>(klass, "Awake");
    ScriptAddVoidMethod<AmountLabel, &AmountLabel::Attach>(klass, "Start");
    ScriptAddVoidMethod<AmountLabel, &AmountLabel::Detach>(klass, "OnDestroy");
    ScriptAddField(klass, "stack", ScriptTypeOf(OrvexEngine::ScriptClassOf<ChipStack>()), kScriptFieldPublic, ScriptFieldOffset(&AmountLabel::stack));
    ScriptAddField(klass, "label", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::UI::Text>()), kScriptFieldPublic, ScriptFieldOffset(&AmountLabel::label));
    ScriptAddField(klass, "alwaysShow", ScriptTypeOf(c.boolean), kScriptFieldPublic, ScriptFieldOffset(&AmountLabel::alwaysShow));
    ScriptAddField(klass, "useFormatA", ScriptTypeOf(c.boolean), kScriptFieldPublic, ScriptFieldOffset(&AmountLabel::useFormatA));
}
} // namespace Game
