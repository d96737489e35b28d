#include "ServerClient/Transport/ServerErrorTexts.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Transport/TransportLog.h"

#include <array>
#include <cctype>
#include <exception>

namespace clientsettings_detail
{
using namespace ProtocolLiterals::ServerErrorCode;

// Index = code. Shown to the player; {n} is the n-th error parameter the server sends.
const std::array<const char*, kCount>& ErrorTexts()
{
    static const std::array<const char*, kCount> texts = [] {
        std::array<const char*, kCount> t{};
        t[kClientVersionTooOld] = "This client version ({0}) is too old; version {1} or newer is required";
        t[kUnknownRealm] = "The realm {0} does not exist";
        t[kUnknownUser] = "The user name {0} is not known";
        t[kWrongPassword] = "The password for {0} is not correct";
        t[kUserBanned] = "The user {0} is banned";
        t[kRealmFull] = "The realm {0} is full";
        t[kAlreadySignedIn] = "The user {0} is already signed in to the realm {1}";
        t[kServerFull] = "The server is full; please try again later";
        t[kRealmInactive] = "The realm {0} is not open at the moment";
        t[kUserNameNotAllowed] = "The user name {0} contains words that are not allowed (filtered: {1})";
        t[kGuestsNotAllowed] = "Guests may not sign in to the realm {0}";
        t[kAddressBanned] = "Connections from {0} are banned";
        t[kRoomNameTaken] = "A room named {0} exists already";
        t[kGroupNotAvailable] = "The group {1} is not available for the room {0}";
        t[kRoomNameLength] = "A room name needs {0} to {1} characters; this one has {2}";
        t[kRoomNameNotAllowed] = "The room name {0} contains words that are not allowed";
        t[kRealmRoomLimit] = "The realm holds as many rooms as it may; no room can be added";
        t[kSessionRoomLimit] = "You may create at most {0} rooms in one session";
        t[kRoomParameterInvalid] = "The room could not be created: the setting {0} is not valid";
        t[kAlreadyInRoom] = "You are in the room {0} already";
        t[kRoomFull] = "The room {0} is full";
        t[kRoomWrongPassword] = "The password for the room {0} is not correct";
        t[kRoomMissing] = "The room does not exist";
        t[kRoomLocked] = "The room {0} is locked";
        t[kGroupAlreadySubscribed] = "You follow the group {0} already";
        t[kGroupNotSubscribed] = "You do not follow the group {0}";
        t[kGroupMissing] = "The group {0} does not exist";
        t[kRequestRefused] = "The server refused the request: {0}";
        t[kNoPlayerSlot] = "The room {0} has no free seat";
        t[kNoSpectatorSlot] = "The room {0} has no free place to watch from";
        t[kNotAGameRoom] = "The room {0} is not a game room";
        t[kRoleChangeRefused] = "You cannot change between playing and watching in the room {0}";
        t[kRoomRenameRefused] = "You may not rename the room {0}";
        t[kRoomPasswordChangeRefused] = "You may not change the password of the room {0}";
        t[kRoomCapacityChangeRefused] = "You may not change the size of the room {0}";
        t[kBuddyListFull] = "Your buddy list is full ({0} buddies at most)";
        t[kBuddyBlocked] = "The buddy {0} is blocked";
        t[kBuddyListNotReady] = "The buddy list has not been loaded yet";
        t[kTooManyRequests] = "Too many requests; please slow down";
        t[kInvitationInvalid] = "The invitation is no longer valid";
        t[kGeneralError] = "The server reported an error: {0}";
        t[kExtensionError] = "The game reported an error: {0}";
        t[kSessionExpired] = "The session has expired; please sign in again";
        return t;
    }();
    return texts;
}

bool ReadNumber(const std::string& text, size_t& at, int64_t& value)
{
    size_t start = at;
    value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
    {
        value = value * 10 + (text[at] - '0');
        if (value > 1000000)
            return false;
        ++at;
    }
    return at > start;
}
} // namespace clientsettings_detail

const char* ServerErrorTexts::RawText(int32_t code)
{
    if (code < 0 || code >= ProtocolLiterals::ServerErrorCode::kCount)
        return nullptr;
    return clientsettings_detail::ErrorTexts()[static_cast<size_t>(code)];
}

std::string ServerErrorTexts::FormatComposite(const std::string& format, const std::vector<std::string>& parameters)
{
    std::string out;
    size_t at = 0;
    auto malformed = [] { return ServerClientError("Input string was not in a correct format."); };
    while (at < format.size())
    {
        char c = format[at];
        if (c == '}')
        {
            if (at + 1 < format.size() && format[at + 1] == '}')
            {
                out += '}';
                at += 2;
                continue;
            }
            throw malformed();
        }
        if (c != '{')
        {
            out += c;
            ++at;
            continue;
        }
        if (at + 1 < format.size() && format[at + 1] == '{')
        {
            out += '{';
            at += 2;
            continue;
        }
        ++at;
        int64_t index = 0;
        if (!clientsettings_detail::ReadNumber(format, at, index))
            throw malformed();
        int64_t alignment = 0;
        bool leftAlign = false;
        if (at < format.size() && format[at] == ',')
        {
            ++at;
            if (at < format.size() && format[at] == '-')
            {
                leftAlign = true;
                ++at;
            }
            if (!clientsettings_detail::ReadNumber(format, at, alignment))
                throw malformed();
        }
        if (at < format.size() && format[at] == ':')
        {
            // A format part applies to numbers and dates; the parameters are texts, so it is
            // read over and ignored.
            while (at < format.size() && format[at] != '}')
            {
                if (format[at] == '{')
                    throw malformed();
                ++at;
            }
        }
        if (at >= format.size() || format[at] != '}')
            throw malformed();
        ++at;
        if (index >= static_cast<int64_t>(parameters.size()))
            throw ServerClientError("Index (zero based) must be greater than or equal to zero and less than the size of "
                                    "the argument list.");
        std::string value = parameters[static_cast<size_t>(index)];
        if (static_cast<int64_t>(value.size()) < alignment)
        {
            std::string pad(static_cast<size_t>(alignment) - value.size(), ' ');
            value = leftAlign ? value + pad : pad + value;
        }
        out += value;
    }
    return out;
}

std::string ServerErrorTexts::Format(int16_t code, ServerLogger* logger, const std::vector<std::string>* parameters)
{
    const char* raw = RawText(code);
    if (!raw)
        return "Unknown server error, code " + std::to_string(code);
    try
    {
        if (!parameters)
            throw ServerClientError("The reply carries no error parameters.");
        return FormatComposite(raw, *parameters);
    }
    catch (const std::exception& failure)
    {
        TransportLogError(logger, std::string("Error formatting a server error text: ") + failure.what());
        return raw;
    }
}

const char* DisconnectionReasons::ByIndex(int32_t index)
{
    static const char* const kServerReasons[] = {Idle, Kick, Ban};
    if (index < 0 || index > 2)
        return nullptr;
    return kServerReasons[index];
}
