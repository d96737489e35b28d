// The linked text: what the label shows and which targets its links carry, for well- and
// ill-formed link and picture marks, the link-click event's handlers, where the pictures stand in
// the label's layout, and which link a point lands on.
#include "Game/Helpers/TextPic.h"

#include "Game/Literals/HelpersLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"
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

namespace textpictests
{
using namespace Game;
namespace api = OrvexEngine;

TEST(TextPic, PictureMarksLeaveTheWordsAndNameTheirSprites)
{
    struct Mark
    {
        std::string name;
        int32_t size;
        size_t at;
    };
    const struct
    {
        const char* text;
        const char* shown;
        std::vector<Mark> sprites;
    } cases[] = {
        { "a <sprite name=Coin> b", "a  b", { { "Coin", 0, 2 } } },
        { "<sprite name='Big Star' size=24/>x", "x", { { "Big Star", 24, 0 } } },
        { "<sprite size=30 name=\"S\">", "", { { "S", 30, 0 } } },
        { "<sprite name=A size=-3><sprite name=B size=12px>", "", { { "A", 0, 0 }, { "B", 0, 0 } } }, // a size that is no count: the font's
        { "no name <sprite size=3> here", "no name <sprite size=3> here", {} },
        { "cut <sprite name=C", "cut <sprite name=C", {} },
        { "<sprite name=>", "<sprite name=>", {} },
        { "<spritename=D>", "<spritename=D>", {} },
        { "\xC3\xA9<sprite name=E>", "\xC3\xA9", { { "E", 0, 2 } } }, // offsets are bytes
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const TextPic::Parsed parsed = TextPic::Parse(c.text);
        EXPECT_EQ(parsed.shown, c.shown);
        ASSERT_EQ(parsed.sprites.size(), c.sprites.size());
        for (size_t k = 0; k < c.sprites.size(); ++k)
        {
            EXPECT_EQ(parsed.sprites[k].name, c.sprites[k].name);
            EXPECT_EQ(parsed.sprites[k].size, c.sprites[k].size);
            EXPECT_EQ(parsed.sprites[k].at, c.sprites[k].at);
        }
    }
    // Pictures inside a link's words; each link's words as shown.
    const TextPic::Parsed linked = TextPic::Parse("go <a href=x><sprite name=I>there</a> or <a href=y>here");
    EXPECT_EQ(linked.shown, "go there or here");
    EXPECT_EQ(linked.targets, (std::vector<std::string>{ "x", "y" }));
    ASSERT_EQ(linked.linkWords.size(), 2u);
    EXPECT_EQ(linked.linkWords[0].first, 3u);
    EXPECT_EQ(linked.linkWords[0].last, 8u);
    EXPECT_EQ(linked.linkWords[0].firstSprite, 0u) << "the picture at the link's start is its own";
    EXPECT_EQ(linked.linkWords[0].endSprite, 1u);
    EXPECT_EQ(linked.linkWords[1].first, 12u);
    EXPECT_EQ(linked.linkWords[1].last, 16u);
    EXPECT_EQ(linked.linkWords[1].firstSprite, 1u);
    ASSERT_EQ(linked.sprites.size(), 1u);
    EXPECT_EQ(linked.sprites[0].at, 3u);
}

// A TextPic over a label of a dynamic font, 16 pixels, on a 300 x 60 rect (pivot in the middle,
// text from the upper left, no canvas: one pixel per unit), with two pictures: a square "Coin"
// and a "Bar" twice as wide as high.
class TextPicPictures : public fonttest::DynamicFontFixture
{
protected:
    void SetUp() override
    {
        DynamicFontFixture::SetUp();
        Load(16);
        object = Kit::Node("Pictured", nullptr, Kit::Centre(0.0f, 0.0f, 300.0f, 60.0f));
        object->AddComponent<api::CanvasRenderer>();
        label = object->AddComponent<api::UI::Text>();
        label->set_font(static_cast<api::Font*>(GetOrCreateScriptingWrapper(font.object)));
        label->set_fontSize(16);
        label->set_alignment(api::TextAnchor::UpperLeft);
        pic = object->AddComponent<TextPic>();
        ScriptRef<ScriptArray> sprites = ScriptArrayNew(api::ScriptClassOf<api::Sprite>(), 2);
        sprites->At<ScriptObject*>(0) = MakeSprite("Coin", 16, 16).Detach();
        sprites->At<ScriptObject*>(1) = MakeSprite("Bar", 32, 16).Detach();
        pic->sprites = sprites;
    }
    static ScriptRef<api::Sprite> MakeSprite(const char* name, int32_t width, int32_t height)
    {
        ScriptRef<api::Texture2D> texture = api::Texture2D::New(width, height);
        ScriptRef<api::Sprite> sprite = api::Sprite::Create(texture.Get(), api::Rect(0, 0, float(width), float(height)), api::Vector2(0.5f, 0.5f), 100.0f);
        sprite->set_name(ScriptStringNew(name).Get());
        return sprite;
    }
    // The left edge of the label's character (UTF-16 index) as the label lays its text out.
    float CharacterX(int32_t index)
    {
        label->UpdateGeometry();
        ScriptRef<ScriptList> characters = label->get_cachedTextGenerator()->get_characters();
        return api::ValueListAt<api::UICharInfo>(characters.Get(), size_t(index)).cursorPosition.x;
    }
    // Where an image child stands in the label's space: left, bottom, width, height.
    struct Box
    {
        float x, y, width, height;
    };
    static Box Placed(const ScriptRef<api::UI::Image>& image)
    {
        ScriptRef<api::RectTransform> rect = image->get_rectTransform();
        const api::Vector2 at = rect->get_anchoredPosition(), size = rect->get_sizeDelta();
        return { at.x, at.y, size.x, size.y };
    }

