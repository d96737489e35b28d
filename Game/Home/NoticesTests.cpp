// The notices' read flags kept per account in the player preferences, the list's unread state,
// and the row's colours, accessors and clicks.
#include "Game/Home/Notices.h"

#include "Game/Literals/HomeLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/PreferencesFolder.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace noticestests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

// Only text1 is filled, because the read-flag key is built from it. Two notices made with the same
// id under one account therefore share one stored flag, and read starts out false in each of them.
std::shared_ptr<NoticeItem> Notice(const char* id)
{
    auto item = std::make_shared<NoticeItem>();
    item->text1 = id;
    return item;
}

// Runs the same two notices through several accounts. The account id is switched on the shared
// session manager between lists, since the key takes its prefix from there at the moment a flag is
// loaded or stored.
TEST(Notices, ReadFlagsAreKeptPerAccount)
{
    gametest::GameScope scope;
    gametest::PreferencesFolder preferences;
    SessionManager* session = SessionManager::GetInstance();
    // The session manager is shared, so its account id is kept here and put back in the last line.
    const std::string savedAccount = session->accountId;

    session->accountId = "1001";
    NoticeList first;
    first.items.emplace({ Notice("maintenance"), Notice("bonus") });
    EXPECT_EQ(first.RefreshUnread(), 1);
    (*first.items)[0]->MarkRead();
    // "maintenance" is read and "bonus" is not, so the state stays 1; it drops to 0 only once both
    // are marked.
    EXPECT_EQ(first.RefreshUnread(), 1) << "one unread is left";
    (*first.items)[1]->MarkRead();
    EXPECT_EQ(first.RefreshUnread(), 0);
    // Looks past NoticeItem at the stored value itself: the key is "1001", the flag text and
    // "bonus" joined without separators. The default is 0, so a 1 has to come from MarkRead.
    EXPECT_EQ(api::PlayerPrefs::GetInt(ScriptStringNew((std::string("1001") + GameLiterals::Home::kNoticeReadFlag + "bonus").c_str()).Get(), 0), 1);

    // Another account on the device reads the same notices unread; the first keeps its flags.
    session->accountId = "2002";
    NoticeList second;
    second.items.emplace({ Notice("maintenance"), Notice("bonus") });
    EXPECT_EQ(second.RefreshUnread(), 1);
    EXPECT_FALSE((*second.items)[0]->IsRead());
    session->accountId = "1001";
    // These items are new objects with read false, so a result of 0 can only come from the flags
    // stored for 1001.
    NoticeList again;
    again.items.emplace({ Notice("maintenance"), Notice("bonus") });
    EXPECT_EQ(again.RefreshUnread(), 0) << "flags last across lists (and runs)";

    // A flag is read once: an item already read stays read.
    auto item = Notice("maintenance");
    item->SetRead(true);
    // This test stores no flag for 3003, so the item stays read because of its own member and not
    // because of the preferences.
    session->accountId = "3003";
    item->LoadReadFlag();
    EXPECT_TRUE(item->IsRead());

    NoticeList none;
    // A stale 1 is planted first, to show that a refresh without items overwrites the state.
    none.unreadState = 1;
    EXPECT_EQ(none.RefreshUnread(), 0) << "no items: nothing unread";
    session->accountId = savedAccount;
}

