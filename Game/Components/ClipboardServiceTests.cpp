/*
 * Runs the clipboard service against a pasteboard held in a static string. SetUp puts fakes in
 * place of the native setter, getter and platform call, so a copy travels through the service and
 * its bridge into that string and a paste comes back the same way. TearDown takes the fakes out
 * again.
 */
#include "Game/Components/ClipboardService.h"

#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/InternalCall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace clipboardservicetests
{
using namespace Game;
namespace lit = GameLiterals;

// The system pasteboard, as the shell's native pair reaches it.
struct Pasteboard
{
    static inline std::optional<std::string> text;
    static void Set(const char* utf8) { text = utf8 ? std::optional<std::string>(utf8) : std::nullopt; }
    static char* Get()
    {
        if (!text)
            return nullptr;
        // A block of its own, one byte longer for the closing zero, so the caller never holds a
        // pointer into the static string.
        char* copy = static_cast<char*>(std::malloc(text->size() + 1));
        std::memcpy(copy, text->c_str(), text->size() + 1);
        return copy;
    }
    static int32_t Platform() { return 8; }
};

using PlatformSlot = OrvexEngine::InternalCallSlot<"OrvexEngine.Application::get_platform()", int32_t()>;

class ClipboardServiceTest : public ::testing::Test
{
protected:
    gametest::GameScope scope;
    // Read while the fixture is being built, before SetUp replaces the call, so TearDown can put
    // the real one back.
    const void* realPlatform = ScriptResolveInternalCall("OrvexEngine.Application::get_platform()");

    void SetUp() override
    {
        Pasteboard::text = "from another application";
        scriptapitest::FakeNative(lit::UIFramework::kClipboardSetterCall, &Pasteboard::Set);
        scriptapitest::FakeNative(lit::UIFramework::kClipboardGetterCall, &Pasteboard::Get);
        scriptapitest::FakeNative("OrvexEngine.Application::get_platform()", &Pasteboard::Platform);
        // The slot may hold the function found by an earlier call; clearing it makes the next call
        // find the fake.
        PlatformSlot::s_Function.store(nullptr);
    }
    void TearDown() override
    {
        RegisterInternalCall(lit::UIFramework::kClipboardSetterCall, nullptr);
        RegisterInternalCall(lit::UIFramework::kClipboardGetterCall, nullptr);
        RegisterInternalCall("OrvexEngine.Application::get_platform()", realPlatform);
        PlatformSlot::s_Function.store(nullptr);
    }
};

TEST_F(ClipboardServiceTest, PastesWhatThePasteboardHoldsAndWhatWasCopiedLast)
{
    EXPECT_EQ(ClipboardService::Paste(), std::optional<std::string>("from another application"));
    EXPECT_EQ(&ClipboardService::GetBackend(), &ClipboardService::GetBackend()) << "one back end for the run";
    // The empty text must come back as a text, not as none, and the last one has a two-byte UTF-8
    // letter that must survive the trip.
    for (const char* text : { "Table 7 #1234", "", "caf\xC3\xA9" })
    {
        LogCapture log;
        ClipboardService::Copy(text);
        EXPECT_EQ(ClipboardService::Paste(), std::optional<std::string>(text));
        EXPECT_EQ(log.Count(lit::Components::kClipboardCopyLine), 1u);
        // An empty text says nothing about the log, so it is left out of this check.
        if (*text != '\0')
        {
            EXPECT_EQ(log.Count(text), 0u) << "the copied text is not logged";
        }
    }
    // With no text held the getter answers null, which must reach the caller as none.
    Pasteboard::text.reset();
    EXPECT_EQ(ClipboardService::Paste(), std::nullopt);
}
} // namespace clipboardservicetests