    gametest::GameScope scope;
    ScriptRef<api::GameObject> object;
    ScriptRef<api::UI::Text> label;
    ScriptRef<TextPic> pic;
};

TEST_F(TextPicPictures, EachPictureTakesItsRoomInTheLineAndAnImageStandsOverIt)
{
    pic->SetText("Pay <sprite name=Coin> now <sprite name=Bar size=20> ok");
    const std::string shown = ScriptStringToUtf8(label->get_text().Get());
    EXPECT_TRUE(label->get_supportRichText()) << "the places are the label's own rich text";
    EXPECT_EQ(shown.find("sprite"), std::string::npos) << shown;
    ASSERT_EQ(pic->SpriteImages().size(), 2u);
    const ScriptRef<api::UI::Image> coin = pic->SpriteImages()[0], bar = pic->SpriteImages()[1];
    EXPECT_TRUE(coin->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(bar->get_gameObject()->get_activeSelf());
    EXPECT_EQ(ScriptStringToUtf8(coin->get_sprite()->get_name().Get()), "Coin");
    EXPECT_EQ(ScriptStringToUtf8(bar->get_sprite()->get_name().Get()), "Bar");
    EXPECT_FALSE(coin->get_raycastTarget()) << "clicks reach the text's links";
    EXPECT_EQ(coin->get_transform()->get_parent().Get(), object->get_transform().Get());

    // Sizes: the label's font size tall and square for the coin; 20 tall and twice as wide for
    // the bar.
    const Box coinAt = Placed(coin), barAt = Placed(bar);
    EXPECT_NEAR(coinAt.height, 16.0f, 1.0f);
    EXPECT_NEAR(coinAt.width, 16.0f, 1.0f);
    EXPECT_NEAR(barAt.height, 20.0f, 1.0f);
    EXPECT_NEAR(barAt.width, 40.0f, 1.0f);

    // In reading order, on the first line (the label's space has its origin at the middle: the
    // text starts at x -150 and its first line below y 30).
    const size_t nowAt = shown.find("now"), okAt = shown.find("ok");
    ASSERT_NE(nowAt, std::string::npos);
    const float nowX = CharacterX(int32_t(nowAt)), okX = CharacterX(int32_t(okAt));
    EXPECT_GT(coinAt.x, -150.0f + CharacterX(2) - CharacterX(0)) << "the coin stands after \"Pay\"";
    EXPECT_LE(coinAt.x + coinAt.width, nowX + 1.0f) << "and before \"now\"";
    EXPECT_GT(barAt.x, nowX) << "the bar after \"now\"";
    EXPECT_LE(barAt.x + barAt.width, okX + 1.0f) << "and before \"ok\"";
    EXPECT_GT(coinAt.y, 0.0f);
    EXPECT_LE(coinAt.y + coinAt.height, 31.0f);

    // The words after a picture move on by its width: the same text without the pictures.
    pic->SetText("Pay  now  ok");
    EXPECT_NEAR(okX - CharacterX(10), 16.0f + 40.0f, 1.0f);
    EXPECT_FALSE(coin->get_gameObject()->get_activeSelf()) << "a text without pictures hides the images";
    EXPECT_FALSE(bar->get_gameObject()->get_activeSelf());

    // The next text's pictures reuse the images.
    pic->SetText("<sprite name=Bar>");
    ASSERT_EQ(pic->SpriteImages().size(), 2u);
    EXPECT_TRUE(coin->get_gameObject()->get_activeSelf());
    EXPECT_EQ(ScriptStringToUtf8(coin->get_sprite()->get_name().Get()), "Bar");
    EXPECT_FALSE(bar->get_gameObject()->get_activeSelf());
}

TEST_F(TextPicPictures, ThePlaceDrawsNothingOfTheFontAndAWrapMovesThePicture)
{
    pic->SetText("A <sprite name=Coin>");
    label->UpdateGeometry();
    // The label's mesh: a quad per character drawn; the place's quad is see-through.
    ScriptRef<ScriptList> verts = label->get_cachedTextGenerator()->get_vertices();
    const std::string shown = ScriptStringToUtf8(label->get_text().Get());
    const size_t place = shown.find('<');
    ASSERT_NE(place, std::string::npos);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(api::ValueListAt<api::UIVertex>(verts.Get(), 4 * place + size_t(v)).color.a, 0) << "vertex " << v;
    EXPECT_GT(api::ValueListAt<api::UIVertex>(verts.Get(), 0).color.a, 0) << "the words draw";

    // Narrowed so the picture no longer fits beside the words (the label wraps them to a second
    // line and the picture to a third): the next LateUpdate moves the image there.
    pic->SetText("Wide words <sprite name=Bar size=30>");
    const Box wide = Placed(pic->SpriteImages()[0]);
    object->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(90.0f, 120.0f));
    pic->LateUpdate();
    const Box narrow = Placed(pic->SpriteImages()[0]);
    EXPECT_TRUE(pic->SpriteImages()[0]->get_gameObject()->get_activeSelf());
    EXPECT_LT(narrow.y + narrow.height, 60.0f - 30.0f) << "the picture wrapped below two lines of words";
    EXPECT_NEAR(narrow.x, -45.0f, 1.0f) << "at the start of its line";
    EXPECT_NEAR(wide.x, -52.0f, 12.0f) << "wide, it stood after the words";

    // Cut off below the rect (the label truncates the line): the image hides.
    object->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(90.0f, 60.0f));
    pic->LateUpdate();
    EXPECT_FALSE(pic->SpriteImages()[0]->get_gameObject()->get_activeSelf());
}

