// GL's plugin event call, resolved by name with its parameter list.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"

#include <vector>

using namespace bindingstest;

namespace glbindingstests
{
// The callback is a plain function that receives only the event id, so what it saw has to be kept
// outside the test body.
std::vector<int> s_PluginEvents;
void RecordPluginEvent(int eventID) { s_PluginEvents.push_back(eventID); }
} // namespace glbindingstests

using namespace glbindingstests;

// Id 7 must arrive once when both device and callback are present, and not at all when either is
// null.
TEST(GLBindings, APluginEventRunsTheCallbackOnTheMainDevice)
{
    BindingsScope host;
    auto issue = Resolve<void(void*, int32_t)>("OrvexEngine.GL::IssuePluginEventInternal(System.IntPtr,System.Int32)");
    // The rows below replace the main device, so the one set before is kept and handed back at the
    // end.
    GfxDevice* previous = GetMainGfxDevice();
    gfxtest::NullGfxDeviceBase device;
    struct Case
    {
        bool withDevice;
        bool withCallback;
        std::vector<int> expected;
    };
    const Case kCases[] = {
        { true, true, { 7 } },
        { true, false, {} },  // no callback: nothing runs
        { false, true, {} },  // no device yet: nothing to run it on
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "device " << c.withDevice << " callback " << c.withCallback);
        // Emptied for each row, or the 7 recorded by the first would still be there in the next.
        s_PluginEvents.clear();
        SetMainGfxDevice(c.withDevice ? &device : nullptr);
        issue(c.withCallback ? reinterpret_cast<void*>(&RecordPluginEvent) : nullptr, 7);
        EXPECT_EQ(c.expected, s_PluginEvents);
    }
    gfxtest::GiveBackMainDevice(&device, previous);
}
