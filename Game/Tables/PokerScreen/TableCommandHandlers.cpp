// The table link's command handlers: each reads its reply's fields and drives the table view.
// A reply a handler cannot use (no reply data where the handler reads from it, a seat the table
// has no record for, a sticker text without its set) logs one warning line and the command is
// skipped before anything changes.
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Network/GameRequest.h"
#include "Game/Services/Localization.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Tables/PokerScreen/PokerTableModel.h"
#include "Game/Tables/PokerScreen/PokerTableScreen.h"
#include "Game/Tables/PokerScreen/PokerTableView.h"
#include "Game/Tables/PokerScreen/TableNetController.h"
#include "Game/UIFramework/Core/DataHelpers.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include <cmath>
#include <limits>
#include <set>

namespace Game::TableViews
{
namespace tablecommandhandlers_detail
{
namespace lit = GameLiterals::TableViews;

// Turns a command name and a reason into the one warning line of a skipped command. It only logs
// and returns nothing, so the caller must still leave the handler itself, either with its own
// return or with "return Reject(...)", which is legal because both functions are void.
void Reject(const char* command, const char* why)
{
    OrvexEngine::Debug::LogWarning(ScriptStringNew(FormatComposite(lit::kRejectedReplyFormat, { command, why }).c_str()).Get());
}

// The error popup of most handlers: a non-zero code shows the server's message; true when shown.
bool ShowError(const ReplyFields& reply)
{
    // Zero is the success code. Any other code opens the popup, with empty text when the reply has
    // no message. Most callers return on true, so the fields of a failed reply are not read.
    if (reply.code == 0)
        return false;
    UIManager::GetInstance()->ShowMessage(reply.message.value_or(std::string()));
    return true;
}

// The reply data a handler reads from; none is rejected.
const TypedObject* NeedData(const ReplyFields& reply, const char* command)
{
    // The pointer handed back is borrowed from reply.data, so it is valid only while the caller's
    // ReplyFields is alive. Handlers therefore keep the reply in a local for their whole body. On
    // null the warning is already written and the caller just returns.
    if (!reply.data)
        Reject(command, lit::kRejectNoData);
    return reply.data.get();
}

// An integer field, read as the game's data helpers read a number as an integer type (rounded
// half to even). A value outside the int32 range is false here, where the helper would raise:
// the reply is rejected with its line instead of ending in a cast failure.
bool ReadInteger(const TypedObject* source, const char* key, int32_t& out)
{
    // With the default rounding mode a tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4. The range test must look at the rounded value, since 2147483647.4 still fits as
    // 2147483647 while 2147483647.5 becomes 2147483648 and does not.
    const double rounded = std::nearbyint(RequestParameters::ReadNumber(source, key));
    // Written as a negated "inside the range" test so that NaN, for which both comparisons are
    // false, is refused too. Testing for "below min or above max" would let NaN through to the
    // cast.
    if (!(rounded >= double(std::numeric_limits<int32_t>::min()) && rounded <= double(std::numeric_limits<int32_t>::max())))
        return false;
    // Reached only for a value that fits. On the false path out keeps what the caller put in it,
    // which is why callers initialise their variable first.
    out = GetNumberAs<int32_t>(source, key);
    return true;
}

// The seat field of an entry, which must name one of the table's seat records.
bool ReadSeat(TableNetController& link, const TypedObject* source, const char* command, int32_t& seat)
{
    PokerTableModel* model = link.GetModel();
    // The order matters: seat is filled by ReadInteger before it is used for the record lookup,
    // and the model is tested before it is dereferenced. When only the lookup fails, seat already
    // holds the unknown number, so callers must go by the returned bool and not by the value.
    if (!ReadInteger(source, lit::kKeySeat, seat) || model == nullptr || model->SeatRecord(seat) == nullptr)
    {
        Reject(command, lit::kRejectSeat);
        return false;
    }
    return true;
}

// Copies the codes into a vector of its own, so the result does not depend on the source array's
// lifetime. A null array and an empty one both come back as an empty vector, and callers cannot
// tell them apart.
std::vector<int32_t> Codes(const TypedObject* source, const char* key)
{
    IntArrayRef codes = source->GetIntArray(key);
    return codes ? std::vector<int32_t>(codes->begin(), codes->end()) : std::vector<int32_t>();
}

// An absent text becomes an empty string, so handlers can pass the result on without a check of
// their own. A missing name or chat text is therefore not a reason to skip a command.
std::string Text(const TypedObject* source, const char* key)
{
    return source->GetText(key).value_or(std::string());
}

// The elements of a list field (none for a missing list).
std::vector<TypedObjectRef> Elements(const TypedObject* source, const char* key)
{
    // Null elements are kept in their place instead of being dropped. That leaves the indexes
    // equal to the list's, and SeatsOf is the step that turns a null element into a rejection.
    std::vector<TypedObjectRef> out;
    if (TypedArrayRef list = source->GetArray(key))
        for (int32_t i = 0; i < list->Size(); ++i)
            out.push_back(list->GetObject(i));
    return out;
}

// Every element's seat must be the table's, or the whole command is skipped.
bool SeatsOf(TableNetController& link, const std::vector<TypedObjectRef>& entries, const char* command, std::vector<int32_t>& seats)
{
    // Seats are appended in entry order, so after a true result seats[i] belongs to entries[i];
    // the handlers rely on that pairing. An empty list is true and adds nothing, and a seat named
    // twice is kept twice. On false the vector may be partly filled and must not be used. Because
    // one bad entry stops the whole command, callers run this before their first change to the
    // view.
    for (const TypedObjectRef& entry : entries)
    {
        int32_t seat = 0;
        if (!entry)
        {
            Reject(command, lit::kRejectNoData);
            return false;
        }
        if (!ReadSeat(link, entry.get(), command, seat))
            return false;
        seats.push_back(seat);
    }
    return true;
}

// One player as read from a reply, before anything is shown. The cards are still the raw codes and
// have to go through DecodeCards before the view can take them.
struct PlayerEntry
{
    std::string name, displayName, avatar;
    double chips = 0.0;
    std::vector<int32_t> cards;
};

// Reads a player from an entry that must not be null; SeatsOf or NeedData has established that for
// the callers. The seat is not part of the result, because callers have already read and checked
// it with ReadSeat. Missing texts come out empty and a missing card list as no cards, so nothing
// here rejects the entry.
PlayerEntry ReadPlayer(const TypedObject* entry)
{
    PlayerEntry player;
    player.name = Text(entry, lit::kKeyPlayerName);
    player.displayName = Text(entry, lit::kKeyDisplayName);
    player.avatar = Text(entry, lit::kKeyAvatar);
    int32_t status = 0;
    (void)ReadInteger(entry, lit::kKeyStatus, status);
    player.chips = RequestParameters::ReadNumber(entry, lit::kKeyChips);
    (void)RequestParameters::ReadNumber(entry, lit::kKeyExtraA);
    (void)RequestParameters::ReadNumber(entry, lit::kKeyExtraB);
    player.cards = Codes(entry, lit::kKeyCards);
    return player;
}
} // namespace tablecommandhandlers_detail

// Works in two halves: first every field and player seat is read and checked, then the view and
// model are changed. A reply rejected halfway through the reading therefore leaves the table as it
// was. New fields that can fail belong in the first half.
void TableNetController::OnTableState(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    UIManager* ui = UIManager::GetInstance();
    // The loading overlay is taken down before the popup, since this path returns without reaching
    // the HideLoading at the end of the handler.
    if (reply.code != 0)
    {
        ui->HideLoading(true);
        d::ShowError(reply);
        return;
    }
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdTableState);
    if (data == nullptr)
        return;
    const std::string tableName = d::Text(data, d::lit::kKeyTableName);
    const int32_t turnTime = data->GetInt(d::lit::kKeyTurnTime);
    int32_t seatCount = 0, dealerSeat = 0;
    // Both numbers share one rejection line, and the second is not read when the first fails.
    if (!d::ReadInteger(data, d::lit::kKeySeatCount, seatCount) || !d::ReadInteger(data, d::lit::kKeyDealerSeat, dealerSeat))
    {
        d::Reject(d::lit::kCmdTableState, d::lit::kRejectNumber);
        return;
    }
    const int32_t tableNumber = data->GetInt(d::lit::kKeyTableNumber);
    (void)data->GetBool(d::lit::kKeyTableFlag);
    const double minBuyIn = data->GetDouble(d::lit::kKeyMinBuyIn);
    const double maxBuyIn = data->GetDouble(d::lit::kKeyMaxBuyIn);
    const double stake = data->GetDouble(d::lit::kKeyStake);
    const std::vector<TypedObjectRef> players = d::Elements(data, d::lit::kKeyPlayers);
    std::vector<int32_t> seats;
    // Last check that can skip the command. With an empty player list it passes without looking at
    // the model, so the model can still be null below and is tested at each use.
    if (!d::SeatsOf(*this, players, d::lit::kCmdTableState, seats))
        return;
    // Stays empty when the reply has no jackpot object, and the view is then given an empty list,
    // not three zeros.
    std::vector<double> jackpots;
    if (TypedObjectRef jackpot = data->GetObject(d::lit::kKeyJackpots))
        jackpots = { jackpot->GetDouble(d::lit::kKeyJackpotA), jackpot->GetDouble(d::lit::kKeyJackpotB), jackpot->GetDouble(d::lit::kKeyJackpotC) };
    // Starts with four zeros because limits[0] to limits[3] are read without a size check when the
    // rules text is built. A reply without the limits object gives a text with zero amounts.
    std::vector<double> limits(4, 0.0);
    if (TypedObjectRef limit = data->GetObject(d::lit::kKeyLimits))
        limits = { limit->GetDouble(d::lit::kKeyLimitA), limit->GetDouble(d::lit::kKeyLimitB), limit->GetDouble(d::lit::kKeyLimitC), limit->GetDouble(d::lit::kKeyLimitD) };

