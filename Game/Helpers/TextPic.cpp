/*
 * Shows a text with clickable links and inline pictures on an ordinary label. SetText parses the
 * marks, puts a transparent quad into the label's text for each known picture and notes which
 * characters belong to which link. PlaceSprites then runs the label's text generator and lays an
 * Image child over each quad; LateUpdate repeats this when the label's size or scale changes. A
 * click goes through LinkAt, which finds the character under the point in the same layout, to
 * ClickLink, which calls the handlers. Picture and link positions are UTF-16 offsets into the
 * label's final text, so they hold only for the text set last.
 */
#include "Game/Helpers/TextPic.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/HelpersLiterals.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Core/DefaultControls.h"
#include "UI/EventSystem/EventInterfaces.h"
#include "UI/EventSystem/UIClassRegistration.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Game
{
namespace api = OrvexEngine;

namespace
{
// Compared byte for byte, so case and blanks count: "<A HREF=" or "<a  href=" is not a link. The
// blank that ends kSpriteOpen keeps a longer word such as "<sprites" from matching.
constexpr char kLinkOpen[] = "<a href=";
constexpr char kLinkClose[] = "</a>";
constexpr char kSpriteOpen[] = "<sprite ";

// The value of `key=` inside a mark's attributes (bare or in either quotes), or none.
bool MarkValue(const std::string& attributes, const char* key, std::string& value)
{
    const std::string wanted = std::string(key) + "=";
    size_t at = 0;
    while ((at = attributes.find(wanted, at)) != std::string::npos)
    {
        // The key has to start an attribute. In "filename=a name=b" the "name=" inside "filename="
        // follows an 'e' and is passed over, so the value is "b".
        if (at == 0 || attributes[at - 1] == ' ')
            break;
        at += wanted.size();
    }
    if (at == std::string::npos)
        return false;
    at += wanted.size();
    // A quoted value runs to the same quote and may hold blanks, as in name="big star"; without
    // the second quote the attribute counts as absent.
    if (at < attributes.size() && (attributes[at] == '"' || attributes[at] == '\''))
    {
        const size_t end = attributes.find(attributes[at], at + 1);
        if (end == std::string::npos)
            return false;
        value = attributes.substr(at + 1, end - at - 1);
        return true;
    }
    // A bare value ends at the next blank. min turns the npos of a last attribute into the end of
    // the text.
    const size_t end = std::min(attributes.find(' ', at), attributes.size());
    value = attributes.substr(at, end - at);
    return true;
}

// A whole positive pixel count, or 0.
int32_t SizeValue(const std::string& text)
{
    // Four digits at most keep stoi within range. "24" gives 24, while "-3", "2.5" and "12345"
    // give 0, which SetText takes as no size given.
    if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(text);
}

// The UTF-16 length of UTF-8 text: a four-byte sequence is two units, every other lead byte one.
int32_t Utf16Length(const std::string& text, size_t bytes)
{
    int32_t units = 0;
    for (size_t i = 0; i < bytes && i < text.size(); ++i)
    {
        // Continuation bytes (10xxxxxx) add nothing, so each sequence counts once, at its lead
        // byte. A two-byte letter followed by a four-byte emoji is 6 bytes but 3 units.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}
} // namespace

// Splits the text into shown words, link targets and picture marks, with positions as byte offsets
// into the shown words. "Hi <a href=shop>the shop</a>!" gives "Hi the shop!", the target "shop"
// and a link from 3 up to, not including, 11. Links cannot nest, and each opened one is closed
// exactly once, so targets and linkWords have the same length and order; clicks rely on that.
TextPic::Parsed TextPic::Parse(const std::string& text)
{
    Parsed parsed;
    const std::string open = kLinkOpen;
    const std::string close = kLinkClose;
    const std::string spriteOpen = kSpriteOpen;
    size_t at = 0;
    // Inside a link's words (its start in the shown text) until its closing mark.
    bool inLink = false;
    Parsed::LinkWords link;
    const auto endLink = [&] {
        if (inLink)
        {
            link.last = parsed.shown.size();
            // One past the link's last picture; equal to firstSprite if the link holds none.
            link.endSprite = parsed.sprites.size();
            parsed.linkWords.push_back(link);
        }
        inLink = false;
    };
    while (at < text.size())
    {
        const size_t lt = text.find('<', at);
        if (lt == std::string::npos)
        {
            parsed.shown += text.substr(at);
            break;
        }
        parsed.shown += text.substr(at, lt - at);
        at = lt;
        const size_t gt = text.find('>', lt + 1);
        // Only inside a link is "</a>" a mark; elsewhere it falls through to the plain '<' below
        // and is shown.
        if (inLink && text.compare(lt, close.size(), close) == 0)
        {
            endLink();
            at = lt + close.size();
            continue;
        }
        // An opening mark inside a link, or one without '>', is shown as text too.
        if (!inLink && text.compare(lt, open.size(), open) == 0 && gt != std::string::npos)
        {
            std::string target = text.substr(lt + open.size(), gt - lt - open.size());
            // One matching pair of quotes is taken off. The length test keeps a lone quote from
            // counting as both its start and its end.
            if (target.size() >= 2 && (target.front() == '"' || target.front() == '\'') && target.back() == target.front())
                target = target.substr(1, target.size() - 2);
            parsed.targets.push_back(target);
            inLink = true;
            link.first = parsed.shown.size();
            link.firstSprite = parsed.sprites.size();
            at = gt + 1;
            continue;
        }
        if (text.compare(lt, spriteOpen.size(), spriteOpen) == 0 && gt != std::string::npos)
        {
            std::string attributes = text.substr(lt + spriteOpen.size(), gt - lt - spriteOpen.size());
            // Without this, the bare name in "<sprite name=star/>" would be read as "star/".
            if (!attributes.empty() && attributes.back() == '/')
                attributes.pop_back();
            SpriteMark mark;
            std::string size;
            if (MarkValue(attributes, "name", mark.name) && !mark.name.empty())
            {
                if (MarkValue(attributes, "size", size))
                    mark.size = SizeValue(size);
                // The mark adds nothing to the shown words; it only remembers the byte where the
                // picture stands between them.
                mark.at = parsed.shown.size();
                parsed.sprites.push_back(mark);
                at = gt + 1;
                continue;
            }
        }
        // Any other '<' is a word's character.
        parsed.shown += '<';
        // Only the '<' is used up, so the rest of a mark such as "<b>" is copied on the next round
        // and reaches the label whole.
        at = lt + 1;
    }
    // Without a closing mark the words run to the end of the text.
    endLink();
    return parsed;
}

// Tokens count up and do not depend on the place in the list, so removing one handler leaves the
// tokens of the others valid.
int32_t TextPic::AddLinkClickHandler(LinkHandler handler)
{
    const int32_t token = m_NextToken++;
    m_Handlers.emplace_back(token, std::move(handler));
    return token;
}

void TextPic::RemoveLinkClickHandler(int32_t token)
{
    for (auto it = m_Handlers.begin(); it != m_Handlers.end(); ++it)
        if (it->first == token)
        {
            // erase makes the iterator invalid, so the loop must not go on after it. An unknown
            // token changes nothing.
            m_Handlers.erase(it);
            return;
        }
}

// The first picture with the name wins, and case counts. Empty or destroyed slots are passed over
// before their name is read; without a match or an array the result is an empty reference.
ScriptRef<api::Sprite> TextPic::FindSprite(const std::string& name)
{
    const size_t count = sprites ? ScriptArrayLength(sprites.Get()) : 0;
    for (size_t i = 0; i < count; ++i)
    {
        ScriptRef<api::Sprite> sprite(static_cast<api::Sprite*>(sprites->At<ScriptObject*>(i)));
        if (api::Object::op_Implicit(sprite.Get()) && ScriptStringToUtf8(sprite->get_name().Get()) == name)
            return sprite;
    }
    return {};
}

// Replaces the text, links and pictures together. The label's text is built first, because picture
// and link positions can be counted only once the quads' lengths are known.
void TextPic::SetText(const std::string& text)
{
    Parsed parsed = Parse(text);
    m_Text = text;
    m_Targets = std::move(parsed.targets);
    if (!api::Object::op_Implicit(label.Get()))
        label = GetComponent<api::UI::Text>();
    const bool hasLabel = api::Object::op_Implicit(label.Get());

    // The label's text: the words, with an invisible image place of the label's own layout where
    // each known picture stands (the layout gives it the picture's room in the line).
    std::string shown;
    std::vector<size_t> placeBytes;
    m_Placed.clear();
    size_t copied = 0;
    // The bytes the places of the marks before mark k add to the label's text: a link's words
    // move on by those before them.
    std::vector<size_t> addedBefore(parsed.sprites.size() + 1, 0);
    // addedBefore has one entry more than there are marks, since a link may end after the last
    // one. For "A<sprite name=x>B<a href=t>C</a>" the shown words are "ABC" and the link starts at
    // byte 2; with a quad text of 60 bytes it starts at 2 + 60 = 62 in the label. An unknown
    // picture adds 0.
    for (size_t k = 0; k < parsed.sprites.size(); ++k)
    {
        const SpriteMark& mark = parsed.sprites[k];
        addedBefore[k + 1] = addedBefore[k];
        ScriptRef<api::Sprite> sprite = FindSprite(mark.name);
        if (!sprite)
        {
            api::Debug::LogWarning(ScriptStringNew((std::string(GameLiterals::TextPicTexts::kUnknownSpriteWarning) + mark.name).c_str()).Get());
            continue;
        }
        shown += parsed.shown.substr(copied, mark.at - copied);
        copied = mark.at;
        // The mark's own size comes first, then the label's font size, then 14.
        const int32_t size = mark.size > 0 ? mark.size : (hasLabel && label->get_fontSize() > 0 ? label->get_fontSize() : 14);
        const api::Rect rect = sprite->get_rect();
        // A picture of 64 by 32 gives width=2.0000 beside height=1, so the place keeps its
        // proportions. A rect without height would divide by zero and counts as square.
        const float aspect = rect.get_height() > 0.0f ? rect.get_width() / rect.get_height() : 1.0f;
        char place[96];
        std::snprintf(place, sizeof place, "<quad size=%d width=%.4f height=1 color=#00000000>", int(size), double(aspect));
        placeBytes.push_back(shown.size());
        shown += place;
        addedBefore[k + 1] += std::strlen(place);
        m_Placed.push_back({ sprite, 0 });
    }
    shown += parsed.shown.substr(copied);
    // Turns the byte where the quad's '<' stands into UTF-16 units, which PlaceSprites uses as a
    // quad number. placeBytes and m_Placed grow together, so k means the same picture in both.
    for (size_t k = 0; k < m_Placed.size(); ++k)
        m_Placed[k].index = Utf16Length(shown, placeBytes[k]);
    // A link's characters hold the places of its own pictures, not those just before or after it.
    m_LinkCharacters.clear();
    for (const Parsed::LinkWords& link : parsed.linkWords)
        m_LinkCharacters.emplace_back(Utf16Length(shown, link.first + addedBefore[link.firstSprite]),
                                      Utf16Length(shown, link.last + addedBefore[link.endSprite]));

    if (hasLabel)
    {
        // The places are the label's rich text; a text without pictures keeps the label as set.
        if (!m_Placed.empty())
            label->set_supportRichText(true);
        label->set_text(ScriptStringNew(shown.c_str()).Get());
    }
    // Has to come after set_text, because the generator is run on the text the label holds by
    // then.
    PlaceSprites();
}

// Child images are reused by position: m_Images[k] shows m_Placed[k], whatever picture it showed
// before.
void TextPic::PlaceSprites()
{
    // Images of an earlier text that has no picture there now are hidden, kept for the next.
    for (size_t k = m_Placed.size(); k < m_Images.size(); ++k)
        if (api::Object::op_Implicit(m_Images[k].Get()))
            m_Images[k]->get_gameObject()->SetActive(false);
    // Comes after the hiding above, so a new text without pictures still clears the old ones.
    if (m_Placed.empty() || !api::Object::op_Implicit(label.Get()))
        return;
    ScriptRef<api::RectTransform> labelRect = label->get_rectTransform();
    const api::Vector2 extents = labelRect->get_rect().get_size();
    // Noted before the font is looked at, so LateUpdate does not try again each frame while
    // nothing can be placed.
    m_PlacedSize = extents;
    m_PlacedScale = label->get_pixelsPerUnit();
    ScriptRef<ScriptList> verts;
    if (api::Object::op_Implicit(label->get_font().Get()))
    {
        // The label's own drawing generator with its own settings: the same layout it draws.
        ScriptRef<api::TextGenerator> generator = label->get_cachedTextGenerator();
        generator->PopulateAndLog(label->get_text().Get(), label->GetGenerationSettings(extents), get_gameObject().Get());
        verts = generator->get_vertices();
    }
    // The generator works in pixels and the child rects in local units: at a scale of 2 a vertex
    // at 100 lies at 50.
    const float unitsPerPixel = m_PlacedScale > 0.0f ? 1.0f / m_PlacedScale : 1.0f;
    // The generator's last quad is never drawn: a place at or past it was cut off.
    const int32_t quads = verts ? (verts->m_Size - 4) / 4 : 0;
    api::Vector2 rounding(0.0f, 0.0f);
    // The shift that pixel adjustment gives the first vertex is added to every picture, so they
    // all move by the same amount. For 20 vertices quads is 4; for an empty list it is -1, and the
    // pictures are hidden below.
    if (quads > 0)
    {
        const api::UIVertex& first = api::ValueListAt<api::UIVertex>(verts.Get(), 0);
        const api::Vector2 origin(first.position.x * unitsPerPixel, first.position.y * unitsPerPixel);
        rounding = label->PixelAdjustPoint(origin) - origin;
    }
    for (size_t k = 0; k < m_Placed.size(); ++k)
    {
        // A slot whose image has been destroyed is filled again in place. Since k goes up one by
        // one, push_back lands exactly at index k.
        if (k >= m_Images.size() || !api::Object::op_Implicit(m_Images[k].Get()))
        {
            // The library's image control, renamed for its place; its size is set below.
            const std::string name = std::string(GameLiterals::TextPicTexts::kSpriteChildName) + std::to_string(k);
            ScriptRef<api::GameObject> child = api::UI::DefaultControls::CreateImage(api::UI::DefaultControls::Resources{});
            child->set_name(ScriptStringNew(name.c_str()).Get());
            child->get_transform()->SetParent(get_transform().Get(), false);
            child->set_layer(get_gameObject()->get_layer());
            ScriptRef<api::UI::Image> image = child->GetComponent<api::UI::Image>();
            // Clicks go through the picture to the text's links.
            image->set_raycastTarget(false);
            if (k < m_Images.size())
                m_Images[k] = image;
            else
                m_Images.push_back(image);
        }
        ScriptRef<api::UI::Image> image = m_Images[k];
        ScriptRef<api::GameObject> child = image->get_gameObject();
        const int32_t q = m_Placed[k].index;
        if (q >= quads)
        {
            child->SetActive(false);
            continue;
        }
        // Starting from the infinities, the first vertex sets all four edges, and the box comes
        // out right whatever order the corners have.
        float left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
        for (int32_t v = 0; v < 4; ++v)
        {
            // Four vertices belong to each quad, so quad 3 reads vertices 12 to 15.
            const api::UIVertex& vertex = api::ValueListAt<api::UIVertex>(verts.Get(), size_t(4 * q + v));
            left = std::min(left, vertex.position.x);
            right = std::max(right, vertex.position.x);
            bottom = std::min(bottom, vertex.position.y);
            top = std::max(top, vertex.position.y);
        }
        image->set_sprite(m_Placed[k].sprite.Get());
        ScriptRef<api::RectTransform> rect = child->GetComponent<api::RectTransform>();
        // The label's local space has its origin at its pivot: the child is anchored there.
        const api::Vector2 pivot = labelRect->get_pivot();
        rect->set_anchorMin(pivot);
        rect->set_anchorMax(pivot);
        rect->set_pivot(api::Vector2(0.0f, 0.0f));
        // With the child's pivot at (0, 0) this is its lower left corner. For left 20, right 60
        // and a scale of 2, x is 10 plus the rounding and the width is 20.
        rect->set_anchoredPosition(api::Vector2(left * unitsPerPixel + rounding.x, bottom * unitsPerPixel + rounding.y));
        rect->set_sizeDelta(api::Vector2((right - left) * unitsPerPixel, (top - bottom) * unitsPerPixel));
        child->SetActive(true);
    }
}

// Runs each frame, but lays the pictures out again only if the label's rect or its pixels per unit
// differ from those PlaceSprites noted.
void TextPic::LateUpdate()
{
    if (m_Placed.empty() || !api::Object::op_Implicit(label.Get()))
        return;
    const api::Vector2 size = label->get_rectTransform()->get_rect().get_size();
    if (!(size == m_PlacedSize) || label->get_pixelsPerUnit() != m_PlacedScale)
        PlaceSprites();
}

// Takes a point in the label's local space and returns the link's index, or -1. The generator is
// run again first, so lines and characters match the label's present text and size.
int32_t TextPic::LinkAt(api::Vector2 localPoint)
{
    if (m_LinkCharacters.empty() || !api::Object::op_Implicit(label.Get()) || !api::Object::op_Implicit(label->get_font().Get()))
        return -1;
    ScriptRef<api::TextGenerator> generator = label->get_cachedTextGenerator();
    generator->PopulateAndLog(label->get_text().Get(), label->GetGenerationSettings(label->get_rectTransform()->get_rect().get_size()),
                              get_gameObject().Get());
    ScriptRef<ScriptList> characters = generator->get_characters();
    ScriptRef<ScriptList> lines = generator->get_lines();
    if (!characters || !lines)
        return -1;
    const float scale = label->get_pixelsPerUnit();
    // The reverse of the step in PlaceSprites: from local units to the generator's pixels.
    const api::Vector2 p(localPoint.x * scale, localPoint.y * scale);
    for (int32_t l = 0; l < lines->m_Size; ++l)
    {
        const api::UILineInfo& line = api::ValueListAt<api::UILineInfo>(lines.Get(), size_t(l));
        // y grows upwards, so a line reaches down from topY: with topY 10 and height 16 it takes y
        // from 10 down to just above -6.
        if (!(p.y <= line.topY && p.y > line.topY - float(line.height)))
            continue;
        // A line ends where the next one starts; the last one runs to the end of the characters.
        const int32_t end = l + 1 < lines->m_Size ? api::ValueListAt<api::UILineInfo>(lines.Get(), size_t(l + 1)).startCharIndex : characters->m_Size;
        for (int32_t c = line.startCharIndex; c < end && c < characters->m_Size; ++c)
        {
            const api::UICharInfo& character = api::ValueListAt<api::UICharInfo>(characters.Get(), size_t(c));
            // The right edge belongs to the next character, so a point between two neighbours hits
            // one of them.
            if (p.x < character.cursorPosition.x || p.x >= character.cursorPosition.x + character.width)
                continue;
            for (size_t k = 0; k < m_LinkCharacters.size(); ++k)
                if (c >= m_LinkCharacters[k].first && c < m_LinkCharacters[k].second)
                    return int32_t(k);
            return -1;
        }
        // The point is in this line but on no character, such as beyond its end; no other line is
        // tried.
        return -1;
    }
    return -1;
}

void TextPic::OnPointerClick(api::EventSystems::PointerEventData* eventData)
{
    if (eventData == nullptr || !api::Object::op_Implicit(label.Get()))
        return;
    api::Vector2 local;
    // The screen point is converted with the camera of the press; if that fails, the click is
    // dropped.
    if (!api::RectTransformUtility::ScreenPointToLocalPointInRectangle(label->get_rectTransform().Get(), eventData->position,
                                                                        eventData->get_pressEventCamera().Get(), local))
        return;
    const int32_t link = LinkAt(local);
    if (link >= 0)
        ClickLink(size_t(link));
}

void TextPic::ClickLink(size_t index)
{
    if (index >= m_Targets.size())
        return;
    // Copied because a handler may call SetText, which replaces m_Targets while the loop still
    // passes the target on.
    const std::string target = m_Targets[index];
    // A copy: a handler may add or remove handlers while it runs.
    const std::vector<std::pair<int32_t, LinkHandler>> handlers = m_Handlers;
    // Handlers run in the order they were added. One that is removed by an earlier handler during
    // this click is still called, as the loop goes over the copy.
    for (const auto& [token, handler] : handlers)
        handler(target);
}

ScriptClass* TextPicClass()
{
    namespace es = api::EventSystems;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Makes repeated calls harmless: the class is registered on the first one, and later ones
    // return it.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "TextPic"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<TextPic>(image, "", "TextPic", api::ScriptClassOf<api::MonoBehaviour>());
    // The script side reaches label and sprites by these names and offsets, so a renamed or
    // retyped member has to be changed here as well.
    ScriptAddField(klass, "label", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), kScriptFieldPublic, ScriptFieldOffset(&TextPic::label));
    ScriptAddField(klass, "sprites", ScriptTypeOf(ScriptArrayClassOf(api::ScriptClassOf<api::Sprite>())), kScriptFieldPublic,
                   ScriptFieldOffset(&TextPic::sprites));
    ScriptAddVoidMethod<TextPic, &TextPic::LateUpdate>(klass, "LateUpdate");
    es::ImplementInterface<es::IPointerClickHandler, TextPic>(klass);
    return klass;
}
} // namespace Game
