// Test support for the Metal back end: a device made the way device creation makes it, over
// a fresh in-memory Metal device, and helpers to look into recorded command buffers.
#pragma once

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace metaltesting
{
inline mtl::Device*& ShellDevice()
{
    static mtl::Device* device = nullptr;
    return device;
}
inline mtl::Device* ShellDeviceHook() { return ShellDevice(); }

// A Metal device with the texture ID map, made the way device creation makes it.
class MetalDeviceScope
{
public:
    // featureSets: the native device's answers to supportsFeatureSet: (empty: its defaults);
    // prepare: anything else to set on the native device. Both are read when the device's
    // capabilities are filled.
    explicit MetalDeviceScope(const std::vector<uint32_t>& featureSets = {}, void (*prepare)(mtl::Device&) = nullptr)
    {
        mtl::SetMetalEnabled(true);
        ShellDevice() = mtl::CreateSystemDefaultDevice();
        if (!featureSets.empty())
            ShellDevice()->SetSupportedFeatureSets(featureSets);
        if (prepare != nullptr)
            prepare(*ShellDevice());
        GetMetalShellServices().metalDevice = &ShellDeviceHook;
        if (GetTextureIdMapTable() == nullptr)
        {
            CreateTextureIdMap();
            m_OwnsMap = true;
        }
        ConsoleCapture console;
        m_Device = CreateGfxDeviceMetal();
    }
    ~MetalDeviceScope()
    {
        if (ShellDevice() != nullptr)
            ShellDevice()->HoldCompletion(false);
        if (m_Device != nullptr)
        {
            m_Device->~GfxDeviceMetal();
            FreeLabelled(m_Device, kMemGfxDevice);
        }
        // Misuse the platform's validation layer would report (open encoders at commit,
        // encoding after the end) is a fault of the back end.
        if (ShellDevice() != nullptr)
        {
            EXPECT_EQ(ShellDevice()->ValidationErrorCount(), 0u) << ShellDevice()->LastValidationError();
        }
        GetMetalShellServices().metalDevice = nullptr;
        mtl::SafeRelease(ShellDevice());
        ShellDevice() = nullptr;
        if (m_OwnsMap)
            DestroyTextureIdMap();
    }
    GfxDeviceMetal* operator->() const { return m_Device; }
    GfxDeviceMetal* Get() const { return m_Device; }
    mtl::Device* Native() const { return ShellDevice(); }

private:
    GfxDeviceMetal* m_Device = nullptr;
    bool m_OwnsMap = false;
};

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> v;
    for (int x : values)
        v.push_back(static_cast<uint8_t>(x));
    return v;
}

inline const mtl::CommandEncoder* LastEncoderOfKind(mtl::CommandBuffer* buffer, const char* kind)
{
    const mtl::CommandEncoder* found = nullptr;
    for (const mtl::CommandEncoder* e : buffer->Encoders())
        if (std::strcmp(e->Kind(), kind) == 0)
            found = e;
    return found;
}

inline int CountSelector(const mtl::CommandEncoder* encoder, const char* selector)
{
    int n = 0;
    for (const mtl::EncodedCommand& c : encoder->Commands())
        n += c.selector == selector ? 1 : 0;
    return n;
}
} // namespace metaltesting

