/*
 * Exercises the legacy client in three settings: messages handed straight to HandleMessage with no
 * connection, a local game server reached by socket or HTTP tunnel, and a raw peer that plays back
 * fixed bytes. Tests subscribe lambdas that record into locals or fixture members, cause one
 * message or action, and compare what was recorded. The server fixture queues events, so its
 * counters change only while the test thread drains them, which waiting through LegacyWaitFor
 * does. Within a test the steps build on each other: rooms must be listed before a join, and a
 * connection accepted before a sign-in.
 */
#include "ServerClient/Legacy/LegacyServerClient.h"

#include "ServerClient/Legacy/LegacyErrors.h"
#include "ServerClient/Legacy/LegacyHttpTunnel.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/Testing/LegacyTestSupport.h"
#include "Runtime/Testing/HostileInput.h"
#include "Tools/GameServer/GameServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace LegacyLiterals;

// Wraps a body in a system packet. The attributes go straight after the closing quote of the
// action, so a non-empty text must begin with a space, and inner is markup that is inserted
// unescaped. With no room given, System("joinKo", "", "<e/>") yields <packet type='sys'><body
// action='joinKo' room='-1'><e/></body></packet>.
std::string System(const std::string& action, const std::string& attributes, const std::string& inner)
{
    // The default room is left out when the caller names one, because the same attribute twice on
    // one element is not well-formed XML. The leading space in the search keeps a longer attribute
    // name that merely ends in "room" from counting.
    const bool hasRoom = attributes.find(" room=") != std::string::npos;
    return std::string("<packet type='sys'><body action='") + action + "'" + (hasRoom ? "" : " room='-1'") +
           attributes + ">" + inner + "</body></packet>";
}

// Tests below rely on these values: room 3 is a game that starts with no users, room 4 is the
// Lobby with 7, and an id such as 9 or 99 is unknown.
const char* kRoomList =
    "<rooms><room id='3' name='Game' max='9' maxSpec='5' temp='0' game='1' priv='0' limbo='0' users='0' specs='0'/>"
    "<room id='4' name='Lobby' max='50' maxSpec='0' temp='0' game='0' priv='0' limbo='0' users='7' specs='0'/>"
    "</rooms>";

// A client fed by hand: no socket, events dispatched at once.
struct OfflineClient : ::testing::Test
{
    // Declared ahead of the client, so it is built first and destroyed last and still stands while
    // the client is being destroyed.
    LegacyConsoleCapture console;
    LegacyServerClient client;
};

TEST_F(OfflineClient, StringMessageReachesTheExtensionHandlerWithoutItsFraming)
{
    std::string data, format;
    client.Handlers().ExtensionResponse().Add([&](const std::any& payload, const std::string& f) {
        // A by-value any_cast throws unless the payload holds exactly this type, so the cast
        // checks the payload's type along with its text.
        data = std::any_cast<std::string>(payload);
        format = f;
    });
    // The leading "~xt~" and the final "~" are cut off, and the fields between them stay joined as
    // they came: "cmd~5~7".
    client.HandleMessage("~xt~cmd~5~7~");
    EXPECT_EQ(data, "cmd~5~7");
    EXPECT_EQ(format, kStringFormat);
    client.HandleMessage("~xt~cmd~~7~");
    EXPECT_EQ(data, "cmd~~7") << "empty fields are kept";
}

TEST_F(OfflineClient, ClassificationIgnoresUnknownMarkersAndRaisesOnMalformedText)
{
    int events = 0;
    client.Handlers().ExtensionResponse().Add([&](const std::any&, const std::string&) { ++events; });
    // Three ways to be unknown without being malformed: no recognised first character, a "~"
    // message with a strange marker, and a well-formed system packet whose action has no reader.
    // All three pass in silence.
    client.HandleMessage("xyz");
    client.HandleMessage("~nobody~a~");
    client.HandleMessage(System("noSuchAction", "", ""));
    EXPECT_EQ(events, 0);
    // Malformed input raises instead: XML cut off inside a tag, JSON whose type is a number where
    // a string is expected, and text that starts like JSON but does not parse.
    EXPECT_THROW(client.HandleMessage("<packet type='sys'><body"), LegacyError);
    EXPECT_THROW(client.HandleMessage("{\"type\": 5}"), LegacyError);
    EXPECT_THROW(client.HandleMessage("{not json"), LegacyError);
}

TEST_F(OfflineClient, HostileJsonMessagesAreRefusedWithTheirOffset)
{
    int events = 0;
    client.Handlers().ExtensionResponse().Add([&](const std::any&, const std::string&) { ++events; });
    for (const HostileJsonShape& shape : HostileJsonShapes(R"({"type":"xt","body":{"result":{"k":3}}})"))
    {
        // A message is read as JSON by its first byte; the others go to the other readers.
        if (shape.text.empty() || shape.text[0] != '{')
            continue;
        // Names the shape in a failure report, since one loop body checks them all.
        SCOPED_TRACE(shape.name);
        // Stands for "no exception came": if the message is accepted, this text stays, both
        // searches below fail and the report says why.
        std::string error = "not refused";
        // A reader that recursed once per nesting level would run out of this stack and end the
        // whole test program instead of raising. The catch sits inside the lambda, so no exception
        // has to pass through the helper.
        RunOnSmallStack([&] {
            try
            {
                client.HandleMessage(shape.text);
            }
            catch (const LegacyError& e)
            {
                error = e.what();
            }
        });
        EXPECT_NE(error.find("Received JSON: "), std::string::npos) << error;
        // The offset ties the refusal to the place where the shape goes wrong, so a refusal for
        // some other reason does not pass.
        EXPECT_NE(error.find(" at offset " + std::to_string(shape.offset)), std::string::npos) << error;
    }
    EXPECT_EQ(events, 0);
}

