// The system controller's buddy, invitation and area-room handlers: they keep the facade's
// buddy manager and the area rooms' users and items up to date and raise BuddyEvents and the
// invitation and area events. Same thread rules as the other handlers.
#include "ServerClient/Transport/SystemController.h"

#include "ServerClient/Data/AreaRoom.h"
#include "ServerClient/Data/RoomManager.h"
#include "ServerClient/Data/ServerBuddy.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerInvitation.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Data/ServerVariable.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/UserManager.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/ServerEvent.h"
#include "ServerClient/Transport/TransportLog.h"

namespace systembuddies_detail
{
namespace BEventType = ProtocolLiterals::ClientEventType;
namespace BEventKey = ProtocolLiterals::ClientEventKey;
namespace BKey = ProtocolLiterals::ContentKey;

// Turns an absent array into a ServerClientError whose text starts with `what`, so the decoders
// can work on a plain reference. The reference owns nothing: the container that holds the array,
// here the message content, has to outlive its use.
const TypedArray& NeedArray(const TypedArrayRef& array, const char* what)
{
    if (!array)
        throw ServerClientError(std::string(what) + " missing from the server's data");
    return *array;
}

// Hands the BuddyEvent back as its base pointer, the type Raise takes. The handlers fill
// GetParams() first and raise the event last.
std::shared_ptr<ServerEvent> NewBuddyEvent(const char* type)
{
    return std::make_shared<BuddyEvent>(type);
}

// Decodes the entries in list order. With `names` given, each variable's name is appended in that
// same order and repeats are kept: entries "mood", "city", "mood" give three names. An entry that
// is no array throws, and the caller gets no partial list.
std::vector<BuddyVariableRef> DecodeBuddyVariables(const TypedArray& list, std::vector<std::string>* names = nullptr)
{
    std::vector<BuddyVariableRef> variables;
    variables.reserve(static_cast<size_t>(list.Size()));
    for (int32_t i = 0; i < list.Size(); ++i)
    {
        auto variable = BuddyVariable::FromTypedArray(NeedArray(list.GetArray(i), "Buddy variable"));
        // The name has to be read before the move below, which leaves `variable` empty.
        if (names)
            names->push_back(variable->Name());
        variables.push_back(std::move(variable));
    }
    return variables;
}

// Whether the reply concerns the own user: the name compared exactly with the own user's.
bool IsMe(ServerClientFacade& facade, const std::string& name)
{
    // Without an own user the question has no answer, so this throws. Returning false would send a
    // reply about the own user down the branch meant for buddies.
    auto me = facade.GetMySelf();
    if (!me)
        throw ServerClientError("A buddy reply arrived before the own user is known");
    return me->Name() == name;
}
} // namespace systembuddies_detail

using namespace systembuddies_detail;

// ---- Buddies ---------------------------------------------------------------------------------

void SystemController::OnBuddyListInit(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, BuddyEvent::Error))
        return;
    // Both required arrays are looked up before ClearAll, so a reply that lacks either one throws
    // while the old list still stands.
    const TypedArray& list = NeedArray(content->GetArray(BKey::kBuddyListKey), "Buddy list");
    const TypedArray& mine = NeedArray(content->GetArray(BKey::kBuddyMyVariablesKey), "Own buddy variables");
    auto buddies = m_Facade->GetBuddyManager();
    // The reply carries the whole list, not a difference. Without the clear, buddies dropped on
    // the server would stay, and one already held would meet its own name again in AddBuddy.
    buddies->ClearAll();
    for (int32_t i = 0; i < list.Size(); ++i)
        buddies->AddBuddy(ServerBuddy::FromTypedArray(NeedArray(list.GetArray(i), "Buddy data")));
    // The states are optional: without the key this handler sets none. A key that yields no text
    // array sets an empty list.
    if (content->ContainsKey(BKey::kBuddyStatesKey))
    {
        auto states = content->GetTextArray(BKey::kBuddyStatesKey);
        buddies->SetBuddyStates(states ? std::vector<std::string>(*states) : std::vector<std::string>());
    }
    buddies->SetMyVariables(DecodeBuddyVariables(mine));
    // Set once the buddies, states and own variables are in place. The event's parameters are then
    // read back from the manager, so listeners get what it holds rather than the raw reply.
    buddies->SetInited(true);
    auto event = NewBuddyEvent(BuddyEvent::ListInit);
    (*event->GetParams())[BEventKey::kBuddyList] = buddies->BuddyList();
    (*event->GetParams())[BEventKey::kMyVariables] = buddies->MyVariables();
    Raise(BuddyEvent::ListInit, event);
}

