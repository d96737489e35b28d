// Requests: what each kind validates and writes, and the message records built from them.
#include "ServerClient/Transport/Requests.h"

#include "ServerClient/Data/AreaRoom.h"
#include "ServerClient/Data/MatchExpression.h"
#include "ServerClient/Data/ServerBuddy.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerClientFacade.h"

#include <gtest/gtest.h>

namespace requeststests_detail
{
namespace Key = ProtocolLiterals::ContentKey;

// Copies the keys in the order GetKeys yields them, so comparing the result with a list checks
// order as well as membership.
std::vector<std::string> KeysOf(const ServerRequest& request)
{
    std::vector<std::string> keys;
    for (const std::string& key : request.Content()->GetKeys())
        keys.push_back(key);
    return keys;
}

// Turns the exception that Validate throws into its list of texts, and a normal return into an
// empty list. An exception of another kind is not caught here and fails the calling test.
std::vector<std::string> ValidationErrors(ServerRequest& request, ServerClientFacade& facade)
{
    try
    {
        request.Validate(facade);
    }
    catch (const RequestValidationError& error)
    {
        return error.Errors();
    }
    return {};
}

// The datagram flag comes from the fourth constructor argument of the extension command; the
// two-argument form leaves it off, and so does the leave request.
TEST(ServerRequest, MessagesShareTheContentAndStartClean)
{
    ServerClientFacade facade;
    ExtensionCommandRequest plain(std::string("bet"), nullptr);
    ExtensionCommandRequest datagram(std::string("bet"), nullptr, nullptr, true);
    RoomLeaveRequest leave;
    auto first = plain.GetMessage();
    auto second = plain.GetMessage();
    // Two calls give two distinct message records, but both point at the request's one content
    // object. A value written to the content after a message was made is therefore visible through
    // that message too.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Content(), second->Content());
    EXPECT_EQ(first->Content(), plain.Content());
    EXPECT_EQ(first->PacketId(), 0);
    EXPECT_FALSE(first->IsEncrypted());
    EXPECT_FALSE(first->IsDatagram());
    EXPECT_TRUE(datagram.GetMessage()->IsDatagram());
    EXPECT_FALSE(leave.GetMessage()->IsDatagram());
    EXPECT_EQ(first->TargetController(), ProtocolLiterals::Packet::kExtensionControllerId);
    EXPECT_EQ(leave.GetMessage()->TargetController(), ProtocolLiterals::Packet::kSystemControllerId);
    EXPECT_EQ(leave.GetMessage()->Id(), kRequestRoomLeave);
}

TEST(ServerRequest, JoinWritesOnlyTheKeysItWasGiven)
{
    // The room's id is 12. The checks at the end of the test show that a request naming this room
    // is reduced to that id, with no name key written.
    auto room = std::make_shared<ServerRoom>(12, "Table", "tables");
    struct Case
    {
        const char* name;
        // Held by value and reached through a non-const reference in the loop, because Validate
        // and Execute are called on the request itself.
        RoomJoinRequest request;
        std::vector<std::string> keys;
    };
    // The row for room 0 matters because 0 is a real id here: an optional holding 0 must write the
    // room-to-leave key, while std::nullopt must leave it out. In the last row the skipped room to
    // leave adds no key between the password and the spectator flag.
    Case cases[] = {
        {"by name", RoomJoinRequest(std::string("Table")), {Key::kJoinNameKey}},
        {"by id", RoomJoinRequest(int32_t(5)), {Key::kJoinIdKey}},
        {"by room", RoomJoinRequest(room), {Key::kJoinIdKey}},
        {"leave room 0", RoomJoinRequest(int32_t(5), std::nullopt, 0), {Key::kJoinIdKey, Key::kJoinRoomToLeaveKey}},
        {"password and spectator", RoomJoinRequest(std::string("T"), std::string("pw"), std::nullopt, true),
         {Key::kJoinNameKey, Key::kJoinPasswordKey, Key::kJoinAsSpectatorKey}},
    };
    ServerClientFacade facade;
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same order as ServerClientFacade::Send: validation first, then execution, which is
        // the step that fills the content.
        c.request.Validate(facade);
        c.request.Execute(facade);
        EXPECT_EQ(KeysOf(c.request), c.keys);
    }
    // Fresh requests, executed once, to check the values behind the keys; the table above compares
    // keys alone.
    RoomJoinRequest byId(int32_t(5)), byRoom(room), leave0(int32_t(5), std::nullopt, 0);
    for (RoomJoinRequest* r : {&byId, &byRoom, &leave0})
        r->Execute(facade);
    EXPECT_EQ(byId.Content()->GetInt(Key::kJoinIdKey), 5);
    EXPECT_EQ(byRoom.Content()->GetInt(Key::kJoinIdKey), 12);
    EXPECT_EQ(leave0.Content()->GetInt(Key::kJoinRoomToLeaveKey), 0);
}

