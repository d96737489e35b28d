// The picker plugin's entries: registered by name, and a request with missing texts answered as a
// failure to the bridge object rather than crashing.
#include "Plugins/ImagePickerPlugin.h"

#include "Platform/ImagePicker/ImagePicker.h"
#include "Runtime/Core/NativeSendMessage.h"
#include "Runtime/Mono/ScriptingClassTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The delivery lambdas below capture nothing, so what they record and the bridge they find have
// static storage.
std::vector<std::string> g_PickerAnswers;

TEST(ImagePickerPlugin, RegistersBothEntriesByNameAndAnswersMissingTextsWithAFailure)
{
    RegisterPickerInternalCalls();
    EXPECT_EQ(ResolveInternalCall(kPickerCall), reinterpret_cast<const void*>(&Picker));
    EXPECT_EQ(ResolveInternalCall(kPickerAvailableCall), reinterpret_cast<const void*>(&PickerIsAvailable));

    imagepicker::SetPickerFolder("");
    EXPECT_EQ(PickerIsAvailable(), 0);
    // Availability asks for a configured folder, not an existing one; the missing folder shows
    // only when a pick is made.
    imagepicker::SetPickerFolder("/nonexistent-orvex-folder");
    EXPECT_EQ(PickerIsAvailable(), 1);

    NativeMessageDelivery d;
    static int bridge = 0;
    d.findGameObject = [](const char* path) -> void* { return std::string(path) == kPickerReceiverObject ? &bridge : nullptr; };
    d.sendMessageToScripts = [](void*, const char* method, void* value) {
        g_PickerAnswers.push_back(std::string(method) + ":" + *static_cast<std::string*>(value));
        return true;
    };
    // The value made here is read by the send and deleted by releaseValue.
    d.newString = [](const char* utf8, int32_t length) -> void* { return new std::string(utf8, size_t(length)); };
    d.boxInt32 = [](int32_t) -> void* { return nullptr; };
    d.boxSingle = [](float) -> void* { return nullptr; };
    d.releaseValue = [](void* value) { delete static_cast<std::string*>(value); };
    SetNativeMessageDelivery(d);
    g_PickerAnswers.clear();
    Picker(nullptr, nullptr, 1024);
    Picker("Choose", "picked.png", 1024); // the folder does not exist
    // Answers wait in the queue, so nothing is recorded before this call.
    DeliverNativeSendMessages();
    // Put back before the assertions: a failing ASSERT_EQ leaves the test at once, and later tests
    // would find this delivery still installed.
    SetNativeMessageDelivery(NativeMessageDelivery());
    imagepicker::SetPickerFolder("");
    ASSERT_EQ(g_PickerAnswers.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so 0 means the answer
    // begins with "OnFailed:".
    for (const std::string& answer : g_PickerAnswers)
        EXPECT_EQ(answer.rfind(std::string(kPickerFailedMethod) + ":", 0), 0u) << answer;
}
} // namespace
