// The buddy, invitation and area-room handlers of the system controller, fed with messages
// directly: the facade's managers and queue show what they changed and raised.
#include "ServerClient/Transport/SystemController.h"

#include "ServerClient/Data/AreaRoom.h"
#include "ServerClient/Data/RoomManager.h"
#include "ServerClient/Data/ServerBuddy.h"
#include "ServerClient/Data/ServerInvitation.h"
#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Data/ServerVariable.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/UserManager.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "ServerClient/Transport/TransportClient.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace systembuddiestests_detail
{
namespace BAction = ProtocolLiterals::SystemAction;
namespace BKey = ProtocolLiterals::ContentKey;
namespace BType = ProtocolLiterals::ClientEventType;
namespace BEventKey = ProtocolLiterals::ClientEventKey;
using namespace clienttest;

// Fills in only the action id, which selects the handler, and the content. That is enough because
// the tests hand the message straight to the controller.
std::shared_ptr<ServerMessage> BuddyMsg(int32_t id, TypedObjectPtr content)
{
    auto message = std::make_shared<ServerMessage>();
    message->SetId(id);
    message->SetContent(std::move(content));
    return message;
}

// Elements are read by position: name, type, value. The same form serves buddy variables and area
// item variables.
TypedArrayRef VariableForm(const std::string& name, const std::string& text)
{
    auto form = TypedArray::NewInstance();
    form->AddText(name);
    form->AddByte(4); // text variable
    form->AddText(text);
    return form;
}

// Four elements in fixed order: id, name, blocked flag, variable list. The list is added even when
// it is empty, so the form keeps its length.
TypedArrayRef BuddyForm(int32_t id, const std::string& name, bool blocked, std::vector<TypedArrayRef> variables = {})
{
    auto list = TypedArray::NewInstance();
    for (auto& variable : variables)
        list->AddArray(variable);
    auto form = TypedArray::NewInstance();
    form->AddInt(id);
    form->AddText(name);
    form->AddBool(blocked);
    form->AddArray(list);
    return form;
}

// Builds five elements without a position and six with one. OnAreaList reads a position only from
// six elements on, so leaving it out tests the path that keeps the old location.
TypedArrayRef AreaUserForm(int32_t id, const std::string& name, std::optional<std::vector<int32_t>> position = std::nullopt)
{
    auto user = TypedArray::NewInstance();
    user->AddInt(id);
    user->AddText(name);
    user->Add(3, int16_t(0));
    user->Add(3, int16_t(1));
    user->AddArray(TypedArray::NewInstance());
    // This lands at index 5, where OnAreaList looks for it.
    if (position)
        user->Add(TypedValueKind::IntArray, std::make_shared<std::vector<int32_t>>(*position));
    return user;
}

// Eleven elements make a plain room and fourteen an area room. The name is built from the id, so
// room 40 is "room40".
TypedArrayRef AreaRoomForm(int32_t id, bool area)
{
    auto room = TypedArray::NewInstance();
    room->AddInt(id);
    room->AddText("room" + std::to_string(id));
    room->AddText("default");
    room->AddBool(false);
    room->AddBool(false);
    room->AddBool(false);
    room->Add(3, int16_t(0));
    room->Add(3, int16_t(9));
    room->AddArray(TypedArray::NewInstance());
    room->Add(3, int16_t(0));
    room->Add(3, int16_t(0));
    // The three extra arrays are what makes the decoded room an AreaRoom; the tests assert the
    // cast both ways before they rely on it.
    if (area)
        for (int i = 0; i < 3; ++i)
            room->Add(TypedValueKind::IntArray, std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{ 10, 10, 0 }));
    return room;
}

