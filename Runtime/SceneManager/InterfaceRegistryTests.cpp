/*
 * Checks the interface registry through its public function tables: lookup by identifier, repeated
 * registration, and adding and removing device-event callbacks up to a full list. The registry,
 * the renderer identifier and the callback list are process-wide, so the callback test counts from
 * the list's starting size and removes what it added.
 */
#include "Runtime/SceneManager/InterfaceRegistry.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
void DeviceEventA(int32_t) {}
void DeviceEventB(int32_t) {}

TEST(InterfaceRegistry, GraphicsInterfaceIsFoundByItsIdentifierOnly)
{
    InterfaceRegistry* registry = GetInterfaceRegistry();
    EXPECT_EQ(static_cast<void*>(GetGraphicsInterface()), registry->GetInterfaceSplit(0x7CBA0A9CA4DDB544ULL, 0x8C5AD4926EB17B11ULL));
    // The same halves swapped must miss, which shows that their order counts.
    EXPECT_EQ(nullptr, registry->GetInterfaceSplit(0x8C5AD4926EB17B11ULL, 0x7CBA0A9CA4DDB544ULL));
    const InterfaceGUID guid{ kGraphicsInterfaceGUIDHigh, kGraphicsInterfaceGUIDLow };
    EXPECT_EQ(static_cast<void*>(GetGraphicsInterface()), registry->GetInterface(&guid));
}

TEST(InterfaceRegistry, TheFirstRegistrationStays)
{
    InterfaceRegistry* registry = GetInterfaceRegistry();
    int first = 0;
    int second = 0;
    // The registry stores these addresses without reading through them, so locals serve as
    // markers.
    registry->RegisterInterfaceSplit(0x1234, 0x5678, &first);
    registry->RegisterInterfaceSplit(0x1234, 0x5678, &second);
    EXPECT_EQ(&first, registry->GetInterfaceSplit(0x1234, 0x5678));
    EXPECT_EQ(nullptr, registry->GetInterfaceSplit(0x1234, 0x5679));
}

TEST(InterfaceRegistry, DeviceEventCallbacks)
{
    GraphicsInterface* graphics = GetGraphicsInterface();
    SetGraphicsRendererIdentifier(17);
    EXPECT_EQ(17, graphics->GetRenderer());
    CallbackList<int32_t>& list = GetGlobalCallbacks().gfxDeviceEvent;
    const uint32_t before = list.GetCount();
    graphics->UnregisterDeviceEventCallback(&DeviceEventB);
    EXPECT_EQ(before, list.GetCount()) << "unregistering an unknown callback changes nothing";
    graphics->RegisterDeviceEventCallback(&DeviceEventA);
    graphics->RegisterDeviceEventCallback(&DeviceEventB);
    EXPECT_EQ(before + 2, list.GetCount());
    graphics->UnregisterDeviceEventCallback(&DeviceEventA);
    ASSERT_EQ(before + 1, list.GetCount());
    // Removing A must close the gap: with 2 entries at the start, A sat at index 2 and B at 3, and
    // B is now expected at 2.
    EXPECT_EQ(reinterpret_cast<CallbackListBase::GenericFunction>(&DeviceEventB), list.GetEntry(before).function);
    graphics->UnregisterDeviceEventCallback(&DeviceEventB);

    // A full list refuses the next registration.
    const uint32_t room = kMaxCallback - list.GetCount();
    // The same function is added again and again: each duplicate takes a slot of its own, which is
    // how the list gets full.
    for (uint32_t i = 0; i < room; ++i)
        graphics->RegisterDeviceEventCallback(&DeviceEventA);
    {
        LogCapture log;
        graphics->RegisterDeviceEventCallback(&DeviceEventB);
        EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
    }
    EXPECT_EQ(static_cast<uint32_t>(kMaxCallback), list.GetCount());
    // One removal for each duplicate added brings the count back to its starting value.
    for (uint32_t i = 0; i < room; ++i)
        graphics->UnregisterDeviceEventCallback(&DeviceEventA);
    EXPECT_EQ(before, list.GetCount());
}
} // namespace