void SystemController::OnBuddyAdd(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    // Checked before the content is decoded, so a failed reply adds nothing even when it also
    // carries a buddy.
    if (RaiseIfFailed(content, BuddyEvent::Error))
        return;
    // The reply answers the add request under its own first key, the name key, now holding the
    // whole buddy the server made.
    auto buddy = ServerBuddy::FromTypedArray(NeedArray(content->GetArray(BKey::kBuddyNameKey), "Buddy data"));
    // The manager and the event share this one object, so a listener that keeps it sees the
    // changes that later replies make to the buddy in place.
    m_Facade->GetBuddyManager()->AddBuddy(buddy);
    auto event = NewBuddyEvent(BuddyEvent::Added);
    (*event->GetParams())[BEventKey::kBuddy] = buddy;
    Raise(BuddyEvent::Added, event);
}

void SystemController::OnBuddyRemove(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, BuddyEvent::Error))
        return;
    // A reply without a name is treated as naming the empty string and goes through the same
    // lookup as any other name.
    const std::string name = content->GetText(BKey::kBuddyNameKey).value_or(std::string());
    // The manager hands back the buddy it took out. The event needs that pointer, because a lookup
    // by name no longer finds it. With no match there is a warning and no event.
    ServerBuddyRef removed = m_Facade->GetBuddyManager()->RemoveBuddyByName(name);
    if (!removed)
    {
        TransportLogWarn(m_Logger.get(), "Buddy to remove not found: " + name);
        return;
    }
    auto event = NewBuddyEvent(BuddyEvent::Removed);
    (*event->GetParams())[BEventKey::kBuddy] = removed;
    Raise(BuddyEvent::Removed, event);
}

// Handles two kinds of reply. One with the buddy form replaces the held object, and the separate
// blocked flag is not read; one without it changes only the flag of the buddy found by name.
void SystemController::OnBuddyBlock(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, BuddyEvent::Error))
        return;
    auto buddies = m_Facade->GetBuddyManager();
    const std::string name = content->GetText(BKey::kBuddyNameKey).value_or(std::string());
    ServerBuddyRef buddy = buddies->GetBuddyByName(name);
    if (content->ContainsKey(BKey::kBuddyFormKey))
    {
        // The server sends the whole buddy: it replaces the one held (adding it next to the
        // old one would fail on the duplicate name, and a block reply is always about a
        // buddy the list already holds).
        buddy = ServerBuddy::FromTypedArray(NeedArray(content->GetArray(BKey::kBuddyFormKey), "Buddy data"));
        // Removes by the name inside the decoded form, not the reply's name key, because that is
        // the name AddBuddy is about to use. Removal has to come first.
        buddies->RemoveBuddyByName(buddy->Name());
        buddies->AddBuddy(buddy);
    }
    else
    {
        // Only this branch needs a buddy that is already held; the form branch has set `buddy` to
        // the new object by now.
        if (!buddy)
        {
            TransportLogWarn(m_Logger.get(), "Buddy " + name + " not found while changing its block state");
            return;
        }
        // Changed in place, so pointers to this buddy handed out earlier show the new flag too,
        // unlike after a replacement.
        buddy->SetBlockFlag(content->GetBool(BKey::kBuddyBlockedKey));
    }
    auto event = NewBuddyEvent(BuddyEvent::BlockChanged);
    (*event->GetParams())[BEventKey::kBuddy] = buddy;
    Raise(BuddyEvent::BlockChanged, event);
}