    PokerTableView& view = GetView();
    view.MoveDealer(dealerSeat);
    if (PokerTableModel* model = GetModel())
    {
        model->minBuyIn = minBuyIn;
        model->maxBuyIn = maxBuyIn;
        model->stake = stake;
    }
    view.SetTableNumber(tableNumber);
    // The stake is written out as a plain number while the two buy-in bounds are abbreviated, so
    // the figures in this line do not share one format.
    view.SetInfoText(UpperCaseRoot(tableName) + d::lit::kInfoSeparator + PlainNumberText(stake) + d::lit::kInfoBuyIn + NumberText::Abbreviate(minBuyIn) +
                     d::lit::kInfoBuyInTo + NumberText::Abbreviate(maxBuyIn) + d::lit::kInfoClose);
    view.SetRulesText(d::lit::kRulesA + NumberText::FormatAmountText(limits[0]) + d::lit::kRulesB + NumberText::FormatAmountText(limits[1]) +
                      d::lit::kRulesC + NumberText::FormatAmountText(limits[2]) + d::lit::kRulesD + NumberText::FormatAmountText(limits[3]) +
                      d::lit::kInfoSeparator);
    view.SetJackpotAmounts(jackpots);
    // Collects the cards of all players by seat, so that ShowCards is called once, after the loop
    // has seated everyone.
    SeatCards cards;
    for (size_t i = 0; i < players.size(); ++i)
    {
        const d::PlayerEntry player = d::ReadPlayer(players[i].get());
        // A player without cards gets no entry in the map at all, unlike in OnCardsShown, where
        // such a seat is entered with an empty list. seats[i] matches players[i] because SeatsOf
        // filled it in the same order.
        if (!player.cards.empty())
            cards[seats[i]] = DecodeCards(player.cards);
        view.SeatPlayer(seats[i], player.name, player.displayName, player.avatar, 2, player.chips, 0.0, 0.0);
    }
    view.ShowCards(cards);
    view.SetSeatCount(seatCount);
    if (PokerTableModel* model = GetModel())
        model->turnTime = float(turnTime);
    view.RefreshSeats();
    ui->HideLoading(true);
}

