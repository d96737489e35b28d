/*
 * Checks how shader property sheets travel from a GfxDeviceClient to the device: by copy, as a
 * shared reference, inside a display list, and per draw. Each test installs a DrawRecordingDevice
 * through a factory hook, sets sheets on the client, waits with Finish, and reads the device's
 * list of sheets. Shared sheets are reference counted, so the tests also watch the count to see
 * that the client gives back what it takes. The threading mode outlives a client and is put back
 * to 0 after each one is deleted.
 */
#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/GfxDevice/ThreadedDisplayList.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
gfxtest::DrawRecordingDevice*& LastValuesDevice()
{
    static gfxtest::DrawRecordingDevice* device = nullptr;
    return device;
}
GfxDevice* MakeValuesDevice()
{
    LastValuesDevice() = new gfxtest::DrawRecordingDevice();
    return LastValuesDevice();
}

GfxDeviceClient* MakeValuesClient(uint32_t flags)
{
    // The hook is set just around the creation call, so the client gets a recording device and
    // later creations do not.
    GetGfxDeviceSetupServices().createMetalDevice = &MakeValuesDevice;
    GfxDeviceClient* client;
    {
        ConsoleCapture console;
        client = static_cast<GfxDeviceClient*>(CreateGfxDevice(kRendererMetal, flags));
    }
    GetGfxDeviceSetupServices().createMetalDevice = nullptr;
    return client;
}

// The caller owns one reference and releases it with the same kMemTempJobAlloc label. The array
// holds two four-component vectors, so index 7 is the last component of the second; a value of 3
// puts 6 there.
ShaderPropertySheet* MakeSheet(float value)
{
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempJobAlloc);
    sheet->SetFloat(FastPropertyName::IndexOf("_ClientValue"), value);
    float* colours = sheet->GetValues<float>(sheet->SetArray(FastPropertyName::IndexOf("_ClientColours"), kShaderPropVector, nullptr, 2));
    colours[7] = value * 2;
    return sheet;
}
} // namespace

TEST(ThreadedClientShaderValues, SheetsReachTheDeviceByCopyAndSharedThreadedAndPassedThrough)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
    };
    const Case cases[] = { { "threaded", kGfxCreateThreaded }, { "pass-through", 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GfxDeviceClient* client = MakeValuesClient(c.flags);
        ASSERT_NE(client, nullptr);
        ShaderPropertySheet* copied = MakeSheet(3.0f);
        ShaderPropertySheet* shared = MakeSheet(5.0f);
        ShaderPropertySheet empty;
        client->SetShaderValuesByCopy(*copied);
        copied->SetFloat(FastPropertyName::IndexOf("_ClientValue"), -1.0f); // after the call: not seen
        client->SetShaderValuesShared(*shared);
        // Empty sheets are dropped on both routes, so the device ends up with two entries rather
        // than four.
        client->SetShaderValuesByCopy(empty);
        client->SetShaderValuesShared(empty);
        client->Finish();

        gfxtest::DrawRecordingDevice& device = *LastValuesDevice();
        ASSERT_EQ(device.sheets.size(), 2u);
        const auto& byCopy = device.sheets[0];
        EXPECT_FALSE(byCopy.shared);
        EXPECT_FLOAT_EQ(byCopy.Values(FastPropertyName::IndexOf("_ClientValue").index)[0], 3.0f);
        EXPECT_EQ(byCopy.ArraySize(FastPropertyName::IndexOf("_ClientColours").index), 2);
        EXPECT_FLOAT_EQ(byCopy.Values(FastPropertyName::IndexOf("_ClientColours").index)[7], 6.0f);
        const auto& sharedCopy = device.sheets[1];
        EXPECT_TRUE(sharedCopy.shared);
        EXPECT_EQ(sharedCopy.address, shared); // the same sheet, not a copy
        EXPECT_FLOAT_EQ(sharedCopy.Values(FastPropertyName::IndexOf("_ClientValue").index)[0], 5.0f);
        // The render thread's reference is gone again; the caller's is the last.
        EXPECT_EQ(shared->GetRefCount(), 1);
        copied->Release(kMemTempJobAlloc);
        shared->Release(kMemTempJobAlloc);
        delete client;
        SetGfxThreadingMode(0);
    }
}

TEST(ThreadedClientShaderValues, ASharedSheetRecordedIntoAListTravelsByCopySoReplaysNeverReleaseIt)
{
    GfxDeviceClient* client = MakeValuesClient(kGfxCreateThreaded);
    ASSERT_NE(client, nullptr);
    ShaderPropertySheet* shared = MakeSheet(7.0f);
    ASSERT_TRUE(client->BeginRecording());
    client->SetShaderValuesShared(*shared);
    // The count is still 1 while recording: the list holds its own copy and no reference that a
    // second replay could release again.
    EXPECT_EQ(shared->GetRefCount(), 1);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client->EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    list->Call(nullptr);
    client->Finish();
    gfxtest::DrawRecordingDevice& device = *LastValuesDevice();
    ASSERT_EQ(device.sheets.size(), 2u); // run once at the end of the recording, once called
    for (const auto& sheet : device.sheets)
    {
        EXPECT_FALSE(sheet.shared);
        EXPECT_FLOAT_EQ(sheet.Values(FastPropertyName::IndexOf("_ClientValue").index)[0], 7.0f);
    }
    EXPECT_EQ(shared->GetRefCount(), 1);
    // The list goes before the client, with a Finish in between so that its queued work is done
    // when the sheet and the client are freed.
    list->Release(kMemGfxDevice);
    client->Finish();
    shared->Release(kMemTempJobAlloc);
    delete client;
    SetGfxThreadingMode(0);
}

TEST(ThreadedClientShaderValues, APerDrawSheetIsRecordedByCopyAndAnEmptyOneNotAtAll)
{
    for (uint32_t flags : { static_cast<uint32_t>(kGfxCreateThreaded), 0u })
    {
        SCOPED_TRACE(flags);
        GfxDeviceClient* client = MakeValuesClient(flags);
        ASSERT_NE(client, nullptr);
        DynamicPropertySheet perDraw;
        const float colour[4] = { 1, 2, 3, 4 };
        perDraw.SetVectorDeferred(FastPropertyName::IndexOf("_PerDrawColour"), colour);
        // The deferred vector joins the sheet at the commit, so this has to come before the sheet
        // is handed to the client.
        perDraw.CommitPendingProperties();
        client->SetPerDrawProperties(perDraw);
        // Clearing right after the call shows two things: the first set was copied, as component 2
        // still reads 3 on the device, and the now empty sheet adds no second entry.
        perDraw.Clear(true);
        client->SetPerDrawProperties(perDraw);
        client->Finish();
        gfxtest::DrawRecordingDevice& device = *LastValuesDevice();
        ASSERT_EQ(device.sheets.size(), 1u);
        EXPECT_FALSE(device.sheets[0].shared);
        EXPECT_FLOAT_EQ(device.sheets[0].Values(FastPropertyName::IndexOf("_PerDrawColour").index)[2], 3.0f);
        delete client;
        SetGfxThreadingMode(0);
    }
}