TEST_F(OfflineClient, HostileXmlMessagesAreRefused)
{
    // A complete message that the client accepts elsewhere in these tests; two of the cases below
    // spoil it, one by adding to it and one by cutting it in half.
    const std::string message = System("roomList", "", kRoomList);
    std::string deep = "<packet type='sys'>";
    // About 3 MB of opening tags with no closing one. The text is malformed at whatever depth the
    // reader stops, so the case is about refusing it without using up the small stack.
    for (int i = 0; i < 1000000; ++i)
        deep += "<a>";
    struct Case
    {
        const char* name;
        std::string text;
        const char* error;
    };
    // The explicit length 3 keeps the NUL in the second case. Built from the bare literal, the
    // added string would end at the NUL and be empty, leaving a valid message.
    const Case cases[] = {
        { "nesting 1,000,000 deep", deep, "Received XML not well-formed: " },
        { "a message, a NUL and garbage", message + std::string("\0<x", 3), "a NUL byte at offset " },
        { "a truncated message", message.substr(0, message.size() / 2), "Received XML not well-formed: " },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error = "not refused";
        RunOnSmallStack([&] {
            try
            {
                client.HandleMessage(c.text);
            }
            catch (const LegacyError& e)
            {
                error = e.what();
            }
        });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Feeds four well-formed extension messages and expects three events, as the action "other" raises
// none, then one message without a body that is only logged.
TEST_F(OfflineClient, ExtensionAnswersInEveryFormat)
{
    // Keeps each payload as std::any beside its format name, because the type to cast to differs
    // by format: a data object for XML, a JSON object for JSON.
    std::vector<std::pair<std::any, std::string>> got;
    client.Handlers().ExtensionResponse().Add(
        [&](const std::any& payload, const std::string& format) { got.emplace_back(payload, format); });
    // The CDATA section makes the inner object plain text to the outer document, so it has to be
    // read as an XML document of its own. Type 'n' gives a number and 's' a string.
    client.HandleMessage("<packet type='xt'><body action='extResponse' room='1'><![CDATA[<object>"
                         "<var n='a' t='n'>1</var><var n='b' t='s'>two</var></object>]]></body></packet>");
    client.HandleMessage("<packet type='xt'><body action='other' room='1'></body></packet>");
    client.HandleMessage("{\"type\":\"xt\",\"body\":{\"result\":{\"k\":3}}}");
    client.HandleMessage("{\"type\":\"xt\",\"body\":{}}");
    ASSERT_EQ(got.size(), 3u);
    auto object = std::any_cast<LegacyDataObjectPtr>(got[0].first);
    EXPECT_EQ(object->GetCount(), 2);
    EXPECT_EQ(object->GetNumber(std::string("a")), 1.0);
    EXPECT_EQ(got[0].second, kXmlFormat);
    auto json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(got[1].first);
    ASSERT_TRUE(json);
    EXPECT_EQ(json->document["k"].GetInt(), 3);
    EXPECT_EQ(JsonValueToText(*json), "{\"k\":3}");
    EXPECT_EQ(got[1].second, kJsonFormat);
    // The payload still holds a pointer of the JSON type, only a null one, so the cast succeeds
    // and the handler has to test the pointer before using it.
    EXPECT_FALSE(std::any_cast<std::shared_ptr<LegacyJsonObject>>(got[2].first)) << "no result member: null payload";

    // An XML extension message without its body element: reading the action below the missing
    // body is the null-value failure, as for a system message; the message is dropped with a
    // logged line and raises nothing.
    client.HandleMessage("<packet type='xt'></packet>");
    EXPECT_EQ(console.Count(true, "[legacy client] message dropped: Extension message has no body element"), 1u);
    // Still three: the message without a body added no event.
    EXPECT_EQ(got.size(), 3u);
}

TEST_F(OfflineClient, SignInAnswerAsksForTheRoomListBeforeTellingTheGame)
{
    // The order is read from the debug notices, so without this setting the room-list request
    // would leave no trace here.
    client.Debug = true;
    std::vector<std::string> order;
    client.Handlers().DebugMessage().Add([&](const std::string& text) {
        if (text.find(Request::kRoomList) != std::string::npos && text.find("[Sending]") != std::string::npos)
            order.push_back("room-list request");
    });
    client.Handlers().SignInResult().Add([&](bool success, const std::string& name, const std::string& error) {
        // A bool becomes a number in std::to_string, so success reads "sign-in 1 ann []".
        order.push_back("sign-in " + std::to_string(success) + " " + name + " [" + error + "]");
    });
    // No connection exists, yet the request still shows up as a "[Sending]" notice, which is what
    // lets the order be checked offline.
    client.HandleMessage(System("loginOk", "", "<user id='42' name='ann' status='1'/>"));
    EXPECT_EQ(order, (std::vector<std::string>{"room-list request", "sign-in 1 ann []"}));
    EXPECT_EQ(client.GetUserId(), 42);
    EXPECT_EQ(client.GetUserName(), "ann");
    EXPECT_TRUE(client.GetStatusFlag());

    client.HandleMessage(System("loginKo", "", "<error text='bad password'/>"));
    // A refusal carries an empty name, hence the two spaces between the 0 and the bracket.
    EXPECT_EQ(order.back(), "sign-in 0  [bad password]");
}

// One client goes through the whole sequence. The join needs the listed room, and the switches
// need the users and the player id 2 that the join answer sets.
TEST_F(OfflineClient, RoomsUsersAndPlayerSwitches)
{
    LegacyRoomTablePtr listed;
    client.Handlers().RoomList().Add([&](const LegacyRoomTablePtr& table) { listed = table; });
    client.HandleMessage(System("roomList", "", kRoomList));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 2u);
    // This count comes from the users attribute of the list, since no user objects have been
    // received for the room yet.
    EXPECT_EQ(client.GetRoom(4)->GetUserCount(), 7);

    LegacyRoomPtr joined;
    client.Handlers().RoomJoined().Add([&](const LegacyRoomPtr& room) { joined = room; });
    // The pid on the body is the client's own player id, while each user element carries that
    // user's. Users a and b are players and c is a spectator without a pid, so the counts become 2
    // and 1 and c's player id reads -1.
    client.HandleMessage(System("joinOk", " room='3' pid='2'",
                                "<users><user id='1' name='a' spectator='0' pid='1'/><user id='2' name='b' spectator='0' pid='2'/>"
                                "<user id='3' name='c' spectator='1'/></users>"));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->GetUserCount(), 2);
    EXPECT_EQ(joined->GetSpectatorCount(), 1);
    EXPECT_EQ(joined->GetUser(std::string("c"))->GetPlayerId(), -1);
    EXPECT_EQ(joined->GetUser(std::string("b"))->GetPlayerId(), 2);
    EXPECT_EQ(client.GetActiveRoomId(), 3);
    EXPECT_EQ(client.GetPlayerId(), 2);

    // A room list that repeats the known room keeps its users.
    client.HandleMessage(System("roomList", "", kRoomList));
    EXPECT_EQ(client.GetRoom(3)->GetUsers().size(), 3u);

    struct Switch
    {
        bool success;
        int32_t playerId;
    };
    std::vector<Switch> toPlayer, toSpectator;
    client.Handlers().SwitchedToPlayer().Add(
        [&](bool s, int32_t p, const LegacyRoomPtr&) { toPlayer.push_back({s, p}); });
    client.Handlers().SwitchedToSpectator().Add(
        [&](bool s, int32_t p, const LegacyRoomPtr&) { toSpectator.push_back({s, p}); });
    // Holds the room object itself, so the counts compared before and after the switch come from
    // the same one.
    const LegacyRoomPtr room = client.GetRoom(3);
    const int32_t users = room->GetUserCount();
    // A pid of 0 is a refusal: the event is raised with success false, and the client's own player
    // id still becomes 0.
    client.HandleMessage(System("toPlayer", " room='3' pid='0'", ""));
    ASSERT_EQ(toPlayer.size(), 1u);
    EXPECT_FALSE(toPlayer[0].success);
    EXPECT_EQ(toPlayer[0].playerId, 0);
    EXPECT_EQ(client.GetPlayerId(), 0);
    EXPECT_EQ(room->GetUserCount(), users) << "p = 0 changes no count";

    // The user attribute names somebody else, so this notice is not about the client. With pid 5
    // it raises no event and leaves user 1 a player.
    client.HandleMessage(System("toSpectator", " room='3' pid='5' user='1'", ""));
    EXPECT_TRUE(toSpectator.empty());
    EXPECT_FALSE(room->GetUser(1)->IsSpectator()) << "another user with p = 5: nothing happens";
    // Without a user attribute the answer concerns the client itself, and here -1 means success,
    // unlike the 0 that marked the refused switch to player.
    client.HandleMessage(System("toSpectator", " room='3' pid='-1'", ""));
    ASSERT_EQ(toSpectator.size(), 1u);
    EXPECT_TRUE(toSpectator[0].success);
}

