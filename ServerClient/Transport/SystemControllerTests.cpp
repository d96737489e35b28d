// The system controller's dispatch and reply handlers, fed with messages directly (no
// network): the facade's queue shows what they raise and what they log.
#include "ServerClient/Transport/SystemController.h"

#include "ServerClient/Data/RoomManager.h"
#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/UserManager.h"
#include "ServerClient/Transport/ExtensionController.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "ServerClient/Transport/TransportClient.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace systemcontrollertests_detail
{
namespace Action = ProtocolLiterals::SystemAction;
namespace Key = ProtocolLiterals::ContentKey;
namespace Type = ProtocolLiterals::ClientEventType;
namespace EventKey = ProtocolLiterals::ClientEventKey;
using namespace clienttest;

std::shared_ptr<ServerMessage> Message(int32_t id, TypedObjectPtr content = nullptr)
{
    auto message = std::make_shared<ServerMessage>();
    message->SetId(id);
    message->SetContent(content ? content : TypedObject::NewInstance());
    return message;
}

std::shared_ptr<TypedArray> RoomData(int32_t id, const std::string& name, const std::string& group = "tables")
{
    auto room = TypedArray::NewInstance();
    room->AddInt(id);
    room->AddText(name);
    room->AddText(group);
    room->AddBool(false);
    room->AddBool(false);
    room->AddBool(false);
    room->Add(3, int16_t(0));
    room->Add(3, int16_t(9));
    room->AddArray(TypedArray::NewInstance());
    return room;
}

std::shared_ptr<TypedArray> UserData(int32_t id, const std::string& name)
{
    auto user = TypedArray::NewInstance();
    user->AddInt(id);
    user->AddText(name);
    user->Add(3, int16_t(0));
    user->Add(3, int16_t(1));
    user->AddArray(TypedArray::NewInstance());
    return user;
}

struct Harness
{
    ServerClientFacade facade;
    std::shared_ptr<ControllerBase> systemHolder = facade.GetTransport().GetController(0);
    std::shared_ptr<ControllerBase> extensionHolder = facade.GetTransport().GetController(1);
    ControllerBase& system = *systemHolder;
    ControllerBase& extension = *extensionHolder;
    std::vector<std::string> logTypes = {ServerLogger::EventTypeForLevel(100), ServerLogger::EventTypeForLevel(200),
                                         ServerLogger::EventTypeForLevel(300), ServerLogger::EventTypeForLevel(400)};

    std::vector<std::string> Everything() const
    {
        std::vector<std::string> all = AllFacadeEventTypes();
        all.insert(all.end(), logTypes.begin(), logTypes.end());
        return all;
    }

    // Joins a room with the given users through the join reply handler.
    std::shared_ptr<ServerRoom> Join(int32_t roomId, const std::string& roomName,
                                     const std::vector<std::pair<int32_t, std::string>>& users)
    {
        auto content = TypedObject::NewInstance();
        content->PutArray(Key::kJoinRoomKey, RoomData(roomId, roomName));
        auto list = TypedArray::NewInstance();
        for (const auto& [id, name] : users)
            list->AddArray(UserData(id, name));
        content->PutArray(Key::kJoinUserListKey, list);
        system.HandleMessage(Message(Action::kRoomJoin, content));
        return facade.GetRoomById(roomId);
    }
};

TEST(SystemController, UnhandledActionIdsLogOneWarningAndRaiseNothing)
{
    const int32_t ids[] = {3, 5, 10, 13, 14, 20, 21, 22, 23, 24, 25, 26, 206, 302, 999, -1};
    for (int32_t id : ids)
    {
        SCOPED_TRACE(id);
        LogCapture console;
        Harness h;
        FacadeEventLog events(h.facade, h.Everything());
        h.system.HandleMessage(Message(id));
        h.facade.ProcessEvents();
        ASSERT_EQ(events.Events().size(), 1u) << ::testing::PrintToString(events.Types());
        EXPECT_EQ(events.Events()[0].type, ServerLogger::EventTypeForLevel(300));
        EXPECT_NE(ParamAs<std::string>(events.Events()[0], ProtocolLiterals::EventKey::kMessage).find(std::to_string(id)),
                  std::string::npos);
    }
}

TEST(SystemController, DebugTraceOfTheSessionReplyMasksTheToken)
{
    struct Case
    {
        bool debug;
        size_t traceLines;
    };
    const Case cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.debug);
        Harness h;
        h.facade.SetDebug(c.debug);
        FacadeEventLog events(h.facade, h.logTypes);
        auto reply = TypedObject::NewInstance();
        reply->PutText(Key::kSessionTokenKey, "secret-token-4711");
        reply->PutInt(Key::kSessionCompressionKey, 1024);
        reply->PutInt(Key::kSessionMaxMessageKey, 20000);
        h.system.HandleMessage(Message(Action::kSessionOpen, reply));
        h.facade.ProcessEvents();
        size_t trace = 0;
        for (const RecordedEvent& e : events.Events())
        {
            const std::string text = ParamAs<std::string>(e, ProtocolLiterals::EventKey::kMessage);
            EXPECT_EQ(text.find("secret-token-4711"), std::string::npos) << text;
            trace += text.find("System message") != std::string::npos;
        }
        EXPECT_EQ(trace, c.traceLines);
        EXPECT_EQ(h.facade.GetSessionToken(), std::optional<std::string>("secret-token-4711"));
    }
}

