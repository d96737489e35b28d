// The linked text: what the label shows and which targets its links carry, for well- and
// ill-formed link marks, and the link-click event's handlers.
#include "Game/Helpers/TextPic.h"

#include "Game/Testing/GameTestSupport.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace textpictests
{
using namespace Game;
namespace api = OrvexEngine;

TEST(TextPic, ShowsTheWordsAndKeepsTheTargetsOfItsLinks)
{
    const struct
    {
        const char* text;
        const char* shown;
        std::vector<std::string> targets;
    } cases[] = {
        { "no links", "no links", {} },
        { "see <a href=\"https://a.test/x?y=1\">this</a>.", "see this.", { "https://a.test/x?y=1" } },
        { "<a href='b'>one</a><a href=c>two</a>", "onetwo", { "b", "c" } },
        { "<a href=>empty</a>", "empty", { "" } },
        { "cut <a href=\"d\"", "cut <a href=\"d\"", {} },        // no '>': words, no link
        { "open <a href=e>to the end", "open to the end", { "e" } }, // no closing mark
        { "a </a> stray", "a </a> stray", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const TextPic::Parsed parsed = TextPic::Parse(c.text);
        EXPECT_EQ(parsed.shown, c.shown);
        EXPECT_EQ(parsed.targets, c.targets);
    }
}

TEST(TextPic, AClickOnALinkRaisesItsTargetToTheHandlersOfTheMoment)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> object = scope.MakeObject("Linked");
    ScriptRef<api::UI::Text> label = object->AddComponent<api::UI::Text>();
    ScriptRef<TextPic> text = object->AddComponent<TextPic>();
    std::vector<std::string> first, second;
    const int32_t token = text->AddLinkClickHandler([&](const std::string& target) { first.push_back(target); });
    text->AddLinkClickHandler([&](const std::string& target) { second.push_back(target); });

    text->SetText("<a href=one>1</a> <a href=two>2</a>");
    EXPECT_EQ(text->label.Get(), label.Get()) << "the text on its own object draws it";
    EXPECT_EQ(ScriptStringToUtf8(label->get_text().Get()), "1 2");
    EXPECT_EQ(text->GetText(), "<a href=one>1</a> <a href=two>2</a>");
    text->ClickLink(1);
    text->ClickLink(2); // no such link
    text->RemoveLinkClickHandler(token);
    text->ClickLink(0);
    EXPECT_EQ(first, std::vector<std::string>{ "two" });
    EXPECT_EQ(second, (std::vector<std::string>{ "two", "one" }));

    // A new text's links replace the old ones.
    text->SetText("plain");
    text->ClickLink(0);
    EXPECT_EQ(second.size(), 2u);
}
} // namespace textpictests