// A user-enter notice without its user element reads its values as absent ones: it neither
// throws (which would end the connection) nor drops what the room check lets through.
TEST_F(OfflineClient, AUserEnterWithoutItsUserReadsAbsentValuesAndChecksTheRoom)
{
    // The notice about the unknown room is raised only when debugging is on.
    client.Debug = true;
    std::vector<std::string> notices;
    client.Handlers().DebugMessage().Add([&](const std::string& text) { notices.push_back(text); });
    std::vector<std::pair<int32_t, LegacyUserPtr>> entered;
    client.Handlers().UserEnteredRoom().Add(
        [&](int32_t room, const LegacyUserPtr& user) { entered.emplace_back(room, user); });
    client.HandleMessage(System("roomList", "", kRoomList));

    // Room 9 is not in the list, so the entry ends in a notice and no event.
    EXPECT_NO_THROW(client.HandleMessage(System("userEnter", " room='9'", "")));
    EXPECT_TRUE(entered.empty());
    EXPECT_NE(std::find(notices.begin(), notices.end(), "User entered an unknown room"), notices.end());

    // Room 3 is known, so the event is raised even without a user element. The user it carries is
    // made of absent values: id -1, an empty name, player id -1, not a spectator.
    EXPECT_NO_THROW(client.HandleMessage(System("userEnter", " room='3'", "")));
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].first, 3);
    EXPECT_EQ(entered[0].second->GetId(), -1);
    EXPECT_EQ(entered[0].second->GetName(), "");
    EXPECT_EQ(entered[0].second->GetPlayerId(), -1);
    EXPECT_FALSE(entered[0].second->IsSpectator());
}

TEST_F(OfflineClient, NoticesAreUnescapedAndABadIdListIsDroppedAlone)
{
    std::vector<std::string> notices;
    client.Handlers().PlainNotice().Add([&](const std::string& text) { notices.push_back(text); });
    std::vector<std::vector<int32_t>> lists;
    client.Handlers().IdList().Add([&](const std::vector<int32_t>& ids) { lists.push_back(ids); });

    client.HandleMessage(System("notice", "", "<text>plain</text>"));
    EXPECT_EQ(notices.back(), "plain");
    // Two decodings take place. The XML reader turns "&amp;#x41;" into "&#x41;", and the client
    // then resolves that reference to "A".
    client.HandleMessage(System("notice", "", "<text>&amp;#x41;</text>"));
    EXPECT_EQ(notices.back(), "A");
    client.HandleMessage(System("notice", "", "<text>&amp;#x41; &amp;lt;</text>"));
    EXPECT_EQ(notices.back(), "A <") << "the server's escaped references decode once";

    // One bad entry discards the entire list, so the 3 in front of the x is not delivered by
    // itself. The failure is logged, not thrown, and the next list is handled as usual.
    EXPECT_NO_THROW(client.HandleMessage(System("idList", "", "<ids>3,x</ids>")));
    EXPECT_EQ(console.Count(true, "message dropped"), 1u);
    client.HandleMessage(System("idList", "", "<ids>3,7</ids>"));
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], (std::vector<int32_t>{3, 7}));
}

// Events of five kinds go into one list, so the final comparison checks their order and also which
// messages raised nothing.
TEST_F(OfflineClient, RoomVariablesCountsDeletionsAndBuddies)
{
    client.HandleMessage(System("roomList", "", kRoomList));
    std::vector<std::string> seen;
    client.Handlers().RoomVariablesUpdate().Add([&](const LegacyRoomPtr& room, const LegacyChangedNamesPtr& changed) {
        seen.push_back("vars " + std::to_string(room->GetId()) + " " + std::to_string(changed->size()));
    });
    client.Handlers().RoomCountUpdate().Add([&](const LegacyRoomPtr& room) {
        seen.push_back("count " + std::to_string(room->GetUserCount()) + "/" + std::to_string(room->GetSpectatorCount()));
    });
    client.Handlers().RoomDeleted().Add([&](const LegacyRoomPtr& room) {
        // The handler is also called for a room the table does not hold, with a null pointer, so
        // it must test the room before reading its id.
        seen.push_back(room ? "deleted " + std::to_string(room->GetId()) : std::string("deleted none"));
    });
    client.Handlers().BuddyList().Add([&](const std::vector<LegacyBuddyPtr>& buddies) {
        seen.push_back("buddies " + std::to_string(buddies.size()));
    });
    client.Handlers().BuddyUpdate().Add([&](const LegacyBuddyPtr& buddy) {
        // at() throws if the variable is missing, so an update that lost its variables could not
        // pass unnoticed.
        seen.push_back("buddy " + buddy->GetName() + (buddy->GetLocalFlag() ? " local " : " ") +
                       buddy->GetVariables().at("mood"));
    });

    // An update without variables still raises its event, with zero changed names: "vars 4 0". The
    // next one sets pot and gives "vars 4 1".
    client.HandleMessage(System("roomVars", " room='4'", ""));
    client.HandleMessage(System("roomVars", " room='4'", "<vars><var n='pot' t='n'>12.5</var></vars>"));
    // An unknown room is treated differently by the two messages: the count update is silent,
    // while the deletion below reports "deleted none".
    client.HandleMessage(System("userCount", " room='99' users='1' specs='1'", ""));
    client.HandleMessage(System("userCount", " room='4' users='8' specs='1'", ""));
    client.HandleMessage(System("roomDel", " room='99'", ""));
    client.HandleMessage(System("roomDel", " room='3'", ""));
    client.HandleMessage(System("buddyList", "",
                                "<buddy id='1' name='bo' online='1' blocked='1'><vars><var n='mood'>calm</var></vars>"
                                "</buddy><buddy id='2' name='cy' online='0' blocked='0'/>"));
    // The list gave bo blocked='1' and this update says '0', yet the expected entry still reads
    // "local"; the mood changes from calm to glad.
    client.HandleMessage(System("buddyUpdate", "", "<buddy id='1' name='bo' online='0' blocked='0'>"
                                                   "<vars><var n='mood'>glad</var></vars></buddy>"));
    // A buddy who is not in the list raises no event, and neither does adding cy, who is already
    // listed. Removing cy then reports the one buddy left.
    client.HandleMessage(System("buddyUpdate", "", "<buddy id='7' name='nobody' online='0' blocked='0'/>"));
    client.HandleMessage(System("buddyAdd", "", "<buddy id='2' name='cy' online='0' blocked='0'/>"));
    client.HandleMessage(System("buddyRemove", " name='cy'", ""));
    EXPECT_EQ(seen, (std::vector<std::string>{"vars 4 0", "vars 4 1", "count 8/1", "deleted none", "deleted 3",
                                              "buddies 2", "buddy bo local glad", "buddies 1"}));
    // A variable of type 'n' is stored as a double; std::get throws if the variant holds another
    // type.
    EXPECT_EQ(std::get<double>(client.GetRoom(4)->GetVariables().at("pot")), 12.5);
    EXPECT_EQ(client.GetRoom(3), nullptr);
}

