/*
 * Builds the requests that a client sends to the server. Constructors keep the caller's arguments,
 * Validate compares them with the facade's current state and refuses by throwing, and Execute
 * writes them into m_Content under the keys from ProtocolLiterals. Execute dereferences rooms,
 * optionals and expressions whose presence is checked in Validate, so Validate has to run first on
 * the same request. Several requests accept a null room and then use the facade's last joined
 * room, which Execute stores back into m_Room. Checks with more than one condition mostly gather
 * their messages first, so a single refusal can report several problems at once.
 */
#include "ServerClient/Transport/Requests.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/AreaRoom.h"
#include "ServerClient/Data/MatchExpression.h"
#include "ServerClient/Data/ServerBuddy.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Data/ServerVariable.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ClientSettings.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/TransportLog.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>

namespace requests_detail
{
namespace Key = ProtocolLiterals::ContentKey;

// Treats a missing text and a present but empty one alike. Fields where the two differ, such as a
// new room password, test the optional directly instead.
bool IsEmpty(const OptionalText& text)
{
    return !text || text->empty();
}

// Because it never returns, callers can go on after a refusal as if the condition were settled,
// with no return statement of their own.
[[noreturn]] void Refuse(const char* message, std::vector<std::string> errors)
{
    throw RequestValidationError(message, std::move(errors));
}

// Ends the collecting style of validation: the caller pushes one message per problem and calls
// this last. An empty list returns normally; otherwise the list is moved into the exception, so
// the caller's vector is not to be used afterwards.
void RefuseIfAny(const char* message, std::vector<std::string>& errors)
{
    if (!errors.empty())
        Refuse(message, std::move(errors));
}

// Compares shared pointers, not room ids: a different ServerRoom object with the same id does not
// count as joined.
bool IsJoined(ServerClientFacade& facade, const RoomPtr& room)
{
    for (const RoomPtr& joined : facade.GetJoinedRooms())
        if (joined == room)
            return true;
    return false;
}

// The recipient of a private message is a boxed user id; anything else is an invalid cast.
int32_t RecipientId(const std::any& recipient)
{
    // The pointer form of any_cast gives null on a mismatch instead of throwing std::bad_any_cast,
    // which leaves room for the error type below. The match is exact: an any that is empty or
    // holds an int64_t fails even if the number would fit.
    if (const int32_t* id = std::any_cast<int32_t>(&recipient))
        return *id;
    throw InvalidCastError("The message recipient is not a user id");
}

// Can still return null when no room was given and none is joined, so callers have to check the
// result or have had Validate rule that case out.
RoomPtr RoomOrLastJoined(ServerClientFacade& facade, const RoomPtr& room)
{
    return room ? room : facade.GetLastJoinedRoom();
}
} // namespace requests_detail

using namespace requests_detail;

// Hashes the session token followed directly by the password, with no separator. The order
// matters, because the other side must build the same text to get the same digest. A missing token
// counts as empty text, so then the password alone is hashed.
std::string PasswordDigest(const OptionalText& sessionToken, const std::string& password)
{
    // The platform's text encoding is UTF-8 here, as on the server.
    return Md5Hex(sessionToken.value_or(std::string()) + password);
}

// Returns the MD5 digest as text, formatting one byte at a time and appending the pieces in digest
// order.
std::string Md5Hex(const std::string& text)
{
    // Sized for the largest digest OpenSSL can produce; the real size comes back in length, which
    // is 16 for MD5.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    // Two characters are expected per byte, so the 16 bytes of an MD5 digest reserve 32 characters
    // and the loop need not reallocate.
    hex.reserve(2 * length);
    // Room for three characters and the terminating zero that snprintf writes.
    char cell[4];
    for (unsigned int i = 0; i < length; ++i)
    {
        // Kept unsigned so that a byte such as 0xF0 is passed to snprintf as 240; a signed char
        // would be widened to a negative int and print extra digits.
        const unsigned char byte = digest[i];
        std::snprintf(cell, sizeof(cell), ProtocolLiterals::ClientText::kDigestByteFormat, byte);
        hex += cell;
    }
    return hex;
}

// ---- Session open, manual disconnect -----------------------------------------------------------

SessionOpenRequest::SessionOpenRequest(const std::string& apiVersion, const OptionalText& reconnectionToken,
                                       const std::string& clientDescription)
    : ServerRequest(kRequestSessionOpen)
{
    m_Content->PutText(Key::kSessionApiVersionKey, apiVersion);
    m_Content->PutText(Key::kSessionClientKey, clientDescription);
    // The token key is present only when the caller has a token, so a first connection and a
    // reconnection differ by the presence of this key and not by an empty value.
    if (reconnectionToken)
        m_Content->PutText(Key::kSessionReconnectTokenKey, *reconnectionToken);
}

ManualDisconnectRequest::ManualDisconnectRequest() : ServerRequest(kRequestManualDisconnect)
{
}

PingPongRequest::PingPongRequest() : ServerRequest(kRequestPingPong)
{
}

// ---- Sign-in, sign-out ---------------------------------------------------------------------------

SignInRequest::SignInRequest(OptionalText userName, OptionalText password, OptionalText realm,
                             TypedObjectPtr parameters)
    : ServerRequest(kRequestSignIn), m_Realm(std::move(realm)), m_UserName(std::move(userName)),
      m_Password(password.value_or(std::string())), m_Parameters(std::move(parameters))
{
}

// Refuses a second sign-in while a user is already set, then settles the realm. It changes the
// request: a realm taken from the settings is stored in m_Realm, where Execute picks it up.
void SignInRequest::Validate(ServerClientFacade& facade)
{
    if (facade.GetMySelf())
        Refuse("Sign-in request error", {"You are already signed in"});
    // An empty realm counts as missing here, so the settings can replace it. A realm given by the
    // caller wins over the configured one.
    if (IsEmpty(m_Realm))
        if (auto settings = facade.GetSettings())
            m_Realm = settings->GetRealm();
    // Tested again because there may be no settings, or their realm may be empty too.
    if (IsEmpty(m_Realm))
        Refuse("Sign-in request error", {"Missing realm name"});
}

