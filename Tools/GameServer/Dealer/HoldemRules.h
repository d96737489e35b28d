#pragma once
// No-limit betting: what a seat may do and what its request puts in. Amounts count the chips
// an action puts in (not the total it brings the bet to).
#include <cstdint>

namespace gameserver
{
enum class ActionKind : int
{
    Fold,
    Check,
    Call,
    Bet,
    Raise,
    AllIn,
    SmallBlind,
    BigBlind,
    Ante,
};

// What a seat asks for: fold, check or call (whichever applies), a raise of `amount` chips put
// in, or everything it has.
enum class RequestKind : int
{
    Fold,
    Check,
    Call,
    Raise,
    AllIn,
};

struct ActionRequest
{
    RequestKind kind = RequestKind::Fold;
    int64_t amount = 0;
};

// One betting round.
struct BettingState
{
    int64_t currentBet = 0;  // the highest bet of the round
    int64_t lastRaise = 0;   // the size of the last full bet or raise
    int64_t minimumBet = 0;  // the big blind (the ante where there are no blinds)
    int fullRaises = 0;      // full bets and raises so far: a seat may raise again after one
};

struct ActionOptions
{
    bool canCheck = false;
    int64_t toCall = 0;      // chips a call puts in (capped at the stack)
    bool canRaise = false;
    int64_t raiseMin = 0;    // chips the smallest legal bet or raise puts in
    int64_t raiseMax = 0;    // the whole stack
};

struct ActionVerdict
{
    bool legal = false;
    ActionKind kind = ActionKind::Fold;
    int64_t amount = 0;      // chips put in
    bool fullRaise = false;  // reopens the betting
};

class HoldemRules
{
public:
    // reopened: the seat has not acted this round, or a full raise came after its last action.
    static ActionOptions Options(const BettingState& state, int64_t stack, int64_t bet, bool reopened);
    static ActionVerdict Judge(const BettingState& state, int64_t stack, int64_t bet, bool reopened, const ActionRequest& request);
    // Applies a legal verdict to the round.
    static void Apply(BettingState& state, int64_t betAfter, const ActionVerdict& verdict);
};
} // namespace gameserver