TEST_F(OfflineClient, ASecondJoinBeforeTheAnswerIsDropped)
{
    // Joins are counted from the "[Sending]" notices, so debugging must be on. The same notices
    // are collected to check that no password shows up in them.
    client.Debug = true;
    int joins = 0;
    std::string sent;
    client.Handlers().DebugMessage().Add([&](const std::string& text) {
        if (text.find("[Sending]") != std::string::npos)
            sent += text + "\n";
        if (text.find("[Sending]") != std::string::npos && text.find(Request::kJoin) != std::string::npos)
            ++joins;
    });
    client.HandleMessage(System("roomList", "", kRoomList));
    // The name is looked up in the room list, which therefore has to arrive first.
    client.JoinRoom(std::string("Lobby"), "secret");
    EXPECT_TRUE(client.IsJoining());
    // The join to the Lobby is still unanswered, so this request is dropped rather than queued,
    // and the count stays at 1.
    client.JoinRoom(3);
    EXPECT_EQ(joins, 1);
    // A refusal ends the join just as a success does, which frees the client to ask again.
    client.HandleMessage(System("joinKo", "", "<error text='full'/>"));
    EXPECT_FALSE(client.IsJoining());
    // A name the list does not hold sends nothing and does not start a join.
    client.JoinRoom(std::string("No such room"));
    EXPECT_EQ(joins, 1);
    client.SendLogin("Poker", "ann", "hunter2");
    // Both the room password and the sign-in password must be missing from the notices. The masked
    // form checked last shows that the field itself is still there.
    EXPECT_EQ(sent.find("secret"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("hunter2"), std::string::npos) << sent;
    EXPECT_NE(sent.find("name='ann' pass='***'"), std::string::npos) << sent;
}

// The join answer makes its room the active one before anything else; the join ends last, once
// the room holds its users. An answer that fails in its user list shows the room as active, the
// join still running and no joined event. An answer for a room the table does not know sets the
// active room and ends the join (the next join goes out), with no event.
TEST_F(OfflineClient, AJoinAnswerSetsTheActiveRoomFirstAndEndsTheJoinLast)
{
    client.HandleMessage(System("roomList", "", kRoomList));
    int joinedEvents = 0;
    // Starting values are the opposite of what is expected, so an event that did not run could not
    // satisfy the checks.
    bool joiningInEvent = true;
    int32_t usersInEvent = -1;
    client.Handlers().RoomJoined().Add([&](const LegacyRoomPtr& room) {
        ++joinedEvents;
        joiningInEvent = client.IsJoining();
        usersInEvent = room->GetUserCount();
    });
    client.JoinRoom(3);
    ASSERT_TRUE(client.IsJoining());
    // The id 'x' of the second user fails to read after the active room was set. The call returns
    // normally, so what remains to be seen is the half-finished state: room 3 active, join
    // running, no event.
    client.HandleMessage(System("joinOk", " room='3' pid='1'", "<users><user id='1' name='a' spectator='0' pid='1'/><user id='x' name='b'/></users>"));
    EXPECT_EQ(client.GetActiveRoomId(), 3);
    EXPECT_TRUE(client.IsJoining());
    EXPECT_EQ(joinedEvents, 0);

    // A complete answer finishes the join that was left running. The count is 2 and not 3, so user
    // a from the failed answer is not counted twice.
    client.HandleMessage(System("joinOk", " room='3' pid='1'", "<users><user id='1' name='a' spectator='0' pid='1'/><user id='2' name='b' spectator='0' pid='2'/></users>"));
    EXPECT_EQ(joinedEvents, 1);
    EXPECT_FALSE(joiningInEvent);
    EXPECT_EQ(usersInEvent, 2);

    client.JoinRoom(4);
    ASSERT_TRUE(client.IsJoining());
    // The join asked for room 4, but the answer names room 9, which is not in the table. The
    // client follows the answer, not its own request.
    client.HandleMessage(System("joinOk", " room='9' pid='1'", "<users/>"));
    EXPECT_EQ(client.GetActiveRoomId(), 9);
    EXPECT_FALSE(client.IsJoining());
    EXPECT_EQ(joinedEvents, 1);
}

TEST_F(OfflineClient, TunnelDataIsCutAtLineFeeds)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> handled;
    };
    // Only lines ended by a line feed are handed on. "~xt~a~\n~xt~b~" gives just "a", since b has
    // no line feed after it, and a line feed at the very start discards the whole text.
    const Case cases[] = {
        {"two lines each ended", "~xt~a~\n~xt~b~\n", {"a", "b"}},
        {"the last line without its line feed is dropped", "~xt~a~\n~xt~b~", {"a"}},
        {"a text that begins with a line feed hands nothing", "\n~xt~a~\n", {}},
        {"empty lines are skipped", "~xt~a~\n\n~xt~b~\n", {"a", "b"}},
    };
    std::vector<std::string> handled;
    client.Handlers().ExtensionResponse().Add(
        [&](const std::any& data, const std::string&) { handled.push_back(std::any_cast<std::string>(data)); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        handled.clear();
        auto params = std::make_shared<std::map<std::string, std::any>>();
        (*params)[Tunnel::kDataKey] = c.text;
        // Calls the client's tunnel listener directly, so the cutting is checked without a tunnel
        // or a server.
        client.OnTunnelData(LegacyTunnelEvent(Tunnel::kDataEvent, params));
        EXPECT_EQ(handled, c.handled);
    }
}

TEST_F(OfflineClient, TunnelFailureReportsTheConnectionResultOnlyBeforeConnecting)
{
    int failures = 0;
    // Adds one for each failure and nothing for a success.
    client.Handlers().ConnectionResult().Add([&](bool success, const std::string&) { failures += success ? 0 : 1; });
    auto params = std::make_shared<std::map<std::string, std::any>>();
    (*params)[Tunnel::kErrorKey] = std::string("refused");
    client.OnTunnelError(LegacyTunnelEvent(Tunnel::kErrorEvent, params));
    EXPECT_EQ(failures, 1);
    // Marks the client as connected without any connection, so the same tunnel error can be tried
    // in the other state. It no longer counts as a failed connection, and the total stays 1.
    client.SetConnected(true);
    client.OnTunnelError(LegacyTunnelEvent(Tunnel::kErrorEvent, params));
    EXPECT_EQ(failures, 1);
}

TEST(LegacyEvents, SlotsFollowTheirKinds)
{
    // Pins the slot numbers of four kinds, so inserting or reordering kinds in a way that shifts
    // them fails here.
    EXPECT_EQ(LegacyEventSlot(LegacyEventKind::SwitchedToSpectator), 19);
    EXPECT_EQ(LegacyEventSlot(LegacyEventKind::PrivateMessage), 20);
    EXPECT_EQ(LegacyEventSlot(LegacyEventKind::RoundTripResponse), 28);
    EXPECT_EQ(LegacyEventSlot(LegacyEventKind::UserVariablesUpdate), 33);

    LegacyConsoleCapture console;
    LegacyServerClient client;
    int spectatorEvents = 0, privateEvents = 0;
    // Handlers are made as the kinds' own handler types and combined into their slots' lists.
    const LegacySwitchedToSpectatorHandler onSpectator = [&](bool, int32_t, const LegacyRoomPtr&) { ++spectatorEvents; };
    const LegacyPrivateMessageHandler onPrivate = [&](const std::string&, const LegacyUserPtr&, int32_t, int32_t) {
        ++privateEvents;
    };
    client.Handlers().SwitchedToSpectator().Add(onSpectator);
    // A handler added through the typed accessor is found in the numbered slot, so both lead to
    // the same list.
    EXPECT_EQ(client.Handlers().Slot(19).Count(), 1u);
    // The token is what removes this handler again further down.
    const int32_t token = client.Handlers().PrivateMessage().Add(onPrivate);
    EXPECT_EQ(client.Handlers().Slot(20).Count(), 1u);

    // No room is put into these parameters, and no user object into the chat ones below; the
    // handlers are called all the same.
    auto params = std::make_shared<LegacyParams>();
    (*params)[Key::kSuccess] = true;
    (*params)[Key::kPlayerId] = int32_t(-1);
    client.RaiseEvent(LegacyEvent(LegacyEventKind::SwitchedToSpectator, params));
    auto chat = std::make_shared<LegacyParams>();
    (*chat)[Key::kMessage] = std::string("hi");
    (*chat)[Key::kRoomId] = int32_t(1);
    (*chat)[Key::kUserId] = int32_t(2);
    client.RaiseEvent(LegacyEvent(LegacyEventKind::PrivateMessage, chat));
    EXPECT_EQ(spectatorEvents, 1);
    EXPECT_EQ(privateEvents, 1);

    // With its only handler removed, the slot is empty: raising the event calls nothing and logs
    // one line.
    client.Handlers().PrivateMessage().Remove(token);
    client.RaiseEvent(LegacyEvent(LegacyEventKind::PrivateMessage, chat));
    EXPECT_EQ(privateEvents, 1);
    EXPECT_EQ(console.Count(true, "no subscriber for event privateMessage"), 1u);
}