// Updates the balance on every successful reply, but opens the buy-in dialog only while the view
// still has a seat request pending. A reply that arrives with no request pending changes the
// figures and nothing else.
void TableNetController::OnSeatRequestReply(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    if (d::ShowError(reply))
        return;
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdSeatRequest);
    if (data == nullptr)
        return;
    PokerTableView& view = GetView();
    const double balance = RequestParameters::ReadNumber(data, d::lit::kKeyBalance);
    view.SetBalance(balance);
    // The server's figure for the account: the header follows it as well as the table's line.
    UIManager::GetInstance()->ShowServerBalance(balance);
    if (view.seatRequestPending)
        view.ShowBuyInDialog();
}

// Answers a sit-down request. Unlike most handlers it does not show the server's message: the code
// selects a localized text instead.
void TableNetController::OnSitDownResult(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    UIManager* ui = UIManager::GetInstance();
    // Done before the code is looked at, so that each return below, including the rejections,
    // leaves with the overlay already gone.
    ui->HideLoading(true);
    // Only code 0 leaves the switch and goes on to seat the player. Code 4, for instance, shows
    // kLocSitDown4 and returns, while a code with no case of its own, such as 7, shows
    // kLocSitDownOther. A new case must return as well, or the player would be seated after an
    // error.
    switch (reply.code)
    {
    case 0: break;
    case 4: ui->ShowMessage(Localization::Get(d::lit::kLocSitDown4)); return;
    case 400: ui->ShowMessage(Localization::Get(d::lit::kLocSitDown400)); return;
    case 500: ui->ShowMessage(Localization::Get(d::lit::kLocSitDown500)); return;
    case 501: ui->ShowMessage(Localization::Get(d::lit::kLocSitDown501)); return;
    case 502: ui->ShowMessage(Localization::Get(d::lit::kLocSitDown502)); return;
    default: ui->ShowMessage(Localization::Get(d::lit::kLocSitDownOther)); return;
    }
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdSitDown);
    int32_t seat = 0;
    // The null test must come first: it keeps ReadSeat from being called without data, and it
    // keeps the log at one line, since NeedData has already written its warning.
    if (data == nullptr || !d::ReadSeat(*this, data, d::lit::kCmdSitDown, seat))
        return;
    // Seat and player fields sit side by side in the same object here, whereas OnTableState finds
    // them in the elements of a list.
    const d::PlayerEntry player = d::ReadPlayer(data);
    GetView().SeatPlayer(seat, player.name, player.displayName, player.avatar, 2, player.chips, 0.0, 0.0);
    GetView().RefreshSeats();
}