TEST(SystemController, GenericMessagesByType)
{
    struct Case
    {
        const char* name;
        uint8_t type;
        int32_t roomId;      // 0: none in the message
        bool senderData;     // the sender's array form is in the message
        const char* event;   // nullptr: nothing raised
        size_t warnings;
    };
    const Case cases[] = {
        {"room message", 0, 40, false, Type::kRoomMessage, 0},
        {"room message for an unknown room", 0, 99, false, nullptr, 1},
        {"user message from a stranger with data", 1, 0, true, Type::kUserMessage, 0},
        {"user message from a stranger without data", 1, 0, false, nullptr, 1},
        {"type 2", 2, 0, true, Type::kMessageType2, 0},
        {"object message", 4, 0, false, Type::kObjectMessage, 0},
        {"type 6", 6, 0, false, nullptr, 0},
        {"type 255", 255, 0, false, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Harness h;
        h.Join(40, "Chat", {{5, "talker"}});
        h.facade.ProcessEvents();
        FacadeEventLog events(h.facade, h.Everything());
        auto data = TypedObject::NewInstance();
        data->PutInt("x", 1);
        auto content = TypedObject::NewInstance();
        content->PutByte(Key::kMessageTypeKey, c.type);
        content->PutInt(Key::kMessageSenderIdKey, c.type == 1 ? 77 : 5);
        content->PutText(Key::kMessageTextKey, "hello");
        content->PutObject(Key::kMessageParametersKey, data);
        if (c.roomId)
            content->PutInt(Key::kMessageRoomIdKey, c.roomId);
        if (c.senderData)
            content->PutArray(Key::kMessageSenderDataKey, UserData(77, "stranger"));
        h.system.HandleMessage(Message(Action::kGenericMessage, content));
        h.facade.ProcessEvents();
        EXPECT_EQ(events.Count(ServerLogger::EventTypeForLevel(300)), c.warnings);
        const size_t raised = events.Events().size() - c.warnings;
        ASSERT_EQ(raised, c.event ? 1u : 0u);
        if (!c.event)
            continue;
        const RecordedEvent* e = events.Last(c.event);
        ASSERT_TRUE(e);
        if (c.type == 4)
        {
            EXPECT_EQ(ParamAs<TypedObjectPtr>(*e, EventKey::kMessage), data);
            EXPECT_EQ(e->params.count(EventKey::kData), 0u);
        }
        else
        {
            EXPECT_EQ(ParamAs<std::string>(*e, EventKey::kMessage), "hello");
            EXPECT_EQ(ParamAs<TypedObjectPtr>(*e, EventKey::kData), data);
        }
        if (c.senderData)
        {
            EXPECT_EQ(ParamAs<std::shared_ptr<ServerUser>>(*e, EventKey::kSender)->Name(), "stranger");
        }
        // Decoded senders stay out of the user manager.
        EXPECT_FALSE(h.facade.GetUserManager()->GetUserById(77));
    }
}

TEST(SystemController, UserCountNoticeWithoutSpectatorsReportsZero)
{
    Harness h;
    auto room = h.Join(41, "Counted", {});
    room->SetSpectatorCount(3);
    FacadeEventLog events(h.facade, {Type::kUserCountChanged});
    h.facade.ProcessEvents();
    auto notice = TypedObject::NewInstance();
    notice->PutInt(Key::kNoticeRoomIdKey, 41);
    notice->PutShort(Key::kNoticeUserCountKey, 6);
    h.system.HandleMessage(Message(Action::kUserCountChange, notice));
    h.facade.ProcessEvents();
    ASSERT_EQ(events.Events().size(), 1u);
    EXPECT_EQ(ParamAs<int32_t>(events.Events()[0], EventKey::kUserCount), 6);
    EXPECT_EQ(ParamAs<int32_t>(events.Events()[0], EventKey::kSpectatorCount), 0);
    EXPECT_EQ(room->UserCount(), 6);
    EXPECT_EQ(room->SpectatorCount(), 0);
}

TEST(SystemController, HandlersCoverTheProtocolsActionsInRegistrationOrder)
{
    Harness h;
    auto& system = dynamic_cast<SystemController&>(h.system);
    const std::vector<int32_t> expected = {0,   1,   2,   4,   6,   7,   8,   9,    19,   11,   12,   15,
                                           16,  17,  18,  200, 201, 203, 202, 205,  204,  27,   28,   300,
                                           301, 303, 29,  30,  1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007};
    EXPECT_EQ(system.RegisteredActions(), expected);
}

TEST(SystemController, ListenerFailureStopsTheChainAndReachesTheCallerWrapped)
{
    Harness h;
    std::vector<char> ran;
    h.facade.AddEventListener(Type::kRoomAdded, MakeListener(&ran, 1, [&](ServerEvent&) { ran.push_back('A'); }));
    h.facade.AddEventListener(Type::kRoomAdded, MakeListener(&ran, 2, [&](ServerEvent&) {
                                  ran.push_back('B');
                                  throw std::runtime_error("B refused the room");
                              }));
    h.facade.AddEventListener(Type::kRoomAdded, MakeListener(&ran, 3, [&](ServerEvent&) { ran.push_back('C'); }));
    auto content = TypedObject::NewInstance();
    content->PutArray(Key::kRoomIdKey, RoomData(5, "Created"));
    h.system.HandleMessage(Message(Action::kRoomCreate, content));
    try
    {
        h.facade.ProcessEvents();
        FAIL() << "the listener's failure did not reach the caller";
    }
    catch (const ServerClientError& error)
    {
        const std::string text = error.what();
        EXPECT_NE(text.find(Type::kRoomAdded), std::string::npos) << text;
        EXPECT_NE(text.find("B refused the room"), std::string::npos) << text;
    }
    EXPECT_EQ(ran, (std::vector<char>{'A', 'B'}));
}

TEST(SystemController, UserLostInThreeRoomsRaisesOneLeftEventPerRoom)
{
    Harness h;
    // Own user 1 signs in, then joins three rooms that all hold user 2.
    auto signIn = TypedObject::NewInstance();
    signIn->PutText(Key::kSignInRealmKey, "Poker");
    signIn->PutText(Key::kSignInUserNameKey, "me");
    signIn->PutInt(Key::kSignInUserIdKey, 1);
    signIn->PutShort(Key::kSignInLevelKey, 0);
    signIn->PutArray(Key::kSignInRoomListKey, TypedArray::NewInstance());
    signIn->PutShort(Key::kSignInReconnectSecondsKey, 0);
    h.system.HandleMessage(Message(Action::kSignIn, signIn));
    for (int32_t room = 10; room < 13; ++room)
        h.Join(room, "Room " + std::to_string(room), {{1, "me"}, {2, "other"}});
    auto other = h.facade.GetUserManager()->GetUserById(2);
    ASSERT_TRUE(other);
    FacadeEventLog events(h.facade, {Type::kUserLeftRoom});
    h.facade.ProcessEvents(); // the join and sign-in events
    auto lost = TypedObject::NewInstance();
    lost->PutInt(Key::kNoticeUserKey, 2);
    h.system.HandleMessage(Message(Action::kUserLost, lost));
    h.facade.ProcessEvents();
    ASSERT_EQ(events.Count(Type::kUserLeftRoom), 3u);
    std::vector<int32_t> roomIds;
    for (const RecordedEvent& e : events.Events())
    {
        EXPECT_EQ(ParamAs<std::shared_ptr<ServerUser>>(e, EventKey::kUser), other);
        roomIds.push_back(ParamAs<std::shared_ptr<ServerRoom>>(e, EventKey::kRoom)->Id());
    }
    std::sort(roomIds.begin(), roomIds.end());
    EXPECT_EQ(roomIds, (std::vector<int32_t>{10, 11, 12}));
    // Gone from the user manager although three references were counted.
    EXPECT_FALSE(h.facade.GetUserManager()->GetUserById(2));
}

TEST(SystemController, JoinFailureReplyClearsTheJoiningFlagAndReportsTheCode)
{
    Harness h;
    h.facade.SetJoiningRoom(true);
    FacadeEventLog events(h.facade, {Type::kRoomJoinError, Type::kRoomJoined});
    LogCapture console;
    auto reply = TypedObject::NewInstance();
    reply->PutShort(Key::kErrorCodeKey, 21);
    reply->PutTextArray(Key::kErrorParamsKey, {"Table 1"});
    h.system.HandleMessage(Message(Action::kRoomJoin, reply));
    h.facade.ProcessEvents();
    EXPECT_FALSE(h.facade.IsJoiningRoom());
    ASSERT_EQ(events.Events().size(), 1u);
    EXPECT_EQ(ParamAs<int16_t>(events.Events()[0], EventKey::kErrorCode), 21);
    EXPECT_TRUE(h.facade.GetJoinedRooms().empty());
}

TEST(SystemController, UserLeftNoticeForTheOwnUser)
{
    struct Case
    {
        const char* name;
        bool secondJoinedRoom;
        bool lastJoinedCleared;
        bool roomKept;
    };
    const Case cases[] = {
        {"only room, unmanaged", false, true, false},
        {"another room still joined, unmanaged", true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Harness h;
        auto signIn = TypedObject::NewInstance();
        signIn->PutText(Key::kSignInUserNameKey, "me");
        signIn->PutInt(Key::kSignInUserIdKey, 1);
        signIn->PutArray(Key::kSignInRoomListKey, TypedArray::NewInstance());
        h.system.HandleMessage(Message(Action::kSignIn, signIn));
        if (c.secondJoinedRoom)
            h.Join(20, "Other", {{1, "me"}});
        auto room = h.Join(21, "Left", {{1, "me"}});
        ASSERT_TRUE(room);
        auto notice = TypedObject::NewInstance();
        notice->PutInt(Key::kNoticeRoomIdKey, 21);
        notice->PutInt(Key::kNoticeUserKey, 1);
        h.system.HandleMessage(Message(Action::kUserLeftRoom, notice));
        EXPECT_FALSE(room->IsJoined());
        EXPECT_EQ(h.facade.GetLastJoinedRoom() == nullptr, c.lastJoinedCleared);
        EXPECT_EQ(h.facade.GetRoomById(21) != nullptr, c.roomKept);
    }
}

TEST(SystemController, SearchRepliesReportWhatTheyFoundAndLeaveTheManagersAlone)
{
    Harness h;
    FacadeEventLog events(h.facade, AllFacadeEventTypes());
    auto signIn = TypedObject::NewInstance();
    signIn->PutText(Key::kSignInUserNameKey, "me");
    signIn->PutInt(Key::kSignInUserIdKey, 1);
    signIn->PutArray(Key::kSignInRoomListKey, TypedArray::NewInstance());
    h.system.HandleMessage(Message(Action::kSignIn, signIn));
    auto joined = h.Join(30, "Held", {{1, "me"}});
    ASSERT_TRUE(joined);
    const size_t roomsBefore = h.facade.GetRoomManager()->GetRoomList().size();

    // A found room the client holds carries its joined mark; one it does not hold stays unheld.
    auto rooms = TypedArray::NewInstance();
    rooms->AddArray(RoomData(30, "Held"));
    rooms->AddArray(RoomData(31, "Elsewhere"));
    auto roomReply = TypedObject::NewInstance();
    roomReply->PutArray(Key::kSearchResultRoomsKey, rooms);
    h.system.HandleMessage(Message(Action::kRoomSearch, roomReply));

    // The own user comes back as the facade's own object, other users as fresh ones.
    auto users = TypedArray::NewInstance();
    users->AddArray(UserData(1, "me"));
    users->AddArray(UserData(7, "stranger"));
    auto userReply = TypedObject::NewInstance();
    userReply->PutArray(Key::kSearchResultUsersKey, users);
    h.system.HandleMessage(Message(Action::kUserSearch, userReply));
    h.facade.ProcessEvents();

    const RecordedEvent* roomsFound = events.Last(Type::kRoomFindResult);
    ASSERT_TRUE(roomsFound);
    const auto found = ParamAs<std::vector<std::shared_ptr<ServerRoom>>>(*roomsFound, EventKey::kRooms);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->Name(), "Held");
    EXPECT_TRUE(found[0]->IsJoined());
    EXPECT_NE(found[0], joined);
    EXPECT_EQ(found[1]->Name(), "Elsewhere");
    EXPECT_FALSE(found[1]->IsJoined());
    EXPECT_EQ(h.facade.GetRoomManager()->GetRoomList().size(), roomsBefore);
    EXPECT_EQ(h.facade.GetRoomById(31), nullptr);
    EXPECT_EQ(h.facade.GetRoomById(30), joined);

    const RecordedEvent* usersFound = events.Last(Type::kUserFindResult);
    ASSERT_TRUE(usersFound);
    const auto people = ParamAs<std::vector<std::shared_ptr<ServerUser>>>(*usersFound, EventKey::kUsers);
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0], h.facade.GetMySelf());
    EXPECT_EQ(people[1]->Name(), "stranger");
    EXPECT_EQ(h.facade.GetUserManager()->GetUserById(7), nullptr);
}