// Realm, user name and password keys are written in every case, with empty text for a missing
// value; the extra parameters are written only if given.
void SignInRequest::Execute(ServerClientFacade& facade)
{
    m_Content->PutText(Key::kSignInRealmKey, m_Realm.value_or(std::string()));
    m_Content->PutText(Key::kSignInUserNameKey, m_UserName.value_or(std::string()));
    // The plain password is replaced by its digest before it is put into the content. An empty
    // password is left empty instead of being hashed, so a sign-in without a password stays
    // recognisable as such. The session token must already be known to the facade at this point.
    if (!m_Password.empty())
        m_Password = PasswordDigest(facade.GetSessionToken(), m_Password);
    m_Content->PutText(Key::kSignInPasswordKey, m_Password);
    if (m_Parameters)
        m_Content->PutObject(Key::kParametersKey, m_Parameters);
}

SignOutRequest::SignOutRequest() : ServerRequest(kRequestSignOut)
{
}

// Mirror of the sign-in check: a user object in the facade is what marks the client as signed in.
void SignOutRequest::Validate(ServerClientFacade& facade)
{
    if (!facade.GetMySelf())
        Refuse("Sign-out request error", {"You are not signed in"});
}

// ---- Room join, leave ----------------------------------------------------------------------------

RoomJoinRequest::RoomJoinRequest(const RoomReference& room, OptionalText password, std::optional<int32_t> roomToLeave,
                                 bool asSpectator)
    : ServerRequest(kRequestRoomJoin), m_Password(std::move(password)), m_RoomToLeave(roomToLeave),
      m_AsSpectator(asSpectator)
{
    // A room can be referred to by name, by id or by object. An object is reduced to its id, so
    // the request does not hold on to the room. A null object sets neither field and is treated as
    // no reference at all.
    if (const std::string* name = std::get_if<std::string>(&room))
        m_RoomName = *name;
    else if (const int32_t* id = std::get_if<int32_t>(&room))
        m_RoomId = *id;
    else if (const RoomPtr* object = std::get_if<RoomPtr>(&room); object && *object)
        m_RoomId = (*object)->Id();
}

// A negative id stands for no id. An id of 0 is valid, and a name alone is enough.
void RoomJoinRequest::Validate(ServerClientFacade&)
{
    if (m_RoomId < 0 && !m_RoomName)
        Refuse("Room join request error", {"Missing room id or name"});
}

void RoomJoinRequest::Execute(ServerClientFacade&)
{
    // The id and the name exclude each other in the message: an id of 0 or more is sent as the id,
    // and only without one does the name go out.
    if (m_RoomId < 0)
    {
        if (m_RoomName)
            m_Content->PutText(Key::kJoinNameKey, *m_RoomName);
    }
    else
        m_Content->PutInt(Key::kJoinIdKey, m_RoomId);
    // An empty password that was given is still sent; only a missing one leaves the key out.
    if (m_Password)
        m_Content->PutText(Key::kJoinPasswordKey, *m_Password);
    if (m_RoomToLeave)
        m_Content->PutInt(Key::kJoinRoomToLeaveKey, *m_RoomToLeave);
    // Written only when true, so an ordinary join carries no spectator key.
    if (m_AsSpectator)
        m_Content->PutBool(Key::kJoinAsSpectatorKey, true);
}

RoomLeaveRequest::RoomLeaveRequest(RoomPtr room) : ServerRequest(kRequestRoomLeave), m_Room(std::move(room))
{
}

// Checks only that some room is joined. Whether m_Room is among the joined rooms is not tested
// here.
void RoomLeaveRequest::Validate(ServerClientFacade& facade)
{
    if (facade.GetJoinedRooms().empty())
        Refuse("Room leave request error", {"You are not joined in any room"});
}

void RoomLeaveRequest::Execute(ServerClientFacade&)
{
    // Without a room the key is left out and no fallback to the last joined room is made, unlike
    // in the message requests.
    if (m_Room)
        m_Content->PutInt(Key::kRoomIdKey, m_Room->Id());
}

// ---- Generic messages ----------------------------------------------------------------------------

GenericMessageRequest::GenericMessageRequest() : ServerRequest(kRequestGenericMessage)
{
}

// This and the other derived message constructors only fill the shared fields. The value put into
// m_Type then selects the branch taken in GenericMessageRequest::Validate and Execute, so a new
// kind of message needs a matching branch in both or it lands in the default one.
RoomTextMessageRequest::RoomTextMessageRequest(std::string text, TypedObjectPtr parameters, RoomPtr room)
{
    m_Type = kGenericMessagePublic;
    m_Text = std::move(text);
    m_Parameters = std::move(parameters);
    m_Room = std::move(room);
}

// The id is stored in a std::any as int32_t, the exact type that RecipientId asks for later.
UserTextMessageRequest::UserTextMessageRequest(std::string text, int32_t recipientId, TypedObjectPtr parameters)
{
    m_Type = kGenericMessagePrivate;
    m_Text = std::move(text);
    m_Recipient = recipientId;
    m_Parameters = std::move(parameters);
}