// Joins a real facade, its controller 0 and an event log. The order of the members matters, since
// they are initialised as declared: the controller comes from `facade`, `system` refers to what
// `systemHolder` holds, and `events` needs both `facade` and `types`.
struct BuddyHarness
{
    ServerClientFacade facade;
    // Keeps the controller alive for as long as the reference below is in use.
    std::shared_ptr<ControllerBase> systemHolder = facade.GetTransport().GetController(0);
    ControllerBase& system = *systemHolder;
    // The event types handed to the log; a test that counts another type needs it added here. The
    // last entry, level 300, is how the tests count the handlers' warnings.
    std::vector<std::string> types = { BuddyEvent::ListInit, BuddyEvent::Added, BuddyEvent::Removed,
                                       BuddyEvent::BlockChanged, BuddyEvent::Error, BuddyEvent::OnlineStateChanged,
                                       BuddyEvent::VariablesUpdate, BuddyEvent::Message, BType::kInvitationReceived,
                                       BType::kInvitationReply, BType::kInvitationReplyError, BType::kAreaListUpdate,
                                       BType::kAreaItemVariablesUpdate, ServerLogger::EventTypeForLevel(300) };
    FacadeEventLog events{ facade, types };
    // Id 1 and name "me" are what the tests use for replies about the own user: the name for
    // states and variables, the id for messages.
    std::shared_ptr<ServerUser> me = std::make_shared<ServerUser>(1, "me", true);

    // The own user is set in two places: in the facade, where the handlers compare names and ids
    // and throw if there is none, and in the user manager, which serves lookups by id.
    BuddyHarness()
    {
        facade.SetMySelf(me);
        facade.GetUserManager()->AddUser(me);
    }

    // Raised events wait in the facade's queue, so it is processed here and the log can be checked
    // right after. Tests that expect a throw call system.HandleMessage themselves.
    void Handle(int32_t action, TypedObjectPtr content)
    {
        system.HandleMessage(BuddyMsg(action, std::move(content)));
        facade.ProcessEvents();
    }

    // The buddy list with one buddy "ann" holding a persistent and a transient variable.
    void InitBuddies()
    {
        auto content = TypedObject::NewInstance();
        auto list = TypedArray::NewInstance();
        // Later tests rely on these values: id 7, not blocked, and "mood" set to "happy". The
        // "$city" variable is the persistent one and "mood" the transient one.
        list->AddArray(BuddyForm(7, "ann", false, { VariableForm("$city", "Oslo"), VariableForm("mood", "happy") }));
        content->PutArray(BKey::kBuddyListKey, list);
        // Required by the handler even when there are no own variables; without it the reply would
        // throw. The optional states are left out.
        content->PutArray(BKey::kBuddyMyVariablesKey, TypedArray::NewInstance());
        Handle(BAction::kBuddyListInit, content);
    }

    // Makes the room through the join reply instead of building it by hand, so the facade knows it
    // and later notices can find it by id.
    std::shared_ptr<ServerRoom> JoinRoom(int32_t id, bool area)
    {
        auto content = TypedObject::NewInstance();
        content->PutArray(BKey::kJoinRoomKey, AreaRoomForm(id, area));
        // No users come with the room, so those a test finds in it later were put there by its own
        // notices.
        content->PutArray(BKey::kJoinUserListKey, TypedArray::NewInstance());
        Handle(BAction::kRoomJoin, content);
        return facade.GetRoomById(id);
    }
};
} // namespace systembuddiestests_detail

using namespace systembuddiestests_detail;