TEST(LegacyEvents, QueuedEventsWaitForProcessEventsAndKeepTheirOrder)
{
    LegacyConsoleCapture console;
    LegacyServerClient client;
    client.QueueEvents = true;
    std::vector<std::string> got;
    client.Handlers().PlainNotice().Add([&](const std::string& text) { got.push_back(text); });
    // The messages are handled on another thread, as they are when a connection's reader receives
    // them. With queuing on, the handler does not run there, so the vector needs no lock.
    std::thread reader([&] {
        for (const char* text : {"one", "two", "three"})
            client.HandleMessage(System("notice", "", std::string("<text>") + text + "</text>"));
    });
    reader.join();
    // Joining the thread first makes this conclusive: all three messages have been handled and
    // still nothing was delivered.
    EXPECT_TRUE(got.empty());
    client.ProcessEvents();
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(LegacyEvents, EachClientHasItsOwnSubscribers)
{
    LegacyConsoleCapture console;
    LegacyServerClient first, second;
    int firstEvents = 0;
    first.Handlers().ConnectionLost().Add([&] { ++firstEvents; });
    // Disconnecting one client must not reach the handlers of the other, which would happen if the
    // subscriber lists were shared.
    second.Disconnect();
    EXPECT_EQ(firstEvents, 0);
    first.Disconnect();
    EXPECT_EQ(firstEvents, 1) << "a client that never connected still reports the loss once";
}

// The received-message notice gives the message's length in characters, not in bytes.
TEST(LegacyEvents, TheReceivedNoticeCountsCharacters)
{
    LegacyConsoleCapture console;
    LegacyServerClient client(true);
    std::vector<std::string> notices;
    client.Handlers().DebugMessage().Add([&](const std::string& text) { notices.push_back(text); });
    struct Case
    {
        const char* text;
        size_t characters;
    };
    // The counts tell bytes, code points and UTF-16 units apart. The second text is 10 bytes but 8
    // characters. The third has one code point of 4 bytes that counts as two units, so the total
    // is 4 + 2 + 1 = 7, where code points would give 6.
    for (const Case& c : {Case{"~xt~a~", 6}, Case{"~xt~\xC3\xA9t\xC3\xA9~", 8}, Case{"~xt~\xF0\x9F\x82\xA1~", 7}})
    {
        SCOPED_TRACE(c.text);
        notices.clear();
        client.HandleMessage(c.text);
        ASSERT_FALSE(notices.empty());
        // The notice of receipt is the first one raised for a message, so only the front is
        // searched.
        EXPECT_NE(notices.front().find("(len: " + std::to_string(c.characters) + ")"), std::string::npos) << notices.front();
    }
}

TEST(LegacyEvents, DebugNoticesOnlyWithTheDebugSetting)
{
    LegacyConsoleCapture console;
    for (bool debug : {false, true})
    {
        SCOPED_TRACE(debug);
        LegacyServerClient client(debug);
        int notices = 0;
        client.Handlers().DebugMessage().Add([&](const std::string&) { ++notices; });
        client.HandleMessage(System("noSuchAction", "", ""));
        // An action the client does not know is enough to raise at least one notice when debugging
        // is on, and raises none when it is off.
        EXPECT_EQ(notices > 0, debug);
    }
}

TEST(LegacyRequests, ChecksRefuseBeforeTheRoomListAndVersionText)
{
    LegacyConsoleCapture console;
    LegacyServerClient client;
    // No room list has arrived, so the join is refused before it starts.
    client.JoinRoom(3);
    EXPECT_FALSE(client.IsJoining());
    EXPECT_EQ(client.GetActiveRoom(), nullptr);
    // Two lines because both JoinRoom and GetActiveRoom check the list, so the call to
    // GetActiveRoom above is part of this count.
    EXPECT_EQ(console.Count(false, "The room list is empty"), 2u);
    EXPECT_EQ(client.GetVersionText(), "1.6.0");
}

// ---- Against the local game server ----------------------------------------------------------------

struct LegacyServerSession : ::testing::Test
{
    // Starts a server and a client for each test and subscribes handlers that only set counters
    // and flags. If the server does not start, the fatal assertion skips the test body, but
    // TearDown still runs, which is why it copes with a client that was not made.
    void SetUp() override
    {
        gameserver::GameServerOptions options;
        // Port 0 lets the system choose a free port, so test runs do not collide; the real numbers
        // are read back from the server after it has started.
        options.port = 0;
        options.legacyPort = 0;
        options.legacyHttpPort = 0;
        // Room ids follow this order from 1: Lobby is 1, T1 is 2, T5 is 5, Locked is 6 and Quoted
        // is 7. Tests join by these numbers, so a new room belongs at the end.
        options.rooms = {{"Lobby", "default", 50, ""}, {"T1", "tables", 9, ""}, {"T2", "tables", 9, ""},
                         {"T3", "tables", 9, ""},      {"T5", "tables", 9, ""}, {"Locked", "tables", 9, "sesame"},
                         {"Quoted", "tables", 9, "a'b<c&\""}};
        // Only this name has a fixed password; the other names used in these tests sign in with
        // whatever password they send.
        options.passwords = {{"mallory", "right"}};
        server = std::make_unique<gameserver::GameServer>(options);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        client = std::make_unique<LegacyServerClient>();
        // Handlers then run on the test's own thread, so the plain counters below need no locking.
        client->QueueEvents = true;
        // With the fallback on, a refused socket would be tried again over the tunnel. Tests about
        // the tunnel switch it back on.
        client->TunnelFallback = false;
        client->Handlers().ConnectionResult().Add([this](bool success, const std::string&) {
            connected += success ? 1 : 0;
            failed += success ? 0 : 1;
        });
        client->Handlers().ConnectionLost().Add([this] { ++lost; });
        client->Handlers().SignInResult().Add([this](bool success, const std::string& name, const std::string&) {
            signedIn = success;
            signedName = name;
        });
        client->Handlers().RoomList().Add([this](const LegacyRoomTablePtr&) { ++roomLists; });
        client->Handlers().RoomJoined().Add([this](const LegacyRoomPtr& room) { joinedRoom = room->GetId(); });
    }
    void TearDown() override
    {
        // The client goes before the server stops, so its handlers, which use this fixture, cannot
        // be called for the loss of the connection. The server may already be gone, as one test
        // resets it.
        client.reset();
        if (server)
            server->Stop();
    }
    // Looks for a piece of text in the messages the server recorded, which checks what really went
    // out on the wire.
    bool HasMessage(const std::string& text)
    {
        // Both iterators must come from the same record, and one kept copy gives that.
        const auto record = server->LegacyRecord();
        return std::any_of(record.messages.begin(), record.messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }
    // State for failure reports. It is streamed into assertions, and those evaluate it only when
    // they fail.
    std::string Dump()
    {
        std::string text = "joining " + std::to_string(client->IsJoining()) + " active " +
                           std::to_string(client->GetActiveRoomId()) + " rooms " +
                           std::to_string(client->GetRoomTable()->size()) + "\n";
        for (const std::string& m : server->LegacyRecord().messages)
            text += "  " + m + "\n";
        return text;
    }
    // Connects, signs in and waits for the room list, which JoinRoom needs. The counts are
    // compared with exactly 1, so this suits a fresh fixture and one call per test. A failed
    // assertion returns from this helper only, not from the test that called it.
    void SignIn(const std::string& name)
    {
        client->Connect("127.0.0.1", server->LegacyPort());
        ASSERT_TRUE(LegacyWaitFor(*client, [&] { return connected == 1; }));
        client->SendLogin("Poker", name, "pw");
        ASSERT_TRUE(LegacyWaitFor(*client, [&] { return signedIn && roomLists == 1; }));
    }

    LegacyConsoleCapture console;
    std::unique_ptr<gameserver::GameServer> server;
    std::unique_ptr<LegacyServerClient> client;
    int connected = 0, failed = 0, lost = 0, roomLists = 0;
    bool signedIn = false;
    std::string signedName;
    // Means no room joined yet; the ids in use here start at 1.
    int32_t joinedRoom = -1;
};

TEST_F(LegacyServerSession, SignInWithQuotesAndLessThanArrivesIntact)
{
    // Holds the apostrophe that delimits attributes in these messages, along with the other
    // characters that XML escapes. The name is checked on both ends: as the client is told it and
    // as the server recorded it.
    const std::string name = "o'neil <b>\"&";
    SignIn(name);
    EXPECT_EQ(signedName, name);
    const auto record = server->LegacyRecord();
    ASSERT_EQ(record.signedInNames.size(), 1u);
    EXPECT_EQ(record.signedInNames[0], name);
    EXPECT_TRUE(HasMessage("<version v='160' />")) << "the version digits travel without a separator";
}

TEST_F(LegacyServerSession, JoinSendsTheLeaveMarkerAndTheRoomToLeave)
{
    SignIn("joiner");
    // The first join has no room to leave, so it carries leave='0' and old='-1'. The second one
    // leaves room 5 and carries leave='1' and old='5'.
    client->JoinRoom(5);
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return joinedRoom == 5; }));
    EXPECT_TRUE(HasMessage("<room id='5' pass='' spectator='0' leave='0' old='-1' />"));

    client->JoinRoom(std::string("T1"));
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return joinedRoom == 2; })) << Dump();
    EXPECT_TRUE(HasMessage("<room id='2' pass='' spectator='0' leave='1' old='5' />"));
}