// Applies the rules of the message type in m_Type. Most problems are gathered and reported
// together, but a negative type is refused at once, and a private or buddy message whose recipient
// is not an int32_t leaves through InvalidCastError, dropping the messages gathered so far.
void GenericMessageRequest::Validate(ServerClientFacade& facade)
{
    if (m_Type < 0)
        Refuse("Message request error", {"Unknown message type: " + std::to_string(m_Type)});
    std::vector<std::string> errors;
    switch (m_Type)
    {
    case kGenericMessagePublic:
        if (m_Text.empty())
            errors.push_back("Message text is empty");
        // A null room is accepted, because Execute then chooses the last joined one. Only a room
        // named by the caller has to be among the joined rooms.
        if (m_Room && !IsJoined(facade, m_Room))
            errors.push_back("You are not joined in the target room: " + m_Room->ToString());
        break;
    case kGenericMessagePrivate:
    {
        if (m_Text.empty())
            errors.push_back("Message text is empty");
        const int32_t recipient = RecipientId(m_Recipient);
        if (recipient < 0)
            errors.push_back("Invalid recipient id: " + std::to_string(recipient));
        break;
    }
    case kGenericMessageObject:
        // An object message carries its whole payload in the parameters, so they are required here
        // while the text is not checked.
        if (!m_Parameters)
            errors.push_back("Object message without parameters");
        break;
    // Has two demands beyond those of a private message: the buddy list must be loaded and the
    // user must be online in it.
    case kGenericMessageBuddy:
    {
        auto buddies = facade.GetBuddyManager();
        if (!buddies->Inited())
            errors.push_back("The buddy list is not initialised");
        if (!buddies->MyOnlineState())
            errors.push_back("You are offline in the buddy list");
        if (m_Text.empty())
            errors.push_back("Message text is empty");
        const int32_t recipient = RecipientId(m_Recipient);
        if (recipient < 0)
            errors.push_back("Invalid buddy id: " + std::to_string(recipient));
        break;
    }
    // Types without a case of their own are addressed by m_RecipientMode. Each mode expects one
    // exact type inside m_Recipient, and the pointer form of any_cast tests for it without
    // throwing. Execute then uses the throwing form on the same types, so the two lists have to
    // stay in step.
    default:
        if (m_Text.empty())
            errors.push_back("Message text is empty");
        if (m_RecipientMode == kRecipientGroup && !std::any_cast<std::string>(&m_Recipient))
            errors.push_back("A group message needs a group id");
        if (m_RecipientMode == kRecipientRoom && !std::any_cast<RoomPtr>(&m_Recipient))
            errors.push_back("A room message needs a room");
        if (m_RecipientMode == kRecipientUser && !std::any_cast<std::shared_ptr<ServerUser>>(&m_Recipient))
            errors.push_back("A user message needs a user");
        break;
    }
    RefuseIfAny("Message request validation error", errors);
}

// Writes the type, then the fields of that type, then the optional parameters that all types
// share. Rooms are resolved here and not in Validate, so the last joined room is the one current
// when the request is built.
void GenericMessageRequest::Execute(ServerClientFacade& facade)
{
    // The type travels as one byte. Validate has ruled out negative values, so with this check the
    // range is 0 to 255; without it a type of 256 would wrap to 0 and go out as another kind of
    // message.
    if (m_Type > 255)
        throw OverflowError("Message type does not fit a byte: " + std::to_string(m_Type));
    m_Content->PutByte(Key::kMessageTypeKey, uint8_t(m_Type));
    switch (m_Type)
    {
    case kGenericMessagePublic:
    {
        // The chosen room is kept in m_Room, so the request afterwards shows where the message was
        // addressed.
        m_Room = RoomOrLastJoined(facade, m_Room);
        if (!m_Room)
            throw ServerClientError("A room message needs a target room, and no room is joined");
        auto me = facade.GetMySelf();
        m_Content->PutInt(Key::kMessageRoomIdKey, m_Room->Id());
        // The sender id falls back to -1 when the facade has no current user.
        m_Content->PutInt(Key::kMessageSenderIdKey, me ? me->Id() : -1);
        m_Content->PutText(Key::kMessageTextKey, m_Text);
        break;
    }
    // Private and buddy messages have the same fields on the wire; only the type byte written
    // above tells them apart.
    case kGenericMessagePrivate:
    case kGenericMessageBuddy:
        m_Content->PutInt(Key::kMessageRecipientKey, RecipientId(m_Recipient));
        m_Content->PutText(Key::kMessageTextKey, m_Text);
        break;
    case kGenericMessageObject:
    {
        m_Room = RoomOrLastJoined(facade, m_Room);
        if (!m_Room)
            throw ServerClientError("An object message needs a target room, and no room is joined");
        // Counts the list as given, before nulls and repeats are dropped below. Five entries
        // naming two users are therefore too many for a room with a capacity of four.
        if (m_Recipients && int32_t(m_Recipients->size()) > m_Room->Capacity())
            throw ArgumentError("Too many recipients for the room: " + std::to_string(m_Recipients->size()));
        m_Content->PutInt(Key::kMessageRoomIdKey, m_Room->Id());
        if (m_Recipients)
        {
            std::vector<int32_t> ids;
            // Drops null users and repeated ids but keeps the order of first appearance: users 5,
            // 7, null, 5 give the ids 5, 7. The linear search is bounded by the room's capacity,
            // which was checked above.
            for (const auto& user : *m_Recipients)
                if (user && std::find(ids.begin(), ids.end(), user->Id()) == ids.end())
                    ids.push_back(user->Id());
            // With no ids left the key is omitted, so an empty recipient list and no list at all
            // produce the same message.
            if (!ids.empty())
                m_Content->PutIntArray(Key::kMessageRecipientKey, ids);
        }
        break;
    }
    // The recipient key holds text for a group but an integer for a room or a user, so the mode is
    // sent along to tell the reader how to take it. With any other mode no recipient key is
    // written.
    default:
        m_Content->PutText(Key::kMessageTextKey, m_Text);
        m_Content->PutInt(Key::kMessageRecipientModeKey, m_RecipientMode);
        if (m_RecipientMode == kRecipientGroup)
            m_Content->PutText(Key::kMessageRecipientKey, std::any_cast<std::string>(m_Recipient));
        else if (m_RecipientMode == kRecipientRoom)
            m_Content->PutInt(Key::kMessageRecipientKey, std::any_cast<RoomPtr>(m_Recipient)->Id());
        else if (m_RecipientMode == kRecipientUser)
            m_Content->PutInt(Key::kMessageRecipientKey, std::any_cast<std::shared_ptr<ServerUser>>(m_Recipient)->Id());
        break;
    }
    // Shared by all types. For an object message Validate has already made sure that the
    // parameters exist.
    if (m_Parameters)
        m_Content->PutObject(Key::kMessageParametersKey, m_Parameters);
}

