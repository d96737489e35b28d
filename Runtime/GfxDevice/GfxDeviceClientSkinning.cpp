// The client's GPU-skinning operations: pose buffers are proxies the render thread fills.
#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxCommands.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ThreadedGPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/ThreadedResourceProxies.h"
#include "Runtime/Memory/MemoryManager.h"

// Returns a proxy on both routes, never the device's own buffer. When serializing, the proxy comes
// back before the command that creates its device buffer need have run; passed through, the device
// buffer is made first, so a device that makes none leaves no proxy to free.
GPUSkinPoseBuffer* GfxDeviceClient::CreateSkinPoseBuffer()
{
    if (m_Serialize)
    {
        // The render thread's device decides too late for the caller: without the capability
        // the caller skins elsewhere rather than through a proxy that would stay empty.
        if (!GetGraphicsCapabilities().gl.hasGPUSkinning)
            return nullptr;
        ThreadedGPUSkinPoseBuffer* poses = ORVEX_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
        Writer().WriteCommand(kGfxCmd_CreateSkinPoseBuffer);
        // The cast to the base class writes the same pointer type as the delete and write
        // commands, which are given a GPUSkinPoseBuffer.
        Writer().WritePtr(static_cast<GPUSkinPoseBuffer*>(poses));
        Submit();
        return poses;
    }
    GPUSkinPoseBuffer* device = m_RealDevice != nullptr ? m_RealDevice->CreateSkinPoseBuffer() : nullptr;
    if (device == nullptr)
        return nullptr;
    ThreadedGPUSkinPoseBuffer* poses = ORVEX_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    poses->m_DeviceBuffer = device;
    return poses;
}

void GfxDeviceClient::DeleteSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    ThreadedGPUSkinPoseBuffer* poses = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    if (poses == nullptr)
        return;
    // The proxy is not deleted on this route, since commands queued earlier may still carry its
    // address.
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_DeleteSkinPoseBuffer);
        Writer().WritePtr(buffer);
        Submit();
        return;
    }
    // The device buffer goes first because the proxy holds the pointer to it.
    if (m_RealDevice != nullptr && poses->m_DeviceBuffer != nullptr)
        m_RealDevice->DeleteSkinPoseBuffer(poses->m_DeviceBuffer);
    ORVEX_DELETE(poses, kMemGfxThread);
}

// The request's release has to be called on each route: here when there is no proxy or no device
// buffer to take the poses, otherwise by the device that receives the request.
void GfxDeviceClient::WriteSkinPoses(GPUSkinPoseBuffer* buffer, const SkinningRequest& request)
{
    ThreadedGPUSkinPoseBuffer* poses = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    if (poses == nullptr)
    {
        if (request.release != nullptr)
            request.release(&request);
        return;
    }
    // Set on the caller's thread at once, so the proxy's bone count is right before the queued
    // command has run.
    poses->m_BoneCount = request.boneCount;
    if (m_Serialize)
    {
        // The request lives until the device consumes and releases it on the render thread.
        Writer().WriteCommand(kGfxCmd_WriteSkinPoses);
        Writer().WritePtr(buffer);
        Writer().WritePtr(&request);
        Submit();
        return;
    }
    if (m_RealDevice != nullptr && poses->m_DeviceBuffer != nullptr)
        m_RealDevice->WriteSkinPoses(poses->m_DeviceBuffer, request);
    else if (request.release != nullptr)
        request.release(&request);
}

void GfxDeviceClient::SkinVerticesOnGPU(const VertexStreamBinding& source, GfxBuffer* skinStream, GPUSkinPoseBuffer* poses, GfxBuffer* destination,
                                        int vertexCount, int bonesPerVertex, uint32_t channelFlags, bool flush)
{
    if (m_Serialize)
    {
        // The payload carries the proxies as they are, because their device buffers may not exist
        // yet at this point; they can be resolved when the command runs.
        SkinVerticesPayload p{};
        p.source = source;
        p.skinStream = skinStream;
        p.poses = poses;
        p.destination = destination;
        p.vertexCount = vertexCount;
        p.bonesPerVertex = bonesPerVertex;
        p.channelFlags = channelFlags;
        p.flush = flush ? 1 : 0;
        Writer().WriteCommand(kGfxCmd_SkinVerticesOnGPU);
        Writer().WriteRecord8(p);
        Submit();
        return;
    }
    const ThreadedGPUSkinPoseBuffer* proxy = static_cast<const ThreadedGPUSkinPoseBuffer*>(poses);
    if (m_RealDevice == nullptr || proxy == nullptr || proxy->m_DeviceBuffer == nullptr)
        return;
    // A copy keeps the caller's binding unchanged: the buffer is swapped for the device's, while
    // the rest, such as the stride, carries over.
    VertexStreamBinding real = source;
    real.buffer = DeviceBuffer(source.buffer);
    m_RealDevice->SkinVerticesOnGPU(real, DeviceBuffer(skinStream), proxy->m_DeviceBuffer, DeviceBuffer(destination), vertexCount, bonesPerVertex,
                                    channelFlags, flush);
}
