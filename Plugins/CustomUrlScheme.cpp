#include "Plugins/CustomUrlScheme.h"

#include "Classes/Orvex/AppControllerName.h"
#include "Platform/UIKit/TextInput.h"
#include "Runtime/Mono/ScriptingClassTables.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace customurlscheme_detail
{
// Starts as a single space, never cleared; replaced by every URL opened through the
// options form of the open-URL event.
std::optional<std::string>& OpenedUrl()
{
    static std::optional<std::string> url = std::string(" ");
    return url;
}

char* MallocCopy(const std::string& text)
{
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    return block;
}

// Runs before main so that main makes the subclass as the application delegate.
struct LoadHook
{
    LoadHook()
    {
        QVCUstomUrlScheme::OverrideAppDelegate();
        RegisterAppControllerClass("QVCUstomUrlScheme", [] { return std::unique_ptr<OrvexAppController>(new QVCUstomUrlScheme()); });
    }
};
const LoadHook s_LoadHook;
} // namespace customurlscheme_detail

void QVCUstomUrlScheme::OverrideAppDelegate()
{
    g_AppControllerClassName = "QVCUstomUrlScheme";
}

bool QVCUstomUrlScheme::DidFinishLaunchingWithOptions(const char* bundlePath, const void* localNotification)
{
    OrvexAppController::DidFinishLaunchingWithOptions(bundlePath, localNotification);
    return true;
}

bool QVCUstomUrlScheme::OpenURLWithOptions(const char* url, const void*)
{
    if (url == nullptr)
        return false;
    customurlscheme_detail::OpenedUrl() = std::string(url);
    return true;
}

bool QVCUstomUrlScheme::OpenURL(const char* url, const char* sourceApplication, const void* annotation)
{
    OrvexAppController::OpenURL(url, sourceApplication, annotation);
    return true;
}

void ResetOpenedUrlStore()
{
    customurlscheme_detail::OpenedUrl() = std::string(" ");
}

extern "C" char* GetOpenedUrlString()
{
    const auto& url = customurlscheme_detail::OpenedUrl();
    if (!url || url->empty())
        return nullptr;
    return customurlscheme_detail::MallocCopy(*url);
}

extern "C" void SetClipboardString(const char* text)
{
    // A null argument clears the pasteboard rather than crashing on it.
    if (text == nullptr)
        uikit::SetSystemClipboardText(std::nullopt);
    else
        uikit::SetSystemClipboardText(std::string(text));
}

extern "C" char* GetClipboardString()
{
    const std::optional<std::string> text = uikit::SystemClipboardText();
    if (!text)
        return nullptr;
    return customurlscheme_detail::MallocCopy(*text);
}

void RegisterClipboardInternalCalls()
{
    RegisterInternalCall(kSetClipboardStringCall, reinterpret_cast<const void*>(&SetClipboardString));
    RegisterInternalCall(kGetClipboardStringCall, reinterpret_cast<const void*>(&GetClipboardString));
    // The sign-in screen reads the opened address through the same table.
    RegisterInternalCall(kGetOpenedUrlStringCall, reinterpret_cast<const void*>(&GetOpenedUrlString));
}
