#include "Game/UIFramework/Components/Clipboard.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptApi/Core/Application.h"

#include <cstdlib>

namespace Game
{
namespace clipboard_detail
{
std::string& CopyBuffer()
{
    static std::string text;
    return text;
}

// The shell's C entries: the setter takes UTF-8, the getter hands over a malloc block (or null).
using Setter = void (*)(const char* text);
using Getter = char* (*)();
} // namespace clipboard_detail

std::string ClipboardText::GetText() { return clipboard_detail::CopyBuffer(); }

void ClipboardText::SetText(std::string text) { clipboard_detail::CopyBuffer() = std::move(text); }

void ClipboardBridge::SetText(const std::string& text)
{
    if (OrvexEngine::Application::get_platform() == 0)
        return;
    const void* setter = ScriptResolveInternalCall(GameLiterals::UIFramework::kClipboardSetterCall);
    if (setter == nullptr)
        return;
    reinterpret_cast<clipboard_detail::Setter>(const_cast<void*>(setter))(text.c_str());
}

std::optional<std::string> ClipboardBridge::GetText()
{
    const void* getter = ScriptResolveInternalCall(GameLiterals::UIFramework::kClipboardGetterCall);
    if (getter == nullptr)
        return std::nullopt;
    char* copy = reinterpret_cast<clipboard_detail::Getter>(const_cast<void*>(getter))();
    if (copy == nullptr)
        return std::nullopt;
    std::string text(copy);
    std::free(copy);
    return text;
}
} // namespace Game