TEST(ServerRequest, SignInWithANullPasswordSendsTheEmptyTextUndigested)
{
    ServerClientFacade facade;
    // The password is null, not empty. Validation accepts that, and execution still writes the
    // password key.
    SignInRequest request(std::string("ann"), std::nullopt, std::string("Poker"));
    request.Validate(facade);
    request.Execute(facade);
    // Comparing with an optional that holds "" tells a key with empty text from a missing key,
    // which would give std::nullopt.
    EXPECT_EQ(request.Content()->GetText(Key::kSignInPasswordKey), std::optional<std::string>(""));
    EXPECT_EQ(request.Content()->GetText(Key::kSignInRealmKey), std::optional<std::string>("Poker"));
    EXPECT_FALSE(request.Content()->ContainsKey(Key::kParametersKey));

    // A password does not make up for a missing realm: that alone is one validation error.
    SignInRequest noRealm(std::string("ann"), std::string("pw"), std::nullopt);
    EXPECT_EQ(ValidationErrors(noRealm, facade).size(), 1u);
}

TEST(ServerRequest, ValidationReportsEveryFaultInCheckOrder)
{
    ServerClientFacade facade;
    // The request sits behind a pointer to the base class because the rows hold different request
    // kinds.
    struct Case
    {
        const char* name;
        std::unique_ptr<ServerRequest> request;
        size_t errors;
    };
    // Several counts depend on the fresh facade: it has joined no room and nobody is signed in, so
    // leaving and signing out give one error each. A join with an empty name passes, since a name
    // was given, while a RoomReference with nothing set is refused. The message to -1 without text
    // counts the recipient and the text separately, which makes 2.
    Case cases[] = {
        {"rename without room or name", std::make_unique<RoomRenameRequest>(nullptr, ""), 2},
        {"password change without room or password", std::make_unique<RoomPasswordChangeRequest>(nullptr, std::nullopt), 2},
        {"extension without command", std::make_unique<ExtensionCommandRequest>(std::nullopt, nullptr), 1},
        {"extension with empty command", std::make_unique<ExtensionCommandRequest>(std::string(""), nullptr), 1},
        {"room message without text", std::make_unique<RoomTextMessageRequest>(""), 1},
        {"private message to -1 without text", std::make_unique<UserTextMessageRequest>("", -1), 2},
        {"leave while in no room", std::make_unique<RoomLeaveRequest>(), 1},
        {"join naming nothing", std::make_unique<RoomJoinRequest>(RoomReference{}), 1},
        {"join with an empty name", std::make_unique<RoomJoinRequest>(std::string("")), 0},
        {"group with empty id", std::make_unique<RoomGroupSubscribeRequest>(""), 1},
        {"sign-out while signed out", std::make_unique<SignOutRequest>(), 1},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The size is taken before and compared after, to show that validation writes nothing into
        // the content, whether it passes or fails.
        const size_t before = c.request->Content()->Size();
        EXPECT_EQ(ValidationErrors(*c.request, facade).size(), c.errors);
        EXPECT_EQ(c.request->Content()->Size(), before);
    }
    // The order of the texts is part of the check: the room fault comes first, then the name
    // fault. The size is asserted before indexing, because a shorter vector would make errors[1]
    // invalid.
    RoomRenameRequest rename(nullptr, "");
    const auto errors = ValidationErrors(rename, facade);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("room"), std::string::npos);
    EXPECT_NE(errors[1].find("name"), std::string::npos);
}