// Passes both the seat and the user name to the view, which decides whether they belong together.
// Only the seat is checked here; a missing name goes on as an empty string.
void TableNetController::OnSeatVacated(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    if (d::ShowError(reply))
        return;
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdStandUp);
    int32_t seat = 0;
    if (data == nullptr || !d::ReadSeat(*this, data, d::lit::kCmdStandUp, seat))
        return;
    GetView().VacateSeat(seat, d::Text(data, d::lit::kKeyUserName));
    // Also when the name was not the seat's player's, and the seat stayed as it was.
    GetView().RefreshSeats();
}

// Sets the stack of one seat from the reply's chips figure. The figure is handed on as read, with
// no sum or difference worked out here.
void TableNetController::OnStackChanged(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    if (d::ShowError(reply))
        return;
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdStackChanged);
    int32_t seat = 0;
    if (data == nullptr || !d::ReadSeat(*this, data, d::lit::kCmdStackChanged, seat))
        return;
    (void)d::Text(data, d::lit::kKeyUserName);
    GetView().SetSeatStack(seat, 1, RequestParameters::ReadNumber(data, d::lit::kKeyChips));
}

void TableNetController::OnBuyChipsReply(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    // A refused purchase ends here silently, with neither a popup nor a log line, in contrast to
    // the handlers that go through ShowError.
    if (reply.code != 0)
        return;
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdBuyChips);
    int32_t offer = 0;
    if (data == nullptr)
        return;
    if (!d::ReadInteger(data, d::lit::kKeyOffer, offer))
    {
        d::Reject(d::lit::kCmdBuyChips, d::lit::kRejectNumber);
        return;
    }
    GetView().ShowBuyInOffer(offer);
}

