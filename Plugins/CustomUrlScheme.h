// The URL-scheme plugin: the application-delegate subclass that keeps the last URL the
// application was opened with, and the C functions script code calls to read it and to use the
// clipboard. Every string result is a fresh malloc block the caller frees; null means "no value".
#pragma once

#include "Classes/OrvexAppController.h"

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

// The application-delegate subclass: main makes it in place of the application controller
// (its name replaces the controller's class name before main runs, and its factory is
// registered under that name), so every application event reaches it first.
class QVCUstomUrlScheme : public OrvexAppController
{
public:
    // Stores the name of this class as the application controller's class name.
    static void OverrideAppDelegate();

    // The controller's launch; YES whatever it answered.
    bool DidFinishLaunchingWithOptions(const char* bundlePath, const void* localNotification) override;
    // url: the opened URL's absolute string, or null (nothing stored, NO). Not forwarded.
    bool OpenURLWithOptions(const char* url, const void* options) override;
    // The controller's opened-URL notice; the store is left alone; YES.
    bool OpenURL(const char* url, const char* sourceApplication, const void* annotation) override;

    // The same opening for callers that hold the plugin itself, in the system's argument order.
    bool OpenUrlWithOptions(void*, const char* url, void* options) { return OpenURLWithOptions(url, options); }
};

// Resets the opened-URL store to its start value (for tests).
void ResetOpenedUrlStore();