TEST(SystemControllerBuddies, ListInitFillsTheManager)
{
    BuddyHarness h;
    h.InitBuddies();
    auto buddies = h.facade.GetBuddyManager();
    EXPECT_TRUE(buddies->Inited());
    ASSERT_TRUE(buddies->GetBuddyByName("ann"));
    EXPECT_EQ(7, buddies->GetBuddyByName("ann")->Id());
    // One reply raises one event, however many buddies it lists.
    ASSERT_EQ(1u, h.events.Count(BuddyEvent::ListInit));
    EXPECT_EQ(1u, ParamAs<std::vector<ServerBuddyRef>>(*h.events.Last(BuddyEvent::ListInit), BEventKey::kBuddyList).size());

    // The list is required: a reply without it fails and leaves the manager as it was.
    auto broken = TypedObject::NewInstance();
    // Own variables without a buddy list: the lookup of the list throws before the manager is
    // cleared.
    broken->PutArray(BKey::kBuddyMyVariablesKey, TypedArray::NewInstance());
    EXPECT_THROW(h.system.HandleMessage(BuddyMsg(BAction::kBuddyListInit, broken)), ServerClientError);
    // Finding "ann" afterwards shows that the failure came before ClearAll.
    EXPECT_TRUE(buddies->GetBuddyByName("ann"));
}

// Takes one buddy through the three states and checks the id, the online variable, the variables
// kept and the event.
TEST(SystemControllerBuddies, OnlineStateReplyForAKnownBuddy)
{
    struct Case
    {
        uint8_t state;
        bool online;
        bool transientKept;
    };
    // State 1 and state 2 both read as offline; the difference is that only 2 drops "mood".
    const Case cases[] = { { 0, true, true }, { 1, false, true }, { 2, false, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.state));
        // A fresh harness for each state, so "mood" is back and the event count starts from zero.
        BuddyHarness h;
        h.InitBuddies();
        auto content = TypedObject::NewInstance();
        content->PutByte(BKey::kBuddyOnlineKey, c.state);
        content->PutText(BKey::kBuddyNameKey, "ann");
        // Differs from the 7 that "ann" starts with, so the check below shows that the id was
        // taken from the reply.
        content->PutInt(BKey::kBuddyIdKey, 70);
        h.Handle(BAction::kBuddyOnlineState, content);
        auto ann = h.facade.GetBuddyManager()->GetBuddyByName("ann");
        EXPECT_EQ(70, ann->Id());
        ASSERT_TRUE(ann->GetVariable(ReservedBuddyVariableNames[0]));
        EXPECT_EQ(c.online, std::get<bool>(ann->GetVariable(ReservedBuddyVariableNames[0])->Value()));
        EXPECT_EQ(c.transientKept, ann->GetVariable("mood") != nullptr);
        EXPECT_TRUE(ann->GetVariable("$city")); // persistent variables always stay
        ASSERT_EQ(1u, h.events.Count(BuddyEvent::OnlineStateChanged));
        const RecordedEvent& event = *h.events.Last(BuddyEvent::OnlineStateChanged);
        EXPECT_FALSE(ParamAs<bool>(event, BEventKey::kIsItMe));
        // Compares pointers: the event carries the buddy the manager holds, not a copy.
        EXPECT_EQ(ann, ParamAs<ServerBuddyRef>(event, BEventKey::kBuddy));
    }
}