// Leaving the recipients out addresses the room without a recipient list; a given list narrows the
// message to those users.
ObjectMessageRequest::ObjectMessageRequest(TypedObjectPtr parameters, RoomPtr room,
                                           std::optional<std::vector<std::shared_ptr<ServerUser>>> recipients)
{
    m_Type = kGenericMessageObject;
    m_Parameters = std::move(parameters);
    m_Room = std::move(room);
    m_Recipients = std::move(recipients);
}

BuddyMessageRequest::BuddyMessageRequest(std::string text, int32_t recipientId, TypedObjectPtr parameters)
{
    m_Type = kGenericMessageBuddy;
    m_Text = std::move(text);
    m_Recipient = recipientId;
    m_Parameters = std::move(parameters);
}

// The caller supplies both the type and the recipient mode. The mode and the recipient it
// describes are used only if the type has no case of its own in GenericMessageRequest.
RecipientModeMessageRequest::RecipientModeMessageRequest(int32_t type, std::string text, std::any recipient,
                                                         int32_t recipientMode, TypedObjectPtr parameters)
{
    m_Type = type;
    m_Text = std::move(text);
    m_Recipient = std::move(recipient);
    m_RecipientMode = recipientMode;
    m_Parameters = std::move(parameters);
}

// ---- Extension commands --------------------------------------------------------------------------

ExtensionCommandRequest::ExtensionCommandRequest(OptionalText command, TypedObjectPtr parameters, RoomPtr room,
                                                 bool datagram)
    : ServerRequest(kRequestExtensionCommand, ProtocolLiterals::Packet::kExtensionControllerId),
      m_Command(std::move(command)), m_Parameters(parameters ? std::move(parameters) : TypedObject::NewInstance()),
      m_Room(std::move(room)), m_Datagram(datagram)
{
}

// The constructor has replaced null parameters with an empty object, so a caller may pass none and
// still get through the second check.
void ExtensionCommandRequest::Validate(ServerClientFacade&)
{
    std::vector<std::string> errors;
    if (IsEmpty(m_Command))
        errors.push_back("Missing extension command");
    if (!m_Parameters)
        errors.push_back("Missing extension parameters");
    RefuseIfAny("Extension command request error", errors);
}

// The room id is sent as -1 when no room was given; the last joined room is not used here. The
// command is dereferenced unchecked, which relies on Validate having refused a missing one.
void ExtensionCommandRequest::Execute(ServerClientFacade&)
{
    m_Content->PutText(Key::kExtensionCommandKey, *m_Command);
    m_Content->PutInt(Key::kExtensionRoomIdKey, m_Room ? m_Room->Id() : -1);
    m_Content->PutObject(Key::kExtensionParametersKey, m_Parameters);
}

// Lets the base class build the message and then marks it with the transport choice made in the
// constructor. The flag belongs to the message and not to its content, which is why Execute does
// not write it.
std::shared_ptr<ServerMessage> ExtensionCommandRequest::GetMessage() const
{
    auto message = ServerRequest::GetMessage();
    message->SetIsDatagram(m_Datagram);
    return message;
}

// ---- Variables -----------------------------------------------------------------------------------

RoomVariablesSetRequest::RoomVariablesSetRequest(std::vector<std::shared_ptr<RoomVariable>> variables, RoomPtr room)
    : ServerRequest(kRequestRoomVariablesSet), m_Variables(std::move(variables)), m_Room(std::move(room))
{
}

void RoomVariablesSetRequest::Validate(ServerClientFacade& facade)
{
    std::vector<std::string> errors;
    // A room given by the caller must contain the current user; without one it is enough that a
    // last joined room exists. This mirrors the choice of room in Execute.
    if (m_Room)
    {
        if (!m_Room->ContainsUser(facade.GetMySelf()))
            errors.push_back("You are not joined in the target room");
    }
    else if (!facade.GetLastJoinedRoom())
        errors.push_back("You are not joined in any room");
    if (m_Variables.empty())
        errors.push_back("No variables were specified");
    RefuseIfAny("Room variables request error", errors);
}

// Sends each variable as its own nested array inside one list, in the order given. The room can be
// used without a null check because Validate has made sure that one of the two sources yields a
// room.
void RoomVariablesSetRequest::Execute(ServerClientFacade& facade)
{
    m_Room = RoomOrLastJoined(facade, m_Room);
    auto list = TypedArray::NewInstance();
    for (const auto& variable : m_Variables)
        list->AddArray(variable->ToTypedArray());
    m_Content->PutArray(Key::kVariableListKey, list);
    m_Content->PutInt(Key::kRoomIdKey, m_Room->Id());
}

UserVariablesSetRequest::UserVariablesSetRequest(std::vector<std::shared_ptr<UserVariable>> variables)
    : ServerRequest(kRequestUserVariablesSet), m_Variables(std::move(variables))
{
}

// User variables belong to the signed-in user, so unlike room variables they need no room, only a
// list that is not empty.
void UserVariablesSetRequest::Validate(ServerClientFacade&)
{
    if (m_Variables.empty())
        Refuse("User variables request error", {"No variables were specified"});
}

void UserVariablesSetRequest::Execute(ServerClientFacade&)
{
    auto list = TypedArray::NewInstance();
    for (const auto& variable : m_Variables)
        list->AddArray(variable->ToTypedArray());
    m_Content->PutArray(Key::kVariableListKey, list);
}

// ---- Room settings -------------------------------------------------------------------------------