TEST(ServerRequest, ExtensionWithoutRoomOrParametersSendsMinusOneAndAnEmptyObject)
{
    ServerClientFacade facade;
    // The null second argument stands for missing parameters, and no room is named. Both keys are
    // still written: the room id as -1 and the parameters as an object of size 0.
    ExtensionCommandRequest request(std::string("sit"), nullptr);
    request.Validate(facade);
    request.Execute(facade);
    EXPECT_EQ(request.Content()->GetInt(Key::kExtensionRoomIdKey), -1);
    // Asserted rather than expected, since the next line dereferences the object.
    ASSERT_TRUE(request.Content()->GetObject(Key::kExtensionParametersKey));
    EXPECT_EQ(request.Content()->GetObject(Key::kExtensionParametersKey)->Size(), 0);

    // Execute is called without Validate because validation refuses a leave while in no room, as
    // the fault table shows. With no room named, execution adds no key at all.
    RoomLeaveRequest leave;
    leave.Execute(facade);
    EXPECT_EQ(leave.Content()->Size(), 0);
}

// Validation passes although no room is named and the facade has no last joined room. The missing
// room shows up in Execute, as a ServerClientError and not as a validation error.
TEST(ServerRequest, RoomMessageWithoutAnyRoomFailsInExecution)
{
    ServerClientFacade facade;
    RoomTextMessageRequest request("hello");
    request.Validate(facade);
    EXPECT_THROW(request.Execute(facade), ServerClientError);
}