TEST(SystemControllerBuddies, OnlineStateAndVariablesWhileOwnStateIsOffline)
{
    BuddyHarness h;
    h.InitBuddies();
    // Set straight on the manager, so no server reply and no event is involved in going offline.
    h.facade.GetBuddyManager()->SetMyOnlineState(false);
    auto state = TypedObject::NewInstance();
    state->PutByte(BKey::kBuddyOnlineKey, 0);
    state->PutText(BKey::kBuddyNameKey, "ann");
    state->PutInt(BKey::kBuddyIdKey, 7);
    h.Handle(BAction::kBuddyOnlineState, state);
    auto variables = TypedObject::NewInstance();
    variables->PutText(BKey::kBuddyNameKey, "ann");
    auto list = TypedArray::NewInstance();
    // "ann" starts with "happy", so reading "tired" later proves that the handler wrote the value
    // before it returned early.
    list->AddArray(VariableForm("mood", "tired"));
    variables->PutArray(BKey::kBuddyVariablesKey, list);
    h.Handle(BAction::kBuddyVariables, variables);
    // The buddy changed, but nothing is raised while the own user is offline.
    auto ann = h.facade.GetBuddyManager()->GetBuddyByName("ann");
    EXPECT_EQ("tired", std::get<std::string>(ann->GetVariable("mood")->Value()));
    // Both handlers got as far as changing the buddy and then stopped at the check of the own
    // state.
    EXPECT_EQ(0u, h.events.Count(BuddyEvent::OnlineStateChanged));
    EXPECT_EQ(0u, h.events.Count(BuddyEvent::VariablesUpdate));

    // About the own user: the own variables change and the event comes, with is-it-me set.
    variables->PutText(BKey::kBuddyNameKey, "me");
    // The same content with only the name changed. The own state is still offline, but that check
    // stands in the buddy branch alone, so this time the event is raised.
    h.Handle(BAction::kBuddyVariables, variables);
    ASSERT_EQ(1u, h.events.Count(BuddyEvent::VariablesUpdate));
    EXPECT_TRUE(ParamAs<bool>(*h.events.Last(BuddyEvent::VariablesUpdate), BEventKey::kIsItMe));
    EXPECT_EQ(std::vector<std::string>{ "mood" },
              ParamAs<std::vector<std::string>>(*h.events.Last(BuddyEvent::VariablesUpdate), BEventKey::kChangedVariables));
    // The variable went to the own variables in the manager; no buddy called "me" is needed for
    // that.
    EXPECT_TRUE(h.facade.GetBuddyManager()->GetMyVariable("mood"));
}

TEST(SystemControllerBuddies, OwnOnlineStateLogsOnlyAChange)
{
    struct Case
    {
        uint8_t state;
        size_t warnings;
    };
    // Initialised with no online variable, the own state reads online.
    const Case cases[] = { { 0, 0 }, { 1, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.state));
        // Declared before the harness and so destroyed after it, which means it covers everything
        // the harness does.
        LogCapture console;
        BuddyHarness h;
        h.InitBuddies();
        auto content = TypedObject::NewInstance();
        content->PutByte(BKey::kBuddyOnlineKey, c.state);
        // No buddy id is sent: the branch for the own user does not read one.
        content->PutText(BKey::kBuddyNameKey, "me");
        h.Handle(BAction::kBuddyOnlineState, content);
        // The own state starts online. State 0 agrees with it and logs nothing; state 1 differs,
        // so there is one warning and the state turns offline.
        EXPECT_EQ(c.warnings, h.events.Count(ServerLogger::EventTypeForLevel(300)));
        EXPECT_EQ(c.state == 0, h.facade.GetBuddyManager()->MyOnlineState());
        // Expected in both cases: the event does not depend on whether the state really changed.
        ASSERT_EQ(1u, h.events.Count(BuddyEvent::OnlineStateChanged));
        EXPECT_TRUE(ParamAs<bool>(*h.events.Last(BuddyEvent::OnlineStateChanged), BEventKey::kIsItMe));
    }
}