RoomRenameRequest::RoomRenameRequest(RoomPtr room, std::string newName)
    : ServerRequest(kRequestRoomRename), m_Room(std::move(room)), m_NewName(std::move(newName))
{
}

// Both problems are reported together. Execute reads the room's id without testing it, so the null
// check here is what protects it.
void RoomRenameRequest::Validate(ServerClientFacade&)
{
    std::vector<std::string> errors;
    if (!m_Room)
        errors.push_back("No room was specified");
    if (m_NewName.empty())
        errors.push_back("The new room name is empty");
    RefuseIfAny("Room rename request error", errors);
}

void RoomRenameRequest::Execute(ServerClientFacade&)
{
    m_Content->PutInt(Key::kRoomIdKey, m_Room->Id());
    m_Content->PutText(Key::kRoomNewNameKey, m_NewName);
}

RoomPasswordChangeRequest::RoomPasswordChangeRequest(RoomPtr room, OptionalText newPassword)
    : ServerRequest(kRequestRoomPasswordChange), m_Room(std::move(room)), m_NewPassword(std::move(newPassword))
{
}

void RoomPasswordChangeRequest::Validate(ServerClientFacade&)
{
    std::vector<std::string> errors;
    if (!m_Room)
        errors.push_back("No room was specified");
    // Tests for a missing value and not for empty text: an empty password passes and is sent as
    // empty text.
    if (!m_NewPassword)
        errors.push_back("No password was specified");
    RefuseIfAny("Room password request error", errors);
}

void RoomPasswordChangeRequest::Execute(ServerClientFacade&)
{
    m_Content->PutInt(Key::kRoomIdKey, m_Room->Id());
    m_Content->PutText(Key::kRoomNewPasswordKey, *m_NewPassword);
}

RoomCapacityChangeRequest::RoomCapacityChangeRequest(RoomPtr room, int32_t maxUsers, int32_t maxSpectators)
    : ServerRequest(kRequestRoomCapacityChange), m_Room(std::move(room)), m_MaxUsers(maxUsers),
      m_MaxSpectators(maxSpectators)
{
}

// The room is the only thing checked; the two numbers are sent as given.
void RoomCapacityChangeRequest::Validate(ServerClientFacade&)
{
    if (!m_Room)
        Refuse("Room capacity request error", {"No room was specified"});
}

void RoomCapacityChangeRequest::Execute(ServerClientFacade&)
{
    m_Content->PutInt(Key::kRoomIdKey, m_Room->Id());
    m_Content->PutInt(Key::kRoomMaxUsersKey, m_MaxUsers);
    m_Content->PutInt(Key::kRoomMaxSpectatorsKey, m_MaxSpectators);
}

// ---- Player switches -----------------------------------------------------------------------------

PlayerSwitchRequest::PlayerSwitchRequest(RoomPtr room) : PlayerSwitchRequest(kRequestPlayerSwitch, std::move(room))
{
}

// Takes the request kind so that SpectatorSwitchRequest can reuse this class. The two differ only
// in that kind and share Validate and Execute, so a change to either method affects both switches.
PlayerSwitchRequest::PlayerSwitchRequest(int32_t kind, RoomPtr room) : ServerRequest(kind), m_Room(std::move(room))
{
}

SpectatorSwitchRequest::SpectatorSwitchRequest(RoomPtr room)
    : PlayerSwitchRequest(kRequestSpectatorSwitch, std::move(room))
{
}

// Requires some joined room even if the caller named one.
void PlayerSwitchRequest::Validate(ServerClientFacade& facade)
{
    if (facade.GetJoinedRooms().empty())
        Refuse("Player switch request error", {"You are not joined in any room"});
}

void PlayerSwitchRequest::Execute(ServerClientFacade& facade)
{
    m_Room = RoomOrLastJoined(facade, m_Room);
    // Guards the dereference below in case the last joined room is gone by the time the request is
    // built.
    if (!m_Room)
        throw ServerClientError("A player switch needs a room, and no room is joined");
    m_Content->PutInt(Key::kRoomIdKey, m_Room->Id());
}

// ---- Room groups ---------------------------------------------------------------------------------

RoomGroupSubscribeRequest::RoomGroupSubscribeRequest(std::string group)
    : RoomGroupSubscribeRequest(kRequestRoomGroupSubscribe, std::move(group))
{
}

// Serves both subscribing and unsubscribing: the kind is the only difference, and the check and
// the content are shared.
RoomGroupSubscribeRequest::RoomGroupSubscribeRequest(int32_t kind, std::string group)
    : ServerRequest(kind), m_Group(std::move(group))
{
}

RoomGroupUnsubscribeRequest::RoomGroupUnsubscribeRequest(std::string group)
    : RoomGroupSubscribeRequest(kRequestRoomGroupUnsubscribe, std::move(group))
{
}

void RoomGroupSubscribeRequest::Validate(ServerClientFacade&)
{
    if (m_Group.empty())
        Refuse("Room group request error", {"Invalid group id"});
}

void RoomGroupSubscribeRequest::Execute(ServerClientFacade&)
{
    m_Content->PutText(Key::kGroupIdKey, m_Group);
}

// ---- Room creation -------------------------------------------------------------------------------

RoomCreateRequest::RoomCreateRequest(RoomCreateSettings settings, bool autoJoin, RoomPtr roomToLeave)
    : ServerRequest(kRequestRoomCreate), m_Settings(std::move(settings)), m_AutoJoin(autoJoin),
      m_RoomToLeave(std::move(roomToLeave))
{
}