TEST_F(TextPicPictures, AnUnknownNameWarnsAndTakesNoRoom)
{
    LogCapture log;
    label->set_supportRichText(false);
    pic->SetText("x<sprite name=Nothing>y");
    EXPECT_EQ(log.Count(std::string(GameLiterals::TextPicTexts::kUnknownSpriteWarning) + "Nothing"), 1u);
    EXPECT_EQ(ScriptStringToUtf8(label->get_text().Get()), "xy");
    EXPECT_TRUE(pic->SpriteImages().empty());
    EXPECT_FALSE(label->get_supportRichText()) << "a text without pictures leaves the label's setting";
}

TEST_F(TextPicPictures, APointerOnALinksCharactersFindsThatLinkPastThePictures)
{
    std::vector<std::string> clicked;
    pic->AddLinkClickHandler([&](const std::string& target) { clicked.push_back(target); });
    // The second link stands after a picture: its characters in the label's text are moved by the
    // place's mark.
    pic->SetText("go <a href=one>here</a> <sprite name=Coin> <a href=two><sprite name=Bar>there</a>");
    const std::string shown = ScriptStringToUtf8(label->get_text().Get());
    ScriptRef<ScriptList> characters = label->get_cachedTextGenerator()->get_characters();
    ScriptRef<ScriptList> lines = label->get_cachedTextGenerator()->get_lines();
    ASSERT_TRUE(characters && lines);
    const api::UILineInfo line = api::ValueListAt<api::UILineInfo>(lines.Get(), 0);
    // The middle of a character of the shown text, in the label's space (one pixel per unit).
    const auto middleOf = [&](size_t index) {
        const api::UICharInfo c = api::ValueListAt<api::UICharInfo>(characters.Get(), index);
        return api::Vector2(c.cursorPosition.x + c.width / 2.0f, line.topY - float(line.height) / 2.0f);
    };
    const struct
    {
        size_t character;
        int32_t link;
    } cases[] = {
        { shown.find("go"), -1 }, { shown.find("here"), 0 }, { shown.find("here") + 3, 0 }, { shown.find("there"), 1 }, { shown.find("there") + 4, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.character);
        EXPECT_EQ(pic->LinkAt(middleOf(c.character)), c.link);
    }
    // The bar's picture is inside the second link: a point on it is that link.
    const Box bar = Placed(pic->SpriteImages()[1]);
    EXPECT_EQ(pic->LinkAt(api::Vector2(bar.x + bar.width / 2.0f, bar.y + bar.height / 2.0f)), 1);
    // Above the text and past its end: none.
    EXPECT_EQ(pic->LinkAt(api::Vector2(-100.0f, 40.0f)), -1);
    EXPECT_EQ(pic->LinkAt(api::Vector2(149.0f, middleOf(0).y)), -1);
    EXPECT_TRUE(clicked.empty()) << "finding a link clicks nothing";
}
} // namespace textpictests