void SystemController::OnBuddyOnlineState(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, BuddyEvent::Error))
        return;
    auto buddies = m_Facade->GetBuddyManager();
    const std::string name = content->GetText(BKey::kBuddyNameKey).value_or(std::string());
    ServerBuddyRef buddy = buddies->GetBuddyByName(name);
    // Decided before the missing-buddy check below, since the own user need not be in the own
    // buddy list.
    const bool isMe = IsMe(*m_Facade, name);
    const uint8_t state = content->GetByte(BKey::kBuddyOnlineKey);
    // Only 0 means online. States 1 and 2 both read as offline, and 2 also drops the transient
    // variables further down.
    const bool online = state == 0;
    if (isMe)
    {
        // The server's value wins, but it is written and logged only when it differs. With the own
        // state online, state 1 gives online = false, so there is one warning and a change; state
        // 0 changes nothing. The event is raised in both cases.
        if (online != buddies->MyOnlineState())
        {
            TransportLogWarn(m_Logger.get(), std::string("Own buddy online state changed by the server: ") +
                                                 (online ? "true" : "false"));
            buddies->SetMyOnlineState(online);
        }
    }
    else
    {
        if (!buddy)
        {
            TransportLogWarn(m_Logger.get(), "Buddy " + name + " not found while changing its online state");
            return;
        }
        // The id in the reply replaces the held one, for example 7 becomes 70. OnBuddyMessage
        // finds senders by id, so a stale id would leave the buddy's messages without a buddy.
        buddy->SetId(content->GetInt(BKey::kBuddyIdKey));
        // The online state lives in the buddy as a bool variable under the first reserved name, so
        // it is read like any other buddy variable.
        buddy->SetVariable(std::make_shared<BuddyVariable>(ReservedBuddyVariableNames[0], online));
        // State 2: the buddy left for good, and its session-only variables with it.
        if (state == 2)
            buddy->ClearTransientVariables();
        // Comes after the changes on purpose: while the own user is offline the buddy is still
        // kept up to date and only the event is dropped. It is not stored for later.
        if (!buddies->MyOnlineState())
            return;
    }
    // For the own user `buddy` is just the result of looking up the own name, so it is null when
    // the list has no such entry. Listeners should read the is-it-me flag before using the buddy.
    auto event = NewBuddyEvent(BuddyEvent::OnlineStateChanged);
    (*event->GetParams())[BEventKey::kBuddy] = buddy;
    (*event->GetParams())[BEventKey::kIsItMe] = isMe;
    Raise(BuddyEvent::OnlineStateChanged, event);
}

void SystemController::OnBuddyVariables(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, BuddyEvent::Error))
        return;
    auto buddies = m_Facade->GetBuddyManager();
    const std::string name = content->GetText(BKey::kBuddyNameKey).value_or(std::string());
    ServerBuddyRef buddy = buddies->GetBuddyByName(name);
    const bool isMe = IsMe(*m_Facade, name);
    std::vector<std::string> names;
    // The whole list is decoded before the own variables or the buddy are touched, so a bad entry
    // throws with nothing changed.
    std::vector<BuddyVariableRef> variables =
        DecodeBuddyVariables(NeedArray(content->GetArray(BKey::kBuddyVariablesKey), "Buddy variable list"), &names);
    if (isMe)
        buddies->SetMyVariables(variables);
    else
    {
        // An unknown name matters only here; variables of the own user go to the manager and need
        // no buddy entry.
        if (!buddy)
        {
            TransportLogWarn(m_Logger.get(), "Buddy variables for an unknown buddy: " + name);
            return;
        }
        buddy->SetVariables(variables);
        // As with the online state, the buddy has its new variables by now and only the event is
        // held back. Updates about the own user do not pass this check.
        if (!buddies->MyOnlineState())
            return;
    }
    auto event = NewBuddyEvent(BuddyEvent::VariablesUpdate);
    (*event->GetParams())[BEventKey::kIsItMe] = isMe;
    (*event->GetParams())[BEventKey::kChangedVariables] = names;
    (*event->GetParams())[BEventKey::kBuddy] = buddy;
    Raise(BuddyEvent::VariablesUpdate, event);
}