// One harness runs through the whole sequence, so the counts add up from step to step and the
// order of the steps matters.
TEST(SystemControllerBuddies, AddRemoveBlockAndFailures)
{
    LogCapture console;
    BuddyHarness h;
    h.InitBuddies();
    auto buddies = h.facade.GetBuddyManager();

    // The add reply carries the buddy under the add request's name key.
    auto add = TypedObject::NewInstance();
    add->PutArray(BKey::kBuddyNameKey, BuddyForm(9, "bob", false));
    h.Handle(BAction::kBuddyAdd, add);
    ASSERT_TRUE(buddies->GetBuddyByName("bob"));
    // The event and the manager hold the same object.
    EXPECT_EQ(buddies->GetBuddyByName("bob"), ParamAs<ServerBuddyRef>(*h.events.Last(BuddyEvent::Added), BEventKey::kBuddy));

    // Block by flag: the held buddy changes.
    auto block = TypedObject::NewInstance();
    block->PutText(BKey::kBuddyNameKey, "bob");
    // There is no buddy form in this reply, so the handler changes the flag on the buddy it
    // already has.
    block->PutBool(BKey::kBuddyBlockedKey, true);
    h.Handle(BAction::kBuddyBlock, block);
    EXPECT_TRUE(buddies->GetBuddyByName("bob")->BlockFlag());

    // Block with the whole buddy: the new object replaces the held one, its own flag counts.
    auto old = buddies->GetBuddyByName("ann");
    auto replace = TypedObject::NewInstance();
    replace->PutText(BKey::kBuddyNameKey, "ann");
    // Set against the form's true on purpose: a blocked buddy at the end shows that this flag was
    // not used.
    replace->PutBool(BKey::kBuddyBlockedKey, false);
    replace->PutArray(BKey::kBuddyFormKey, BuddyForm(7, "ann", true));
    h.Handle(BAction::kBuddyBlock, replace);
    auto fresh = buddies->GetBuddyByName("ann");
    // `old` still holds the earlier buddy, so its address cannot have been reused and the
    // comparison really tells two objects apart.
    EXPECT_NE(old, fresh);
    EXPECT_TRUE(fresh->BlockFlag());
    EXPECT_EQ(fresh, ParamAs<ServerBuddyRef>(*h.events.Last(BuddyEvent::BlockChanged), BEventKey::kBuddy));

    auto remove = TypedObject::NewInstance();
    remove->PutText(BKey::kBuddyNameKey, "bob");
    h.Handle(BAction::kBuddyRemove, remove);
    // Removed for good, which makes the same content a request for an unknown name when it is sent
    // again below.
    EXPECT_FALSE(buddies->GetBuddyByName("bob"));
    EXPECT_EQ(1u, h.events.Count(BuddyEvent::Removed));

    // Unknown names: one warning each, nothing raised.
    h.Handle(BAction::kBuddyRemove, remove);
    // Still a reply without a form, so the unknown name reaches the lookup that warns and stops.
    block->PutText(BKey::kBuddyNameKey, "nobody");
    h.Handle(BAction::kBuddyBlock, block);
    EXPECT_EQ(1u, h.events.Count(BuddyEvent::Removed));
    // Two from before: "bob" by flag and "ann" by form. "nobody" adds none.
    EXPECT_EQ(2u, h.events.Count(BuddyEvent::BlockChanged));
    // One for the second removal of "bob" and one for blocking "nobody".
    EXPECT_EQ(2u, h.events.Count(ServerLogger::EventTypeForLevel(300)));

    // A failed reply raises the buddy error event and changes nothing.
    auto failed = TypedObject::NewInstance();
    failed->PutShort(BKey::kErrorCodeKey, ProtocolLiterals::ServerErrorCode::kBuddyListFull);
    failed->PutTextArray(BKey::kErrorParamsKey, std::vector<std::string>{ "2" });
    // A complete buddy goes along with the error code. If the handler decoded before it checked
    // for failure, "cy" would end up in the list.
    failed->PutArray(BKey::kBuddyNameKey, BuddyForm(11, "cy", false));
    h.Handle(BAction::kBuddyAdd, failed);
    EXPECT_FALSE(buddies->GetBuddyByName("cy"));
    ASSERT_EQ(1u, h.events.Count(BuddyEvent::Error));
    // The code is read as int16_t, the type it has in the event's parameters.
    EXPECT_EQ(ProtocolLiterals::ServerErrorCode::kBuddyListFull,
              ParamAs<int16_t>(*h.events.Last(BuddyEvent::Error), BEventKey::kErrorCode));
}

