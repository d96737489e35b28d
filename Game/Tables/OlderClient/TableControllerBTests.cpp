// Table B's reply dispatch: only its format, data objects only, the bubble text that returns
// before the command table, the command table built once with its 21 commands, the shown seat
// stored before the showdown's handler, and the reply's number readers.
#include "Game/Tables/OlderClient/TableControllerB.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Legacy/LegacyRoom.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyErrors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tablecontrollerbtests
{
using namespace Game;
using namespace gametest;
namespace TCL = GameLiterals::TableControllers;
namespace ui = OrvexEngine::UI;

// Builds a table with nothing wired but its bubble view, so a test reaches the dispatch without a
// loaded scene. A handler that needs another scene reference fails on this table, and Reply exists
// to absorb that failure.
struct TableFixture
{
    GameScope scope;
    TableControllerB* table = nullptr;
    BubbleView* bubble = nullptr;

    TableFixture()
    {
        table = scope.AddScript<TableControllerB>(GameClass("TableControllerB"));
        bubble = scope.AddScript<BubbleView>(GameClass("BubbleView"));
        // The label has to exist before BubbleText can read back what the dispatch wrote.
        bubble->label = scope.MakeObject("BubbleLabel")->AddComponent<ui::Text>();
        table->bubbleView = ScriptRef<BubbleView>(bubble);
    }

    std::string BubbleText() { return Utf8(bubble->GetText().Get()); }
    // A reply to this bare table: the showdown's handler stops at the first scene reference it
    // lacks (the null-reference failure), after the dispatch read the shown seat.
    void Reply(const LegacyDataObjectPtr& data, const char* format)
    {
        // Just the script exception is swallowed. A LegacyError from a malformed reply still
        // escapes and fails the test, so tests that expect a throw call OnExtensionResponse
        // directly.
        try
        {
            table->OnExtensionResponse(std::any(data), format);
        }
        catch (const ScriptExceptionError&)
        {
        }
    }
};

// Builds the showdown reply that the dispatch expects: the command name under TextZeroAmount, and
// a nested result object under CardRank2 that holds the seat under CardRank4. The key names say
// nothing about these roles, so go by the positions used here.
LegacyDataObjectPtr Winners(int32_t seat)
{
    auto data = std::make_shared<LegacyDataObject>();
    data->Put(std::string(TCL::TextZeroAmount), std::string(TCL::TextWinners));
    auto result = std::make_shared<LegacyDataObject>();
    // The seat travels as a double, so reading it back passes through the reply's number
    // conversion instead of a plain integer read.
    result->Put(std::string(TCL::CardRank4), double(seat));
    data->Put(std::string(TCL::CardRank2), result);
    return data;
}

TEST(TableControllerB, DispatchFormatBubbleAndShownSeat)
{
    struct Case
    {
        const char* name;
        const char* format;
        const char* bubble; // null: no message kind
        std::string shownText;
        int32_t shownSeat;
    };
    // The seat in each reply is 6, so a shownSeat of 6 shows that the command ran and 0 that the
    // dispatch stopped earlier. In the third row "one\ntwo" comes out with TextSeparator in place
    // of the line break, and the command still runs afterwards. In the second row the empty bubble
    // ends the dispatch, although the reply also names the showdown.
    const Case cases[] = {
        { "another format changes nothing", "json", "hello", "", 0 },
        { "an empty bubble returns before the command table", TCL::ExtMessageFormat, "", "", 0 },
        { "a bubble then the command", TCL::ExtMessageFormat, "one\ntwo", std::string("one") + TCL::TextSeparator + "two", 6 },
        { "the command alone", TCL::ExtMessageFormat, nullptr, "", 6 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each row puts shownSeat back to 0 and the label back to empty, so no
        // row can pass on what an earlier one left behind.
        TableFixture f;
        LegacyDataObjectPtr data = Winners(6);
        // A null bubble leaves both keys out of the reply, which is a different case from an empty
        // bubble text.
        if (c.bubble != nullptr)
        {
            data->Put(std::string(TCL::KeyCommand), std::string(TCL::CmdBubbleText));
            data->Put(std::string(TCL::KeyBubbleText), std::string(c.bubble));
        }
        f.Reply(data, c.format);
        EXPECT_EQ(f.BubbleText(), c.shownText);
        EXPECT_EQ(f.table->shownSeat, c.shownSeat);
    }
}

TEST(TableControllerB, DataOfAnotherKindIsACastFailureAndChangesNothing)
{
    TableFixture f;
    // The any holds a string where the dispatch expects a LegacyDataObjectPtr, and the failed cast
    // surfaces as a script exception before any state changes.
    EXPECT_THROW(f.table->OnExtensionResponse(std::any(std::string("text")), TCL::ExtMessageFormat), ScriptExceptionError);
    EXPECT_EQ(f.table->shownSeat, 0);
    // An unknown command and a reply without any selector do nothing.
    auto unknown = std::make_shared<LegacyDataObject>();
    unknown->Put(std::string(TCL::TextZeroAmount), std::string("noSuchCommand"));
    // Called without Reply, so an exception from either of these two harmless replies would fail
    // the test instead of being swallowed.
    f.table->OnExtensionResponse(std::any(unknown), TCL::ExtMessageFormat);
    f.table->OnExtensionResponse(std::any(std::make_shared<LegacyDataObject>()), TCL::ExtMessageFormat);
    EXPECT_EQ(f.table->shownSeat, 0);
    // The showdown's result missing its seat stops before the handler, the seat kept.
    auto noSeat = std::make_shared<LegacyDataObject>();
    noSeat->Put(std::string(TCL::TextZeroAmount), std::string(TCL::TextWinners));
    // The result object is present but empty. The missing seat is therefore reported by the data
    // object as a LegacyError, not as the script exception that a bad cast gives.
    noSeat->Put(std::string(TCL::CardRank2), std::make_shared<LegacyDataObject>());
    EXPECT_THROW(f.table->OnExtensionResponse(std::any(noSeat), TCL::ExtMessageFormat), LegacyError);
    EXPECT_EQ(f.table->shownSeat, 0);
}

TEST(TableControllerB, TheCommandTableIsBuiltOnceWithItsTwentyOneCommands)
{
    TableFixture f;
    // Two dispatches come before the count, so a table rebuilt for each reply would show more than
    // one build.
    f.Reply(Winners(1), TCL::ExtMessageFormat);
    f.Reply(Winners(2), TCL::ExtMessageFormat);
    const auto& table = TableControllerB::CommandTable();
    EXPECT_EQ(table.size(), 21u);
    // The counter belongs to the class and not to this fixture, so it has to stay at 1 even when
    // other tests in the same process have dispatched replies before.
    EXPECT_EQ(TableControllerB::CommandTableBuilds(), 1);
    // The numbers run from 0 to 20 for the 21 commands. These samples pin both ends and a few in
    // between, because a shifted number would send a reply to another command's handler.
    EXPECT_EQ(table.at(TCL::CmdBalance), 0);
    EXPECT_EQ(table.at(TCL::LocBet), 9);
    EXPECT_EQ(table.at(TCL::LocFold), 10);
    EXPECT_EQ(table.at(TCL::LocCall), 12);
    EXPECT_EQ(table.at(TCL::TextWinners), 18);
    EXPECT_EQ(table.at(TCL::CmdRevealHands), 20);
}

TEST(TableControllerB, ReplyNumbers)
{
    // Each value is read twice, once by the flexible reader that accepts fractions and grouped
    // digits, and once by the stricter integer reader.
    struct Case
    {
        LegacyValue value;
        double flexible; // NAN: the format error
        int32_t integer; // with integerFails: the failure
        bool integerFails;
    };
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Text is
    // stricter for integers: " 7 " passes, while "1.25", "1,000" and the empty text fail, though
    // the flexible reader takes them as 1.25, 1000 and 0. The value 99999999999 fails as an
    // integer because it exceeds the int32 limit of 2147483647.
    const Case cases[] = {
        { LegacyValue(2.5), 2.5, 2, false },
        { LegacyValue(3.5), 3.5, 4, false },
        { LegacyValue(-2.5), -2.5, -2, false },
        { LegacyValue("12"), 12.0, 12, false },
        { LegacyValue(" 7 "), 7.0, 7, false },
        { LegacyValue("1.25"), 1.25, 0, true },
        { LegacyValue(""), 0.0, 0, true },
        { LegacyValue("x"), NAN, 0, true },
        { LegacyValue("0x10"), NAN, 0, true },
        { LegacyValue("1,000"), 1000.0, 0, true },
        { LegacyValue("12,345.5"), 12345.5, 0, true },
        { LegacyValue("1.5e3"), 1500.0, 0, true },
        { LegacyValue("1.2.3"), NAN, 0, true },
        { LegacyValue("99999999999"), 99999999999.0, 0, true },
        { LegacyValue(1e12), 1e12, 0, true },
    };
    for (const Case& c : cases)
    {
        LegacyDataObject data;
        data.Put(std::string("k"), c.value);
        // The label is chosen by the stored kind, since the rows mix text and numbers.
        SCOPED_TRACE(c.value.Is<std::string>() ? c.value.As<std::string>() : std::to_string(c.value.As<double>()));
        // NAN compares unequal to everything, itself included, so the marker for an expected
        // failure has to be found with isnan.
        if (std::isnan(c.flexible))
            EXPECT_THROW(ReplyFlexibleNumber(data, "k"), ScriptExceptionError);
        else
            EXPECT_EQ(ReplyFlexibleNumber(data, "k"), c.flexible);
        if (c.integerFails)
            EXPECT_THROW(ReplyInteger(data, "k"), ScriptExceptionError);
        else
            EXPECT_EQ(ReplyInteger(data, "k"), c.integer);
    }
    // An absent key differs from an empty value: the integer reader raises LegacyError here but
    // ScriptExceptionError for "", while the text reader simply returns an empty string.
    LegacyDataObject empty;
    EXPECT_THROW(ReplyInteger(empty, "k"), LegacyError) << "a missing number";
    EXPECT_EQ(ReplyText(empty, "k"), "");
}
} // namespace tablecontrollerbtests


namespace tablecontrollerbtests
{
// Two seats with chat bubbles; "alice" (local) seated at seat 1, "bob" registered at seat 5.
struct ListenerFixture : TableFixture
{
    // Bound before the constructor body runs. Tests invoke events on these handlers directly,
    // which takes the place of traffic from a server.
    LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();

    ListenerFixture()
    {
        // Only seats 0 and 1 exist, which is what puts bob's number 5 outside the list.
        for (int i = 0; i < 2; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(GameClass("SeatView"));
            seat->chatBubble = scope.MakeObject("Bubble")->AddComponent<ui::Image>();
            // Hidden at the start, so a bubble that Shown finds active was opened by a message.
            seat->chatBubble->get_gameObject()->SetActive(false);
            seat->chatText = scope.MakeObject("Chat")->AddComponent<ui::Text>();
            table->seats.emplace_back(seat);
        }
        PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->seated = true;
        local->Number = 1;
        auto bob = std::make_shared<PlayerInfo>("bob");
        bob->Number = 5;
        PlayerRegistry::GetInstance()->AddPlayer(bob);
        table->AddServerListeners();
    }
    // The registry and the session are shared by all tests, so the players and listeners added
    // here must be taken back. This body runs before the base members are destroyed, so the
    // listeners go while the table still exists.
    ~ListenerFixture()
    {
        // The listener test has already removed them by this point, so RemoveServerListeners must
        // tolerate a second call.
        table->RemoveServerListeners();
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->seated = false;
        local->Number = -1;
        PlayerRegistry::GetInstance()->GetPlayers().clear();
    }
    bool Shown(size_t seat) { return table->seats[seat]->chatBubble->get_gameObject()->get_activeSelf(); }
};

TEST(TableControllerB, AListenedReplyOrMessageThatFailsEndsWithOneLoggedError)
{
    ListenerFixture f;
    // Created after the fixture, so the counts below start after the setup.
    LogCapture log;
    f.handlers.RoomMessage().Invoke(std::string("hi"), std::make_shared<LegacyUser>(1, "alice"), 3);
    EXPECT_TRUE(f.Shown(1)) << "the seated local player's message at the local seat";
    EXPECT_FALSE(f.Shown(0));
    EXPECT_EQ(log.Count("outside the bounds"), 0u);
    // Bob's seat number is past the list: the message ends there, one error.
    f.handlers.RoomMessage().Invoke(std::string("yo"), std::make_shared<LegacyUser>(2, "bob"), 3);
    // The failure ends inside the listener as a log entry; were it to leave Invoke, the test would
    // stop here.
    EXPECT_EQ(log.Count("outside the bounds"), 1u);
    EXPECT_EQ(Utf8(f.table->seats[1]->chatText->get_text()), "hi") << "nothing else changed";
    // A reply whose data is no data object: one error, the table unchanged.
    f.handlers.ExtensionResponse().Invoke(std::any(std::string("x")), std::string(TCL::ExtMessageFormat));
    // The total is now two: bob's seat index and this failed cast.
    EXPECT_EQ(log.Entries().size(), 2u);
    // A message of nobody registered shows nowhere.
    f.handlers.RoomMessage().Invoke(std::string("?"), std::make_shared<LegacyUser>(3, "carol"), 3);
    EXPECT_EQ(log.Entries().size(), 2u);
    // Removed listeners hear nothing.
    f.table->RemoveServerListeners();
    // This is the same message that logged an error earlier, so an unchanged count proves the
    // listener is gone.
    f.handlers.RoomMessage().Invoke(std::string("yo"), std::make_shared<LegacyUser>(2, "bob"), 3);
    EXPECT_EQ(log.Entries().size(), 2u);
}
} // namespace tablecontrollerbtests
