#include "Game/Helpers/AccountNoticeView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Graphics/Text.h"

#include <cctype>

namespace Game
{
namespace accountnoticeview
{
// Whether the format takes exactly the one argument: every "{n}" names argument 0 (with an
// optional alignment or format part after it) and every other brace is doubled.
bool TakesOneArgument(const std::string& format)
{
    for (size_t i = 0; i < format.size(); ++i)
    {
        const char c = format[i];
        if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c)
        {
            ++i;
            continue;
        }
        if (c == '}')
            return false;
        if (c != '{')
            continue;
        size_t end = i + 1;
        while (end < format.size() && std::isdigit(static_cast<unsigned char>(format[end])))
            ++end;
        if (end == i + 1 || format.substr(i + 1, end - i - 1).find_first_not_of('0') != std::string::npos)
            return false;
        const size_t close = format.find('}', end);
        if (close == std::string::npos)
            return false;
        i = close;
    }
    return true;
}
} // namespace accountnoticeview

std::string AccountNoticeView::NoticeText(const std::string& format, const std::string& accountText)
{
    return accountnoticeview::TakesOneArgument(format) ? FormatComposite(format, { accountText }) : format;
}

void AccountNoticeView::OnShown()
{
    ViewBehaviour::OnShown();
    namespace lit = GameLiterals::AccountNotice;
    if (!scrollView || !content)
        RaiseNullReferenceError();
    scrollView->set_content(content.Get());
    content->get_gameObject()->SetActive(true);
    std::string accountText;
    if (SessionManager::HasInstance())
    {
        const SessionManager* session = SessionManager::GetInstance();
        accountText = session->GetAppVersion() + lit::kNoticeJoin + session->Config().buildNumber;
    }
    if (!label)
        RaiseNullReferenceError();
    label->set_text(ScriptStringNew(NoticeText(Localization::Get(lit::kNoticeKey), accountText).c_str()).Get());
}

void AccountNoticeView::Close()
{
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    UIManager::GetInstance()->ClosePanel(GameLiterals::AccountNotice::kNoticePanelId, nullptr);
}

void AccountNoticeView::Dismiss()
{
    GlobalSettings::versionPanelFlag = true;
    const std::string key = SessionManager::GetInstance()->GetAppVersion();
    OrvexEngine::PlayerPrefs::SetInt(ScriptStringNew(key.c_str()).Get(), 1);
    UIManager::GetInstance()->ClosePanel(GameLiterals::AccountNotice::kNoticePanelId, nullptr);
}

void RegisterAccountNoticeViewClass()
{
    namespace api = OrvexEngine;
    using GameKits::ScriptFieldOffset;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "AccountNoticeView") != nullptr)
        return;
    ScriptClass* view = api::RegisterScriptClassOf<AccountNoticeView>(image, "", "AccountNoticeView", ViewBehaviourClass());
    ScriptAddField(view, "scrollView", ScriptTypeOf(api::ScriptClassOf<api::UI::ScrollRect>()), kScriptFieldPublic,
                   ScriptFieldOffset(&AccountNoticeView::scrollView));
    ScriptAddField(view, "content", ScriptTypeOf(api::ScriptClassOf<api::RectTransform>()), kScriptFieldPublic, ScriptFieldOffset(&AccountNoticeView::content));
    ScriptAddField(view, "label", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), kScriptFieldPublic, ScriptFieldOffset(&AccountNoticeView::label));
    api::AddScriptMethod<&AccountNoticeView::OnShown>(view, "OnShown", kScriptMethodVirtual);
    ScriptAddVoidMethod<AccountNoticeView, &AccountNoticeView::Close>(view, "Close");
    ScriptAddVoidMethod<AccountNoticeView, &AccountNoticeView::Dismiss>(view, "Dismiss");
}
} // namespace Game