// The message is not read, so the reset happens whatever code or data it has. The overlay comes
// down first, then the hand, the running turn and the seat marks are cleared.
void TableNetController::OnNewHand(const std::shared_ptr<TypedObject>&)
{
    UIManager::GetInstance()->HideLoading(true);
    PokerTableView& view = GetView();
    view.ResetHand();
    view.StopTurn();
    view.ClearSeatMarks();
}

void TableNetController::OnTableNumber(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    if (d::ShowError(reply))
        return;
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdTableNumber);
    int32_t number = 0;
    if (data == nullptr)
        return;
    // The number is checked against the int32 range before the view is touched, so a rejected
    // reply leaves the table number shown so far in place.
    if (!d::ReadInteger(data, d::lit::kKeyTableNumber, number))
        return d::Reject(d::lit::kCmdTableNumber, d::lit::kRejectNumber);
    GetView().SetTableNumber(number);
}

void TableNetController::OnDeal(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    if (d::ShowError(reply))
        return;
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdDeal);
    int32_t seat = 0;
    if (data == nullptr)
        return;
    // The deal of no seat is the board's; any other seat must be one of the table's.
    const bool board = data->ContainsKey(d::lit::kKeySeat) && d::ReadInteger(data, d::lit::kKeySeat, seat) && seat == d::lit::kBoardSeat;
    // The board is recognised only when the reply has the seat key and its value equals
    // kBoardSeat; then ReadSeat is bypassed, as the board need not have a seat record. In every
    // other case, a missing key included, ReadSeat decides and logs the rejection. For the board,
    // seat still holds kBoardSeat and is passed to Deal as it is.
    if (!board && !d::ReadSeat(*this, data, d::lit::kCmdDeal, seat))
        return;
    GetView().Deal(seat, DecodeCards(d::Codes(data, d::lit::kKeyCards)));
}

void TableNetController::OnPlayerAction(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    // Missing data and an empty object are treated alike: there is no action to show, so the
    // handler ends without a warning, with a popup only if the code is non-zero. When data is
    // present the code is not consulted and the action is shown.
    if (!reply.data || reply.data->Size() == 0)
    {
        if (reply.code != 0)
            UIManager::GetInstance()->ShowMessage(reply.message.value_or(std::string()));
        return;
    }
    const TypedObject* data = reply.data.get();
    int32_t code = 0, seat = 0;
    if (!d::ReadInteger(data, d::lit::kKeyAction, code))
    {
        d::Reject(d::lit::kCmdPlayerAction, d::lit::kRejectNumber);
        return;
    }
    if (!d::ReadSeat(*this, data, d::lit::kCmdPlayerAction, seat))
        return;
    const double amount = RequestParameters::ReadNumber(data, d::lit::kKeyAmount);
    (void)d::Text(data, d::lit::kKeyNoteA);
    (void)d::Text(data, d::lit::kKeyNoteB);
    PokerTableView& view = GetView();
    // Comes after both checks, so a rejected action leaves the running turn alone. An accepted one
    // ends the turn before the action is shown.
    view.StopTurn();
    view.ShowPlayerAction(ActionKindFromCode(code), seat, amount);
}

void TableNetController::OnTurn(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    if (d::ShowError(reply))
        return;
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdTurn);
    int32_t seat = 0;
    if (data == nullptr || !d::ReadSeat(*this, data, d::lit::kCmdTurn, seat))
        return;
    (void)d::Text(data, d::lit::kKeyPlayerName);
    PokerTableView& view = GetView();
    // The previous turn is ended before the new one starts. This also covers a second turn message
    // for the same seat, which stops and restarts it.
    view.StopTurn();
    view.StartTurn(seat, 0.0f);
}