// Uses the row first with none of its references set, then with all four set, and last through its
// two kinds of click.
TEST(Notices, RowsColourTheirSecondTextAndHandOnTheirClick)
{
    gametest::GameScope scope;
    NoticeRowView* row = scope.AddScript<NoticeRowView>(gametest::GameClass("NoticeRowView"));
    EXPECT_EQ(row->GetTextA(), "") << "missing texts read empty";
    row->SetTextA("ignored");
    EXPECT_EQ(row->GetBackgroundColour(), api::Color(0.0f, 0.0f, 0.0f, 0.0f));
    row->SetReadColour(true); // no text: nothing to colour

    auto label = [](const char* name) { return api::GameObject::New(ScriptStringNew(name).Get())->AddComponent<ui::Text>(); };
    row->textA = label("A");
    row->textB = label("B");
    row->textC = label("C");
    // The background field is typed as Graphic, so the Image is handed over through its base type.
    row->background = ScriptRef<ui::Graphic>(api::GameObject::New(ScriptStringNew("Back").Get())->AddComponent<ui::Image>().Get());
    row->SetTextA("title");
    row->SetTextB("date");
    row->SetTextC("body");
    row->value = "42";
    row->item = Notice("n1");
    row->SetBackgroundColour(api::Color(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(row->GetBackgroundColour(), api::Color(0.5f, 0.25f, 1.0f, 1.0f));

    std::vector<NoticeClickArgs> clicks;
    row->onClick = [&](const NoticeClickArgs& args) { clicks.push_back(args); };
    // The test assigns neither colour to the row; both expected values are those a newly added row
    // already carries.
    const api::Color unread(1.0f, 211.0f / 255.0f, 0.0f, 1.0f);
    const api::Color read(167.0f / 255.0f, 163.0f / 255.0f, 220.0f / 255.0f, 1.0f);
    row->SetReadColour(false);
    EXPECT_EQ(row->textB->get_color(), unread);

    row->Click();
    EXPECT_EQ(row->textB->get_color(), unread) << "a plain click leaves the colour";
    row->ClickAndMarkRead();
    EXPECT_EQ(row->textB->get_color(), read) << "shown read at once";
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].textA, "title");
    EXPECT_EQ(clicks[0].textB, "date");
    EXPECT_EQ(clicks[0].value, "42");
    EXPECT_EQ(clicks[0].textC, "body");
    // Compares pointers: the handler receives the row's own notice, not a copy of it.
    EXPECT_EQ(clicks[0].item, row->item);
}
} // namespace noticestests

namespace noticestests
{
// Parsing alone sets the state here; no flags are loaded. In the case with left-out items, "c" is
// unread and the state is still 0, because the answer has no unreadState member and nothing is
// computed from the items.
TEST(Notices, TheAnswersListIsReadMemberByMember)
{
    const struct
    {
        const char* name;
        const char* answer;
        bool list;      // a list at all
        // Separates a missing items list (-1) from a list that holds a number of items. Where no
        // list is expected, items and unread are not compared.
        int items;      // -1: items none
        int32_t unread;
    } cases[] = {
        { "two items", R"({"status":0,"message":"","notices":{"unreadState":1,"items":[{"text1":"a"},{"text1":"b","read":true}]}})", true, 2, 1 },
        { "no items member", R"({"notices":{"unreadState":0}})", true, -1, 0 },
        { "items of another type", R"({"notices":{"items":{}}})", true, -1, 0 },
        { "non-object items left out", R"({"notices":{"items":[1,"x",null,{"text1":"c"}]}})", true, 1, 0 },
        { "no list", R"({"status":0})", false, 0, 0 },
        { "list of another type", R"({"notices":[]})", false, 0, 0 },
        { "no JSON", "notices", false, 0, 0 },
        { "an array", "[1,2]", false, 0, 0 },
        { "empty", "", false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::optional<NoticeList> list = ParseNoticesAnswer(c.answer);
        ASSERT_EQ(list.has_value(), c.list);
        if (!list)
            continue;
        EXPECT_EQ(list->unreadState, c.unread);
        ASSERT_EQ(list->items.has_value(), c.items >= 0);
        if (c.items >= 0)
        {
            EXPECT_EQ(int(list->items->size()), c.items);
        }
    }

    const std::optional<NoticeList> full = ParseNoticesAnswer(
        R"({"notices":{"items":[{"text1":"id","text2":"when","value":{"n":[1,2]},"text3":"what","read":true},{"value":12.5,"text2":7,"read":"yes"}]}})");
    ASSERT_TRUE(full && full->items);
    const NoticeItem& first = *(*full->items)[0];
    EXPECT_EQ(first.text1, "id");
    EXPECT_EQ(first.text2, "when");
    // An object value is kept as JSON text, and the number 12.5 below becomes "12.5" in the same
    // way.
    EXPECT_EQ(first.value, R"({"n":[1,2]})");
    EXPECT_EQ(first.text3, "what");
    EXPECT_TRUE(first.read);
    const NoticeItem& second = *(*full->items)[1];
    EXPECT_EQ(second.value, "12.5");
    EXPECT_EQ(second.text2, "") << "a member of another type reads as its default";
    EXPECT_FALSE(second.read);
}
} // namespace noticestests