// Gathers all problems of the settings. The extension and area parts are optional, but once
// present their required fields must be filled, since Execute dereferences the area vectors
// directly.
void RoomCreateRequest::Validate(ServerClientFacade&)
{
    std::vector<std::string> errors;
    if (m_Settings.name.empty())
        errors.push_back("Missing room name");
    if (m_Settings.maxUsers < 1)
        errors.push_back("maxUsers must be at least 1");
    if (m_Settings.extension)
    {
        if (m_Settings.extension->id.empty())
            errors.push_back("Missing extension id");
        // The extension's third text is not checked, because it is optional and Execute leaves its
        // key out when it is empty.
        if (m_Settings.extension->second.empty())
            errors.push_back("Missing extension class name");
    }
    if (m_Settings.area)
    {
        if (!m_Settings.area->defaultVector)
            errors.push_back("Missing default area vector");
        // The bounds may be left out as a whole, but one vector without the other is refused
        // because Execute sends them as a pair.
        if (m_Settings.area->bounds && (!m_Settings.area->bounds->lower || !m_Settings.area->bounds->higher))
            errors.push_back("Both vectors of the area bounds are needed");
    }
    RefuseIfAny("Room creation request error", errors);
}

// Writes the basic settings in every case and the optional parts only when set. The keys left out
// tell the reader that a part was not specified.
void RoomCreateRequest::Execute(ServerClientFacade&)
{
    const RoomCreateSettings& s = m_Settings;
    m_Content->PutText(Key::kCreateNameKey, s.name);
    m_Content->PutText(Key::kCreateGroupKey, s.group);
    m_Content->PutText(Key::kParametersKey, s.password);
    m_Content->PutBool(Key::kCreateFlagKey, s.firstFlag);
    m_Content->PutShort(Key::kCreateMaxUsersKey, s.maxUsers);
    m_Content->PutShort(Key::kCreateMaxSpectatorsKey, s.maxSpectators);
    m_Content->PutShort(Key::kCreateMaxVariablesKey, s.maxVariables);
    m_Content->PutBool(Key::kCreateFurtherFlagKey, s.furtherFlag);
    if (!s.variables.empty())
    {
        auto list = TypedArray::NewInstance();
        // Null entries are skipped. If all entries are null the key is still written, with an
        // empty list.
        for (const auto& variable : s.variables)
            if (variable)
                list->AddArray(variable->ToTypedArray());
        m_Content->PutArray(Key::kCreateVariablesKey, list);
    }
    // The flag sets are copied into std::vector<bool>, the form PutBoolArray is given here. A
    // missing set leaves its key out, which differs from sending a set of false values.
    if (s.firstFlagSet)
        m_Content->PutBoolArray(Key::kCreateFirstFlagsKey, std::vector<bool>(s.firstFlagSet->begin(), s.firstFlagSet->end()));
    if (s.secondFlagSet)
        m_Content->PutBoolArray(Key::kCreateSecondFlagsKey,
                                std::vector<bool>(s.secondFlagSet->begin(), s.secondFlagSet->end()));
    if (s.extension)
    {
        m_Content->PutText(Key::kCreateExtensionIdKey, s.extension->id);
        m_Content->PutText(Key::kCreateExtensionSecondKey, s.extension->second);
        if (!s.extension->third.empty())
            m_Content->PutText(Key::kCreateExtensionThirdKey, s.extension->third);
    }
    if (s.area)
    {
        // The default vector decides the number kind for the whole area, so that it and both
        // bounds go out as arrays of the same kind.
        const bool asFloat = s.area->defaultVector->IsFloat();
        // A bound of the other kind is converted rather than sent as zeros.
        auto putVector = [this, asFloat](const char* key, const AreaVector& vector) {
            // Example: with an integer default vector, a float bound of (1.5, -2.7, 3.0) is sent
            // as 1, -2, 3, because the cast drops the fraction towards zero. With a float default
            // vector, an integer bound of (1, 2, 3) is sent as 1.0, 2.0, 3.0.
            if (asFloat)
                m_Content->PutFloatArray(key, vector.IsFloat() ? vector.ToFloatArray()
                                                               : std::vector<float>{float(vector.IntX()), float(vector.IntY()), float(vector.IntZ())});
            else
                m_Content->PutIntArray(key, vector.IsFloat() ? std::vector<int32_t>{int32_t(vector.FloatX()), int32_t(vector.FloatY()), int32_t(vector.FloatZ())}
                                                             : vector.ToIntArray());
        };
        putVector(Key::kCreateAreaDefaultVectorKey, *s.area->defaultVector);
        if (s.area->bounds)
        {
            putVector(Key::kCreateAreaLowerVectorKey, *s.area->bounds->lower);
            putVector(Key::kCreateAreaHigherVectorKey, *s.area->bounds->higher);
        }
        m_Content->PutShort(Key::kCreateAreaFirstLimitKey, s.area->firstLimit);
        m_Content->PutShort(Key::kCreateAreaSecondLimitKey, s.area->secondLimit);
        m_Content->PutBool(Key::kCreateAreaFlagKey, s.area->flag);
    }
    m_Content->PutBool(Key::kCreateAutoJoinKey, m_AutoJoin);
    // No fallback is made here: without a room to leave the key is omitted and the new room does
    // not replace a joined one.
    if (m_RoomToLeave)
        m_Content->PutInt(Key::kCreateRoomToLeaveKey, m_RoomToLeave->Id());
}

// ---- Searches ------------------------------------------------------------------------------------

RoomSearchRequest::RoomSearchRequest(MatchExpressionPtr expression, OptionalText group, int32_t limit)
    : ServerRequest(kRequestRoomSearch), m_Expression(std::move(expression)), m_Group(std::move(group)), m_Limit(limit)
{
}

void RoomSearchRequest::Validate(ServerClientFacade&)
{
    // Execute converts the expression without a null check, so a missing one has to stop here.
    if (!m_Expression)
        Refuse("Room search request error", {"Missing match expression"});
}

void RoomSearchRequest::Execute(ServerClientFacade&)
{
    m_Content->PutArray(Key::kSearchExpressionKey, m_Expression->ToTypedArray());
    // An optional group narrows the search; without it the key is left out instead of sending
    // empty text.
    if (m_Group)
        m_Content->PutText(Key::kSearchGroupKey, *m_Group);
    // A limit of 0 or less means that none is sent.
    if (m_Limit > 0)
        m_Content->PutShort(Key::kRoomSearchLimitKey, int16_t(m_Limit));
}

