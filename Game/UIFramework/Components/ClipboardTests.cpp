#include "Game/UIFramework/Components/Clipboard.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Imgui/GUIUtility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace clipboardtests
{
using namespace Game;
namespace lit = GameLiterals::UIFramework;

// The text is the engine's copy buffer: what the game writes, a text field pastes, and what a
// text field copied, the game reads.
TEST(ClipboardText, ReadsAndWritesTheEnginesCopyBuffer)
{
    gametest::GameScope scope;
    for (const char* text : { "copied", "", "caf\xC3\xA9 \xF0\x9F\x82\xA1" })
    {
        SCOPED_TRACE(text);
        ClipboardText::SetText(text);
        EXPECT_EQ(ClipboardText::GetText(), text);
        EXPECT_EQ(ScriptStringToUtf8(OrvexEngine::GUIUtility::get_systemCopyBuffer().Get()), text);
    }
    OrvexEngine::GUIUtility::set_systemCopyBuffer(ScriptStringNew("from a text field").Get());
    EXPECT_EQ(ClipboardText::GetText(), "from a text field");
    ClipboardText::SetText("");
}

// A pasteboard standing in for the shell's pair, and a platform code the bridge reads.
struct Pasteboard
{
    static inline std::optional<std::string> text;
    static inline int setCalls = 0;
    static inline int32_t platform = 8;
    static void Set(const char* utf8)
    {
        ++setCalls;
        text = utf8 ? std::optional<std::string>(utf8) : std::nullopt;
    }
    static char* Get()
    {
        if (!text)
            return nullptr;
        char* copy = static_cast<char*>(std::malloc(text->size() + 1));
        std::memcpy(copy, text->c_str(), text->size() + 1);
        return copy;
    }
    static int32_t Platform() { return platform; }
};

using PlatformSlot = OrvexEngine::InternalCallSlot<"OrvexEngine.Application::get_platform()", int32_t()>;

class ClipboardBridgeTest : public ::testing::Test
{
protected:
    gametest::GameScope scope;
    const void* realPlatform = ScriptResolveInternalCall("OrvexEngine.Application::get_platform()");

    void SetUp() override
    {
        Pasteboard::text.reset();
        Pasteboard::setCalls = 0;
        Pasteboard::platform = 8;
        scriptapitest::FakeNative(lit::kClipboardSetterCall, &Pasteboard::Set);
        scriptapitest::FakeNative(lit::kClipboardGetterCall, &Pasteboard::Get);
        scriptapitest::FakeNative("OrvexEngine.Application::get_platform()", &Pasteboard::Platform);
        // The call site keeps the native it first bound: make it bind the stand-in.
        PlatformSlot::s_Function.store(nullptr);
    }
    void TearDown() override
    {
        RegisterInternalCall(lit::kClipboardSetterCall, nullptr);
        RegisterInternalCall(lit::kClipboardGetterCall, nullptr);
        RegisterInternalCall("OrvexEngine.Application::get_platform()", realPlatform);
        PlatformSlot::s_Function.store(nullptr);
    }
};

TEST_F(ClipboardBridgeTest, WritesAndReadsThePasteboardAsUtf8)
{
    EXPECT_EQ(ClipboardBridge::GetText(), std::nullopt); // an empty pasteboard gives nothing
    for (const char* text : { "table 12", "", "\xE2\x82\xAC 1.000" })
    {
        ClipboardBridge::SetText(text);
        EXPECT_EQ(Pasteboard::text, std::optional<std::string>(text));
        EXPECT_EQ(ClipboardBridge::GetText(), std::optional<std::string>(text));
    }
}

TEST_F(ClipboardBridgeTest, TheDesktopEditorWritesNothing)
{
    Pasteboard::platform = 0;
    ClipboardBridge::SetText("not copied");
    EXPECT_EQ(Pasteboard::setCalls, 0);
    Pasteboard::text = "from elsewhere";
    EXPECT_EQ(ClipboardBridge::GetText(), std::optional<std::string>("from elsewhere")); // reads on every platform
}

TEST_F(ClipboardBridgeTest, WithoutTheShellsPairNothingIsWrittenOrRead)
{
    RegisterInternalCall(lit::kClipboardSetterCall, nullptr);
    RegisterInternalCall(lit::kClipboardGetterCall, nullptr);
    Pasteboard::text = "unreachable";
    ClipboardBridge::SetText("lost");
    EXPECT_EQ(Pasteboard::setCalls, 0);
    EXPECT_EQ(ClipboardBridge::GetText(), std::nullopt);
}
} // namespace clipboardtests
