// TextPic: a canvas text that holds links. A link is written <a href=target>words</a> (the target
// may be in double or single quotes); the canvas Text it draws through (`label`, on the same
// object unless set) shows the words only. A click on a link raises the link-click event with that
// link's target. Which link a pointer click lands on is the click handler's to say (ClickLink with
// the link's number). Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace OrvexEngine::UI
{
struct Text;
}

namespace Game
{
struct TextPic : OrvexEngine::MonoBehaviour
{
    using LinkHandler = std::function<void(const std::string& target)>;

    ScriptRef<OrvexEngine::UI::Text> label; // stored

    // A token for Remove.
    int32_t AddLinkClickHandler(LinkHandler handler);
    void RemoveLinkClickHandler(int32_t token);

    // The text with its links; the label shows it without the link marks.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_Text; }
    // A click on the link of that number (0 the first in the text): the event with its target.
    // No link of that number: nothing.
    void ClickLink(size_t index);

    struct Parsed
    {
        std::string shown;                // the words, without the link marks
        std::vector<std::string> targets; // the links' targets, in the text's order
    };
    // An opening mark without its closing '>' is words, not a link.
    static Parsed Parse(const std::string& text);

private:
    std::string m_Text;
    std::vector<std::string> m_Targets;
    std::vector<std::pair<int32_t, LinkHandler>> m_Handlers;
    int32_t m_NextToken = 1;
};

ScriptClass* TextPicClass();
} // namespace Game