void SystemController::OnBuddyMessage(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    auto me = m_Facade->GetMySelf();
    if (!me)
        throw ServerClientError("A buddy message arrived before the own user is known");
    // The sender is known by id alone, so both the is-it-me flag and the buddy below come from
    // this number.
    const int32_t senderId = content->GetInt(BKey::kMessageSenderIdKey);
    auto event = NewBuddyEvent(BuddyEvent::Message);
    auto& params = *event->GetParams();
    params[BEventKey::kIsItMe] = me->Id() == senderId;
    // Null when no buddy has the sender's id, which is also the usual result for the own user's
    // messages. The event is raised all the same.
    params[BEventKey::kBuddy] = m_Facade->GetBuddyManager()->GetBuddyById(senderId);
    params[BEventKey::kMessage] = content->GetText(BKey::kMessageTextKey).value_or(std::string());
    params[BEventKey::kData] = content->GetObject(BKey::kMessageParametersKey);
    Raise(BuddyEvent::Message, event);
}

// ---- Invitations -----------------------------------------------------------------------------

namespace systembuddies_detail
{
// The other side of an invitation: a known user by id, else a user decoded from its form,
// in no room and not added to the user manager.
ServerUserRef InvitationPeer(ServerClientFacade& facade, const TypedObject& content)
{
    // The id key decides: when it is present the form is not looked at, even if the user manager
    // has no user with that id.
    if (content.ContainsKey(BKey::kInvitationUserIdKey))
        return facade.GetUserManager()->GetUserById(content.GetInt(BKey::kInvitationUserIdKey));
    return ServerUser::FromTypedArray(NeedArray(content.GetArray(BKey::kInvitationInviterFormKey), "Inviter data"),
                                      nullptr);
}
} // namespace systembuddies_detail

void SystemController::OnInvitation(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    // No error code is looked for here, unlike in OnInvitationReply: the content is read as an
    // invitation straight away.
    ServerUserRef inviter = InvitationPeer(*m_Facade, *content);
    // The own user is the invitee. The seconds arrive as a short and are widened for the
    // constructor.
    auto invitation = std::make_shared<ServerInvitation>(inviter, m_Facade->GetMySelf(),
                                                         int32_t(content->GetShort(BKey::kInvitationSecondsKey)),
                                                         content->GetObject(BKey::kInvitationParametersKey));
    // The constructor does not take the id, so it is set here, before the event passes the
    // invitation on.
    invitation->SetId(content->GetInt(BKey::kInvitationIdKey));
    auto event = std::make_shared<ServerEvent>(BEventType::kInvitationReceived);
    (*event->GetParams())[BEventKey::kInvitation] = invitation;
    Raise(BEventType::kInvitationReceived, event);
}

void SystemController::OnInvitationReply(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    // A failure raises the invitation's own error event, not BuddyEvent::Error as the buddy
    // handlers do.
    if (RaiseIfFailed(content, BEventType::kInvitationReplyError))
        return;
    // The peer here is the one who was invited, but it is found through the same keys as the
    // inviter in OnInvitation.
    ServerUserRef invitee = InvitationPeer(*m_Facade, *content);
    auto event = std::make_shared<ServerEvent>(BEventType::kInvitationReply);
    auto& params = *event->GetParams();
    params[BEventKey::kInvitee] = invitee;
    // The byte is stored as int32_t, and that is the type a listener has to ask for.
    params[BEventKey::kReply] = int32_t(content->GetByte(BKey::kInvitationReplyCodeKey));
    params[BEventKey::kData] = content->GetObject(BKey::kInvitationParametersKey);
    Raise(BEventType::kInvitationReply, event);
}

// ---- Area rooms ------------------------------------------------------------------------------