// Names and passwords are the player's own text: whatever markup they hold reaches the server as
// the same text, and none of it can end its field and add or override another.
TEST_F(LegacyServerSession, MarkupInNamesAndPasswordsArrivesAsTypedAndAddsNoField)
{
    int signInResults = 0;
    std::string refusal;
    client->Handlers().SignInResult().Add([&](bool success, const std::string&, const std::string& error) {
        ++signInResults;
        // A success clears the text, so an empty refusal below means the latest sign-in was
        // accepted.
        refusal = success ? std::string() : error;
    });
    client->Connect("127.0.0.1", server->LegacyPort());
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return connected == 1; }));
    struct SignInCase
    {
        std::string name, password;
    };
    // The first would sign in as "mallory" with a forged password if the name could add a field.
    const SignInCase signIns[] = { { "mallory' pass='right", "wrong" }, { "o'neil <b>\"&", "p'w<&\"" } };
    for (const SignInCase& c : signIns)
    {
        SCOPED_TRACE(c.name);
        // Both sign-ins use one connection, so the wait is for one result more than before, not
        // for a fixed total.
        const int before = signInResults;
        client->SendLogin("Poker", c.name, c.password);
        ASSERT_TRUE(LegacyWaitFor(*client, [&] { return signInResults == before + 1; })) << Dump();
        EXPECT_EQ(refusal, "");
        EXPECT_EQ(signedName, c.name);
        const auto names = server->LegacyRecord().signedInNames;
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), c.name);
    }
    // At least one list, not exactly one, because two sign-ins may each bring their own. The joins
    // below would be refused without it.
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return roomLists >= 1; }));

    std::vector<std::string> joinErrors;
    client->Handlers().RoomJoinError().Add([&](const std::string& error) { joinErrors.push_back(error); });
    // Would join the locked room as a spectator if the password could add the spectator field.
    client->JoinRoom(6, "sesame' spectator='1");
    // Waits for either outcome, so a wrongly accepted join fails at the next check and does not
    // run into the time limit.
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return !joinErrors.empty() || joinedRoom == 6; })) << Dump();
    EXPECT_EQ(joinErrors, (std::vector<std::string>{"Wrong room password"}));
    client->JoinRoom(7, "a'b<c&\"");
    // One error is already recorded from the locked room, so only a second one would mean that
    // this join was refused.
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return joinErrors.size() > 1 || joinedRoom == 7; })) << Dump();
    EXPECT_EQ(joinedRoom, 7) << "the password with markup arrives as typed";
    EXPECT_EQ(joinErrors.size(), 1u);
}

TEST_F(LegacyServerSession, ChatExtensionsAndRoundTrip)
{
    SignIn("talker");
    client->JoinRoom(1);
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return joinedRoom == 1; }));

    std::vector<std::string> chat;
    client->Handlers().RoomMessage().Add(
        [&](const std::string& text, const LegacyUserPtr& sender, int32_t) { chat.push_back(sender->GetName() + ": " + text); });
    // The server sends a room message back to its sender as well, so a single client can check
    // both directions of the escaping.
    client->SendRoomMessage("a<b & é");
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return !chat.empty(); }));
    EXPECT_EQ(chat[0], "talker: a<b & é");

    std::vector<std::pair<std::any, std::string>> answers;
    client->Handlers().ExtensionResponse().Add(
        [&](const std::any& data, const std::string& format) { answers.emplace_back(data, format); });
    // The fields are the extension, the command, the active room and the parameters, giving
    // "~xt~poker~bet~1~3~4~". The answer comes back without the extension and the room, as
    // "bet~3~4".
    client->SendExtensionMessage("poker", "bet", LegacyList{int32_t(3), int32_t(4)}, kStringFormat);
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return answers.size() == 1; }));
    EXPECT_TRUE(HasMessage("~xt~poker~bet~1~3~4~"));
    EXPECT_EQ(std::any_cast<std::string>(answers[0].first), "bet~3~4");

    // The server echoes the command and its parameters, so reading 12.5 back shows that the number
    // survived the trip both ways.
    client->SendExtensionMessage("poker", "fold", LegacyTable{{std::string("chips"), 12.5}}, kXmlFormat);
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return answers.size() == 2; }));
    auto object = std::any_cast<LegacyDataObjectPtr>(answers[1].first);
    EXPECT_EQ(*object->GetString(std::string("cmd")), "fold");
    EXPECT_EQ(object->GetObject(std::string("params"))->GetNumber(std::string("chips")), 12.5);

    client->SendExtensionMessage("poker", "call", LegacyTable{{std::string("n"), int32_t(2)}}, kJsonFormat);
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return answers.size() == 3; }));
    auto json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(answers[2].first);
    ASSERT_TRUE(json);
    EXPECT_STREQ(json->document["cmd"].GetString(), "call");
    EXPECT_EQ(json->document["params"]["n"].GetInt(), 2);

    // Neither call may send anything: "yaml" is not a known format, and the XML format takes a
    // table, not a list.
    client->SendExtensionMessage("poker", "x", LegacyExtensionParams{}, "yaml");
    client->SendExtensionMessage("poker", "x", LegacyList{}, kXmlFormat);

    // Zero milliseconds is a valid result on a local connection, so -1 marks that no answer has
    // come.
    int32_t elapsed = -1;
    client->Handlers().RoundTripResponse().Add([&](int32_t ms) { elapsed = ms; });
    client->SendRoundTripRequest();
    EXPECT_NE(client->GetRoundTripStart(), std::chrono::steady_clock::time_point{});
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return elapsed >= 0; }));
    // Checked only after the round trip. That request went out later on the same connection, so an
    // answer to either refused call has had time to arrive.
    EXPECT_EQ(answers.size(), 3u) << "unknown format and wrong parameter kind send nothing";
}

TEST_F(LegacyServerSession, ConnectionLostIsReportedOncePerDisconnect)
{
    // Events are now raised at once on whichever thread causes them, and the reader thread may be
    // one, so the count is atomic.
    client->QueueEvents = false;
    std::atomic<int> losses{0};
    client->Handlers().ConnectionLost().Add([&] { ++losses; });
    client->Connect("127.0.0.1", server->LegacyPort());
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return client->IsConnected(); }));
    client->Connect("127.0.0.1", server->LegacyPort()); // refused: already connected
    client->Disconnect();
    client.reset(); // joins the reader thread, which has seen the end of the stream
    EXPECT_EQ(losses.load(), 1);
}