TEST(SystemControllerBuddies, BuddyMessageNamesItsSender)
{
    BuddyHarness h;
    h.InitBuddies();
    struct Case
    {
        int32_t sender;
        bool isMe;
        bool knownBuddy;
    };
    // Sender 7 is the buddy "ann", 1 is the own user and 99 is neither, so is-it-me and a known
    // buddy are tested apart from each other.
    const Case cases[] = { { 7, false, true }, { 1, true, false }, { 99, false, false } };
    // The cases share one harness, so each reads the newest event instead of counting.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sender);
        auto content = TypedObject::NewInstance();
        // The message comes in under the generic message action; with this type it is raised as a
        // buddy message.
        content->PutByte(BKey::kMessageTypeKey, 5);
        content->PutInt(BKey::kMessageSenderIdKey, c.sender);
        content->PutText(BKey::kMessageTextKey, "hi");
        h.Handle(BAction::kGenericMessage, content);
        const RecordedEvent* event = h.events.Last(BuddyEvent::Message);
        ASSERT_TRUE(event);
        EXPECT_EQ(c.isMe, ParamAs<bool>(*event, BEventKey::kIsItMe));
        // The own user is not in the buddy list, so sender 1 gives a null buddy just as the
        // unknown 99 does.
        EXPECT_EQ(c.knownBuddy, ParamAs<ServerBuddyRef>(*event, BEventKey::kBuddy) != nullptr);
        EXPECT_EQ("hi", ParamAs<std::string>(*event, BEventKey::kMessage));
    }
}

TEST(SystemControllerBuddies, InvitationsFindOrDecodeTheOtherUser)
{
    BuddyHarness h;
    auto known = std::make_shared<ServerUser>(5, "kim");
    h.facade.GetUserManager()->AddUser(known);

    auto byId = TypedObject::NewInstance();
    // With the id key present the inviter comes from the user manager, which the pointer
    // comparison with `known` confirms.
    byId->PutInt(BKey::kInvitationUserIdKey, 5);
    byId->PutInt(BKey::kInvitationIdKey, 33);
    // Sent as a short and read back from the invitation as 20.
    byId->PutShort(BKey::kInvitationSecondsKey, 20);
    h.Handle(BAction::kInvitation, byId);
    auto invitation = ParamAs<ServerInvitationRef>(*h.events.Last(BType::kInvitationReceived), BEventKey::kInvitation);
    ASSERT_TRUE(invitation);
    EXPECT_EQ(known, invitation->Inviter());
    EXPECT_EQ(h.me, invitation->Invitee());
    EXPECT_EQ(33, invitation->Id());
    EXPECT_EQ(20, invitation->SecondsToAnswer());

    // Without the id the inviter is decoded and stays unknown to the user manager.
    auto byForm = TypedObject::NewInstance();
    // No user id this time, so the handler falls back to the form. It has no position, which an
    // inviter in no room does not need.
    byForm->PutArray(BKey::kInvitationInviterFormKey, AreaUserForm(6, "lee"));
    byForm->PutInt(BKey::kInvitationIdKey, 34);
    byForm->PutShort(BKey::kInvitationSecondsKey, 20);
    h.Handle(BAction::kInvitation, byForm);
    invitation = ParamAs<ServerInvitationRef>(*h.events.Last(BType::kInvitationReceived), BEventKey::kInvitation);
    EXPECT_EQ("lee", invitation->Inviter()->Name());
    // Decoding the inviter must not register the user.
    EXPECT_FALSE(h.facade.GetUserManager()->GetUserById(6));

    auto reply = TypedObject::NewInstance();
    reply->PutInt(BKey::kInvitationUserIdKey, 5);
    reply->PutByte(BKey::kInvitationReplyCodeKey, 1);
    h.Handle(BAction::kInvitationReply, reply);
    EXPECT_EQ(known, ParamAs<ServerUserRef>(*h.events.Last(BType::kInvitationReply), BEventKey::kInvitee));
    // Sent as a byte, but the parameter has to be asked for as int32_t.
    EXPECT_EQ(1, ParamAs<int32_t>(*h.events.Last(BType::kInvitationReply), BEventKey::kReply));

    // The reply that has just succeeded gets an error code and keeps its other keys, so the code
    // alone decides which event is raised.
    reply->PutShort(BKey::kErrorCodeKey, ProtocolLiterals::ServerErrorCode::kInvitationInvalid);
    reply->PutTextArray(BKey::kErrorParamsKey, std::vector<std::string>{});
    h.Handle(BAction::kInvitationReply, reply);
    // Still the one from the first reply: a failure raises the error event instead of the normal
    // one, not as well.
    EXPECT_EQ(1u, h.events.Count(BType::kInvitationReply));
    EXPECT_EQ(1u, h.events.Count(BType::kInvitationReplyError));
}