void SystemController::OnAreaList(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    auto room = m_Facade->GetRoomManager()->GetRoomById(content->GetInt(BKey::kRoomIdKey));
    // A notice for an unknown room is dropped without a log line or an event.
    if (!room)
        return;
    // These collect what was really changed for the event. An id reported gone that the room does
    // not hold ends up in no list.
    std::vector<ServerUserRef> addedUsers, removedUsers;
    std::vector<AreaItemRef> addedItems, removedItems;

    // Departures are applied before arrivals. A user listed in both is taken out, added again and
    // reported in both lists; the other order would leave that user out of the room.
    if (auto gone = content->GetIntArray(BKey::kAreaUsersGoneKey))
        for (int32_t id : *gone)
            if (auto user = room->GetUserById(id))
            {
                // Takes the user out of the room only. `removedUsers` keeps the object alive for
                // the event.
                room->RemoveUser(user);
                removedUsers.push_back(user);
            }
    if (auto near = content->GetArray(BKey::kAreaUsersNearKey))
        for (int32_t i = 0; i < near->Size(); ++i)
        {
            TypedArrayRef form = near->GetArray(i);
            auto user = GetOrCreateUser(form, true, room);
            addedUsers.push_back(user);
            room->AddUser(user);
            // The position is the optional sixth element, at index 5. A form of five elements
            // leaves the user's area location as it was.
            if (form->Size() >= 6)
                user->SetAreaLocation(AreaVector::FromValue(form->GetValueAt(5).Value()));
        }

    // Null for a plain room. The user part above works for any room, so the cast is only insisted
    // on once an item turns up.
    AreaRoomRef area = std::dynamic_pointer_cast<AreaRoom>(room);
    // Checks on use, not up front: a plain room with no items reported, or with empty item lists,
    // passes, while the first item id or entry throws.
    auto needArea = [&]() -> AreaRoom& {
        if (!area)
            throw ServerClientError("Area items reported for room " + std::to_string(room->Id()) +
                                    ", which is not an area room");
        return *area;
    };
    if (auto gone = content->GetIntArray(BKey::kAreaItemsGoneKey))
        for (int32_t id : *gone)
            if (auto item = needArea().GetItem(id))
            {
                needArea().RemoveItem(id);
                removedItems.push_back(item);
            }
    if (auto near = content->GetArray(BKey::kAreaItemsNearKey))
        for (int32_t i = 0; i < near->Size(); ++i)
        {
            const TypedArray& form = NeedArray(near->GetArray(i), "Area item data");
            auto item = AreaItem::FromTypedArray(form);
            addedItems.push_back(item);
            needArea().AddItem(item);
            // For items the position is the third element, at index 2. It is set after AddItem, on
            // the same object that the room and `addedItems` were given.
            if (form.Size() >= 3)
                item->SetAreaLocation(AreaVector::FromValue(form.GetValueAt(2).Value()));
        }

    // Raised for each notice about a known room that gets this far, even when all four lists are
    // empty.
    auto event = std::make_shared<ServerEvent>(BEventType::kAreaListUpdate);
    auto& params = *event->GetParams();
    params[BEventKey::kAddedItems] = addedItems;
    params[BEventKey::kRemovedItems] = removedItems;
    params[BEventKey::kRemovedUsers] = removedUsers;
    params[BEventKey::kAddedUsers] = addedUsers;
    // Null when the room is a plain one, so listeners cannot rely on it for updates that concern
    // users only.
    params[BEventKey::kRoom] = area;
    Raise(BEventType::kAreaListUpdate, event);
}

void SystemController::OnAreaItemVariables(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    // An unknown room and a plain room both end as a null pointer here and are ignored, whereas
    // OnAreaList still serves plain rooms.
    auto area = std::dynamic_pointer_cast<AreaRoom>(m_Facade->GetRoomById(content->GetInt(BKey::kRoomIdKey)));
    if (!area)
        return;
    AreaItemRef item = area->GetItem(content->GetInt(BKey::kAreaItemIdKey));
    if (!item)
        return;
    const TypedArray& list = NeedArray(content->GetArray(BKey::kAreaItemVariablesKey), "Area item variable list");
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.Size(); ++i)
    {
        auto variable = AreaItemVariable::FromTypedArray(NeedArray(list.GetArray(i), "Area item variable"));
        // Applied as soon as it is decoded, and the names are gathered in list order for the
        // event.
        item->SetVariable(variable);
        names.push_back(variable->Name());
    }
    auto event = std::make_shared<ServerEvent>(BEventType::kAreaItemVariablesUpdate);
    auto& params = *event->GetParams();
    params[BEventKey::kChangedVariables] = names;
    params[BEventKey::kItem] = item;
    params[BEventKey::kRoom] = area;
    Raise(BEventType::kAreaItemVariablesUpdate, event);
}
