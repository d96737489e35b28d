// Copied text for the game: ClipboardText, over the engine's copy buffer (text held by the engine
// for the life of the process, the one its text fields copy and paste), and ClipboardBridge, the device's pasteboard
// through the shell's native clipboard pair, which the shell registers by name and the bridge
// resolves on every call (GameLiterals kClipboardSetterCall / kClipboardGetterCall). Without
// the pair (headless tools, tests) the bridge writes nothing and reads nothing. Main thread.
#pragma once

#include <optional>
#include <string>

namespace Game
{
// The engine's copy buffer: empty before the first write, then what was last written, unchanged.
struct ClipboardText
{
    static std::string GetText();
    static void SetText(std::string text);
};

struct ClipboardBridge
{
    // Puts the UTF-8 text on the pasteboard; nothing on platform code 0 (the desktop editor).
    static void SetText(const std::string& text);
    // The pasteboard's text; nothing when it holds none (or the native getter is absent).
    static std::optional<std::string> GetText();
};
} // namespace Game
