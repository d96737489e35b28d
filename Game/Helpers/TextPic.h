// TextPic: a canvas text that holds links and inline pictures. A link is written
// <a href=target>words</a> (the target may be in double or single quotes); a picture is written
// <sprite name=NAME> or <sprite name=NAME size=PIXELS> and shows the sprite of that name from
// `sprites` inside the line, as tall as the size (the label's font size without one) and as wide
// as the sprite's own aspect gives. The canvas Text it draws through (`label`, on the same object
// unless set) shows the words only: it reserves each picture's room in its own layout (an
// invisible image place of its rich text) and TextPic lays an image child over that room, again
// whenever the label's rectangle or scale changes. A click on a link raises the link-click event
// with that link's target: ClickLink with the link's number, or a pointer click that lands on one
// of its characters. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "UI/EventSystem/EventData.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace OrvexEngine
{
struct Sprite;
namespace UI
{
struct Image;
struct Text;
} // namespace UI
} // namespace OrvexEngine

namespace Game
{
struct TextPic : OrvexEngine::MonoBehaviour
{
    using LinkHandler = std::function<void(const std::string& target)>;

    ScriptRef<OrvexEngine::UI::Text> label; // stored
    ScriptRef<ScriptArray> sprites;         // Sprite[], stored: the pictures a text may name

    // A token for Remove.
    int32_t AddLinkClickHandler(LinkHandler handler);
    void RemoveLinkClickHandler(int32_t token);

    // The text with its links and pictures; the label shows it without the marks.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_Text; }
    // A click on the link of that number (0 the first in the text): the event with its target.
    // No link of that number: nothing.
    void ClickLink(size_t index);
    // The link whose characters hold the point (in the label's local space), or -1.
    int32_t LinkAt(OrvexEngine::Vector2 localPoint);
    // The pointer's click: the link under it, if any, is clicked.
    void OnPointerClick(OrvexEngine::EventSystems::PointerEventData* eventData);

    // Lays the pictures out again when the label's rectangle or scale changed since.
    void LateUpdate();

    struct SpriteMark
    {
        std::string name;
        int32_t size = 0; // pixels; 0: the label's font size
        size_t at = 0;    // where it stands in the shown words (a byte offset)
    };
    struct Parsed
    {
        std::string shown;                // the words, without the link and picture marks
        std::vector<std::string> targets; // the links' targets, in the text's order
        // Each link's words in the shown text, in the targets' order: [first, last) byte offsets,
        // and the pictures inside them, [firstSprite, endSprite) of `sprites`.
        struct LinkWords
        {
            size_t first = 0, last = 0;
            size_t firstSprite = 0, endSprite = 0;
        };
        std::vector<LinkWords> linkWords;
        std::vector<SpriteMark> sprites; // in the text's order
    };
    // An opening mark without its closing '>' is words, not a link; a picture mark without its
    // '>' or without a name is words too.
    static Parsed Parse(const std::string& text);

    // The image children over the pictures, in the text's order (one per picture shown).
    const std::vector<ScriptRef<OrvexEngine::UI::Image>>& SpriteImages() const { return m_Images; }

private:
    ScriptRef<OrvexEngine::Sprite> FindSprite(const std::string& name);
    void PlaceSprites();

    struct Placed
    {
        ScriptRef<OrvexEngine::Sprite> sprite;
        int32_t index = 0; // the place's character in the label's text (UTF-16)
    };
    std::string m_Text;
    std::vector<std::string> m_Targets;
    std::vector<std::pair<int32_t, int32_t>> m_LinkCharacters; // [first, last) in the label's text
    std::vector<Placed> m_Placed;
    std::vector<ScriptRef<OrvexEngine::UI::Image>> m_Images; // the children, kept for the next text
    OrvexEngine::Vector2 m_PlacedSize;
    float m_PlacedScale = 0.0f;
    std::vector<std::pair<int32_t, LinkHandler>> m_Handlers;
    int32_t m_NextToken = 1;
};

ScriptClass* TextPicClass();
} // namespace Game
