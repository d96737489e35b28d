// The second room's arrange panel: slots chosen and filled, cards taken back, the two sorts, and
// against the game server on 127.0.0.1 the requests it sends (one arrangement per thirteenth
// slot filled, none for an incomplete one, the arranged status on submission).
#include "Game/Rooms/Room2/Testing/Room2Table.h"

#include "Game/Services/SessionManager.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameServer.h"

#include <gtest/gtest.h>

#include <numeric>

namespace cardarrangepaneltests
{
namespace api = OrvexEngine;
namespace R2 = Game::Room2Literals;
using room2testing::Room2Table;
using room2testing::SpriteName;

// Ranks 12, 0, 5 … and suits mixed: card = suit * 13 + rank.
const std::vector<int32_t> kHand = { 12, 13, 5, 40, 27, 1, 51, 26, 3, 16, 8, 30, 44 };

void Open(Game::CardArrangePanel& panel, const std::vector<int32_t>& cards = kHand)
{
    panel.get_gameObject()->SetActive(false);
    panel.SetCards(cards);
    panel.get_gameObject()->SetActive(true);
}

std::vector<int32_t> ShownOrder(Game::CardArrangePanel& panel)
{
    std::vector<int32_t> cards;
    ScriptRef<api::Transform> hand = panel.handCards[0]->get_transform()->get_parent();
    for (int32_t i = 0; i < hand->get_childCount(); ++i)
    {
        ScriptRef<api::GameObject> card = hand->GetChild(i)->get_gameObject();
        if (!card->get_activeSelf())
            continue;
        for (size_t j = 0; j < panel.handCards.size(); ++j)
            if (panel.handCards[j]->get_gameObject().Get() == card.Get())
                cards.push_back(panel.handValues[j]);
    }
    return cards;
}

TEST(CardArrangePanel, OpeningLaysOutTheHandAndSelectsTheFirstSlot)
{
    Room2Table t;
    Open(*t.panel);
    EXPECT_EQ(t.panel->selectedSlot, 0);
    EXPECT_FALSE(t.panel->submitButton->get_interactable());
    EXPECT_EQ(SpriteName(t.panel->slots[0]), "selected");
    EXPECT_EQ(SpriteName(t.panel->slots[1]), "slot");
    EXPECT_EQ(SpriteName(t.panel->handCards[0]), "King_Spades");
    EXPECT_EQ(SpriteName(t.panel->handCards[3]), "Two_Diamonds");
    LogCapture logs;
    Game::CardArrangePanel& panel = *t.panel;
    EXPECT_ANY_THROW(panel.SetCards({ 1, 2, 3 })) << "a hand of another size";
    EXPECT_EQ(panel.handValues, kHand) << "nothing changed";
}

TEST(CardArrangePanel, PlacingGoesToTheNextEmptySlotAndATakeBackReturnsTheCard)
{
    Room2Table t;
    Open(*t.panel);
    Game::CardArrangePanel& panel = *t.panel;
    panel.PlaceCard(4);
    EXPECT_EQ(panel.selectedSlot, 1);
    EXPECT_EQ(panel.slotEntries[0], std::make_pair(4, kHand[4]));
    EXPECT_FALSE(panel.handCards[4]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(SpriteName(panel.slots[0]), SpriteName(panel.handCards[4]));

    // The last slot chosen with slots before it empty: the next one is the first empty from 0.
    panel.SelectSlot(12);
    EXPECT_EQ(SpriteName(panel.slots[1]), "slot");
    panel.PlaceCard(0);
    EXPECT_EQ(panel.selectedSlot, 1);

    // A take-back: the card is in the hand again, its slot empty and selected.
    panel.SelectSlot(0);
    EXPECT_TRUE(panel.handCards[4]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(panel.slotEntries[0], std::make_pair(-1, -1));
    EXPECT_EQ(panel.selectedSlot, 0);
    EXPECT_EQ(SpriteName(panel.slots[0]), "selected");
    EXPECT_EQ(SpriteName(panel.slots[1]), "slot");

    // A slot holding a card value outside the deck is not taken back.
    panel.slotEntries[5] = { 2, 77 };
    panel.SelectSlot(5);
    EXPECT_EQ(panel.selectedSlot, 0);
    EXPECT_EQ(panel.slotEntries[5], std::make_pair(2, 77));
}

TEST(CardArrangePanel, TheChosenSortStaysOverTakeBacks)
{
    Room2Table t;
    Open(*t.panel);
    Game::CardArrangePanel& panel = *t.panel;
    panel.SortByRank();
    std::vector<int32_t> ranks;
    for (int32_t card : ShownOrder(panel))
        ranks.push_back(card % 13);
    EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end()));
    panel.SortBySuit();
    EXPECT_TRUE(panel.sortBySuit);
    EXPECT_FALSE(panel.sortByRank);
    panel.PlaceCard(0);
    panel.PlaceCard(6);
    panel.SelectSlot(0); // the take-back sorts the hand by suit again
    std::vector<int32_t> suits;
    for (int32_t card : ShownOrder(panel))
        suits.push_back(card / 13);
    EXPECT_EQ(suits.size(), 12u);
    EXPECT_TRUE(std::is_sorted(suits.begin(), suits.end()));
    panel.ResetSlots();
    EXPECT_EQ(ShownOrder(panel).size(), 13u);
    EXPECT_EQ(panel.selectedSlot, 0);
}

// The panel and the room signed in to a game server on 127.0.0.1, as the local player "ann" at
// seat 2.
struct ServedPanel
{
    Room2Table t;
    std::unique_ptr<gameserver::GameServer> server;
    Game::SessionManager* session = Game::SessionManager::GetInstance();
    std::string zone = session->Zone;

