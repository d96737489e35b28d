#include "Plugins/CustomUrlScheme.h"

#include "Classes/Orvex/AppControllerName.h"
#include "Platform/UIKit/UIKit.h"
#include "Runtime/Mono/ScriptingClassTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace
{
// Takes a returned block, frees it and answers its text (nullopt for null).
std::optional<std::string> Take(char* block)
{
    if (block == nullptr)
        return std::nullopt;
    std::string text(block);
    std::free(block);
    return text;
}

TEST(CustomUrlScheme, ClassNameReplacedBeforeMain)
{
    EXPECT_STREQ(g_AppControllerClassName, "QVCUstomUrlScheme");
}

// The store keeps what the options form of the opening brings; the source-application form and
// a null URL leave it alone.
TEST(CustomUrlScheme, OpenedUrlStore)
{
    ResetOpenedUrlStore();
    QVCUstomUrlScheme app;
    OrvexAppController& delegate = app;

    EXPECT_EQ(Take(GetOpenedUrlString()), std::optional<std::string>(" "));
    struct Step
    {
        enum Kind { Options, Source } kind;
        const char* url;
        bool result;
        const char* stored;
    };
    const Step steps[] = {
        { Step::Options, "game://login?user=a", true, "game://login?user=a" },
        { Step::Options, "game://login?user=b", true, "game://login?user=b" },
        { Step::Options, nullptr, false, "game://login?user=b" },
        { Step::Source, "game://other", true, "game://login?user=b" },
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.url ? s.url : "(null)");
        const bool result = s.kind == Step::Options ? delegate.OpenURLWithOptions(s.url, nullptr) : delegate.OpenURL(s.url, "src", nullptr);
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(Take(GetOpenedUrlString()), std::optional<std::string>(s.stored));
    }

    // An empty stored URL reaches scripts as null.
    app.OpenUrlWithOptions(nullptr, "", nullptr);
    EXPECT_EQ(Take(GetOpenedUrlString()), std::nullopt);
    ResetOpenedUrlStore();
}

TEST(CustomUrlScheme, Clipboard)
{
    struct Case
    {
        const char* set;
        std::optional<std::string> got;
    };
    const Case cases[] = {
        { "hello", std::string("hello") },
        { "", std::string() },
        { "h\xC3\xA9llo \xF0\x9F\x98\x80", std::string("h\xC3\xA9llo \xF0\x9F\x98\x80") },
        { nullptr, std::nullopt },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set ? c.set : "(null)");
        SetClipboardString(c.set);
        EXPECT_EQ(Take(GetClipboardString()), c.got);
    }
    uikit::Pasteboard::General().SetString(std::nullopt);
    EXPECT_EQ(Take(GetClipboardString()), std::nullopt);
}

// Script-side code reaches the pair (and the opened-address getter) by name once the thunk has run.
TEST(CustomUrlScheme, RegistersTheClipboardPairByName)
{
    RegisterClipboardInternalCalls();
    EXPECT_EQ(ResolveInternalCall(kSetClipboardStringCall), reinterpret_cast<const void*>(&SetClipboardString));
    EXPECT_EQ(ResolveInternalCall(kGetClipboardStringCall), reinterpret_cast<const void*>(&GetClipboardString));
    EXPECT_EQ(ResolveInternalCall(kGetOpenedUrlStringCall), reinterpret_cast<const void*>(&GetOpenedUrlString));
}
} // namespace
