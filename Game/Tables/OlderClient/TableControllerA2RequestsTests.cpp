// Table A2's requests as a local game server on 127.0.0.1 records them: the automatic top-up
// (nothing over the top buy-in or what the balance can add, and the armed one at a new hand) and
// the chat line's send.
#include "Game/Tables/OlderClient/TableControllerA2.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Tables/OlderClient/TableControllerAScenes.h"
#include "Game/Tables/OlderClient/Testing/ServedTableSession.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "UI/Controls/InputField.h"

#include <gtest/gtest.h>

namespace tablecontrollera2requeststests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace A2L = GameLiterals::TableA2;
namespace TCL = GameLiterals::TableControllers;

// "alice" signed in on a local server, seated at seat 1 of a two-seat table A2 with a stack of 300.
struct A2RequestFixture : ServedTableSession
{
    // The constructor sets this before a test can touch it, and SendMarker and the tests
    // dereference it unchecked.
    TableControllerA2* table = nullptr;

    // Builds a buy-in choice whose amount exists only as text on a child label. The child carries
    // the name the table's own code searches for under a toggle, so the amount is read as it would
    // be on a real screen, thousands separator included.
    ScriptRef<ui::Toggle> ToggleWithLabel(const char* amount)
    {
        ScriptRef<api::GameObject> object = scope.MakeObject("TopUp");
        ScriptRef<api::GameObject> label = scope.MakeObject(A2L::ObjToggleLabel);
        // The label has to be a child of the toggle's object, because the lookup by name goes
        // through the toggle's transform.
        label->get_transform()->SetParent(object->get_transform().Get(), false);
        label->AddComponent<ui::Text>()->set_text(ScriptStringNew(amount).Get());
        ScriptRef<ui::Toggle> toggle = object->AddComponent<ui::Toggle>();
        toggle->set_isOn(false);
        return toggle;
    }

    A2RequestFixture()
    {
        table = scope.AddScript<TableControllerA2>(GameClass("TableControllerA2"), false);
        // Both seats show the same stack; index 1 is the local player's, so 300 is the stack that
        // a top-up adds to.
        for (int i = 0; i < 2; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(GameClass("SeatView"));
            seat->amountLabel = scope.MakeObject("Stack")->AddComponent<ui::Text>();
            seat->amountLabel->set_text(ScriptStringNew("300").Get());
            table->seatViews.emplace_back(seat);
        }
        table->buyInOption1Toggle = ToggleWithLabel("1,000");
        table->buyInOption2Toggle = ToggleWithLabel("2,000");
        table->buyInOption3Toggle = ToggleWithLabel("4,000");
        // Equal to the second choice, so 2,000 sits exactly on the limit and 4,000 is above it.
        table->topBuyIn = 2000.0;
        table->localSeatIndex = 1;
        local->seated = true;
        local->SetNumber(1);
        local->SetAmount(5000.0);
    }
    // A request after the ones tested: when it is the first recorded, nothing came before it.
    void SendMarker() { table->SendAutoAction(); }
};

// Each case sets the balance and the three choices, asks for the top-up, then checks either the
// request's fields or that the refusal reset the controls.
TEST(TableControllerA2Requests, TheAutomaticTopUpSendsAnAmountThatFitsTheBalanceAndTheTopBuyIn)
{
    struct Case
    {
        const char* name;
        // In the order of the choices: 1,000, 2,000 and 4,000.
        bool on[3];
        double balance;
        const char* amount; // null: nothing sent and the choices cleared
    };
    // The stack plus the balance must reach the chosen amount: with 300 on the table, a balance of
    // 600 makes 900 and refuses 1,000, while 700 makes exactly 1,000 and passes. With two choices
    // on, the earlier one decides, so 2,000 goes out although 4,000 is on too.
    const Case cases[] = {
        { "no choice turns it off", { false, false, false }, 5000.0, "0" },
        { "the first choice on goes", { false, true, true }, 5000.0, "2000" },
        { "over the table's top buy-in", { false, false, true }, 5000.0, nullptr },
        { "more than the balance can add to the stack", { true, false, false }, 600.0, nullptr },
        { "exactly what the balance adds", { true, false, false }, 700.0, "1000" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that no recorded request, toggle or flag carries over
        // from the one before.
        A2RequestFixture f;
        f.local->SetAmount(c.balance);
        ui::Toggle* toggles[3] = { f.table->buyInOption1Toggle.Get(), f.table->buyInOption2Toggle.Get(), f.table->buyInOption3Toggle.Get() };
        for (int i = 0; i < 3; ++i)
            toggles[i]->set_isOn(c.on[i]);
        f.table->SendAutoTopUp();
        f.SendMarker();
        // The count includes the marker: two when a top-up is expected, one when it is refused.
        const auto commands = f.Commands(c.amount != nullptr ? 2 : 1);
        if (c.amount == nullptr)
        {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].detail, A2L::CmdAutoAction);
            for (ui::Toggle* toggle : toggles)
                EXPECT_FALSE(toggle->get_isOn());
            // A refusal also drops the armed state, not just the toggles.
            EXPECT_EQ(f.table->autoTopUpOn, 0);
            continue;
        }
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0].detail, TCL::CmdAutoTopUp);
        // The label's "2,000" travels as "2000", without the separator.
        EXPECT_EQ(commands[0].params.at(TCL::KeyTopUpAmount), c.amount);
        // With no choice on, a request still goes out, carrying "0" both here and as the amount.
        EXPECT_EQ(commands[0].params.at(TCL::KeyTopUpOn), c.on[0] || c.on[1] || c.on[2] ? "1" : "0");
        EXPECT_EQ(commands[0].params.at(A2L::KeyActionCode), TCL::ActionAutoTopUp);
    }
}

