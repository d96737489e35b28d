/*
 * Turns the notices reply into a NoticeList, keeps each notice's read flag per account in
 * PlayerPrefs, and runs the row that shows a notice. ParseNoticesAnswer builds the items,
 * RefreshUnread merges the stored flags into them and works out unreadState, and a clicked row
 * passes its texts and its shared item to onClick. Once an item is read, nothing here makes it
 * unread again. Flag keys start with the session's account id, so the account must be set before
 * flags are loaded or stored.
 */
#include "Game/Home/Notices.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "UI/Core/Graphic.h"
#include "UI/Graphics/Text.h"
#include "Runtime/Core/OutsideJsonParse.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Game
{
namespace api = OrvexEngine;

namespace
{
// A missing label and a label without a string both read as empty text.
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

// Joins account id, flag name and text1, so two accounts keep separate flags while two notices
// with the same text1 share one. Without a session the account part is empty.
std::string NoticeItem::ReadFlagKey() const
{
    const std::string prefix = SessionManager::HasInstance() ? SessionManager::GetInstance()->accountId : std::string();
    return prefix + GameLiterals::Home::kNoticeReadFlag + text1;
}

// Stored state can only turn an unread item read: an item the reply already marked read skips the
// lookup, and a key never stored counts as 0, unread.
void NoticeItem::LoadReadFlag()
{
    if (read)
        return;
    read = api::PlayerPrefs::GetInt(ScriptStringNew(ReadFlagKey().c_str()).Get(), 0) != 0;
}

void NoticeItem::MarkRead()
{
    // Further clicks on a read notice write nothing.
    if (read)
        return;
    api::PlayerPrefs::SetInt(ScriptStringNew(ReadFlagKey().c_str()).Get(), 1);
    read = true;
}

// Recomputes unreadState from the items, replacing the number taken from the reply: 1 if at least
// one notice is unread, else 0. A list without items gives 0.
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
        // Loaded for each item before the test below. Inside that condition, the first unread
        // notice would stop the flags of the later ones from being loaded.
        item->LoadReadFlag();
        unread = unread || !item->IsRead();
    }
    unreadState = unread ? 1 : 0;
    return unreadState;
}

namespace
{
// A missing member and one that is not a string both give empty text, so one odd field does not
// lose the whole notice. The value must be an object.
std::string NoticeMemberText(const rapidjson::Value& object, const char* name)
{
    const auto member = object.FindMember(name);
    return member != object.MemberEnd() && member->value.IsString() ? std::string(member->value.GetString(), member->value.GetStringLength())
                                                                    : std::string();
}

// Accepts whatever type the reply sends: a string is taken as it is, null or a missing member
// gives empty text, and anything else is written back as JSON, so 12 becomes "12" and true becomes
// "true".
std::string NoticeValueText(const rapidjson::Value& object)
{
    const auto member = object.FindMember(GameLiterals::Home::kNoticeValueMember);
    if (member == object.MemberEnd() || member->value.IsNull())
        return std::string();
    if (member->value.IsString())
        return std::string(member->value.GetString(), member->value.GetStringLength());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    member->value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}
} // namespace

// Tells three cases apart: nullopt when the reply is unreadable or has no notices object, a list
// without items when the array is missing, and a list with an empty vector when the array is
// empty.
std::optional<NoticeList> ParseNoticesAnswer(const std::string& text)
{
    namespace H = GameLiterals::Home;
    rapidjson::Document document;
    if (!ReadOutsideJson(document, text, "Notices reply") || !document.IsObject())
        return std::nullopt;
    const rapidjson::Value& root = document;
    const auto notices = root.FindMember(H::kNoticesMember);
    if (notices == root.MemberEnd() || !notices->value.IsObject())
        return std::nullopt;
    const rapidjson::Value& list = notices->value;
    NoticeList result;
    // A number that is missing or no int leaves unreadState at its default.
    if (const auto unread = list.FindMember(H::kNoticesUnreadMember); unread != list.MemberEnd() && unread->value.IsInt())
        result.unreadState = unread->value.GetInt();
    const auto items = list.FindMember(H::kNoticesItemsMember);
    if (items == list.MemberEnd() || !items->value.IsArray())
        return result;
    // Makes the vector exist even if no element follows.
    result.items.emplace();
    for (const rapidjson::Value& element : items->value.GetArray())
    {
        // Elements that are not objects are dropped, so the list can be shorter than the array.
        if (!element.IsObject())
            continue;
        auto item = std::make_shared<NoticeItem>();
        item->text1 = NoticeMemberText(element, H::kNoticeText1Member);
        item->text2 = NoticeMemberText(element, H::kNoticeText2Member);
        item->value = NoticeValueText(element);
        item->text3 = NoticeMemberText(element, H::kNoticeText3Member);
        const auto read = element.FindMember(H::kNoticeReadMember);
        // Only a JSON true counts as read; 1 or "true" leaves the notice unread.
        item->read = read != element.MemberEnd() && read->value.IsBool() && read->value.GetBool();
        result.items->push_back(std::move(item));
    }
    return result;
}

