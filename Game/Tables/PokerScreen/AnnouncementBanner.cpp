/*
 * Shows a banner with a name and an amount, shakes it and hides it again after a delay. Control
 * runs from Show to the end of the shake, then to HideLater, which schedules Hide by its script
 * name. That last step works only because the class registers Hide under the same literal that
 * Invoke is given.
 */
#include "Game/Tables/PokerScreen/AnnouncementBanner.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Graphics/Text.h"

namespace Game::TableViews
{
void AnnouncementBanner::Show(const std::string& name, double amount)
{
    namespace lit = GameLiterals::TableViews;
    if (!IsAlive(bannerRoot.Get()) || !IsAlive(nameText.Get()) || !IsAlive(amountText.Get()))
        return;
    // Written as a negated comparison so that NaN is refused too, along with 0 and negative
    // amounts.
    if (name.empty() || !(amount > 0.0))
        return;
    nameText->set_text(ScriptStringNew(name.c_str()).Get());
    amountText->set_text(ScriptStringNew(NumberText::FormatAmountText(amount).c_str()).Get());
    // Activated after both texts are set, so the banner does not appear with the previous
    // announcement.
    bannerRoot->get_gameObject()->SetActive(true);
    // The kit's shake is randomised in its own way (its randomness is no setting).
    ScriptRef<AnnouncementBanner> self(this);
    // The delay before hiding starts when the shake completes, so the banner stays up for the
    // shake time plus kBannerHideSeconds. The banner may be destroyed meanwhile, hence the check
    // in the callback.
    GameKits::ShakeScale(bannerRoot.Get(), lit::kBannerShakeSeconds, OrvexEngine::Vector3(1, 1, 1), lit::kBannerShakeVibrato, lit::kBannerShakeRandomness)->OnComplete([self] {
        if (IsAlive(self.Get()))
            self->HideLater();
    });
}

void AnnouncementBanner::HideLater()
{
    namespace lit = GameLiterals::TableViews;
    Invoke(ScriptStringNew(lit::kInvokeBannerHide).Get(), lit::kBannerHideSeconds);
}

void AnnouncementBanner::Hide()
{
    // Does nothing when the banner is already hidden or its root is gone.
    if (IsAlive(bannerRoot.Get()) && bannerRoot->get_gameObject()->get_activeSelf())
        bannerRoot->get_gameObject()->SetActive(false);
}

ScriptClass* AnnouncementBannerClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The first call registers the class and later calls return it. The script name differs from
    // the C++ name and must be the same in the lookup and the registration.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2AnnouncementBanner"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<AnnouncementBanner>(image, "", "Table2AnnouncementBanner", MessagingBehaviourClass());
    tableparts::AddReferenceField<api::Transform>(klass, "bannerRoot", ScriptFieldOffset(&AnnouncementBanner::bannerRoot));
    tableparts::AddReferenceField<api::UI::Text>(klass, "nameText", ScriptFieldOffset(&AnnouncementBanner::nameText));
    tableparts::AddReferenceField<api::UI::Text>(klass, "amountText", ScriptFieldOffset(&AnnouncementBanner::amountText));
    // HideLater invokes by this literal; registered under another name, Hide would not be found.
    ScriptAddVoidMethod<AnnouncementBanner, &AnnouncementBanner::Hide>(klass, GameLiterals::TableViews::kInvokeBannerHide);
    return klass;
}
} // namespace Game::TableViews
