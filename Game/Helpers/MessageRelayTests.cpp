// The relay's texts: a password kind's texts reach the handlers but not the flow's log, the
// overlay masks them and shows the rest; the overlay's panel found, hidden and shown by word.
#include "Game/Helpers/MessageRelay.h"

#include "Game/Home/LiveRoomBootstrap.h"
#include "Game/Literals/HelpersLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace messagerelaytests
{
using gametest::GameClass;

// Sends one text through an ordinary relay and a password relay: the handler gets it both times,
// the log only for the ordinary kind.
TEST(MessageRelay, APasswordKindsTextsAreRelayedButNeverLogged)
{
    struct Case
    {
        int32_t kind;
        bool logged;
    };
    const Case cases[] = { { 1, true }, { Game::MessageRelay::kPasswordInputKind, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Scope and log capture are made anew for each kind, so the text logged in the first case
        // can't count in the second.
        gametest::GameScope scope;
        LogCapture logs;
        auto* relay = scope.AddScript<Game::MessageRelay>(GameClass("MessageRelay"));
        relay->inputKind = c.kind;
        std::vector<std::string> received;
        relay->AddMessageHandler([&](const std::string& text) { received.push_back(text); });
        auto* logger = scope.AddScript<Game::MessageLogger>(GameClass("MessageLogger"), false);
        // The logger gets its relay before Start, which is called by hand here.
        logger->relay = ScriptRef<Game::MessageRelay>(relay);
        logger->Start();
        relay->Relay("s3cret-pass");
        EXPECT_EQ(received, std::vector<std::string>{ "s3cret-pass" });
        // Kind 1 must leave the text in the log. Without that case, a logger that wrote nothing at
        // all would pass the password case.
        EXPECT_EQ(logs.Contains("s3cret-pass"), c.logged);
    }
}

// One relay shows two texts, first with its default kind and then as a password, so only the kind
// can account for the masking.
TEST(MessageRelay, TheOverlayMasksAPasswordAndRelaysItUnmasked)
{
    gametest::GameScope scope;
    auto* relay = scope.AddScript<Game::MessageRelay>(GameClass("MessageRelay"));
    ScriptRef<OrvexEngine::UI::Text> label = scope.MakeObject("Shown")->AddComponent<OrvexEngine::UI::Text>();
    relay->textElement = label;
    std::vector<std::string> received;
    relay->AddMessageHandler([&](const std::string& text) { received.push_back(text); });
    // The overlay reaches the relay only through this static; while it is empty, ShowText does
    // nothing.
    Game::TextInputOverlay::activeBridge = ScriptRef<Game::MessageRelay>(relay);
    Game::TextInputOverlay::ShowText("abc");
    EXPECT_EQ(gametest::Utf8(label->get_text().Get()), "abc");
    relay->inputKind = Game::MessageRelay::kPasswordInputKind;
    // The ä takes two bytes in UTF-8, so the text has five bytes but four characters; a mask
    // counted in bytes would show five.
    Game::TextInputOverlay::ShowText("pä55");
    EXPECT_EQ(gametest::Utf8(label->get_text().Get()), "****");
    // Masking touches the label alone: the handler and currentText hold the text as typed.
    EXPECT_EQ(received, (std::vector<std::string>{ "abc", "pä55" }));
    EXPECT_EQ(relay->currentText, "pä55");
    // The static outlives the scope, so it is cleared to keep this relay out of later tests.
    Game::TextInputOverlay::activeBridge = nullptr;
}

TEST(TextInputOverlay, ThePanelIsFoundHiddenAndSwitchedByWord)
{
    gametest::GameScope scope;
    auto* overlay = scope.AddScript<Game::TextInputOverlay>(GameClass("TextInputOverlay"));
    {
        LogCapture logs;
        // No object of that name has been made yet, so one error is logged and nothing is tracked.
        overlay->FindPanel();
        EXPECT_EQ(logs.Count(GameLiterals::InputOverlay::kOverlayPanelMissing), 1u);
        EXPECT_FALSE(Game::TextInputOverlay::trackedPanel);
    }
    ScriptRef<OrvexEngine::GameObject> panel = scope.MakeObject(GameLiterals::InputOverlay::kOverlayPanelName);
    overlay->FindPanel();
    // Finding the panel also hides it, so the next check can only pass if the word shows it again.
    EXPECT_FALSE(panel->get_activeSelf());
    // Trimmed and lowered to "false", meaning not hidden, so the panel becomes active.
    Game::TextInputOverlay::SetPanelHidden(" False ");
    EXPECT_TRUE(panel->get_activeSelf());
    Game::TextInputOverlay::SetPanelHidden("TRUE");
    EXPECT_FALSE(panel->get_activeSelf());
    EXPECT_EQ(bindingstest::Catch([] { Game::TextInputOverlay::SetPanelHidden("maybe"); }).className, "System.FormatException");
    // The switch reaches the overlay as a scene message addressed to its object.
    overlay->get_gameObject()->SendMessage(ScriptStringNew("SetPanelHidden").Get(), ScriptStringNew("false").Get());
    // The message name is bound to SetPanelHiddenMessage, which passes the converted word to the
    // static method tried above.
    EXPECT_TRUE(panel->get_activeSelf());
    overlay->get_gameObject()->SendMessage(ScriptStringNew("SetPanelHidden").Get(), ScriptStringNew(" True").Get());
    EXPECT_FALSE(panel->get_activeSelf());
    // Shown again first, so that Close has a visible panel to hide.
    Game::TextInputOverlay::SetPanelHidden("false");
    overlay->Close();
    EXPECT_FALSE(overlay->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(panel->get_activeSelf());
    // Static as well, so it is cleared before the next test.
    Game::TextInputOverlay::trackedPanel = nullptr;
}
} // namespace messagerelaytests
