/*
 * Decides what a seat may do in a betting round and what its action does to the round. Judge
 * builds on Options, so the limits offered and the limits enforced are the same. It changes
 * nothing itself; Apply then moves the state, given the seat's bet after the action. Amounts are
 * the chips added now, while currentBet and bet are totals.
 */
#include "Tools/GameServer/Dealer/HoldemRules.h"

#include <algorithm>

namespace gameserver
{
namespace holdemrules
{
int64_t FullRaiseSize(const BettingState& state)
{
    return std::max(state.lastRaise, state.minimumBet);
}
} // namespace holdemrules

ActionOptions HoldemRules::Options(const BettingState& state, int64_t stack, int64_t bet, bool reopened)
{
    ActionOptions o;
    const int64_t owed = std::max<int64_t>(0, state.currentBet - bet);
    o.canCheck = owed == 0;
    o.toCall = std::min(owed, stack);
    o.canRaise = reopened && stack > owed;
    if (o.canRaise)
    {
        // With currentBet 100, a full raise of 60 and 40 already bet, the minimum is 120 more
        // chips, for a total of 160; a shorter stack lowers it to all in.
        o.raiseMin = std::min(stack, state.currentBet + holdemrules::FullRaiseSize(state) - bet);
        o.raiseMax = stack;
    }
    return o;
}

ActionVerdict HoldemRules::Judge(const BettingState& state, int64_t stack, int64_t bet, bool reopened, const ActionRequest& request)
{
    const ActionOptions o = Options(state, stack, bet, reopened);
    ActionVerdict v;
    // Serves checks as well: with nothing to call the verdict is a check, whichever request led
    // here.
    auto call = [&] {
        v.legal = true;
        if (o.toCall == 0)
            v.kind = ActionKind::Check;
        else
        {
            v.kind = o.toCall == stack ? ActionKind::AllIn : ActionKind::Call;
            v.amount = o.toCall;
        }
    };
    auto raise = [&](int64_t amount) {
        if (!o.canRaise)
            return;
        const bool allIn = amount == stack;
        // Below the minimum only an all-in is a raise.
        if (amount < o.raiseMin && !allIn)
            return;
        v.legal = true;
        v.amount = amount;
        v.kind = allIn ? ActionKind::AllIn : (state.currentBet == 0 ? ActionKind::Bet : ActionKind::Raise);
        // An all-in may fall short: 40 bet plus a stack of 100 makes 140, only 40 over a bet of
        // 100, which is not full when 60 is needed.
        v.fullRaise = bet + amount - state.currentBet >= holdemrules::FullRaiseSize(state);
    };
    switch (request.kind)
    {
    case RequestKind::Fold:
        v.legal = true;
        v.kind = ActionKind::Fold;
        break;
    case RequestKind::Check:
        if (o.canCheck)
            call();
        break;
    case RequestKind::Call:
        call();
        break;
    case RequestKind::Raise:
        if (request.amount <= 0 || request.amount > stack)
            break;
        if (request.amount <= o.toCall)
        {
            // Exactly the call is a call; less is refused unless it is the whole stack.
            if (request.amount == o.toCall)
                call();
            break;
        }
        raise(request.amount);
        break;
    case RequestKind::AllIn:
        if (stack <= 0)
            break;
        if (stack <= o.toCall)
            call();
        else
            raise(stack);
        break;
    }
    return v;
}

void HoldemRules::Apply(BettingState& state, int64_t betAfter, const ActionVerdict& verdict)
{
    if (betAfter <= state.currentBet)
        return;
    // A short all-in raises the bet to match but leaves the raise size and count alone. The size
    // has to be taken before currentBet is overwritten.
    if (verdict.fullRaise)
    {
        state.lastRaise = betAfter - state.currentBet;
        ++state.fullRaises;
    }
    state.currentBet = betAfter;
}
} // namespace gameserver
