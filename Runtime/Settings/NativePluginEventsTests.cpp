/*
 * Checks the order and the conditions under which the dispatcher calls global callbacks, device
 * hooks and plugin records. The recording callbacks append text to one shared vector, so a single
 * comparison covers what ran, with which arguments and in which order. The fixture empties the
 * vector, the plugin list and the hooks around each test, because all three outlive a test.
 */
#include "Runtime/Settings/NativePluginEvents.h"

#include "Runtime/Core/GlobalCallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nativepluginevents_tests
{
std::vector<std::string> s_Calls;
bool DeviceExists() { return true; }
void Prologue() { s_Calls.push_back("prologue"); }
void Epilogue() { s_Calls.push_back("epilogue"); }
void OnRender(int32_t id) { s_Calls.push_back("render " + std::to_string(id)); }
void OnDevice(void*, int32_t kind, int32_t event) { s_Calls.push_back("device " + std::to_string(kind) + " " + std::to_string(event)); }
void OnGlobalDeviceEvent(int32_t event) { s_Calls.push_back("global " + std::to_string(event)); }
// The unusual result -3 shows that the dispatcher hands a plugin's return value through unchanged;
// the written address shows that the out pointer arrived.
int32_t Definitions(void** out)
{
    *out = &s_Calls;
    return -3;
}

class NativePluginEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        ClearNativePlugins();
        SetNativePluginDeviceHooks(NativePluginDeviceHooks{ &DeviceExists, &Prologue, &Epilogue });
    }
    void TearDown() override
    {
        ClearNativePlugins();
        SetNativePluginDeviceHooks(NativePluginDeviceHooks());
    }
};
} // namespace nativepluginevents_tests

using namespace nativepluginevents_tests;

TEST_F(NativePluginEventsTest, DeviceEventsReachTheGlobalListAndThePlugins)
{
    GetGlobalCallbacks().gfxDeviceEvent.Register(&OnGlobalDeviceEvent);
    // No record is registered yet, so this adds just "global 0" and stores renderer 16.
    InvokeGfxDeviceEventCallbacks(nullptr, 16, kGfxDeviceEventInitialize);
    NativePluginRecord record;
    record.onGfxDeviceEvent = &OnDevice;
    RegisterNativePlugin(record);
    // Kind 8 differs from the stored 16, so the last check would notice a shutdown that overwrote
    // it.
    InvokeGfxDeviceEventCallbacks(nullptr, 8, kGfxDeviceEventShutdown);
    // The fixture does not reset the global callback list; left registered, this callback would go
    // on recording in later tests.
    GetGlobalCallbacks().gfxDeviceEvent.Unregister(&OnGlobalDeviceEvent);
    EXPECT_EQ((std::vector<std::string>{ "global 0", "global 1", "device 8 1" }), s_Calls);
    // Only an initialisation changes the remembered renderer.
    EXPECT_EQ(16, GetCurrentNativePluginRenderer());
}

TEST_F(NativePluginEventsTest, RenderEventsAreBracketedPerPlugin)
{
    InvokeRenderEventCallbacks(1); // no plugin: neither prologue nor epilogue
    EXPECT_TRUE(s_Calls.empty());
    NativePluginRecord withRender;
    withRender.onRenderEvent = &OnRender;
    // The empty record must add nothing: three entries are expected below, not a second bracket.
    RegisterNativePlugin(NativePluginRecord());
    RegisterNativePlugin(withRender);
    InvokeRenderEventCallbacks(7);
    EXPECT_EQ((std::vector<std::string>{ "prologue", "render 7", "epilogue" }), s_Calls);

    s_Calls.clear();
    SetNativePluginDeviceHooks(NativePluginDeviceHooks());
    InvokeRenderEventCallbacks(8); // no device
    EXPECT_TRUE(s_Calls.empty());
}

TEST_F(NativePluginEventsTest, AudioEffectDefinitionsByIndex)
{
    NativePluginRecord audio;
    audio.getAudioEffectDefinitions = &Definitions;
    RegisterNativePlugin(NativePluginRecord());
    RegisterNativePlugin(audio);
    // Its own address serves as a marker that differs from the address Definitions writes.
    void* untouched = &untouched;
    struct Case
    {
        int32_t index;
        int32_t expected;
        bool touches;
    };
    // With two records, 0 is the one without the function, 1 answers, 2 is one past the end and -1
    // lies below the range.
    const Case cases[] = { { 0, 0, false }, { 1, -3, true }, { 2, 0, false }, { -1, 0, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        void* out = untouched;
        EXPECT_EQ(c.expected, GetNativePluginAudioEffectDefinitions(c.index, &out));
        EXPECT_EQ(c.touches, out != untouched);
    }
    EXPECT_EQ(2, GetNativePluginCount());
}
