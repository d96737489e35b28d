/*
 * Builds the parameter objects of the table commands and applies the chat and balance replies. A
 * payload copies the room key from the login flow as it is constructed, and its WriteParameters
 * later puts that copy first, followed by the command's own fields. A reply works in two steps:
 * ReadFields copies the data into members, and Handle acts on those members, so ReadFields has to
 * run first. Handle writes to shared state: the local player's record, the global room notice and
 * the room screen.
 */
#include "Game/Network/TablePayloads.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ServerClient/Data/TypedObject.h"

namespace Game
{
namespace Keys = GameLiterals::Tables;

namespace
{
// A null object and a text that is not there both read as "", so the replies cannot tell a missing
// field from an empty one.
std::string TextOrEmpty(const TypedObjectRef& data, const char* key)
{
    return data ? data->GetText(key).value_or(std::string()) : std::string();
}
} // namespace

TablePayload::TablePayload(TableCommand command) : RequestMessage(int32_t(command))
{
    LoginFlow* flow = LoginFlow::GetInstance();
    if (flow == nullptr)
        RaiseNullReferenceError();
    roomKey = flow->roomKey;
}

TextCommand::TextCommand(std::string text) : TablePayload(TableCommand::Chat), message(std::move(text)) {}

void TextCommand::WriteParameters(TypedObject& into)
{
    into.PutText(Keys::kRoomKeyKey, roomKey);
    into.PutText(Keys::kMessageKey, message);
}

SeatCommand::SeatCommand(TableCommand command, int32_t seatNumber) : TablePayload(command), seat(seatNumber)
{
    // The base constructor has already run here, so without a login flow the null-reference error
    // comes first, even for a wrong command. Bet, for example, reaches the default branch because
    // it needs an amount as well, and the error text ends in "Bet".
    switch (command)
    {
    case TableCommand::StandUp:
    case TableCommand::Fold:
    case TableCommand::Check:
    case TableCommand::Call:
    case TableCommand::AllIn:
    case TableCommand::Ready:
        return;
    default:
        RaiseArgumentError("Not a seat command: " + TableCommandName(command));
    }
}

void SeatCommand::WriteParameters(TypedObject& into)
{
    into.PutText(Keys::kRoomKeyKey, roomKey);
    into.PutInt(Keys::kSeatKey, seat);
}

// Both arguments are int32_t and their order is the reverse of SeatAmountCommand's, so the
// compiler does not catch a swapped pair.
AmountSeatCommand::AmountSeatCommand(int32_t amountValue, int32_t seatNumber) : TablePayload(TableCommand::Bet), amount(amountValue), seat(seatNumber) {}

void AmountSeatCommand::WriteParameters(TypedObject& into)
{
    into.PutText(Keys::kRoomKeyKey, roomKey);
    into.PutInt(Keys::kBetAmountKey, amount);
    into.PutInt(Keys::kSeatKey, seat);
}

SeatAmountCommand::SeatAmountCommand(int32_t seatNumber, int32_t amountValue) : TablePayload(TableCommand::SitDown), seat(seatNumber), amount(amountValue) {}

void SeatAmountCommand::WriteParameters(TypedObject& into)
{
    into.PutText(Keys::kRoomKeyKey, roomKey);
    into.PutInt(Keys::kSitSeatKey, seat);
    into.PutInt(Keys::kSitAmountKey, amount);
}

RoomOnlyCommand::RoomOnlyCommand() : TablePayload(TableCommand::LeaveTable) {}

void RoomOnlyCommand::WriteParameters(TypedObject& into)
{
    into.PutText(Keys::kRoomKeyKey, roomKey);
}

void ChatReply::ReadFields(const TypedObjectRef& data)
{
    message = TextOrEmpty(data, Keys::kMessageKey);
    sender = TextOrEmpty(data, Keys::kSenderKey);
}

void ChatReply::Handle()
{
    // The chat display exists while a room screen is loaded; without one, the singleton's own
    // lookup says so in the log and the line is dropped.
    if (!RoomController1::ShowChat)
    {
        (void)RoomController1::HasInstance();
        return;
    }
    RoomController1::ShowChat(message, sender);
}

void BalanceReply::ReadFields(const TypedObjectRef& data)
{
    amountText = TextOrEmpty(data, Keys::kBalanceAmountKey);
    // Null data or an absent key gives 0; the key is checked first so that GetLong runs just for a
    // key that is there.
    extra = data && data->ContainsKey(Keys::kBalanceExtraKey) ? data->GetLong(Keys::kBalanceExtraKey) : 0;
    notice = TextOrEmpty(data, Keys::kBalanceNoticeKey);
}

void BalanceReply::Handle()
{
    PlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // Parsed before the record is checked or written, so "abc" raises with the old amount and
    // notice intact. A missing amount arrives as "" and fails the same way.
    const double amount = GameUtility::ParseNumber(amountText);
    // Without a local record the reply fails as a null reference before the notice is stored.
    if (player == nullptr)
        RaiseNullReferenceError();
    player->Amount = amount;
    GlobalSettings::roomNoticeText = notice;
    // In the first card room the room's balance line and the header show it too.
    if (RoomController1* room = RoomController1::FindInstance())
        room->ShowBalance(amount);
}
} // namespace Game
