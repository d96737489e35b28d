// ClipboardService: the game's one way to put a text on the device's clipboard and read it back,
// a class-wide facade over a ClipboardBackend made on first use and kept for the run. The
// back end of the device is the pasteboard bridge (ClipboardBridge, over the shell's native
// pair). Main thread.
#pragma once

#include <optional>
#include <string>

namespace Game
{
class ClipboardBackend
{
public:
    virtual ~ClipboardBackend() = default;
    virtual void SetText(const std::string& text) = 0;
    // None when the clipboard holds no text.
    virtual std::optional<std::string> GetText() = 0;
};

struct ClipboardService
{
    static ClipboardBackend& GetBackend();
    // Logs a fixed line (never the text), then hands the text to the back end.
    static void Copy(const std::string& text);
    static std::optional<std::string> Paste();
};
} // namespace Game