void TableNetController::OnPots(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    if (d::ShowError(reply))
        return;
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdPots);
    if (data == nullptr)
        return;
    PokerTableView& view = GetView();
    view.ResetActions();
    const std::vector<int32_t> pots = d::Codes(data, d::lit::kKeyPots);
    // From the highest pot down: setting pot i sets the first i entries.
    for (size_t i = pots.size(); i >= 1; --i)
    {
        view.GatherBets(int32_t(i));
        view.SetPot(int32_t(i), double(pots[i - 1]));
    }
    // Follows the loop because GatherBets is called for each pot first; the seats' bets are
    // cleared only after the last pot is set.
    view.ClearBets();
    // roundBet is put back to zero before RefreshCallChoice, so the refresh runs with the new
    // round's value and not with the last round's bet.
    if (PokerTableModel* model = GetModel())
        model->roundBet = 0.0;
    view.RefreshCallChoice();
    if (PokerTableScreen* screen = view.GetTable())
        screen->ClearActionToggles();
}

void TableNetController::OnCardsShown(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    if (d::ShowError(reply))
        return;
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdCardsShown);
    if (data == nullptr)
        return;
    const std::vector<TypedObjectRef> entries = d::Elements(data, d::lit::kKeyPlayers);
    std::vector<int32_t> seats;
    if (!d::SeatsOf(*this, entries, d::lit::kCmdCardsShown, seats))
        return;
    SeatCards cards;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // With codes {a, b, c} the seat gets a list of one card, decoded from c; with {a, b} it
        // gets both. No codes still make an entry, holding an empty list. If a seat appears twice,
        // the later entry replaces the earlier one.
        const std::vector<int32_t> codes = d::Codes(entries[i].get(), d::lit::kKeyCards);
        // More than two codes: the third is the card the seat shows.
        cards[seats[i]] = codes.size() > 2 ? CardList{ DecodeCard(codes[2]) } : DecodeCards(codes);
    }
    GetView().ShowCards(cards);
}

void TableNetController::OnYourOptions(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    if (d::ShowError(reply))
        return;
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdYourOptions);
    if (data == nullptr)
        return;
    int32_t code = 0;
    if (!d::ReadInteger(data, d::lit::kKeyOption, code))
    {
        d::Reject(d::lit::kCmdYourOptions, d::lit::kRejectNumber);
        return;
    }
    (void)d::Text(data, d::lit::kKeyNoteA);
    const double call = RequestParameters::ReadNumber(data, d::lit::kKeyActionAmount);
    const double limitA = RequestParameters::ReadNumber(data, d::lit::kKeyRaiseLimitA);
    const double limitB = RequestParameters::ReadNumber(data, d::lit::kKeyRaiseLimitB);
    PokerTableModel* model = GetModel();
    // The stack is not in the reply; it comes from the model and counts as 0 when there is no
    // model.
    const double stack = model != nullptr ? model->GetLocalStack() : 0.0;
    GetView().ShowOptions(OptionKindFromCode(code), stack, call, limitA, limitB);
}