// Follows one area room through arrivals, an item's variables and departures; each part builds on
// what the one before left in the room.
TEST(SystemControllerBuddies, AreaListUpdatesUsersAndItems)
{
    BuddyHarness h;
    auto room = h.JoinRoom(40, true);
    auto area = std::dynamic_pointer_cast<AreaRoom>(room);
    // The item checks need the area type, so the test stops here if the room was decoded as a
    // plain one.
    ASSERT_TRUE(area);

    auto items = TypedArray::NewInstance();
    auto item = TypedArray::NewInstance();
    // An item form is the id, an array, here empty, and the position at index 2.
    item->AddInt(500);
    item->AddArray(TypedArray::NewInstance());
    // Floats here and whole numbers for the user below, so both kinds of position are decoded in
    // one notice.
    item->Add(TypedValueKind::FloatArray, std::make_shared<std::vector<float>>(std::vector<float>{ 1.5f, 2, 3 }));
    items->AddArray(item);
    auto users = TypedArray::NewInstance();
    users->AddArray(AreaUserForm(8, "near", std::vector<int32_t>{ 4, 5, 6 }));
    auto notice = TypedObject::NewInstance();
    notice->PutInt(BKey::kRoomIdKey, 40);
    notice->PutArray(BKey::kAreaUsersNearKey, users);
    notice->PutArray(BKey::kAreaItemsNearKey, items);
    h.Handle(BAction::kAreaPosition, notice);

    auto nearUser = room->GetUserById(8);
    ASSERT_TRUE(nearUser);
    ASSERT_TRUE(nearUser->AreaLocation());
    // The position given as whole numbers comes back unchanged.
    EXPECT_EQ((std::vector<int32_t>{ 4, 5, 6 }), nearUser->AreaLocation()->ToIntArray());
    ASSERT_TRUE(area->GetItem(500));
    // The kind of array decides the kind of vector: this location stays a float one.
    EXPECT_TRUE(area->GetItem(500)->AreaLocation()->IsFloat());
    const RecordedEvent& added = *h.events.Last(BType::kAreaListUpdate);
    EXPECT_EQ(1u, ParamAs<std::vector<ServerUserRef>>(added, BEventKey::kAddedUsers).size());
    EXPECT_EQ(1u, ParamAs<std::vector<AreaItemRef>>(added, BEventKey::kAddedItems).size());
    EXPECT_EQ(area, ParamAs<AreaRoomRef>(added, BEventKey::kRoom));

    // Item variables.
    auto variables = TypedObject::NewInstance();
    variables->PutInt(BKey::kRoomIdKey, 40);
    variables->PutInt(BKey::kAreaItemIdKey, 500);
    auto list = TypedArray::NewInstance();
    list->AddArray(VariableForm("colour", "red"));
    variables->PutArray(BKey::kAreaItemVariablesKey, list);
    h.Handle(BAction::kAreaItemVariables, variables);
    EXPECT_TRUE(area->GetItem(500)->GetVariable("colour"));
    EXPECT_EQ(std::vector<std::string>{ "colour" },
              ParamAs<std::vector<std::string>>(*h.events.Last(BType::kAreaItemVariablesUpdate), BEventKey::kChangedVariables));
    // An unknown item or room is ignored silently.
    variables->PutInt(BKey::kAreaItemIdKey, 501);
    // The room is right and only the item id is wrong, so it is the item lookup that ends the
    // handling.
    h.Handle(BAction::kAreaItemVariables, variables);
    // Still the one event from the variables of item 500.
    EXPECT_EQ(1u, h.events.Count(BType::kAreaItemVariablesUpdate));

    // Going away: the user and the item leave; a position of 5 elements keeps the old one.
    auto gone = TypedObject::NewInstance();
    gone->PutInt(BKey::kRoomIdKey, 40);
    // Id 77 was never in the room. It is skipped, which is why the removed list below has one user
    // and not two.
    gone->PutIntArray(BKey::kAreaUsersGoneKey, std::vector<int32_t>{ 8, 77 });
    gone->PutIntArray(BKey::kAreaItemsGoneKey, std::vector<int32_t>{ 500 });
    auto again = TypedArray::NewInstance();
    auto moved = AreaUserForm(1, "me");
    // Given by hand beforehand, since the form for "me" has only five elements and must leave this
    // location alone.
    h.me->SetAreaLocation(std::make_shared<AreaVector>(1, 1, 1));
    again->AddArray(moved);
    // Departures and an arrival travel in the same notice and are reported in one event.
    gone->PutArray(BKey::kAreaUsersNearKey, again);
    h.Handle(BAction::kAreaPosition, gone);
    EXPECT_FALSE(room->GetUserById(8));
    EXPECT_FALSE(area->GetItem(500));
    EXPECT_EQ((std::vector<int32_t>{ 1, 1, 1 }), h.me->AreaLocation()->ToIntArray());
    const RecordedEvent& removed = *h.events.Last(BType::kAreaListUpdate);
    // Only user 8 counts as removed, because the list holds users that were really in the room.
    EXPECT_EQ(1u, ParamAs<std::vector<ServerUserRef>>(removed, BEventKey::kRemovedUsers).size());
    EXPECT_EQ(1u, ParamAs<std::vector<AreaItemRef>>(removed, BEventKey::kRemovedItems).size());
}