UserSearchRequest::UserSearchRequest(MatchExpressionPtr expression, UserSearchTarget target, int32_t limit)
    : ServerRequest(kRequestUserSearch), m_Expression(std::move(expression)), m_Target(std::move(target)), m_Limit(limit)
{
}

void UserSearchRequest::Validate(ServerClientFacade&)
{
    if (!m_Expression)
        Refuse("User search request error", {"Missing match expression"});
}

void UserSearchRequest::Execute(ServerClientFacade& facade)
{
    m_Content->PutArray(Key::kSearchExpressionKey, m_Expression->ToTypedArray());
    // A target that holds a null room does not match this branch, and since it holds no text
    // either it ends in the warning below. The request is then still built, only without a room or
    // group key.
    if (const RoomPtr* room = std::get_if<RoomPtr>(&m_Target); room && *room)
        m_Content->PutInt(Key::kUserSearchRoomKey, (*room)->Id());
    else if (const std::string* group = std::get_if<std::string>(&m_Target))
        m_Content->PutText(Key::kSearchGroupKey, *group);
    else
        TransportLogWarn(facade.GetLogger().get(), "Unsupported user search target: none");
    if (m_Limit > 0)
        m_Content->PutShort(Key::kUserSearchLimitKey, int16_t(m_Limit));
}

// ---- Buddies -------------------------------------------------------------------------------------

namespace requests_detail
{
// Shared checks for requests that work on the buddy list. It only adds to the caller's list, so
// the caller can append its own findings before refusing. Pass needOnline as false where being
// offline is a valid starting point.
void CheckBuddyList(ServerClientFacade& facade, std::vector<std::string>& errors, bool needOnline)
{
    auto buddies = facade.GetBuddyManager();
    if (!buddies->Inited())
        errors.push_back("The buddy list is not initialised");
    if (needOnline && !buddies->MyOnlineState())
        errors.push_back("You are offline in the buddy list");
}
} // namespace requests_detail

BuddyListInitRequest::BuddyListInitRequest() : ServerRequest(kRequestBuddyListInit)
{
}

// The opposite of the other buddy requests: those need a loaded list, this one is refused once the
// list has been loaded.
void BuddyListInitRequest::Validate(ServerClientFacade& facade)
{
    if (facade.GetBuddyManager()->Inited())
        Refuse("Buddy list request error", {"The buddy list is already initialised"});
}

BuddyAddRequest::BuddyAddRequest(std::string name) : ServerRequest(kRequestBuddyAdd), m_Name(std::move(name))
{
}

void BuddyAddRequest::Validate(ServerClientFacade& facade)
{
    std::vector<std::string> errors;
    auto buddies = facade.GetBuddyManager();
    if (!buddies->Inited())
        errors.push_back("The buddy list is not initialised");
    if (m_Name.empty())
        errors.push_back("Invalid buddy name: " + m_Name);
    if (!buddies->MyOnlineState())
        errors.push_back("You are offline in the buddy list");
    // A provisional entry does not block the request, so such a buddy can still be added properly.
    // Only a full entry of the same name is refused.
    if (auto existing = buddies->GetBuddyByName(m_Name); existing && !existing->IsProvisional())
        errors.push_back("Already a buddy: " + m_Name);
    RefuseIfAny("Buddy add request error", errors);
}

void BuddyAddRequest::Execute(ServerClientFacade&)
{
    m_Content->PutText(Key::kBuddyNameKey, m_Name);
}

BuddyRemoveRequest::BuddyRemoveRequest(std::string name) : ServerRequest(kRequestBuddyRemove), m_Name(std::move(name))
{
}

// Removal also requires the user to be online in the list, and the name must be present in it.
void BuddyRemoveRequest::Validate(ServerClientFacade& facade)
{
    std::vector<std::string> errors;
    CheckBuddyList(facade, errors, true);
    if (!facade.GetBuddyManager()->ContainsBuddy(m_Name))
        errors.push_back("Not a buddy: " + m_Name);
    RefuseIfAny("Buddy remove request error", errors);
}

void BuddyRemoveRequest::Execute(ServerClientFacade&)
{
    m_Content->PutText(Key::kBuddyNameKey, m_Name);
}

BuddyBlockRequest::BuddyBlockRequest(std::string name, bool blocked)
    : ServerRequest(kRequestBuddyBlock), m_Name(std::move(name)), m_Blocked(blocked)
{
}

// Besides the list state, checks that the request would change something: blocking a buddy who is
// already blocked, or unblocking one who is not, is refused.
void BuddyBlockRequest::Validate(ServerClientFacade& facade)
{
    std::vector<std::string> errors;
    auto buddies = facade.GetBuddyManager();
    if (!buddies->Inited())
        errors.push_back("The buddy list is not initialised");
    if (m_Name.empty())
        errors.push_back("Invalid buddy name: " + m_Name);
    if (!buddies->MyOnlineState())
        errors.push_back("You are offline in the buddy list");
    auto buddy = buddies->GetBuddyByName(m_Name);
    // A missing buddy is reported first, so the flag comparison in the next branch runs only on a
    // buddy that was found.
    if (!buddy)
        errors.push_back("Not a buddy: " + m_Name);
    else if (buddy->BlockFlag() == m_Blocked)
        errors.push_back("The block state is already " + std::string(m_Blocked ? "true" : "false") + " for " +
                         buddy->ToString());
    RefuseIfAny("Buddy block request error", errors);
}

void BuddyBlockRequest::Execute(ServerClientFacade&)
{
    m_Content->PutText(Key::kBuddyNameKey, m_Name);
    m_Content->PutBool(Key::kBuddyBlockedKey, m_Blocked);
}