TEST(ExtensionController, ResponseCarriesCommandParametersAndTheRoomWhenNamed)
{
    struct Case
    {
        const char* name;
        std::optional<int32_t> roomId;
        bool knownRoom;
        size_t paramCount;
    };
    const Case cases[] = {
        {"no room", std::nullopt, false, 2},
        {"unknown room", 77, false, 4},
        {"known room", 30, true, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Harness h;
        h.Join(30, "Known", {});
        FacadeEventLog events(h.facade, {Type::kExtensionResponse});
        h.facade.ProcessEvents();
        auto params = TypedObject::NewInstance();
        params->PutInt("chips", 500);
        auto content = TypedObject::NewInstance();
        content->PutText(Key::kExtensionCommandKey, "bet");
        content->PutObject(Key::kExtensionParametersKey, params);
        if (c.roomId)
            content->PutInt(Key::kExtensionRoomIdKey, *c.roomId);
        h.extension.HandleMessage(Message(Action::kExtension, content));
        h.facade.ProcessEvents();
        ASSERT_EQ(events.Events().size(), 1u);
        const RecordedEvent& e = events.Events()[0];
        EXPECT_EQ(e.params.size(), c.paramCount);
        EXPECT_EQ(ParamAs<std::optional<std::string>>(e, EventKey::kCommand), std::optional<std::string>("bet"));
        EXPECT_EQ(ParamAs<TypedObjectPtr>(e, EventKey::kParameters), params);
        if (c.roomId)
        {
            EXPECT_EQ(ParamAs<int32_t>(e, EventKey::kRoomId), *c.roomId);
            EXPECT_EQ(ParamAs<std::shared_ptr<ServerRoom>>(e, EventKey::kRoom) != nullptr, c.knownRoom);
        }
    }
}
} // namespace systemcontrollertests_detail
