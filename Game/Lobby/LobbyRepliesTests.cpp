// The lobby's replies for room entry, one table of cases: the sign-in reply in both formats
// releases the sign-in flag, the balance update gives the local player its amount and ticket,
// table-ready the reply flag, and replies of other commands or formats change nothing.
#include "Game/Lobby/LobbyReplies.h"

#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Testing/GameTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace lobbyrepliestests
{
using namespace Game;
namespace H = GameLiterals::Home;
namespace S = GameLiterals::Server;

// Each case runs against the static handlers directly, with no client and nothing attached, then
// checks all four values a reply can change. A reply that sets one value must therefore leave the
// other three as they were.
TEST(LobbyReplies, EachReplySetsWhatItsRoadWaitsFor)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> jsonCommand; // a JSON reply's command; else the data object below
        std::vector<std::pair<const char*, std::string>> entries;
        bool signedIn;
        bool replyFlag;
        // An expected 1.0 means the amount is untouched, because the loop seeds the player with
        // 1.0 before the reply. A handler that wrote 0 by mistake would then show up, which a
        // starting value of 0 would hide.
        double amount;
        std::string ticket;
    } cases[] = {
        { "the sign-in reply", std::nullopt, { { S::kReplyCommandKey, S::kSignInSuccessCommand } }, true, false, 1.0, "" },
        { "the sign-in reply as JSON", std::string(S::kSignInSuccessCommand), {}, true, false, 1.0, "" },
        { "table-ready as JSON", std::string(H::kTableReadyReplyCommand), {}, false, true, 1.0, "" },
        { "another JSON command", std::string(H::kBalanceReplyCommand), {}, false, false, 1.0, "" },
        { "the balance update", std::nullopt, { { S::kReplyCommandKey, H::kBalanceReplyCommand }, { H::kBalanceReplyAmountKey, "250.5" } }, false, false, 250.5, "250.5" },
        { "a balance that is no number still brings its ticket", std::nullopt,
          { { S::kReplyCommandKey, H::kBalanceReplyCommand }, { H::kBalanceReplyAmountKey, "1,500" } }, false, false, 1.0, "1,500" },
        { "table-ready", std::nullopt, { { S::kReplyCommandKey, H::kTableReadyReplyCommand } }, false, true, 1.0, "" },
        { "no command", std::nullopt, { { H::kBalanceReplyAmountKey, "9" } }, false, false, 1.0, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gametest::GameScope scope;
        SessionManager* session = SessionManager::GetInstance();
        PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
        LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
        player->SetAmount(1.0);
        session->commandFlag = false;
        NetworkEvents::GetInstance()->ReplyFlag = false;
        // An empty jsonCommand picks the data-object road, so the "no command" case goes through
        // OnReply with an amount key alone: the 9 must not reach the player, whose amount stays
        // 1.0.
        if (c.jsonCommand)
            LobbyReplies::OnJsonReply(*c.jsonCommand);
        else
        {
            auto data = std::make_shared<LegacyDataObject>();
            for (const auto& [key, value] : c.entries)
                data->Put(LegacyKey(std::string(key)), value);
            LobbyReplies::OnReply(data);
        }
        // The balance cases tell the amount and the ticket apart: "250.5" sets both, while "1,500"
        // is kept as the ticket text and leaves the amount at 1.0.
        EXPECT_EQ(session->commandFlag, c.signedIn);
        EXPECT_EQ(NetworkEvents::GetInstance()->ReplyFlag, c.replyFlag);
        EXPECT_EQ(player->GetAmount(), c.amount);
        EXPECT_EQ(player->amountUpdateText, c.ticket);
        // The flags and the player list belong to shared singletons, so they are put back by hand
        // before the next case. The player pointer is not used past this point, since the list it
        // came from is cleared.
        session->commandFlag = false;
        NetworkEvents::GetInstance()->ReplyFlag = false;
        PlayerRegistry::GetInstance()->GetPlayers().clear();
    }
}
} // namespace lobbyrepliestests
