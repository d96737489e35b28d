// The game server's one ledger: each user's balance, and the chips each has taken to a
// scripted table, shared by both protocols' services so that a user has one balance whichever
// protocol asks. Runs on the server's event-loop thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gameserver
{
// The house's jackpot: the lobby's (its web answers and the game server's), and every table's
// that shows it.
inline constexpr int64_t kHouseJackpot = 1250000;

class Ledger
{
public:
    // A user never seen holds kDefaultBalance.
    static constexpr int64_t kDefaultBalance = 10000;
    int64_t Balance(const std::string& user) const;
    void SetBalance(const std::string& user, int64_t balance);
    void Credit(const std::string& user, int64_t amount);
    // Takes amount from the balance; refused for an amount that is not positive or uncovered.
    bool Debit(const std::string& user, int64_t amount);

    // Moves amount from the balance to the user's table stack; an earlier stack goes back to
    // the balance first. Refused (false, nothing changed) for an amount that is not positive or
    // more than the balance.
    bool SitDown(const std::string& user, int64_t amount);
    // Takes amount from the table stack (a bet); refused for an amount that is not positive or
    // more than the stack.
    bool Spend(const std::string& user, int64_t amount);
    // The user's chips at the table (0 while not seated).
    int64_t Stack(const std::string& user) const;
    // Every balance the user has held, in order: the one before the first change, then each
    // change's (a change that leaves the balance as it was adds nothing).
    std::vector<int64_t> History(const std::string& user) const;

    // Every balance the ledger holds is written to the file at path now and after each change
    // (a "name<TAB>balance" line each, replaced whole), so that the local web service, another
    // process, answers the account's balance the game server holds. Empty: no file.
    void KeepIn(const std::string& path);

private:
    // After a change of the user's balance from `before`: its history, then the file.
    void Changed(const std::string& user, int64_t before);
    void Kept() const;

    std::map<std::string, int64_t> m_Balances;
    std::map<std::string, int64_t> m_Stacks;
    std::map<std::string, std::vector<int64_t>> m_History;
    std::string m_File;
};

// The ledger account of a seat the house fills in a room (a bot, a bank): the seat shows its
// plain name ("bot1"), unique at its table only, while its money stays the room's own
// ("bot1@Dealer 1"), so that the same bot name in two rooms never shares a balance.
inline std::string HouseSeatAccount(const std::string& room, const std::string& seatName) { return seatName + "@" + room; }

// The user's balance in a ledger file KeepIn writes; nothing when the file or the user is missing.
std::optional<int64_t> ReadKeptBalance(const std::string& path, const std::string& user);

// An amount: the whole text as a decimal integer (an optional leading '-'), or nothing: "12abc", "", " 12"
// and values past int64 are not numbers.
std::optional<int64_t> ParseAmount(const std::string& text);
} // namespace gameserver