// Settles one pot. All checks, including those on the seats of both lists, come before the first
// view call, so a bad entry cannot leave a pot half awarded. Then the winners are handled, then
// the remaining hands, and last the hand is closed and the next one scheduled.
void TableNetController::OnShowdown(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    if (d::ShowError(reply))
        return;
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdShowdown);
    if (data == nullptr)
        return;
    int32_t pot = 0;
    if (!d::ReadInteger(data, d::lit::kKeyPotIndex, pot))
    {
        d::Reject(d::lit::kCmdShowdown, d::lit::kRejectNumber);
        return;
    }
    // A hand has at most one pot a seat: a larger index would grow the pot list to its size.
    PokerTableModel* table = GetModel();
    // Valid pots run from 1 to the number of seat records, so a table with six allows 1 to 6. The
    // test for pot < 1 has to precede the cast, because a negative number converted to size_t
    // would become a huge one.
    if (table == nullptr || pot < 1 || size_t(pot) > table->seats.size())
    {
        d::Reject(d::lit::kCmdShowdown, d::lit::kRejectPot);
        return;
    }
    const double taken = RequestParameters::ReadNumber(data, d::lit::kKeyPotTaken);
    (void)RequestParameters::ReadNumber(data, d::lit::kKeyPotRest);
    const std::vector<TypedObjectRef> winners = d::Elements(data, d::lit::kKeyWinners);
    const std::vector<TypedObjectRef> hands = d::Elements(data, d::lit::kKeyHands);
    std::vector<int32_t> winnerSeats, handSeats;
    // The winners are checked first, and a failure there skips the check of the hands, so a
    // rejected reply logs a single line.
    if (!d::SeatsOf(*this, winners, d::lit::kCmdShowdown, winnerSeats) || !d::SeatsOf(*this, hands, d::lit::kCmdShowdown, handSeats))
        return;
    PokerTableView& view = GetView();
    view.StopTurn();
    view.ResetActions();
    // Seats already dealt with in the winners loop. The loop over the hands passes them by, so a
    // seat found in both lists is handled once, as a winner.
    std::set<int32_t> awarded;
    for (size_t i = 0; i < winners.size(); ++i)
    {
        const TypedObject* winner = winners[i].get();
        // The presence of the rank key, not its value, tells a winner with shown cards from one
        // without.
        const bool shown = winner->ContainsKey(d::lit::kKeyHandRank);
        const bool noAward = winner->ContainsKey(d::lit::kKeyNoAward) && winner->GetBool(d::lit::kKeyNoAward);
        const int32_t seat = winnerSeats[i];
        (void)d::Text(winner, d::lit::kKeyUserName);
        const double won = RequestParameters::ReadNumber(winner, d::lit::kKeyWon);
        const double result = RequestParameters::ReadNumber(winner, d::lit::kKeyResultAmount);
        // Recorded before the branches, so a winner entry flagged as no award also keeps its seat
        // out of the second loop.
        awarded.insert(seat);
        // The no-award flag takes precedence over shown cards: the pot is cleared and nobody is
        // paid. Without cards to show, the award goes through AwardMainPot, which is not given the
        // pot number; with cards, AwardPot gets it.
        if (noAward)
            view.ClearPot(pot);
        else if (!shown)
            view.AwardMainPot(seat, won, result);
        else
        {
            const CardList cards = DecodeCards(d::Codes(winner, d::lit::kKeyCards));
            int32_t rank = 0;
            (void)d::ReadInteger(winner, d::lit::kKeyHandRank, rank);
            (void)d::Text(winner, d::lit::kKeyHandText);
            (void)d::Codes(winner, d::lit::kKeyBestCards);
            (void)d::Codes(winner, d::lit::kKeyKickers);
            // taken belongs to the pot and is the same for each winner, while won and result are
            // the winner's own. If two winners split a pot, both calls pass the same taken with
            // their separate shares.
            view.AwardPot(pot, seat, cards, taken, won, result);
            view.ShowWinningHandName(cards);
            view.ShowHandName(seat, cards);
        }
    }
    for (size_t i = 0; i < hands.size(); ++i)
    {
        // With winners on seats 2 and 5 and hands for 2, 3 and 5, only seat 3 gets past this test.
        if (awarded.count(handSeats[i]) != 0)
            continue;
        (void)d::Text(hands[i].get(), d::lit::kKeyUserName);
        const CardList cards = DecodeCards(d::Codes(hands[i].get(), d::lit::kKeyCards));
        view.SetSeatCards(handSeats[i], cards);
        view.ShowHandName(handSeats[i], cards);
    }
    view.OnHandFinished();
    view.ScheduleNextHand(d::lit::kNextHandDelaySeconds);
    if (PokerTableModel* model = GetModel())
        model->SetLocalState(2);
}

