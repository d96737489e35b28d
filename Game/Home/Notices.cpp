#include "Game/Home/Notices.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "UI/Core/Graphic.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace api = OrvexEngine;

namespace
{
std::string NoticeLabelText(const ScriptRef<api::UI::Text>& label)
{
    if (!IsAlive(label.Get()))
        return std::string();
    ScriptRef<ScriptString> text = label->get_text();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

void SetNoticeLabelText(const ScriptRef<api::UI::Text>& label, const std::string& text)
{
    if (IsAlive(label.Get()))
        label->set_text(ScriptStringNew(text.c_str()).Get());
}
} // namespace

std::string NoticeItem::ReadFlagKey() const
{
    const std::string prefix = SessionManager::HasInstance() ? SessionManager::GetInstance()->accountId : std::string();
    return prefix + GameLiterals::Home::kNoticeReadFlag + text1;
}

void NoticeItem::LoadReadFlag()
{
    if (read)
        return;
    read = api::PlayerPrefs::GetInt(ScriptStringNew(ReadFlagKey().c_str()).Get(), 0) != 0;
}

void NoticeItem::MarkRead()
{
    if (read)
        return;
    api::PlayerPrefs::SetInt(ScriptStringNew(ReadFlagKey().c_str()).Get(), 1);
    read = true;
}

int32_t NoticeList::RefreshUnread()
{
    if (!items)
    {
        unreadState = 0;
        return unreadState;
    }
    bool unread = false;
    for (const std::shared_ptr<NoticeItem>& item : *items)
    {
        if (!item)
            continue;
        item->LoadReadFlag();
        unread = unread || !item->IsRead();
    }
    unreadState = unread ? 1 : 0;
    return unreadState;
}

void NoticeRowView::Construct()
{
    readColour = api::Color(167.0f / 255.0f, 163.0f / 255.0f, 220.0f / 255.0f, 1.0f);
    unreadColour = api::Color(1.0f, 211.0f / 255.0f, 0.0f, 1.0f);
}

std::string NoticeRowView::GetTextA() const { return NoticeLabelText(textA); }
void NoticeRowView::SetTextA(const std::string& text) { SetNoticeLabelText(textA, text); }
std::string NoticeRowView::GetTextB() const { return NoticeLabelText(textB); }
void NoticeRowView::SetTextB(const std::string& text) { SetNoticeLabelText(textB, text); }
std::string NoticeRowView::GetTextC() const { return NoticeLabelText(textC); }
void NoticeRowView::SetTextC(const std::string& text) { SetNoticeLabelText(textC, text); }

api::Color NoticeRowView::GetBackgroundColour() const
{
    return IsAlive(background.Get()) ? background->get_color() : api::Color(0.0f, 0.0f, 0.0f, 0.0f);
}

void NoticeRowView::SetBackgroundColour(api::Color colour)
{
    if (IsAlive(background.Get()))
        background->set_color(colour);
}

void NoticeRowView::SetReadColour(bool isRead)
{
    if (IsAlive(textB.Get()))
        textB->set_color(isRead ? readColour : unreadColour);
}

void NoticeRowView::Click()
{
    if (onClick)
        onClick(NoticeClickArgs{ GetTextA(), GetTextB(), value, GetTextC(), item });
}

void NoticeRowView::ClickAndMarkRead()
{
    Click();
    SetReadColour(true);
}

void RegisterNoticeClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "NoticeRowView") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<NoticeRowView>(image, "", "NoticeRowView", api::ScriptClassOf<api::MonoBehaviour>());
    const ScriptType textType = ScriptTypeOf(api::ScriptClassOf<api::UI::Text>());
    ScriptAddField(klass, "textA", textType, kScriptFieldPublic, ScriptFieldOffset(&NoticeRowView::textA));
    ScriptAddField(klass, "textB", textType, kScriptFieldPublic, ScriptFieldOffset(&NoticeRowView::textB));
    ScriptAddField(klass, "textC", textType, kScriptFieldPublic, ScriptFieldOffset(&NoticeRowView::textC));
    ScriptAddField(klass, "background", ScriptTypeOf(api::ScriptClassOf<api::UI::Graphic>()), kScriptFieldPublic, ScriptFieldOffset(&NoticeRowView::background));
    const ScriptType colourType = ScriptTypeOf(api::ScriptClassOf<api::Color>());
    ScriptAddField(klass, "readColour", colourType, kScriptFieldPublic, ScriptFieldOffset(&NoticeRowView::readColour));
    ScriptAddField(klass, "unreadColour", colourType, kScriptFieldPublic, ScriptFieldOffset(&NoticeRowView::unreadColour));
    ScriptAddVoidMethod<NoticeRowView, &NoticeRowView::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<NoticeRowView, &NoticeRowView::Click>(klass, "Click");
    ScriptAddVoidMethod<NoticeRowView, &NoticeRowView::ClickAndMarkRead>(klass, "ClickAndMarkRead");
}
} // namespace Game