// Registered as the script constructor, so a new view has both colours. The parts are bytes scaled
// to 0..1: 167 / 255 is about 0.655.
void NoticeRowView::Construct()
{
    readColour = api::Color(167.0f / 255.0f, 163.0f / 255.0f, 220.0f / 255.0f, 1.0f);
    unreadColour = api::Color(1.0f, 211.0f / 255.0f, 0.0f, 1.0f);
}

// These accessors go through the label helpers, so a row lacking one of its labels reads as empty
// and ignores writes instead of failing.
std::string NoticeRowView::GetTextA() const { return NoticeLabelText(textA); }
void NoticeRowView::SetTextA(const std::string& text) { SetNoticeLabelText(textA, text); }
std::string NoticeRowView::GetTextB() const { return NoticeLabelText(textB); }
void NoticeRowView::SetTextB(const std::string& text) { SetNoticeLabelText(textB, text); }
std::string NoticeRowView::GetTextC() const { return NoticeLabelText(textC); }
void NoticeRowView::SetTextC(const std::string& text) { SetNoticeLabelText(textC, text); }

// Without a background the answer is full transparency, the same colour Populate gives even rows.
api::Color NoticeRowView::GetBackgroundColour() const
{
    return IsAlive(background.Get()) ? background->get_color() : api::Color(0.0f, 0.0f, 0.0f, 0.0f);
}

void NoticeRowView::SetBackgroundColour(api::Color colour)
{
    if (IsAlive(background.Get()))
        background->set_color(colour);
}

// Tints textB alone; the other two labels keep their colour.
void NoticeRowView::SetReadColour(bool isRead)
{
    if (IsAlive(textB.Get()))
        textB->set_color(isRead ? readColour : unreadColour);
}

// Takes the three texts from the labels, so the click carries what the row shows; value has no
// label and comes from its field.
void NoticeRowView::Click()
{
    // Calling an empty std::function would throw, so a row nobody listens to ignores the click.
    if (onClick)
        onClick(NoticeClickArgs{ GetTextA(), GetTextB(), value, GetTextC(), item });
}

// Colours the row at once, without waiting for the next Populate. The item's own flag is left to
// the onClick handler.
void NoticeRowView::ClickAndMarkRead()
{
    Click();
    SetReadColour(true);
}

void RegisterNoticeClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Makes repeated registration harmless.
    if (ScriptClassFromName(image, "", "NoticeRowView") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<NoticeRowView>(image, "", "NoticeRowView", api::ScriptClassOf<api::MonoBehaviour>());
    const ScriptType textType = ScriptTypeOf(api::ScriptClassOf<api::UI::Text>());
    ScriptAddField(klass, "textA", textType, kScriptFieldPublic, ScriptFieldOffset(&NoticeRowView::textA));
    ScriptAddField(klass, "textB", textType, kScriptFieldPublic, ScriptFieldOffset(&NoticeRowView::textB));
    ScriptAddField(klass, "textC", textType, kScriptFieldPublic, ScriptFieldOffset(&NoticeRowView::textC));
    // Typed as Graphic, the base class, so an Image can be assigned.
    ScriptAddField(klass, "background", ScriptTypeOf(api::ScriptClassOf<api::UI::Graphic>()), kScriptFieldPublic, ScriptFieldOffset(&NoticeRowView::background));
    const ScriptType colourType = ScriptTypeOf(api::ScriptClassOf<api::Color>());
    ScriptAddField(klass, "readColour", colourType, kScriptFieldPublic, ScriptFieldOffset(&NoticeRowView::readColour));
    ScriptAddField(klass, "unreadColour", colourType, kScriptFieldPublic, ScriptFieldOffset(&NoticeRowView::unreadColour));
    ScriptAddVoidMethod<NoticeRowView, &NoticeRowView::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<NoticeRowView, &NoticeRowView::Click>(klass, "Click");
    ScriptAddVoidMethod<NoticeRowView, &NoticeRowView::ClickAndMarkRead>(klass, "ClickAndMarkRead");
}
} // namespace Game
