#include "Game/Helpers/TextPic.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace api = OrvexEngine;

namespace
{
constexpr char kLinkOpen[] = "<a href=";
constexpr char kLinkClose[] = "</a>";
} // namespace

TextPic::Parsed TextPic::Parse(const std::string& text)
{
    Parsed parsed;
    const std::string open = kLinkOpen;
    const std::string close = kLinkClose;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t mark = text.find(open, at);
        const size_t end = mark == std::string::npos ? std::string::npos : text.find('>', mark + open.size());
        if (end == std::string::npos)
        {
            parsed.shown += text.substr(at);
            break;
        }
        parsed.shown += text.substr(at, mark - at);
        std::string target = text.substr(mark + open.size(), end - mark - open.size());
        if (target.size() >= 2 && (target.front() == '"' || target.front() == '\'') && target.back() == target.front())
            target = target.substr(1, target.size() - 2);
        parsed.targets.push_back(target);
        // The words run to the closing mark; without one, to the end of the text.
        const size_t wordsEnd = text.find(close, end + 1);
        if (wordsEnd == std::string::npos)
        {
            parsed.shown += text.substr(end + 1);
            break;
        }
        parsed.shown += text.substr(end + 1, wordsEnd - end - 1);
        at = wordsEnd + close.size();
    }
    return parsed;
}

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
            m_Handlers.erase(it);
            return;
        }
}

void TextPic::SetText(const std::string& text)
{
    Parsed parsed = Parse(text);
    m_Text = text;
    m_Targets = std::move(parsed.targets);
    if (!api::Object::op_Implicit(label.Get()))
        label = GetComponent<api::UI::Text>();
    if (api::Object::op_Implicit(label.Get()))
        label->set_text(ScriptStringNew(parsed.shown.c_str()).Get());
}

void TextPic::ClickLink(size_t index)
{
    if (index >= m_Targets.size())
        return;
    const std::string target = m_Targets[index];
    // A copy: a handler may add or remove handlers while it runs.
    const std::vector<std::pair<int32_t, LinkHandler>> handlers = m_Handlers;
    for (const auto& [token, handler] : handlers)
        handler(target);
}

ScriptClass* TextPicClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "TextPic"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<TextPic>(image, "", "TextPic", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "label", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), kScriptFieldPublic, ScriptFieldOffset(&TextPic::label));
    return klass;
}
} // namespace Game
