// The wallet against the game's web service on 127.0.0.1: its text records, the balance and
// history replies, the transfer's reply markers, and that typed values reach the service
// percent-encoded while no log line holds them.
#include "Game/Rooms/WalletScreen.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Rooms/WalletLiterals.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/UIFramework/Components/HistoryLists.h"

#include <gtest/gtest.h>

namespace walletscreentests
{
namespace api = OrvexEngine;
namespace W = Game::WalletLiterals;
using gamewebservice::WebAnswer;

// Goes through WalletHistoryEntries, which gets its records from WalletRecords, so the splitting
// into records and into fields is tested together.
TEST(WalletRecords, TheTrailingSeparatorGivesNoEmptyRecord)
{
    struct Case
    {
        const char* reply;
        std::vector<std::string> entries; // each entry's first text
        std::vector<std::string> amounts;
    };
    // The second row has blanks at both ends and no trailing '#'. In the third the records are too
    // short for an amount, which stays "". In the last only one of two '#' is dropped, so an empty
    // record remains.
    const Case cases[] = {
        { "a,b,c,d#e,f,g,h#", { "a", "e" }, { "c", "g" } },
        { " a,b,c,d#e,f,g,h \n", { "a", "e" }, { "c", "g" } },
        { "a,b#c", { "a", "c" }, { "", "" } },
        { "a,b,c,d##", { "a", "" }, { "c", "" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply);
        std::vector<std::string> firsts, amounts;
        for (const Game::HistoryEntry& entry : Game::WalletHistoryEntries(c.reply))
        {
            firsts.push_back(entry.entryText);
            amounts.push_back(entry.amountText);
        }
        EXPECT_EQ(firsts, c.entries);
        EXPECT_EQ(amounts, c.amounts);
    }
    const std::vector<Game::HistoryEntry> short_ = Game::WalletHistoryEntries("only,two");
    // An ASSERT, because the lines after it index the first entry.
    ASSERT_EQ(short_.size(), 1u);
    EXPECT_EQ(short_[0].statusCode, std::optional<std::string>("two"));
    EXPECT_FALSE(short_[0].typeCode.has_value()) << "fields that do not exist stay unset";
}

// A wallet with just its three inputs and six of its texts. Dialog, buttons, panel and list stay
// unset, so a success arrives as a plain message, which the tests can compare.
struct WalletFixture
{
    webpaneltest::WebPanelFixture f;
    Game::WalletScreen* wallet = nullptr;

    WalletFixture()
        : f({ W::kMsgTransferFailA, W::kMsgTransferOk, W::kMsgNoRecipient, W::kMsgNoAmount, W::kMsgNotEnough, W::kMsgRequestOk, W::kMsgRequestError })
    {
        // Started in a game kind that loads nothing at the start: the loads are left to the tests.
        Game::SessionManager* session = Game::SessionManager::GetInstance();
        // Start runs in the frame below, so the kind is put back only after that frame. Restoring
        // it earlier would let the loads begin.
        const int32_t kind = session->GetGameKind();
        session->SetGameKind(17);
        wallet = f.scope.AddScript<Game::WalletScreen>(gametest::GameClass("WalletScreen"));
        f.scope.Frame(0.02);
        session->SetGameKind(kind);
        wallet->amountInput = f.scope.MakeObject("Amount")->AddComponent<api::UI::InputField>();
        wallet->recipientInput = f.scope.MakeObject("Recipient")->AddComponent<api::UI::InputField>();
        wallet->requestAmountInput = f.scope.MakeObject("RequestAmount")->AddComponent<api::UI::InputField>();
        // A successful transfer or request starts SummaryLoad, which writes the balance and reads
        // summary text A; a missing text would raise there.
        for (ScriptRef<api::UI::Text>* text : { &wallet->summaryTextA, &wallet->summaryTextB, &wallet->summaryTextC, &wallet->balanceText,
                                                &wallet->optionDetailText, &wallet->optionCopyText })
            *text = f.scope.MakeObject("Text")->AddComponent<api::UI::Text>();
        // The amount and the text below must agree: SubmitTransfer checks against the amount,
        // while the subtraction after a success starts from the text.
        Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(1000.0);
        wallet->balanceText->set_text(ScriptStringNew("1,000").Get());
    }
    // The registry outlives the fixture, so the amount is reset lest the next test inherit it.
    ~WalletFixture() { Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(0.0); }
    static void Type(const ScriptRef<api::UI::InputField>& field, const std::string& text) { field->set_text(ScriptStringNew(text.c_str()).Get()); }
    // An empty list means that TakeReply has run for each posted request. It is also true when
    // nothing was posted, so tests that care count the requests.
    bool Finish() { return f.RunUntil([&] { return wallet->requests.empty(); }); }
};

TEST(WalletScreen, ABalanceReplyOfSixFieldsSetsTheAmount)
{
    WalletFixture w;
    const std::string path = w.f.Path(W::kBalancePath);
    struct Case
    {
        const char* reply;
        double amount;
    };
    // The rows share one wallet and depend on their order: five fields keep the fixture's 1000,
    // the sixth sets the amount and a seventh is ignored. A short row placed last would have to
    // expect 300.
    for (const Case& c : { Case{ "a,b,c,d,e", 1000.0 }, Case{ "a,b,c,d,e,2500", 2500.0 }, Case{ "a,b,c,d,e,300,7", 300.0 } })
    {
        SCOPED_TRACE(c.reply);
        // Scripted before the load starts, so the answer is ready when the post arrives.
        w.f.service->ScriptNext(path, WebAnswer::Text(c.reply));
        w.wallet->StartBalanceLoad();
        ASSERT_TRUE(w.Finish());
        EXPECT_EQ(Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(), c.amount);
    }
}

TEST(WalletScreen, TheTransfersRepliesAreShownByTheirFirstMarker)
{
    struct Case
    {
        const char* name;
        std::string reply;
        const char* message; // null: none
    };
    // In the first row the success marker stands before the failure marker, yet the failure is
    // expected: the order of the tests in Transfer decides, not the position in the reply.
    const Case cases[] = {
        { "both the failure and the success", std::string(W::kReplyOkTransfer) + "," + W::kReplyFailA, W::kMsgTransferFailA },
        { "the success", W::kReplyOkTransfer, W::kMsgTransferOk },
        { "no marker", "whatever", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each row, so messages and amounts do not carry over.
        WalletFixture w;
        const std::string path = w.f.Path("/wallet/transfer");
        w.f.service->ScriptNext(path, WebAnswer::Text(c.reply));
        WalletFixture::Type(w.wallet->recipientInput, "bob");
        WalletFixture::Type(w.wallet->amountInput, "100");
        w.wallet->SubmitTransfer();
        ASSERT_TRUE(w.Finish());
        w.f.Settle();
        EXPECT_EQ(w.f.Messages(), c.message ? std::vector<std::string>{ webpaneltest::WebPanelFixture::Text(c.message) } : std::vector<std::string>{});
        // Checked for every row, the one without a marker included, since the loading display must
        // go away even when no message is shown.
        EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown());
    }
}

TEST(WalletScreen, ATransferIsCheckedAgainstTheBalanceBeforeItIsSent)
{
    struct Case
    {
        const char* recipient;
        const char* amount;
        const char* message; // null: sent
    };
    // The fixture holds 1000, so the last two rows pin the limit from both sides: one more is
    // refused, the exact amount is sent.
    const Case cases[] = {
        { "", "10", W::kMsgNoRecipient }, { "bob", "", W::kMsgNoAmount }, { "bob", "1001", W::kMsgNotEnough }, { "bob", "1000", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.recipient) + "/" + c.amount);
        WalletFixture w;
        const std::string path = w.f.Path("/wallet/transfer");
        w.f.service->ScriptNext(path, WebAnswer::Text("whatever"));
        WalletFixture::Type(w.wallet->recipientInput, c.recipient);
        WalletFixture::Type(w.wallet->amountInput, c.amount);
        w.wallet->SubmitTransfer();
        ASSERT_TRUE(w.Finish());
        if (c.message)
        {
            EXPECT_EQ(w.f.Messages(), std::vector<std::string>{ webpaneltest::WebPanelFixture::Text(c.message) });
        }
        // The count tells a refused transfer from a sent one; Finish succeeds for both.
        EXPECT_EQ(w.f.service->RequestCount(path), c.message ? 0u : 1u);
    }
}

TEST(WalletScreen, TypedValuesArrivePercentEncodedAndStayOutOfTheLog)
{
    WalletFixture w;
    const std::string transfer = w.f.Path("/wallet/transfer");
    const std::string request = w.f.Path("/wallet/request");
    w.f.service->ScriptNext(transfer, WebAnswer::Text(W::kReplyFailB));
    w.f.service->ScriptNext(request, WebAnswer::Text(std::string(W::kReplyOkRequest) + "#account 99-ACC-77"));
    // Unencoded, the '&' would start a value of its own named x and the '#' would end the query,
    // so the comparison below fails unless every character is escaped.
    const std::string recipient = "bo b&x=1#y";
    WalletFixture::Type(w.wallet->recipientInput, recipient);
    WalletFixture::Type(w.wallet->amountInput, "12&z=3");
    // The amount is no number: the check raises before anything is sent.
    EXPECT_NE(scriptapitest::Catch([&] { w.wallet->SubmitTransfer(); }).className, "");
    WalletFixture::Type(w.wallet->amountInput, "12");
    w.wallet->SubmitTransfer();
    ASSERT_TRUE(w.Finish());
    // No options load runs in this test, so the selection and the two texts it would fill are set
    // by hand.
    w.wallet->selectedOption = "bank&transfer";
    w.wallet->optionDetailText->set_text(ScriptStringNew("99-ACC-77 #main").Get());
    w.wallet->optionCopyText->set_text(ScriptStringNew("ref=5&x").Get());
    // The blanks around the number are trimmed by OptionRequest, so "300" is expected below.
    WalletFixture::Type(w.wallet->requestAmountInput, " 300 ");
    w.wallet->SubmitRequest();
    ASSERT_TRUE(w.Finish());

    const auto sentTransfer = w.f.service->RequestsFor(transfer);
    // One request, not two: this also shows that the attempt with the malformed amount sent
    // nothing.
    ASSERT_EQ(sentTransfer.size(), 1u);
    EXPECT_EQ(sentTransfer[0].QueryValues()["to"], recipient);
    EXPECT_EQ(sentTransfer[0].QueryValues()["amount"], "12");
    const auto sentRequest = w.f.service->RequestsFor(request);
    ASSERT_EQ(sentRequest.size(), 1u);
    EXPECT_EQ(sentRequest[0].QueryValues()["option"], "bank&transfer");
    EXPECT_EQ(sentRequest[0].QueryValues()["amount"], "300");
    // The key occurs three times, so the values are cut from the raw query instead of being looked
    // up by key.
    std::vector<std::string> fields; // the repeated field, in order, decoded
    for (size_t at = sentRequest[0].query.find("&field="); at != std::string::npos; at = sentRequest[0].query.find("&field=", at + 1))
    {
        // 7 is the length of "&field=". For the last value find returns npos, and the huge count
        // that results makes substr stop at the end of the query.
        const size_t from = at + 7;
        fields.push_back(gamewebservice::PercentDecode(sentRequest[0].query.substr(from, sentRequest[0].query.find('&', from) - from), true));
    }
    // Detail, account and the constant, in the order in which OptionRequest appends them.
    EXPECT_EQ(fields, (std::vector<std::string>{ "ref=5&x", "99-ACC-77 #main", "1" })) << sentRequest[0].query;
    for (const auto* sent : { &sentTransfer[0], &sentRequest[0] })
    {
        EXPECT_EQ(sent->method, "POST");
        // Built with a count, because a plain "\0" literal would convert to an empty string.
        EXPECT_EQ(sent->body, std::string(1, '\0'));
        EXPECT_EQ(sent->Header(GameLiterals::Services::kSessionHeaderName), "session=s1; Path=/");
    }
    // Fragments are searched rather than whole values. "ACC" has no character that encoding
    // changes, so it would be found in an encoded address as well.
    for (const char* secret : { "bo b", "99-ACC-77", "ACC", "ref=5", "bank" })
        EXPECT_FALSE(w.f.Logged(secret)) << secret;
}
TEST(WalletScreen, TheHistoryLoadReleasesItsRequestOnEveryReply)
{
    WalletFixture w;
    // HistoryLoad raises without a list once a reply has data, so the row with two records needs a
    // real one.
    w.wallet->historyList = ScriptRef<Game::HistoryListView>(w.f.scope.AddScript<Game::HistoryListView>(gametest::GameClass("HistoryListView")));
    const std::string path = w.f.Path(W::kHistoryPath);
    struct Case
    {
        const char* name;
        WebAnswer answer;
        bool noData;
        size_t entries;
    };
    // The empty reply and the failure both leave the list alone, and only the first sets noData,
    // because HistoryLoad tests the error before the empty text.
    const Case cases[] = {
        { "an empty reply", WebAnswer::Text(""), true, 0 },
        { "two records", WebAnswer::Text("a,b,c,d#e,f,g,h#"), false, 2 },
        { "a failure", WebAnswer::Drop(), false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rows share one wallet, so the flag and the entries of the row before are cleared
        // first.
        w.wallet->noData = false;
        w.wallet->historyList->entries.reset();
        w.f.service->ScriptNext(path, c.answer);
        w.wallet->RefreshHistory();
        ASSERT_TRUE(w.Finish()) << "released";
        EXPECT_EQ(w.wallet->noData, c.noData);
        // Unset entries count as 0: the list was never given any in that row.
        EXPECT_EQ(w.wallet->historyList->entries ? w.wallet->historyList->entries->size() : 0u, c.entries);
    }
}
} // namespace walletscreentests