TEST(ServerRequest, RoomCreationWritesTheOptionalPartsOnlyWhenGiven)
{
    ServerClientFacade facade;
    // Everything but the name keeps its default, which lets the checks below see the default user
    // limit of 10 and the absence of the optional keys.
    RoomCreateSettings plain;
    plain.name = "Mine";
    RoomCreateRequest bare(plain);
    bare.Validate(facade);
    bare.Execute(facade);
    EXPECT_FALSE(bare.Content()->ContainsKey(Key::kCreateExtensionIdKey));
    EXPECT_FALSE(bare.Content()->ContainsKey(Key::kCreateFirstFlagsKey));
    EXPECT_FALSE(bare.Content()->ContainsKey(Key::kCreateRoomToLeaveKey));
    EXPECT_EQ(bare.Content()->GetShort(Key::kCreateMaxUsersKey), 10);

    RoomCreateSettings full = plain;
    full.firstFlagSet = std::array<bool, 4>{true, false, true, false};
    full.extension = RoomCreateSettings::Extension{"poker", "TableExtension", ""};
    // The second argument asks for the automatic join and the third names the room to leave; of
    // that room, the check below reads the id, 4.
    RoomCreateRequest rich(full, true, std::make_shared<ServerRoom>(4, "Old", "g"));
    rich.Execute(facade);
    const TypedValue flags = rich.Content()->GetValue(Key::kCreateFirstFlagsKey);
    // The kind is asserted first because std::get on a variant that holds another alternative
    // throws.
    ASSERT_EQ(flags.Kind(), int32_t(TypedValueKind::BoolArray));
    EXPECT_EQ(*std::get<BoolArrayRef>(flags.Value()), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(rich.Content()->GetText(Key::kCreateExtensionIdKey), std::optional<std::string>("poker"));
    EXPECT_FALSE(rich.Content()->ContainsKey(Key::kCreateExtensionThirdKey)); // empty third text
    EXPECT_EQ(rich.Content()->GetInt(Key::kCreateRoomToLeaveKey), 4);
    EXPECT_TRUE(rich.Content()->GetBool(Key::kCreateAutoJoinKey));

    // Validation goes on past the first fault: this one settings object yields four separate
    // entries.
    RoomCreateSettings broken;
    broken.maxUsers = 0;
    broken.extension = RoomCreateSettings::Extension{"", "", ""};
    RoomCreateRequest invalid(broken);
    EXPECT_EQ(ValidationErrors(invalid, facade).size(), 4u);
}

TEST(ServerRequest, AreaRoomCreationSendsItsVectorsInTheDefaultVectorsKind)
{
    ServerClientFacade facade;
    RoomCreateSettings settings;
    settings.name = "Plaza";
    RoomCreateSettings::Area area;
    // Built from floats, and this choice decides how the bounds are sent. The lower bound below is
    // built from the integers -10, -10, 0, yet is expected as the float array -10.0, -10.0, 0.0.
    area.defaultVector = std::make_shared<AreaVector>(1.5f, 2.0f, 0.0f);
    area.bounds = RoomCreateSettings::Area::Bounds{std::make_shared<AreaVector>(-10, -10, 0), std::make_shared<AreaVector>(10.0f, 10.0f, 0.0f)};
    area.firstLimit = 40;
    area.secondLimit = 7;
    area.flag = true;
    settings.area = area;
    RoomCreateRequest request(settings, true);
    request.Validate(facade);
    request.Execute(facade);
    // EXPECT_EQ does not stop the test, so a value of the wrong kind returns an empty vector
    // instead of reaching std::get, which would throw. The comparison at the call then fails as
    // well, and the key is printed with the first failure.
    auto floats = [&](const char* key) {
        const TypedValue value = request.Content()->GetValue(key);
        EXPECT_EQ(value.Kind(), int32_t(TypedValueKind::FloatArray)) << key;
        return value.Kind() == int32_t(TypedValueKind::FloatArray) ? *std::get<FloatArrayRef>(value.Value()) : std::vector<float>{};
    };
    EXPECT_EQ(floats(Key::kCreateAreaDefaultVectorKey), (std::vector<float>{1.5f, 2.0f, 0.0f}));
    EXPECT_EQ(floats(Key::kCreateAreaLowerVectorKey), (std::vector<float>{-10.0f, -10.0f, 0.0f}));
    EXPECT_EQ(floats(Key::kCreateAreaHigherVectorKey), (std::vector<float>{10.0f, 10.0f, 0.0f}));
    EXPECT_EQ(request.Content()->GetShort(Key::kCreateAreaFirstLimitKey), 40);
    EXPECT_EQ(request.Content()->GetShort(Key::kCreateAreaSecondLimitKey), 7);
    EXPECT_TRUE(request.Content()->GetBool(Key::kCreateAreaFlagKey));

    // The integer counterpart: a default vector of 3, 4, 5 goes out as an int array. Resetting the
    // bounds must leave the lower-vector key out.
    settings.area->defaultVector = std::make_shared<AreaVector>(3, 4, 5);
    settings.area->bounds.reset();
    RoomCreateRequest integral(settings);
    integral.Execute(facade);
    EXPECT_EQ(*integral.Content()->GetIntArray(Key::kCreateAreaDefaultVectorKey), (std::vector<int32_t>{3, 4, 5}));
    EXPECT_FALSE(integral.Content()->ContainsKey(Key::kCreateAreaLowerVectorKey));

    settings.area->defaultVector = nullptr;
    // A bounds pair with one vector missing is a fault of its own, next to the null default
    // vector, which makes two errors.
    settings.area->bounds = RoomCreateSettings::Area::Bounds{std::make_shared<AreaVector>(0, 0, 0), nullptr};
    RoomCreateRequest incomplete(settings);
    EXPECT_EQ(ValidationErrors(incomplete, facade).size(), 2u);
}

TEST(ServerRequest, FormsTheGameNeverBuildsValidateAsTheServerExpects)
{
    ServerClientFacade facade;
    // Gives user i the id i and the name "u" followed by i, so the nine invitees are distinct.
    auto user = [](int32_t id) { return Invitee(std::make_shared<ServerUser>(id, "u" + std::to_string(id))); };
    std::vector<Invitee> nine, eight;
    for (int32_t i = 0; i < 9; ++i)
        nine.push_back(user(i));
    // The first eight of the nine, to test both sides of the size limit: 8 pass and 9 fail.
    eight.assign(nine.begin(), nine.begin() + 8);
    struct Case
    {
        const char* name;
        std::unique_ptr<ServerRequest> request;
        size_t errors;
    };
    // The rows mark the edges of the invitation time: 4 seconds is refused, 30 and 300 pass, and
    // 301 is refused. The facade's buddy list was never initialised, so that fault is part of the
    // buddy counts; adding "ann" gives 2 errors, and an empty name raises the same request to 3.
    Case cases[] = {
        {"invitation to 9", std::make_unique<InvitationSendRequest>(nine, 30), 1},
        {"invitation to 8", std::make_unique<InvitationSendRequest>(eight, 30), 0},
        {"invitation with 4 seconds", std::make_unique<InvitationSendRequest>(eight, 4), 1},
        {"invitation with 300 seconds", std::make_unique<InvitationSendRequest>(eight, 300), 0},
        {"invitation to nobody in 301 seconds", std::make_unique<InvitationSendRequest>(std::vector<Invitee>{}, 301), 2},
        {"buddy list init when not initialised", std::make_unique<BuddyListInitRequest>(), 0},
        {"buddy add before the list", std::make_unique<BuddyAddRequest>("ann"), 2},
        {"buddy add without a name", std::make_unique<BuddyAddRequest>(""), 3},
        {"buddy online state before the list", std::make_unique<BuddyOnlineStateRequest>(true), 1},
        {"buddy remove of a stranger", std::make_unique<BuddyRemoveRequest>("ann"), 3},
        {"room search without expression", std::make_unique<RoomSearchRequest>(nullptr), 1},
        {"user search with expression",
         std::make_unique<UserSearchRequest>(MatchExpression::Create("level", MatchCondition("==", 1), int32_t(3))), 0},
        {"area position without position or room", std::make_unique<AreaPositionSetRequest>(nullptr), 3},
        {"object message without data", std::make_unique<ObjectMessageRequest>(nullptr), 1},
        {"buddy message before the list", std::make_unique<BuddyMessageRequest>("hi", 3), 2},
        {"group message without a group", std::make_unique<RecipientModeMessageRequest>(2, "hi", std::any(), kRecipientGroup), 1},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The text after << is evaluated when the check fails, and validates the request a second
        // time to print its errors.
        EXPECT_EQ(ValidationErrors(*c.request, facade).size(), c.errors) << ::testing::PrintToString(ValidationErrors(*c.request, facade));
    }
}

TEST(ServerRequest, AreaPositionTravelsInTheVectorsOwnNumberKind)
{
    ServerClientFacade facade;
    auto room = std::make_shared<AreaRoom>(8, "Floor", "default");
    // These values have exact binary forms, so comparing the floats with == further down needs no
    // tolerance.
    AreaPositionSetRequest floats(std::make_shared<AreaVector>(1.5f, -2.0f, 3.25f), room);
    AreaPositionSetRequest ints(std::make_shared<AreaVector>(int32_t(4), int32_t(-5), int32_t(6)), room);
    // The room is passed with the request, so its id 8 is written although the facade itself has
    // joined no room.
    for (AreaPositionSetRequest* request : {&floats, &ints})
    {
        request->Validate(facade);
        request->Execute(facade);
        EXPECT_EQ(request->Content()->GetInt(Key::kRoomIdKey), 8);
    }
    const TypedValue sentFloats = floats.Content()->GetValue(Key::kAreaPositionKey);
    ASSERT_EQ(sentFloats.Kind(), int32_t(TypedValueKind::FloatArray));
    EXPECT_EQ(*std::get<FloatArrayRef>(sentFloats.Value()), (std::vector<float>{1.5f, -2.0f, 3.25f}));
    const TypedValue sentInts = ints.Content()->GetValue(Key::kAreaPositionKey);
    ASSERT_EQ(sentInts.Kind(), int32_t(TypedValueKind::IntArray));
    EXPECT_EQ(*std::get<IntArrayRef>(sentInts.Value()), (std::vector<int32_t>{4, -5, 6}));
}

TEST(ServerRequest, RecipientListsAreSentOnceEachAndWithoutTheOwnUser)
{
    ServerClientFacade facade;
    auto me = std::make_shared<ServerUser>(1, "me", true);
    // Makes user 1 the facade's own user, which is what lets the invitation leave that id out.
    facade.SetMySelf(me);
    auto ann = std::make_shared<ServerUser>(2, "ann");
    auto bob = std::make_shared<ServerUser>(3, "bob");
    // Mixes users and a buddy in one list. The ids 1, 2, 9, 3 become 2, 9, 3: the own user is
    // dropped and the others keep their order.
    InvitationSendRequest invitation({me, ann, std::make_shared<ServerBuddy>(9, "buddy", false, false), bob}, 30);
    invitation.Execute(facade);
    EXPECT_EQ(*invitation.Content()->GetIntArray(Key::kInvitationInviteesKey), (std::vector<int32_t>{2, 9, 3}));
    EXPECT_EQ(invitation.Content()->GetShort(Key::kInvitationSecondsKey), 30);

    auto room = std::make_shared<ServerRoom>(7, "Table", "tables");
    room->SetMaxUsers(2);
    // The size limit looks at the list as given: ann, bob, ann are three entries for a room of
    // two, so Execute throws although they name two people.
    ObjectMessageRequest fits(TypedObject::NewInstance(), room, std::vector<std::shared_ptr<ServerUser>>{ann, bob, ann});
    EXPECT_THROW(fits.Execute(facade), ArgumentError); // three entries for a room of two
    // Two entries fit the limit of 2. The duplicate is removed afterwards, so the id 2 is sent
    // once.
    ObjectMessageRequest message(TypedObject::NewInstance(), room, std::vector<std::shared_ptr<ServerUser>>{ann, ann});
    message.Execute(facade);
    EXPECT_EQ(*message.Content()->GetIntArray(Key::kMessageRecipientKey), (std::vector<int32_t>{2}));
    EXPECT_EQ(message.Content()->GetInt(Key::kMessageRoomIdKey), 7);
}

TEST(ServerMessage, TextFormMasksTokensAndThePasswordAtAnyDepth)
{
    auto content = TypedObject::NewInstance();
    content->PutText(Key::kSessionTokenKey, "token-1234");
    content->PutText(Key::kSignInPasswordKey, "0123456789abcdef0123456789abcdef");
    content->PutText(Key::kSignInUserNameKey, "visible-name");
    // The second token sits inside a nested object, to show that masking goes below the top level.
    auto nested = TypedObject::NewInstance();
    nested->PutText(Key::kSessionReconnectTokenKey, "token-5678");
    content->PutObject("p", nested);
    ServerMessage message;
    message.SetContent(content);
    const std::string text = message.ToText();
    EXPECT_EQ(text.find("token-1234"), std::string::npos) << text;
    EXPECT_EQ(text.find("token-5678"), std::string::npos) << text;
    // Searches for the first half of the password, so a text that was merely cut short would be
    // caught too.
    EXPECT_EQ(text.find("0123456789abcdef"), std::string::npos) << text;
    // The user name must stay readable: masking goes by key and does not blank the whole content.
    EXPECT_NE(text.find("visible-name"), std::string::npos) << text;
    EXPECT_NE(text.find(ProtocolLiterals::ClientText::kMaskedValue), std::string::npos) << text;
    // The content itself is not touched.
    EXPECT_EQ(content->GetText(Key::kSessionTokenKey), std::optional<std::string>("token-1234"));
}
} // namespace requeststests_detail