    ServedPanel()
    {
        gameserver::GameServerOptions options;
        options.legacyPort = 0;
        server = clienttest::StartServer(options);
        if (!server)
            return;
        gametest::SignInToLobbyRoom(t.scope, session, server->LegacyPort(), "ann");
        room3testing::Room3Table::Reset();
        Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(1);
    }
    ~ServedPanel()
    {
        session->GetClient().Disconnect();
        session->Zone = zone;
    }
    size_t Sent(const char* command) const { return gameserver::CommandRecords(server->GameRecords("ann"), command).size(); }
    // Waits until the server has recorded that many of the command.
    bool Reaches(const char* command, size_t count)
    {
        return gametest::FramesUntil(t.scope, [&] { return Sent(command) >= count; });
    }
};

TEST(CardArrangePanelServed, ThirteenSlotsFilledInAnyOrderSendOneArrangement)
{
    ServedPanel s;
    ASSERT_TRUE(s.server);
    Game::CardArrangePanel& panel = *s.t.panel;
    struct Case
    {
        const char* name;
        int32_t firstSlot; // chosen before placing
        std::vector<int32_t> hand; // the hand cards in the order placed
    };
    std::vector<int32_t> ascending(13);
    std::iota(ascending.begin(), ascending.end(), 0);
    const Case cases[] = {
        { "in order", 0, ascending },
        { "from the last slot", 12, { 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 } },
        { "from the middle", 6, { 3, 9, 0, 12, 5, 1, 11, 7, 2, 8, 4, 10, 6 } },
    };
    size_t sent = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open(panel);
        panel.SelectSlot(c.firstSlot);
        for (int32_t hand : c.hand)
            panel.PlaceCard(hand);
        EXPECT_EQ(panel.selectedSlot, -1);
        EXPECT_TRUE(panel.submitButton->get_interactable());
        ++sent;
        EXPECT_TRUE(s.Reaches(R2::kArrangementSubmitted, sent));
        const auto records = gameserver::CommandRecords(s.server->GameRecords("ann"), R2::kArrangementSubmitted);
        EXPECT_EQ(records.size(), sent) << "exactly one arrangement";
        EXPECT_EQ(records.back().params.at(R2::kKeySeat), "2");
    }
    // Taking a card back and placing it again sends the arrangement again.
    const int32_t back = panel.slotEntries[4].first;
    panel.SelectSlot(4);
    EXPECT_FALSE(panel.submitButton->get_interactable());
    EXPECT_EQ(panel.selectedSlot, 4);
    panel.PlaceCard(back);
    EXPECT_TRUE(s.Reaches(R2::kArrangementSubmitted, ++sent));

    // Submitting an incomplete arrangement sends the arranged status only.
    panel.ResetSlots();
    panel.PlaceCard(0);
    panel.Submit();
    EXPECT_TRUE(s.Reaches(R2::kHandArranged, 1));
    EXPECT_EQ(s.Sent(R2::kArrangementSubmitted), sent);
    EXPECT_FALSE(panel.get_gameObject()->get_activeSelf());
}
} // namespace cardarrangepaneltests
