#include "Game/UIFramework/Components/Clipboard.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Imgui/GUIUtility.h"

#include <cstdlib>

namespace Game
{
namespace clipboard_detail
{
// The shell's C entries: the setter takes UTF-8, the getter hands over a malloc block (or null).
using Setter = void (*)(const char* text);
using Getter = char* (*)();
} // namespace clipboard_detail

// The engine's copy buffer, the one the text fields copy from and paste into.
std::string ClipboardText::GetText()
{
    ScriptRef<ScriptString> text = OrvexEngine::GUIUtility::get_systemCopyBuffer();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

void ClipboardText::SetText(std::string text) { OrvexEngine::GUIUtility::set_systemCopyBuffer(ScriptStringNew(text.c_str()).Get()); }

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