// The reader may hold the server's acceptance when the game ends the connection: handled after
// the end, it must neither make the client claim a connection (every later Connect would be
// refused as "already connected") nor tell the game it connected.
TEST_F(LegacyServerSession, AnAcceptanceHandledAfterTheDisconnectLeavesTheClientFreeToConnect)
{
    const std::string acceptance = System("accepted", " room='0'", "");
    client->HandleMessage(acceptance); // before any connection
    EXPECT_FALSE(client->IsConnected());
    client->Connect("127.0.0.1", server->LegacyPort());
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return connected == 1; }));
    client->Disconnect();
    client->HandleMessage(acceptance); // as the old connection's reader would, late
    EXPECT_FALSE(client->IsConnected());
    // Events are queued here, so without draining them the count would stay at 1 even if the late
    // acceptance had been reported.
    client->ProcessEvents();
    EXPECT_EQ(connected, 1) << "a stale acceptance is not reported";
    client->Connect("127.0.0.1", server->LegacyPort());
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return connected == 2; })) << "the next connection is made";
    EXPECT_TRUE(client->IsConnected());
}

// A listener whose accept queue is full drops the next SYN, so a connect to it waits (the kernel
// sends the SYN again after a second, then three...): the game ending that connection must end
// it then, report no failure, and leave the client free to connect elsewhere at once.
TEST_F(LegacyServerSession, ADisconnectWhileConnectingEndsTheConnectionAndTheNextConnectIsMade)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Linux lets one more connection wait than the backlog states, so a backlog of 0 holds one.
    // Two fillers are started to be sure that the queue is full.
    ASSERT_EQ(::listen(listener, 0), 0);
    // The address was bound with port 0, so the port the system chose has to be read back before
    // anything can connect to it.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 2; ++i)
    {
        // Non-blocking, because the second filler's connect finds the queue full and would
        // otherwise hold up the test.
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // Gives the fillers time to occupy the queue before the client tries.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    client->Connect("127.0.0.1", ntohs(address.sin_port));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // its connect waits on the full queue
    client->Disconnect();
    client->Connect("127.0.0.1", server->LegacyPort());
    EXPECT_TRUE(LegacyWaitFor(*client, [&] { return connected == 1; })) << "the next connection was refused as still connecting";
    EXPECT_EQ(failed, 0) << "the ended connection reported a failure";
    EXPECT_TRUE(client->IsConnected());
    // The fillers stay open until the end, so the queue is not given up while the client is still
    // being tested.
    for (const int fd : fillers)
        ::close(fd);
    ::close(listener);
}

TEST_F(LegacyServerSession, ServerClosingTheSocketEndsTheSession)
{
    SignIn("leaver");
    // The session ends from the server's side. The client must notice by itself, report the loss
    // once and forget its user id.
    server->Stop();
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return lost == 1; }));
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(client->GetUserId(), -1);
}

TEST_F(LegacyServerSession, RefusedConnectionWithoutFallbackReportsOneFailure)
{
    // Nothing listens on this port, so the connection is refused, and with the fallback off that
    // is final.
    client->Connect("127.0.0.1", LegacyClosedPort());
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return failed == 1; }));
    EXPECT_EQ(connected, 0);
}

// A program keeps its client for its whole run: the connect thread that failed over to the tunnel
// and the tunnel's failed request are joined as the client's events are drained, not left ended
// until a next Connect that never comes (a thread left unjoined at the program's end).
TEST_F(LegacyServerSession, TheThreadsOfAFailedConnectionAreJoinedAsItsEventsAreDrained)
{
    client->TunnelFallback = true;
    // The socket port and the tunnel port are both closed, so the one reported failure comes after
    // the fallback has been tried too.
    client->TunnelPortOverride = LegacyClosedPort();
    client->Connect("127.0.0.1", LegacyClosedPort());
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return failed == 1; })) << "the tunnel's failure was not reported";
    EXPECT_TRUE(LegacyWaitFor(*client, [&] { return !client->HoldsEndedThreads(); })) << "an ended thread is still held";
    EXPECT_EQ(connected, 0);
}

TEST_F(LegacyServerSession, TunnelFallbackCarriesTheSession)
{
    client->TunnelFallback = true;
    client->TunnelPortOverride = server->LegacyHttpPort();
    client->PollInterval = 20;
    // The closed port forces the fallback; the tunnel then uses the override port, where the
    // server does listen.
    client->Connect("127.0.0.1", LegacyClosedPort());
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return connected == 1; }));
    EXPECT_TRUE(client->IsTunnelMode());
    const std::string session = client->Tunnel().GetSessionId();
    EXPECT_EQ(session.size(), 32u);

    client->SendLogin("Poker", "tunneller", "pw");
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return signedIn && roomLists == 1; }));
    const auto record = server->LegacyRecord();
    // One body opens the session, and at least two more are needed to show that the later ones
    // carry its id.
    ASSERT_GE(record.tunnelBodies.size(), 3u);
    EXPECT_EQ(record.tunnelBodies[0], std::string(Tunnel::kBodyPrefix) + Tunnel::kConnectCommand);
    // rfind with position 0 tests only the beginning of the body, so the session id must directly
    // follow the prefix and may not merely occur somewhere.
    for (size_t i = 1; i < record.tunnelBodies.size(); ++i)
        EXPECT_EQ(record.tunnelBodies[i].rfind(std::string(Tunnel::kBodyPrefix) + session, 0), 0u)
            << record.tunnelBodies[i];
    client->Disconnect();
    EXPECT_FALSE(client->IsConnected());
}

// A tunnelled session whose server goes away is lost, as a socket's is: the client no longer
// claims a connection over a dead tunnel (which would refuse every later Connect).
TEST_F(LegacyServerSession, ATunnelWhoseServerIsGoneLosesTheSession)
{
    client->TunnelFallback = true;
    client->TunnelPortOverride = server->LegacyHttpPort();
    client->PollInterval = 20;
    client->Connect("127.0.0.1", LegacyClosedPort());
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return connected == 1; }));
    server.reset(); // its listeners closed: the next poll finds nothing listening
    ASSERT_TRUE(LegacyWaitFor(*client, [&] { return lost == 1; }));
    EXPECT_FALSE(client->IsConnected());
    EXPECT_FALSE(client->IsTunnelMode());
    EXPECT_EQ(failed, 0) << "a lost session, not a failed connection";
}

