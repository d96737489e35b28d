// The URL-scheme plugin: the application-delegate subclass that keeps the last URL the
// application was opened with, and the C functions script code calls to read it and to use the
// clipboard. Every string result is a fresh malloc block the caller frees; null means "no value".
#pragma once

#include <functional>
#include <string>

extern "C"
{
char* GetOpenedUrlString();
void SetClipboardString(const char* text);
char* GetClipboardString();
}

// The clipboard pair's names in the script runtime's internal-call table (the entries' own
// names): the game's clipboard bridge resolves them there, above the shell.
inline constexpr const char kSetClipboardStringCall[] = "SetClipboardString";
inline constexpr const char kGetClipboardStringCall[] = "GetClipboardString";
inline constexpr const char kGetOpenedUrlStringCall[] = "GetOpenedUrlString";
// Registers the pair (and the opened-address getter) under those names; an internal-call registration thunk (the script
// manager runs the thunks when it starts).
void RegisterClipboardInternalCalls();

// The application-delegate subclass. Its base (the application controller) is reached through
// the hooks, so the plugin works before and without the full controller.
class QVCUstomUrlScheme
{
public:
    struct BaseHooks
    {
        std::function<bool(void* application, void* options)> didFinishLaunching;
        std::function<bool(void* application, const char* url, const char* sourceApplication, const void* annotation)> openUrlFromSource;
    };

    explicit QVCUstomUrlScheme(BaseHooks base = {}) : m_Base(std::move(base)) {}

    // Stores the name of this class as the application controller's class name.
    static void OverrideAppDelegate();

    bool DidFinishLaunchingWithOptions(void* application, void* options);
    // url: the opened URL's absolute string, or null.
    bool OpenUrlWithOptions(void* application, const char* url, void* options);
    bool OpenUrlFromSourceApplication(void* application, const char* url, const char* sourceApplication, const void* annotation);

private:
    BaseHooks m_Base;
};

// Resets the opened-URL store to its start value (for tests).
void ResetOpenedUrlStore();