TEST(TableControllerA2Requests, AChatLineIsSentOnlyWithinItsLengthAndWithoutMarkup)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool sent;
    };
    // Length counts characters, not bytes: the accented letter is two bytes of UTF-8. Tags are
    // refused however short the line is, but a bracket that opens no tag passes.
    const Case cases[] = {
        { "a plain line", "nice hand", true },
        { "the longest line", std::string(TableControllerA2::kChatLength, 'a'), true },
        { "accented letters count as one each", std::string(TableControllerA2::kChatLength / 2, 'a') + "\xC3\xA9", true },
        { "an empty line", "", false },
        { "one character too many", std::string(TableControllerA2::kChatLength + 1, 'a'), false },
        { "a colour tag", "<color=red>win</color>", false },
        { "a size tag", "big <size=80>text", false },
        { "a lone angle bracket is words", "3 < 4", true },
    };
    // One fixture serves all the cases, since each overwrites the input's text before sending.
    A2RequestFixture f;
    f.table->chatInput = f.scope.MakeObject("Chat")->AddComponent<ui::InputField>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The check and the send must agree on every line. For the empty line the field ends up
        // empty either way, so this call is what tells a refusal from a send.
        EXPECT_EQ(TableControllerA2::ChatLineAccepted(c.text), c.sent);
        f.table->chatInput->set_text(ScriptStringNew(c.text.c_str()).Get());
        f.table->SendChatFromInput();
        // A line sent leaves the input empty; one refused stays to be mended.
        EXPECT_EQ(Utf8(f.table->chatInput->get_text().Get()), c.sent ? std::string() : c.text);
    }
}

// The server arms the automatic top-up; the next hand's start sends it with the chosen amount.
// Unarmed, the new hand sends nothing.
TEST(TableControllerA2Requests, ANewHandSendsTheArmedTopUp)
{
    for (const bool armed : { true, false })
    {
        SCOPED_TRACE(armed ? "armed" : "not armed");
        // The plain session is used here because the whole screen is built below, with its own
        // seats and toggles.
        ServedTableSession s;
        ScriptRef<api::GameObject> root = s.scope.MakeObject("Table Screen");
        root->SetActive(false);
        TableControllerA2* table = BuildTableA2Screen(root.Get(), root.Get());
        ASSERT_NE(table, nullptr);
        table->localSeatIndex = 1;
        s.local->seated = true;
        s.local->SetNumber(1);
        s.local->SetAmount(5000.0);
        // The only difference between the two passes. The choice below is on in both, so an
        // unarmed hand stays silent because of this flag and not for want of an amount.
        s.local->SetOption2(armed);
        table->seatViews[1]->amountLabel->set_text(ScriptStringNew("300").Get());
        ScriptRef<api::Transform> label = table->buyInOption2Toggle->get_transform()->Find(ScriptStringNew(A2L::ObjToggleLabel).Get());
        ASSERT_TRUE(label);
        // Overwrites the built label, so the 1500 expected later can only come from this text. The
        // stack of 300 and the balance of 5000 cover it.
        label->get_gameObject()->GetComponent<ui::Text>()->set_text(ScriptStringNew("1,500").Get());
        table->buyInOption2Toggle->set_isOn(true);

        auto hand = std::make_shared<LegacyDataObject>();
        // The constant serves as a field key here, the one that holds the command's name;
        // elsewhere the table writes the same constant as a bet's text.
        hand->Put(std::string(A2L::LitEmptyAmount), std::string(A2L::CmdNewHand));
        hand->Put(std::string(A2L::Key2), std::string("2"));
        hand->Put(std::string(A2L::Key4), std::string("7"));
        // std::any keeps the exact type it is given, so the pointer is converted to
        // LegacyDataObjectPtr before it is wrapped.
        table->OnExtensionResponse(std::any(LegacyDataObjectPtr(hand)), A2L::LitFormatDataObject);
        // Serves as the marker: in the unarmed pass it must be the sole request recorded.
        table->SendAutoAction();

        const auto commands = s.Commands(armed ? 2 : 1);
        ASSERT_EQ(commands.size(), armed ? 2u : 1u);
        if (armed)
        {
            EXPECT_EQ(commands[0].detail, TCL::CmdAutoTopUp);
            EXPECT_EQ(commands[0].params.at(TCL::KeyTopUpOn), "1");
            EXPECT_EQ(commands[0].params.at(TCL::KeyTopUpAmount), "1500");
        }
        EXPECT_EQ(commands.back().detail, A2L::CmdAutoAction);
        // Tweens and pools are reached through global calls, not through the session, so they are
        // cleared by hand before the next pass builds the screen again. A pool that was not made
        // is skipped.
        GameKits::KillAllTweens();
        for (const char* pool : { A2L::LitChipPool, GameLiterals::TableA::LitTablePool })
            if (GameKits::SpawnPool* made = GameKits::PoolRegistry::TryGet(pool))
                GameKits::PoolRegistry::Remove(made);
    }
}
} // namespace tablecontrollera2requeststests