// A client that tunnels, ends its connection and connects again (a reconnect after a network
// change) is served by the server again as a new session: its sign-in is answered, and what
// another player says in its room reaches it through its polls alone.
TEST_F(LegacyServerSession, ASecondTunnelSessionOnTheSameClientIsServedAsTheFirst)
{
    client->TunnelFallback = true;
    client->TunnelPortOverride = server->LegacyHttpPort();
    client->PollInterval = 20;
    std::vector<std::string> heard;
    client->Handlers().RoomMessage().Add(
        [&](const std::string& text, const LegacyUserPtr& sender, int32_t) { heard.push_back(sender->GetName() + ": " + text); });
    std::vector<std::string> sessions;
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE("tunnel session " + std::to_string(round));
        const std::string name = "tunneller" + std::to_string(round);
        client->Connect("127.0.0.1", LegacyClosedPort());
        // The count keeps growing over both rounds, so the second connection is the one that makes
        // it 2.
        ASSERT_TRUE(LegacyWaitFor(*client, [&] { return connected == round; })) << Dump();
        EXPECT_TRUE(client->IsTunnelMode());
        sessions.push_back(client->Tunnel().GetSessionId());
        // These still hold the first round's values in the second round and would satisfy the wait
        // below before any answer came.
        signedIn = false;
        roomLists = 0;
        client->SendLogin("Poker", name, "pw");
        ASSERT_TRUE(LegacyWaitFor(*client, [&] { return signedIn && signedName == name && roomLists == 1; })) << Dump();
        // Both rounds join room 1, so the old value must be cleared for the same reason.
        joinedRoom = -1;
        client->JoinRoom(1);
        ASSERT_TRUE(LegacyWaitFor(*client, [&] { return joinedRoom == 1; })) << Dump();

        // Another player, on the socket, speaks in the room: the tunnel sends nothing meanwhile.
        LegacyServerClient other;
        other.QueueEvents = true;
        other.TunnelFallback = false;
        bool otherUp = false, otherSignedIn = false, otherJoined = false;
        other.Handlers().ConnectionResult().Add([&](bool success, const std::string&) { otherUp = success; });
        // The room list serves as the sign that the sign-in is done, because the join that follows
        // cannot go out without it.
        other.Handlers().RoomList().Add([&](const LegacyRoomTablePtr&) { otherSignedIn = true; });
        other.Handlers().RoomJoined().Add([&](const LegacyRoomPtr& room) { otherJoined = room->GetId() == 1; });
        other.Connect("127.0.0.1", server->LegacyPort());
        ASSERT_TRUE(LegacyWaitFor(other, [&] { return otherUp; }));
        other.SendLogin("Poker", "speaker", "pw");
        ASSERT_TRUE(LegacyWaitFor(other, [&] { return otherSignedIn; }));
        other.JoinRoom(1);
        ASSERT_TRUE(LegacyWaitFor(other, [&] { return otherJoined; }));
        // The round number is part of the text, so what was heard in the first round cannot pass
        // for the second.
        const std::string line = "speaker: hello " + std::to_string(round);
        other.SendRoomMessage("hello " + std::to_string(round));
        EXPECT_TRUE(LegacyWaitFor(*client, [&] { return std::find(heard.begin(), heard.end(), line) != heard.end(); }))
            << "the session's polls bring the room's messages";
        other.Disconnect();

        client->Disconnect();
        EXPECT_FALSE(client->IsConnected());
    }
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[1].size(), 32u);
    EXPECT_NE(sessions[0], sessions[1]) << "the second connection is a session of its own";
    const auto bodies = server->LegacyRecord().tunnelBodies;
    // Compares whole bodies, so only the opening request, which has no session id, is counted: one
    // per round.
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), std::string(Tunnel::kBodyPrefix) + Tunnel::kConnectCommand), 2)
        << "each connect goes out without a session id";
}

// ---- Against a raw peer -----------------------------------------------------------------------------

TEST(LegacyRawServer, MalformedXmlEndsTheConnectionWithItsError)
{
    LegacyConsoleCapture console;
    // The length 26 takes in the 24 visible characters, the written NUL and the literal's own
    // terminator. A string made from the bare literal would stop after 24 and send no NUL.
    LegacyRawPeer peer(std::string("<packet type='sys'><body\0", 26), 1, true);
    std::string notices;
    std::atomic<int> losses{0};
    {
        // Lives in an inner scope, so the client is gone before the notices are searched.
        LegacyServerClient client(true);
        client.TunnelFallback = false;
        client.Handlers().DebugMessage().Add([&](const std::string& text) { notices += text + "\n"; });
        client.Handlers().ConnectionLost().Add([&] { ++losses; });
        client.QueueEvents = true;
        client.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(LegacyWaitFor(client, [&] { return losses == 1; }));
    }
    EXPECT_NE(notices.find("not well-formed"), std::string::npos) << notices;
}

TEST(LegacyRawServer, PendingBytesBeyondTheLimitCloseTheConnection)
{
    LegacyConsoleCapture console;
    // 3000 bytes without a NUL, so no message is ever completed and the bytes pile up beyond the
    // limit of 1000 set below.
    LegacyRawPeer peer(std::string(3000, 'x'), 1, true);
    std::atomic<int> losses{0};
    {
        LegacyServerClient client;
        client.TunnelFallback = false;
        client.MaxPendingBytes = 1000;
        client.QueueEvents = true;
        client.Handlers().ConnectionLost().Add([&] { ++losses; });
        client.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(LegacyWaitFor(client, [&] { return losses == 1; }));
    }
    // The limit is checked by its own log line as well, since a loss alone could also come from
    // the peer closing.
    EXPECT_EQ(console.Count(true, "exceeds the limit"), 1u);
}

TEST(LegacyTunnel, AnswerLinesBecomeDataEventsThenTheCloseEvent)
{
    // Each message ends with its own line feed, followed by the tunnel's line break. The events
    // below keep the first and lose the second, which matters because the client drops a line that
    // has no line feed.
    const std::string body = std::string("<a/>\n") + Tunnel::kLineBreak + "<b/>\n" + Tunnel::kLineBreak +
                             Tunnel::kCloseMarker + Tunnel::kLineBreak;
    LegacyRawPeer peer("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body, 1);
    // Listeners may run on the tunnel's own thread, so they add to the list under a lock.
    std::mutex lock;
    std::vector<std::string> events;
    std::atomic<bool> closed{false};
    {
        LegacyHttpTunnel tunnel(nullptr);
        tunnel.AddEventListener(Tunnel::kDataEvent, [&](const LegacyTunnelEvent& e) {
            std::lock_guard<std::mutex> guard(lock);
            events.push_back("data " + std::any_cast<std::string>(e.GetParam(Tunnel::kDataKey)));
        });
        tunnel.AddEventListener(Tunnel::kCloseEvent, [&](const LegacyTunnelEvent&) {
            std::lock_guard<std::mutex> guard(lock);
            // Recorded before the flag is set, so once the loop below sees the flag, the list
            // already holds this entry.
            events.push_back("close");
            closed = true;
        });
        tunnel.Send("ignored before a session"); // dropped: nothing goes out
        tunnel.Connect("127.0.0.1", peer.Port());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The deadline turns a missing close event into failed checks rather than a test that
        // hangs.
        while (!closed && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The request is read only after the peer has finished, so it is complete.
    peer.Join();
    EXPECT_EQ(events, (std::vector<std::string>{"data <a/>\n", "data <b/>\n", "close"}));
    const std::string& request = peer.Received();
    EXPECT_NE(request.find(std::string(Tunnel::kBodyPrefix) + Tunnel::kConnectCommand), std::string::npos);
    EXPECT_EQ(request.find("ignored"), std::string::npos);
}

TEST(LegacyTunnel, ANameInsteadOfAnAddressFailsAtOnce)
{
    std::atomic<bool> failed{false};
    LegacyHttpTunnel tunnel(nullptr);
    tunnel.AddEventListener(Tunnel::kErrorEvent, [&](const LegacyTunnelEvent&) { failed = true; });
    // The name is not resolved: the tunnel wants a numeric address and reports an error event,
    // whatever the port.
    tunnel.Connect("localhost", 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!failed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(failed);
}

TEST(LegacyTunnel, CodecReadsTheSessionId)
{
    // After the "#" exactly 32 characters are taken and the rest is ignored. Text without the "#"
    // carries no id and gives an empty string, while "#short" has too few characters and raises.
    EXPECT_EQ(LegacyTunnelCodec::Decode("#0123456789abcdef0123456789abcdefEXTRA"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(LegacyTunnelCodec::Decode("plain"), "");
    EXPECT_THROW(LegacyTunnelCodec::Decode("#short"), LegacyError);
    // An empty session id adds nothing, so the message goes out unchanged, as it must when the
    // session is first opened.
    EXPECT_EQ(LegacyTunnelCodec::Encode("", "m"), "m");
}
} // namespace