void TableNetController::OnLabelledAmount(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    // A non-zero code is not an error to report here: it switches the labelled amount off without
    // a popup. A zero code without data leaves the display as it is, apart from the warning line.
    if (reply.code != 0)
    {
        GetView().SetLabelledAmount(false, 0.0);
        return;
    }
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdLabelledAmount);
    if (data != nullptr)
        GetView().SetLabelledAmount(true, RequestParameters::ReadNumber(data, d::lit::kKeyAmount));
}

void TableNetController::OnAnnouncement(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    // The result is not used, so the handler carries on after the popup: a reply with a non-zero
    // code and usable data both shows the message and makes the announcement.
    d::ShowError(reply);
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdAnnouncement);
    if (data == nullptr)
        return;
    int32_t kind = 0;
    if (!d::ReadInteger(data, d::lit::kKeyAnnouncementKind, kind))
        return d::Reject(d::lit::kCmdAnnouncement, d::lit::kRejectNumber);
    (void)d::Text(data, d::lit::kKeyNotice);
    GetView().ShowAnnouncement(UpperCaseRoot(d::Text(data, d::lit::kKeyUserName)), RequestParameters::ReadNumber(data, d::lit::kKeyAmount));
}

void TableNetController::OnCounterAmount(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    // As in OnAnnouncement, the popup does not end the handler, and the counter is still updated
    // when the reply has data.
    d::ShowError(reply);
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdCounterAmount);
    if (data != nullptr)
        GetView().SetCounterAmount(RequestParameters::ReadNumber(data, d::lit::kKeyAmount));
}

void TableNetController::OnChatMessage(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    // The reply code plays no part in chat: a message is shown when it has data and a known seat,
    // and no error popup is opened.
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdChat);
    int32_t seat = 0;
    if (data == nullptr || !d::ReadSeat(*this, data, d::lit::kCmdChat, seat))
        return;
    GetView().ShowChat(seat, d::Text(data, d::lit::kKeyChatText));
}

void TableNetController::OnTableNotice(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    // Only the presence of data counts, not the code. A reply without the notice field passes an
    // empty text to the view.
    if (const TypedObject* data = d::NeedData(reply, d::lit::kCmdTableNotice))
        GetView().ShowNotice(d::Text(data, d::lit::kKeyNotice));
}

void TableNetController::OnDealerMoved(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    UIManager* ui = UIManager::GetInstance();
    // Precedes the error check so that the overlay is gone on each way out, also when the popup or
    // a rejection ends the handler.
    ui->HideLoading(true);
    if (d::ShowError(reply))
        return;
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdDealerMoved);
    int32_t dealer = 0;
    if (data == nullptr)
        return;
    if (!d::ReadInteger(data, d::lit::kKeyDealerSeat, dealer))
        return d::Reject(d::lit::kCmdDealerMoved, d::lit::kRejectNumber);
    GetView().MoveDealer(dealer);
}

void TableNetController::OnSticker(const std::shared_ptr<TypedObject>& message)
{
    namespace d = tablecommandhandlers_detail;
    const ReplyFields reply = ReadReply(message);
    const TypedObject* data = d::NeedData(reply, d::lit::kCmdSticker);
    if (data == nullptr)
        return;
    const std::vector<std::string> parts = SplitFields(d::Text(data, d::lit::kKeySticker), d::lit::kStickerSeparator);
    // Guards the parts[1] access below. A text that splits into "a" and "b" shows "b"; further
    // parts are ignored, and a text without the separator is rejected. This runs before the seat
    // check, so a reply with both wrong logs only the sticker line.
    if (parts.size() < 2)
    {
        d::Reject(d::lit::kCmdSticker, d::lit::kRejectSticker);
        return;
    }
    int32_t seat = 0;
    if (!d::ReadSeat(*this, data, d::lit::kCmdSticker, seat))
        return;
    GetView().ShowSticker(seat, parts[1]);
}
} // namespace Game::TableViews