BuddyOnlineStateRequest::BuddyOnlineStateRequest(bool online) : ServerRequest(kRequestBuddyOnlineState), m_Online(online)
{
}

void BuddyOnlineStateRequest::Validate(ServerClientFacade& facade)
{
    std::vector<std::string> errors;
    // Being online is not demanded here; otherwise a user who is offline in the list could never
    // switch back to online.
    CheckBuddyList(facade, errors, false);
    RefuseIfAny("Buddy online state request error", errors);
}

void BuddyOnlineStateRequest::Execute(ServerClientFacade& facade)
{
    // The buddy manager gets the new state while the request is being built, before an answer from
    // the server. Later checks of MyOnlineState can therefore already see it.
    facade.GetBuddyManager()->SetMyOnlineState(m_Online);
    m_Content->PutBool(Key::kBuddyOnlineKey, m_Online);
}

BuddyVariablesSetRequest::BuddyVariablesSetRequest(std::vector<std::shared_ptr<BuddyVariable>> variables)
    : ServerRequest(kRequestBuddyVariablesSet), m_Variables(std::move(variables))
{
}

void BuddyVariablesSetRequest::Validate(ServerClientFacade& facade)
{
    std::vector<std::string> errors;
    CheckBuddyList(facade, errors, true);
    if (m_Variables.empty())
        errors.push_back("No variables were specified");
    RefuseIfAny("Buddy variables request error", errors);
}

void BuddyVariablesSetRequest::Execute(ServerClientFacade&)
{
    auto list = TypedArray::NewInstance();
    // Null variables are skipped. Validate counts them, though, so a list made only of nulls
    // passes and is sent as an empty array.
    for (const auto& variable : m_Variables)
        if (variable)
            list->AddArray(variable->ToTypedArray());
    m_Content->PutArray(Key::kBuddyVariablesKey, list);
}

// ---- Invitations ---------------------------------------------------------------------------------

InvitationSendRequest::InvitationSendRequest(std::vector<Invitee> invitees, int32_t seconds, TypedObjectPtr parameters)
    : ServerRequest(kRequestInvitationSend), m_Invitees(std::move(invitees)), m_Seconds(seconds),
      m_Parameters(std::move(parameters))
{
}

// Checks the list as the caller gave it. Execute may send fewer ids, since it drops null entries
// and the current user.
void InvitationSendRequest::Validate(ServerClientFacade&)
{
    std::vector<std::string> errors;
    if (m_Invitees.empty())
        errors.push_back("No invitees were specified");
    if (int32_t(m_Invitees.size()) > kMaxInvitees)
        errors.push_back("Too many invitees, the most is " + std::to_string(kMaxInvitees));
    // Both ends of the range are allowed.
    if (m_Seconds < kMinSeconds || m_Seconds > kMaxSeconds)
        errors.push_back("The answer time must lie between " + std::to_string(kMinSeconds) + " and " +
                         std::to_string(kMaxSeconds) + " seconds");
    RefuseIfAny("Invitation request error", errors);
}

void InvitationSendRequest::Execute(ServerClientFacade& facade)
{
    std::vector<int32_t> ids;
    // Fetched once before the loop, to leave the current user out of the invitation.
    auto me = facade.GetMySelf();
    for (const Invitee& invitee : m_Invitees)
    {
        // Users and buddies end up in one list of ids, in the order given. Repeated invitees are
        // not merged, unlike the recipients of an object message.
        if (const auto* user = std::get_if<std::shared_ptr<ServerUser>>(&invitee))
        {
            // Compares the object and not the id, so it recognises the current user when the entry
            // is the same shared object that the facade returns.
            if (*user && *user != me)
                ids.push_back((*user)->Id());
        }
        else if (const auto* buddy = std::get_if<std::shared_ptr<ServerBuddy>>(&invitee); buddy && *buddy)
            ids.push_back((*buddy)->Id());
    }
    // Written even when every entry was filtered out, in which case the array is empty.
    m_Content->PutIntArray(Key::kInvitationInviteesKey, ids);
    m_Content->PutShort(Key::kInvitationSecondsKey, int16_t(m_Seconds));
    if (m_Parameters)
        m_Content->PutObject(Key::kInvitationParametersKey, m_Parameters);
}

// ---- Area rooms ----------------------------------------------------------------------------------

AreaPositionSetRequest::AreaPositionSetRequest(std::shared_ptr<AreaVector> position, RoomPtr room)
    : ServerRequest(kRequestAreaPositionSet), m_Position(std::move(position)), m_Room(std::move(room))
{
}

void AreaPositionSetRequest::Validate(ServerClientFacade& facade)
{
    std::vector<std::string> errors;
    if (!m_Position)
        errors.push_back("Missing position");
    // Resolved into a local variable and not stored; Execute resolves the room again and keeps
    // that result in m_Room.
    RoomPtr room = RoomOrLastJoined(facade, m_Room);
    if (!room)
        errors.push_back("You are not joined in any room");
    // Casting a null pointer gives null, so when no room is found both this message and the
    // previous one are reported.
    if (!std::dynamic_pointer_cast<AreaRoom>(room))
        errors.push_back("The room is not an area room");
    RefuseIfAny("Area position request error", errors);
}

// Uses the position and the room without null checks, relying on Validate for both.
void AreaPositionSetRequest::Execute(ServerClientFacade& facade)
{
    m_Room = RoomOrLastJoined(facade, m_Room);
    m_Content->PutInt(Key::kRoomIdKey, m_Room->Id());
    // The position keeps its own number kind and is not converted to that of the room. Both kinds
    // use the same key, so the array type is what tells them apart.
    if (m_Position->IsFloat())
        m_Content->PutFloatArray(Key::kAreaPositionKey, m_Position->ToFloatArray());
    else
        m_Content->PutIntArray(Key::kAreaPositionKey, m_Position->ToIntArray());
}