// The user half of the handler has to work without an AreaRoom, while the item half must refuse.
TEST(SystemControllerBuddies, AreaListForAPlainRoomMovesUsersOnly)
{
    BuddyHarness h;
    auto room = h.JoinRoom(41, false);
    ASSERT_FALSE(std::dynamic_pointer_cast<AreaRoom>(room));
    auto users = TypedArray::NewInstance();
    users->AddArray(AreaUserForm(12, "plain"));
    auto notice = TypedObject::NewInstance();
    notice->PutInt(BKey::kRoomIdKey, 41);
    notice->PutArray(BKey::kAreaUsersNearKey, users);
    h.Handle(BAction::kAreaPosition, notice);
    EXPECT_TRUE(room->GetUserById(12));
    // The parameter is there with the area room type but holds null, because the cast of a plain
    // room failed.
    EXPECT_EQ(nullptr, ParamAs<AreaRoomRef>(*h.events.Last(BType::kAreaListUpdate), BEventKey::kRoom));

    // Items for a plain room fail the handling; an unknown room is ignored.
    auto items = TypedObject::NewInstance();
    items->PutInt(BKey::kRoomIdKey, 41);
    // A single item id is enough: the handler asks for the area before it looks the item up, so it
    // does not matter that no item 1 exists.
    items->PutIntArray(BKey::kAreaItemsGoneKey, std::vector<int32_t>{ 1 });
    EXPECT_THROW(h.system.HandleMessage(BuddyMsg(BAction::kAreaPosition, items)), ServerClientError);
    // The same content now passes, since the handler returns at the unknown room before it reads
    // the item list.
    items->PutInt(BKey::kRoomIdKey, 4242);
    EXPECT_NO_THROW(h.system.HandleMessage(BuddyMsg(BAction::kAreaPosition, items)));
}
