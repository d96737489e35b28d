// The chat line on a canvas input field under a screen context built in code: an empty line, a
// line, a destroyed field, and closing its panel.
#include "Game/Tables/FirstScreen/ChatInputElement.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Tables/FirstScreen/Testing/PeripheryNotices.h"
#include "UI/Controls/InputField.h"

#include <gtest/gtest.h>

namespace chatinputelementtests
{
using namespace Game;
using peripherytest::TextNotices;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

// The panel is a child of the context object, and the chat sits on the panel, so Submit's notices
// have a screen context above them to go to. The scope is declared first and so destroyed last,
// after the references to the objects made through it.
struct ChatFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> context = scope.MakeRectObject("Screen");
    ScriptRef<api::GameObject> panel = scope.MakeRectObject("Chat Panel", context.Get());
    ScriptRef<ui::InputField> field = scope.MakeRectObject("Field", panel.Get())->AddComponent<ui::InputField>();
    ScriptRef<ChatInputElement> chat;

    ChatFixture()
    {
        peripherytest::MakeContext(context.Get());
        chat = gamecomponenttest::Add<ChatInputElement>(panel.Get(), "ChatInputElement");
        // Submit's event name starts with this prefix; the first test compares the whole name with
        // the table's chat event.
        chat->notifyPrefix = ScriptStringNew("threecard.");
        chat->panel = panel->get_transform();
        chat->inputField = field;
    }
    std::string FieldText() { return ScriptStringToUtf8(field->get_text().Get()); }
};

TEST(ChatInputElement, SubmitSendsANonEmptyLineOnceAndEmptiesTheField)
{
    ChatFixture f;
    const struct Case
    {
        const char* typed;
        bool sent;
        const char* fieldAfter;
    } cases[] = {
        { "", false, "" },
        { "hello table", true, "" },
        { " ", true, "" }, // a blank is a line
        { "ünïcode ♠", true, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // The notice list is shared by the cases. Without the clear, the blank line's case would
        // count two notices, its own and the one from "hello table".
        TextNotices().clear();
        f.field->set_text(ScriptStringNew(c.typed).Get());
        f.chat->Submit();
        // Asserted rather than expected, because the checks below read the first notice.
        ASSERT_EQ(TextNotices().size(), c.sent ? 1u : 0u);
        if (c.sent)
        {
            EXPECT_EQ(TextNotices()[0].name, GameLiterals::ThreeCardTable::kEvtSendChat) << "the scene's prefix and the suffix give the table's chat event";
            EXPECT_EQ(TextNotices()[0].sender, static_cast<ScriptObject*>(f.chat.Get()));
            EXPECT_EQ(TextNotices()[0].texts, std::vector<std::string>{ c.typed });
        }
        EXPECT_EQ(f.FieldText(), c.fieldAfter);
    }
}

TEST(ChatInputElement, ADestroyedFieldReadsEmptySoNothingIsSent)
{
    ChatFixture f;
    f.field->set_text(ScriptStringNew("typed").Get());
    EXPECT_EQ(f.chat->GetText(), "typed");
    // Destroyed at once, so the dead reference can be tested in the next line without stepping a
    // frame.
    api::Object::DestroyImmediate(f.field->get_gameObject().Get());
    EXPECT_EQ(f.chat->GetText(), "");
    f.chat->SetText("ignored"); // nothing to write to
    TextNotices().clear();
    f.chat->Submit();
    EXPECT_TRUE(TextNotices().empty());
}

TEST(ChatInputElement, CloseHidesItsPanelWhenThePanelLives)
{
    ChatFixture f;
    f.chat->Close();
    EXPECT_FALSE(f.panel->get_activeSelf());
    // This drops the chat's reference while the fixture keeps its own, so the panel's state can
    // still be read after the second Close.
    f.chat->panel = nullptr;
    f.chat->Close(); // nothing to hide
    EXPECT_FALSE(f.panel->get_activeSelf());
}
} // namespace chatinputelementtests
