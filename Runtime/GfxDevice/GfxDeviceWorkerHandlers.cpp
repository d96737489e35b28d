// What the worker does for each command id: reads the payload in the order the client wrote
// it, resolves client records to the device objects behind them, and calls the real device.
#include "Runtime/GfxDevice/GfxDeviceWorker.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/ThreadedGPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/ThreadedResourceProxies.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Data/VertexData.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

using namespace gfxpayload;

namespace gfxdeviceworkerhandlers_detail
{
// The fixed head of a chunk release command, read straight out of the stream. Four 32-bit words
// take 16 bytes and the handle the other 24. The vertex bytes follow it as a streamed block, then
// the index bytes when indexCount is above zero.
struct DynamicChunkHeader
{
    uint32_t stride, vertexCount, indexCount, renderMode;
    DynamicVBOChunkHandle handle;
};
// The struct is copied as raw bytes between client and worker, so its size is part of the command
// format. If the handle gained or lost a member, the build stops here instead of the reader
// falling out of step with the stream at run time.
static_assert(sizeof(DynamicChunkHeader) == 40, "the chunk header is 40 bytes");
// The fixed head of a chunk draw: 8 bytes of channel masks, an 8-byte declaration pointer, the
// 24-byte handle, then the range count with a padding word, 48 in all. The draw ranges lie
// directly after it.
struct DynamicDrawHeader
{
    uint32_t channelsUsed, channelsSupplied;
    void* declaration;
    DynamicVBOChunkHandle handle;
    int32_t rangeCount, pad;
};
static_assert(sizeof(DynamicDrawHeader) == 48, "the chunk draw header is 48 bytes");

// Callback handed to ScheduleGeometryJobs, so that the device can turn the client buffers named in
// the job instructions into its own. The second argument is the caller's context, which the
// handler passes as null.
GfxBuffer* ResolveJobBuffer(GfxBuffer* buffer, void*) { return DeviceBufferOf(buffer); }

// An unchecked cast of a pointer that travelled through the stream. Nothing verifies the type, so
// Record must be the type the client wrote for that command id; null stays null.
template<class Record>
Record* AsRecord(void* p)
{
    return static_cast<Record*>(p);
}
} // namespace gfxdeviceworkerhandlers_detail

using namespace gfxdeviceworkerhandlers_detail;

// Tells whether a list of count entries fits the fixed tables on the handlers' stacks: 0 to 16
// pass, while 17 or a negative count is logged and refused. It reads nothing from the stream, so a
// caller that gets false must still consume the listed entries itself, or the next command would
// be read from the middle of this payload.
bool GfxDeviceWorker::TableFits(int count, uint32_t id)
{
    if (count >= 0 && count <= kGfxWorkerMaxTableEntries)
        return true;
    char message[128];
    std::snprintf(message, sizeof(message), "Gfx command %d names %d entries, more than 16: skipped", static_cast<int>(id), count);
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
    return false;
}

// The commands of every draw (its states, matrix, textures, values and the draw itself) are
// looked up first, in a function with a small frame; the rest go through DispatchOther, whose
// frame holds what its largest handlers need.
bool GfxDeviceWorker::Dispatch(uint32_t id, GfxCommandReader& r)
{
    // Without a device no command here can run. Control then falls through to DispatchOther, which
    // still honours Quit and stops on the rest.
    if (m_Device != nullptr)
    {
        GfxDevice& d = *m_Device;
        switch (id)
        {
        case kGfxCmd_SetBlendState:
        {
            // The stream carries the client's record, and the device object is looked up only now.
            // The create command for that record ran earlier in the same order and stored
            // deviceState, so the client can use a state without waiting for its creation. A null
            // record passes a null state on to the device.
            auto* rec = AsRecord<ClientBlendState>(r.ReadPtr());
            d.SetBlendState(rec != nullptr ? rec->deviceState : nullptr);
            return true;
        }
        case kGfxCmd_SetDepthState:
        {
            auto* rec = AsRecord<ClientDepthState>(r.ReadPtr());
            d.SetDepthState(rec != nullptr ? rec->deviceState : nullptr);
            return true;
        }
        case kGfxCmd_SetStencilState:
        {
            auto* rec = AsRecord<ClientStencilState>(r.ReadPtr());
            const int32_t ref = r.ReadI32();
            d.SetStencilState(rec != nullptr ? rec->deviceState : nullptr, ref);
            return true;
        }
        case kGfxCmd_SetRasterState:
        {
            auto* rec = AsRecord<ClientRasterState>(r.ReadPtr());
            d.SetRasterState(rec != nullptr ? rec->deviceState : nullptr);
            return true;
        }
        case kGfxCmd_SetWorldMatrix: d.SetWorldMatrix(r.ReadRecord<Matrix4x4f>()); return true;
        case kGfxCmd_SetTextures:
        {
            const int32_t stage = r.ReadI32();
            // The count sizes the read that follows, so a negative one is taken as 0 both there
            // and in the call. Each binding is 12 bytes: three textures make a 36-byte block.
            const int32_t count = r.ReadI32();
            // Used where they lie in the stream (positions are multiples of 4).
            const void* bindings = r.ReadRecord(static_cast<uint32_t>(std::max(count, 0)) * 12u);
            d.SetTextures(static_cast<ShaderType>(stage), std::max(count, 0), static_cast<const GfxTextureBinding*>(bindings));
            return true;
        }
        case kGfxCmd_SetShaderValuesShared:
        {
            auto* sheet = static_cast<ShaderPropertySheet*>(r.ReadPtr());
            // The command carries a reference to the sheet, not a copy of it. That reference is
            // given back here, after the device call, since the release may be the one that frees
            // the sheet.
            if (sheet != nullptr)
            {
                d.SetShaderValuesShared(*sheet);
                sheet->Release(sheet->GetMemLabel());
            }
            return true;
        }
        case kGfxCmd_DrawBuffers:
        {
            // The fixed part gives the counts; after it lie streamCount vertex stream bindings and
            // then rangeCount draw ranges. They have to be read in that order whether or not the
            // draw takes place.
            const DrawBuffersPayload p = r.ReadRecord8<DrawBuffersPayload>();
            // A refused draw still returns true. With 20 streams, for example, all 20 bindings and
            // the ranges are stepped over, so the following command starts where it should and
            // only this draw is lost. A false return would mean that the command id is unknown.
            if (!TableFits(p.streamCount, id) || p.rangeCount < 0)
            {
                // The stream and range records still lie in the stream: consume them in step.
                for (int i = 0; i < p.streamCount; ++i)
                    r.ReadRecord8(sizeof(VertexStreamBinding));
                r.ReadRecord(static_cast<uint32_t>(std::max(p.rangeCount, 0)) * sizeof(DrawRange));
                return true;
            }
            // Only the entries the draw names are filled: the table is not cleared first.
            alignas(VertexStreamBinding) unsigned char tableBytes[sizeof(VertexStreamBinding) * kGfxWorkerMaxTableEntries];
            // The table is raw storage, so entries from streamCount on hold indeterminate bytes.
            // The device must be given streamCount with it and read no further.
            VertexStreamBinding* table = reinterpret_cast<VertexStreamBinding*>(tableBytes);
            for (int i = 0; i < p.streamCount; ++i)
            {
                // The binding is copied out before its buffer is replaced, so the swap from client
                // buffer to device buffer touches the local copy and leaves the stream's bytes as
                // they were written.
                VertexStreamBinding binding = r.ReadRecord8<VertexStreamBinding>();
                binding.buffer = DeviceBufferOf(binding.buffer);
                std::memcpy(static_cast<void*>(&table[i]), &binding, sizeof(binding));
            }
            // The ranges are not copied: the pointer leads into the stream and holds only while
            // this command's room has not been given back. If the read yields null, the call below
            // passes a range count of 0 to match.
            const auto* ranges = static_cast<const DrawRange*>(r.ReadRecord(static_cast<uint32_t>(p.rangeCount) * sizeof(DrawRange)));
            d.DrawBuffers(DeviceBufferOf(static_cast<GfxBuffer*>(p.indices)), table, p.streamCount, ranges, ranges != nullptr ? p.rangeCount : 0,
                          ResolveVertexDeclaration(static_cast<VertexDeclaration*>(p.declaration), d), p.channels);
            // Room goes back with the loop's count: a release per draw costs more than it frees.
            return true;
        }
        default: break;
        }
    }
    // Reached for ids outside the switch above and for a worker without a device. Nothing has been
    // read from the payload at this point, so DispatchOther starts at its first byte.
    return DispatchOther(id, r);
}

// The noinline attribute keeps the compiler from folding this function into Dispatch, which would
// put the large tables below into the stack frame that each draw command enters.
__attribute__((noinline)) bool GfxDeviceWorker::DispatchOther(uint32_t id, GfxCommandReader& r)
{
    // With no device, payloads cannot be carried out, and reading stops for good at the first
    // command other than Quit. True is returned because the failure has been dealt with by Stop;
    // false is kept for an unknown id.
    if (m_Device == nullptr)
    {
        if (id == kGfxCmd_Quit)
        {
            // The order used by the commands that the client waits on: finish with the payload,
            // give the room back, set the state, and signal last. Once the signal is out the
            // client may run on at once, so whatever it reads afterwards has to be in place
            // before.
            r.Release();
            m_QuitRequested = true;
            m_Acknowledge.Signal();
            return true;
        }
        ErrorString("Gfx command reached a worker without a device");
        Stop();
        return true;
    }
    GfxDevice& d = *m_Device;
    const bool haveDevice = true;
    switch (id)
    {
    // ---- Plain setters
    case kGfxCmd_InvalidateState: d.InvalidateState(); return true;
    case kGfxCmd_SetMaxBufferedFrames: d.SetMaxBufferedFrames(r.ReadI32()); return true;
    case kGfxCmd_Clear:
    {
        const ClearPayload p = r.ReadRecord<ClearPayload>();
        d.Clear(p.flags, p.color, p.depth, p.stencil);
        return true;
    }
    case kGfxCmd_SetInvertCulling: d.SetInvertCulling(r.ReadU32() != 0); return true;
    case kGfxCmd_SetCullModeOverride: d.SetCullModeOverride(r.ReadI32()); return true;
    case kGfxCmd_SetInvertProjectionMatrix: d.SetInvertProjectionMatrix(r.ReadU32() != 0); return true;
    case kGfxCmd_BlendBarrier: d.BlendBarrier(); return true;
    case kGfxCmd_CreateBlendState:
    {
        auto* rec = AsRecord<ClientBlendState>(r.ReadPtr());
        // The new device object is not sent back as a reply. It is left in the client's record,
        // where the matching Set command picks it up later in the stream, so no acknowledgement is
        // needed. The other three create commands below work the same way.
        rec->deviceState = d.CreateBlendState(rec->desc);
        return true;
    }
    case kGfxCmd_CreateDepthState:
    {
        auto* rec = AsRecord<ClientDepthState>(r.ReadPtr());
        rec->deviceState = d.CreateDepthState(rec->desc);
        return true;
    }
    case kGfxCmd_CreateStencilState:
    {
        auto* rec = AsRecord<ClientStencilState>(r.ReadPtr());
        rec->deviceState = d.CreateStencilState(rec->desc);
        return true;
    }
    case kGfxCmd_CreateRasterState:
    {
        auto* rec = AsRecord<ClientRasterState>(r.ReadPtr());
        rec->deviceState = d.CreateRasterState(rec->desc);
        return true;
    }
    case kGfxCmd_SetSRGBWrite: d.SetSRGBWrite(r.ReadU32() != 0); return true;
    case kGfxCmd_SetViewMatrix: d.SetViewMatrix(r.ReadRecord<Matrix4x4f>()); return true;
    case kGfxCmd_SetProjectionMatrix: d.SetProjectionMatrix(r.ReadRecord<Matrix4x4f>()); return true;
    case kGfxCmd_UpdateViewProjectionMatrix: d.UpdateViewProjectionMatrix(); return true;
    // This flag is read with ReadFlag8, while the neighbouring switches travel as 32-bit words.
    // The read width must match what the client wrote, so the two forms are not interchangeable.
    case kGfxCmd_SetOddNegativeScale: d.SetOddNegativeScale(r.ReadFlag8()); return true;
    case kGfxCmd_SetViewport: d.SetViewport(r.ReadRecord<RectInt>()); return true;
    case kGfxCmd_SetScissorRect: d.SetScissorRect(r.ReadRecord<RectInt>()); return true;
    case kGfxCmd_DisableScissor: d.DisableScissor(); return true;
    case kGfxCmd_SetTextureSampling:
    {
        const SamplingPayload p = r.ReadRecord<SamplingPayload>();
        d.SetTextureSampling(p.texture, static_cast<TextureDimension>(p.dim), static_cast<TextureFilterMode>(p.filter),
                             static_cast<TextureWrapMode>(p.WrapU()), static_cast<TextureWrapMode>(p.WrapV()), static_cast<TextureWrapMode>(p.WrapW()), p.aniso,
                             p.mipBias, p.hasMips != 0, static_cast<TextureColorSpace>(p.colorSpace), p.compareMode);
        r.Release();
        return true;
    }
    case kGfxCmd_SetShaderValuesByCopy:
    {
        const uint64_t size = r.ReadU64();
        // The size is tested while it is still 64 bits wide. After the cast below, 0x100000010
        // would have become 16 and passed. A sheet of exactly 1048576 bytes is accepted; one byte
        // more stops the replay, because the position of the next command can no longer be relied
        // on.
        if (size > kGfxMaxCopiedSheetBytes)
        {
            ErrorString("Gfx command SetShaderValuesByCopy names more bytes than a command holds: replay stops");
            Stop();
            return true;
        }
        const void* data = r.ReadData(static_cast<uint32_t>(size));
        // A view of the command's bytes, used before the stream moves on.
        ShaderPropertySheet sheet(kMemGfxThread);
        // The bytes have been consumed by the time they are parsed. A sheet that does not parse
        // therefore costs only this command, and reading goes on behind it.
        if (sheet.ReadFlat(data, static_cast<size_t>(size)))
            d.SetShaderValuesByCopy(sheet);
        else
            ErrorString("Gfx command SetShaderValuesByCopy carries no whole property sheet: skipped");
        return true;
    }
    case kGfxCmd_SetShadersMainThread:
    {
        // The record lists a program per shader type, and a size and value block follow only for
        // the types whose program is set. With programs for two types, two such blocks follow. The
        // entries of the other types stay null in all three tables.
        const ShadersPayload p = r.ReadRecord8<ShadersPayload>();
        GpuProgram* programs[kShaderTypeCount] = {};
        const ProgramParamLayout* parameters[kShaderTypeCount] = {};
        const uint8_t* values[kShaderTypeCount] = {};
        for (int s = 0; s < kShaderTypeCount; ++s)
        {
            // Nothing was written for a type without a program, so not even a size may be read for
            // it.
            if (p.programs[s] == nullptr)
                continue;
            // The size is checked before the block is read. Blocks of several types are held in
            // place at the same time, so no room may be given back until the device call below has
            // used them all.
            const uint32_t size = r.ReadU32();
            if (size > kGfxMaxCopiedSheetBytes)
            {
                ErrorString("Gfx command SetShadersMainThread names more bytes than a command holds: replay stops");
                Stop();
                return true;
            }
            // Used where they lie in the stream, before it moves on.
            values[s] = static_cast<const uint8_t*>(r.ReadData(size));
            programs[s] = p.programs[s];
            parameters[s] = p.parameters[s];
        }
        // The cast is valid only for a device that reports itself threadable. For another device
        // the blocks have still been consumed and the command has no effect.
        if (d.IsThreadable())
            static_cast<GfxThreadableDevice&>(d).SetShadersThreadable(programs, parameters, values);
        return true;
    }
    case kGfxCmd_ReleaseSubProgram: d.ReleaseSubProgram(static_cast<ShaderLab::SubProgram*>(r.ReadPtr())); return true;
    case kGfxCmd_WriteConstantBuffer:
    {
        const ConstantBufferPayload p = r.ReadRecord8<ConstantBufferPayload>();
        // A data block lies in the stream only when hasData is set. Otherwise the device is given
        // the size with a null pointer, and reading a block here would eat into the next command.
        const void* data = p.hasData ? r.ReadData(static_cast<uint32_t>(p.size)) : nullptr;
        d.WriteConstantBuffer(p.nameID, static_cast<int>(p.size), data);
        return true;
    }
    // ---- Geometry jobs and per-mesh dynamic batches. The client keeps the fence pool; here
    // the jobs are scheduled and ended on the real device with the buffers behind the records.
    case kGfxCmd_SubmitAllGeometryJobFences: d.FinishAllGeometryJobs(); return true;
    case kGfxCmd_SubmitGeometryJobFence: d.FinishGeometryJobFence(r.ReadU32()); return true;
    case kGfxCmd_StartGeometryJobs:
    {
        const auto function = reinterpret_cast<GeometryJobFunc>(r.ReadPtr());
        const uint32_t count = r.ReadU32();
        // The limit is tested before the vector is sized, so a damaged count cannot ask for a huge
        // allocation. 1024 instructions pass and 1025 stop the replay.
        if (count > kGfxWorkerMaxGeometryJobInstructions)
        {
            // The client never writes more; the records cannot be trusted to fit the stream.
            ErrorString("Gfx command StartGeometryJobs names more instructions than a command holds: replay stops");
            Stop();
            return true;
        }
        // The instructions are copied because the room is given back before the jobs are
        // scheduled; after that the client may write over the bytes in the stream. A count of 0
        // skips the read and schedules an empty list.
        std::vector<GeometryJobInstruction> instructions(count);
        if (count != 0)
            if (const void* records = r.ReadRecord8(count * static_cast<uint32_t>(sizeof(GeometryJobInstruction))))
                std::memcpy(instructions.data(), records, instructions.size() * sizeof(GeometryJobInstruction));
        r.Release();
        // The instructions still name client buffers. ResolveJobBuffer goes along so that the
        // device can swap each for the buffer behind it, and the null after it is that callback's
        // context.
        d.ScheduleGeometryJobs(function, instructions.data(), count, &ResolveJobBuffer, nullptr);
        return true;
    }
    case kGfxCmd_StartChunkGeometryJobs:
    {
        const auto function = reinterpret_cast<GeometryJobFunc>(r.ReadPtr());
        const auto release = reinterpret_cast<GeometryJobReleaseFunc>(r.ReadPtr());
        const auto post = reinterpret_cast<GeometryJobPostFunc>(r.ReadPtr());
        const uint32_t count = r.ReadU32();
        // Only the address of the job data array travels, not its contents. The array itself stays
        // in the memory the client pointed to.
        void** jobData = static_cast<void**>(r.ReadPtr());
        const auto topology = static_cast<PrimitiveTopology>(r.ReadU32());
        // The copy carries the identity the client gave the caller's handle, which the real
        // buffer keeps within its frame so that the later chunk draws find this chunk.
        DynamicVBOChunkHandle chunk = r.ReadRecord8<DynamicVBOChunkHandle>();
        r.Release();
        d.StartChunkGeometryJobs(function, release, post, jobData, count, topology, &chunk);
        return true;
    }
    case kGfxCmd_OpenDynamicBatch:
    {
        const OpenDynamicBatchPayload p = r.ReadRecord8<OpenDynamicBatchPayload>();
        // The client's counts are signed 64-bit values and the device takes unsigned 32-bit ones.
        // Clamping keeps a bad count from wrapping: -1 becomes 0 rather than four billion, and
        // 5000000000 becomes 4294967295.
        const auto clamp = [](int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 0xFFFFFFFF)); };
        d.OpenDynamicBatch(p.channelsUsed, p.channelsSupplied, p.stride, ResolveVertexDeclaration(static_cast<VertexDeclaration*>(p.declaration), d),
                           clamp(p.maxVertices), clamp(p.maxIndices), static_cast<PrimitiveTopology>(p.topology));
        return true;
    }
    case kGfxCmd_AddMeshToDynamicBatch:
    {
        const AddMeshPayload p = r.ReadRecord8<AddMeshPayload>();
        // The client streamed a copy of each stream its channels read (from the first vertex
        // on), then the indices: the copies are laid side by side as one view.
        const uint32_t sent = p.StreamsSent();
        std::vector<uint8_t> block;
        VertexStreamInfo streams[kMaxVertexStreams] = {};
        // The number of vertices that all sent streams can supply. It starts at the claimed count
        // and is lowered by any stream that holds fewer.
        uint32_t held = p.vertexCount;
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            if ((sent & (1u << s)) == 0)
                continue;
            const uint32_t size = r.ReadStreamedSize();
            // Each stream starts on a multiple of 16 within the block: after 100 bytes the next
            // begins at 112. Only offsets are remembered, because the resize below may move the
            // block and would leave earlier pointers dangling.
            const size_t at = (block.size() + 15) & ~size_t(15);
            block.resize(at + size);
            r.ReadStreamedChunks(block.data() + at, size, size);
            streams[s].offset = static_cast<uint32_t>(at);
            const uint32_t stride = p.vertices.streams[s].stride;
            streams[s].stride = static_cast<uint8_t>(stride);
            // Counts whole vertices only: 1000 bytes at a stride of 32 hold 31. A stride of 0
            // gives 0 instead of a division by zero, and the view then has no vertices.
            held = std::min(held, stride != 0 ? size / stride : 0u);
        }
        ChannelInfo channels[kShaderChannelCount];
        std::memcpy(channels, p.vertices.channels, sizeof(channels));
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            // The channel layout was copied from the payload, so it is checked against the streams
            // that really arrived. With a 32-byte stride, three 4-byte components at offset 24
            // would end at 36 and reach into the next vertex. Such a channel is blanked rather
            // than failing the mesh, and a valid one is entered in its stream's channel mask.
            ChannelInfo& ch = channels[c];
            // A channel must lie inside a stream that was sent.
            if (ch.dimension != 0 && (ch.stream >= kMaxVertexStreams || (sent & (1u << ch.stream)) == 0 ||
                                      ch.offset + ch.dimension * GetVertexFormatSize(ch.format) > streams[ch.stream].stride))
                ch = ChannelInfo{ 0, 0, 0, 0 };
            else if (ch.dimension != 0)
                streams[ch.stream].channelMask |= 1u << c;
        }
        // The view does not own its memory. The block and the vertices must both stay alive until
        // AddMeshToDynamicBatch has returned.
        VertexData vertices;
        vertices.InitView(block.data(), block.size(), held, channels, streams);
        std::vector<uint16_t> indices;
        if (p.indexCount != 0)
        {
            const uint32_t size = r.ReadStreamedSize();
            // The spare element gives an odd last byte somewhere to land. For 7 bytes there are 4
            // elements, room for 8 bytes, and the resize after the read trims them to the 3 whole
            // indices.
            indices.resize(size / 2 + 1);
            r.ReadStreamedChunks(indices.data(), size, static_cast<uint32_t>(indices.size() * 2));
            indices.resize(size / 2);
            // The copies start at the first vertex: the indices follow them.
            for (uint16_t& i : indices)
                i = static_cast<uint16_t>(i - p.firstVertex);
        }
        Matrix4x4f matrix;
        std::memcpy(matrix.GetPtr(), p.matrix, sizeof(p.matrix));
        // The index count is limited to what arrived: if the payload claims 600 indices but 1000
        // bytes came, 500 are used. A mesh without indices passes null.
        d.AddMeshToDynamicBatch(matrix, vertices, 0, p.vertexCount, p.indexCount != 0 ? indices.data() : nullptr,
                                std::min<uint32_t>(p.indexCount, static_cast<uint32_t>(indices.size())), p.transformFlags, p.channelFlags);
        return true;
    }
    case kGfxCmd_CloseDynamicBatch: d.CloseDynamicBatch(r.ReadU32()); r.Release(); return true;
    case kGfxCmd_CountShaderPass: d.CountShaderPass(); return true;
    case kGfxCmd_ReleaseSharedObject:
    {
        // The object is let go at this point of the stream, so commands written before this one
        // have already run when the device receives it.
        auto* object = static_cast<ThreadSharedObject*>(r.ReadPtr());
        d.ReleaseSharedObject(object);
        return true;
    }
    case kGfxCmd_ReleaseTextureDataRef: d.ReleaseTextureDataRef(static_cast<ThreadSharedObject*>(r.ReadPtr())); return true;
    case kGfxCmd_ReleaseRenderLoopArgument: d.ReleaseRenderLoopArgument(static_cast<ThreadSharedObject*>(r.ReadPtr())); return true;

    // ---- Render surfaces
    case kGfxCmd_CreateColorSurfaceOnDevice:
    case kGfxCmd_CreateDepthSurfaceOnDevice:
    {
        // Colour and depth creation share one payload, and only the meaning of the format word
        // differs. All three parts are read before the record is tested, so a refused creation
        // still leaves the stream in step.
        ClientSurfaceRecord* rec = AsRecord<ClientSurfaceRecord>(r.ReadPtr());
        const int32_t format = r.ReadI32();
        const RenderSurfaceBase common = r.ReadRecord<RenderSurfaceBase>();
        // Without a device surface there is nothing to create into. The client's own record, if
        // there is one, is marked so that the failure can be seen from there.
        if (rec == nullptr || rec->deviceSurface == nullptr)
        {
            if (rec != nullptr)
                rec->common.flags |= kSurfaceCreateNeverUsed;
            return true;
        }
        *rec->deviceSurface = common;
        // The device surface has just received the client's common fields, since the device reads
        // its description from there. That assignment has to come before the create call.
        const bool ok = id == kGfxCmd_CreateColorSurfaceOnDevice ? d.CreateColorSurfaceOnDevice(rec->deviceSurface, format)
                                                                 : d.CreateDepthSurfaceOnDevice(rec->deviceSurface, static_cast<DepthBufferFormat>(format));
        if (!ok)
        {
            // A failure is noted on both sides: on the device surface, which later commands
            // resolve to, and on the client's record.
            rec->deviceSurface->flags |= kSurfaceCreateNeverUsed;
            rec->common.flags |= kSurfaceCreateNeverUsed;
        }
        return true;
    }
    case kGfxCmd_AliasSurfaceOnDevice:
    {
        ClientSurfaceRecord* rec = AsRecord<ClientSurfaceRecord>(r.ReadPtr());
        const int32_t previous = r.ReadI32();
        const RenderSurfaceBase common = r.ReadRecord<RenderSurfaceBase>();
        if (rec != nullptr && rec->deviceSurface != nullptr)
        {
            *rec->deviceSurface = common;
            d.AliasSurfaceOnDevice(rec->deviceSurface, previous);
        }
        return true;
    }
    case kGfxCmd_DestroySurfaceOnDevice:
    {
        // DeviceSurfaceOf turns the client's surface into the device's. The result may be null,
        // for instance when the record never received a device surface, and the command is then
        // passed over.
        RenderSurfaceBase* s = DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(r.ReadPtr()));
        if (s != nullptr)
            d.DestroySurfaceOnDevice(s);
        return true;
    }
    case kGfxCmd_DiscardContents:
    {
        RenderSurfaceBase* s = DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(r.ReadPtr()));
        if (s != nullptr)
            d.DiscardContents(s);
        return true;
    }
    case kGfxCmd_ApplyRenderTargets:
    {
        RenderTargetBinding binding = r.ReadRecord8<RenderTargetBinding>();
        // The count indexes the fixed colour array, so it is held between 0 and
        // kMaxSupportedRenderTargets. The clamp bounds only this loop; binding.colorCount itself
        // is passed on as it came.
        const int count = std::clamp(binding.colorCount, 0, static_cast<int>(kMaxSupportedRenderTargets));
        for (int i = 0; i < count; ++i)
        {
            // A colour target that has no device surface is replaced by the device's current back
            // buffer, and depth is treated likewise below. The lookup is made when the command
            // runs, so it gives the back buffer current at this point of the stream.
            RenderSurfaceBase* s = DeviceSurfaceOf(binding.color[i]);
            binding.color[i] = s != nullptr ? s : d.GetBackBufferColor();
        }
        RenderSurfaceBase* depth = DeviceSurfaceOf(binding.depth);
        binding.depth = depth != nullptr ? depth : d.GetBackBufferDepth();
        d.SetRenderTargets(binding);
        r.Release();
        return true;
    }
    case kGfxCmd_ResolveColorTarget:
    {
        // The two pointers are read in separate statements on purpose. C++ does not fix the order
        // in which function arguments are evaluated, so two reads inside one call could swap
        // source and destination.
        RenderSurfaceBase* a = DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(r.ReadPtr()));
        RenderSurfaceBase* b = DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(r.ReadPtr()));
        d.ResolveColorTarget(a, b);
        return true;
    }
    case kGfxCmd_CopyDepthToTexture:
    {
        const SurfacePairPayload p = r.ReadRecord8<SurfacePairPayload>();
        d.CopyDepthToTexture(DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(p.first)), DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(p.second)));
        return true;
    }
    case kGfxCmd_SetBackBufferSurfaces:
    {
        RenderSurfaceBase* a = DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(r.ReadPtr()));
        RenderSurfaceBase* b = DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(r.ReadPtr()));
        d.SetBackBufferSurfaces(a, b);
        r.Release();
        return true;
    }
    case kGfxCmd_SetSurfaceFlags:
    {
        const SurfaceFlagsPayload p = r.ReadRecord8<SurfaceFlagsPayload>();
        if (RenderSurfaceBase* s = DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(p.surface)))
            d.SetSurfaceFlags(s, p.flags);
        return true;
    }
    case kGfxCmd_GenerateMips:
    {
        if (RenderSurfaceBase* s = DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(r.ReadPtr())))
            d.GenerateMips(s);
        return true;
    }
    case kGfxCmd_AllocSurfaceRecord:
    {
        ClientSurfaceRecord* rec = AsRecord<ClientSurfaceRecord>(r.ReadPtr());
        const bool color = r.ReadFlag8();
        // Gives the client's record its device surface. The create and alias commands write
        // through that pointer, so this command must come before them in the stream.
        if (rec != nullptr)
            rec->deviceSurface = d.AllocSurfaceRecord(color);
        return true;
    }
    case kGfxCmd_CopySurfaceRecord:
    {
        RenderSurfaceBase* a = DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(r.ReadPtr()));
        RenderSurfaceBase* b = DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(r.ReadPtr()));
        if (a != nullptr && b != nullptr)
            d.CopySurfaceRecord(a, b);
        return true;
    }
    case kGfxCmd_FreeSurfaceRecord:
    {
        // The device surface is looked up through the client's record, so it is freed first and
        // the record after it. The record is freed here and not by the client, because commands
        // earlier in the stream may still have named it.
        RenderSurfaceBase* rec = static_cast<RenderSurfaceBase*>(r.ReadPtr());
        if (RenderSurfaceBase* s = DeviceSurfaceOf(rec))
            d.FreeSurfaceRecord(s);
        if (rec != nullptr)
            FreeLabelled(rec, kMemGfxThread);
        return true;
    }
    case kGfxCmd_CopyFramebufferToTexture:
    {
        const CopyFramebufferPayload p = r.ReadRecord8<CopyFramebufferPayload>();
        d.CopyFramebufferToTexture(DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(p.color)), DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(p.depth)), p.x,
                                   p.y, p.width, p.height);
        r.Release();
        return true;
    }

    // ---- Textures
    case kGfxCmd_AdoptNativeTexture:
    {
        const AdoptNativePayload p = r.ReadRecord8<AdoptNativePayload>();
        // The native handle travels as an integer. It is widened to pointer size before the cast,
        // so that it reaches the device as a plain pointer value.
        d.AdoptNativeTexture(p.texture, reinterpret_cast<void*>(static_cast<intptr_t>(p.native)), static_cast<TextureDimension>(p.dim));
        r.Release();
        return true;
    }
    case kGfxCmd_ReleaseNativeTexture: d.ReleaseNativeTexture(r.ReadI32()); r.Release(); return true;
    case kGfxCmd_UploadTexture2D:
    {
        int32_t w[10];
        std::memcpy(w, r.ReadRecord(sizeof(w)), sizeof(w));
        // The third word is the byte count, and bit 0 of the upload flags says whether the data
        // was sent by reference or as a copy in the stream. Both must agree with what the client
        // wrote, since they decide how much is consumed.
        const void* data = ReadBulkData(r, static_cast<uint32_t>(w[2]), (w[7] & 1) != 0);
        d.UploadTexture2D(w[0], static_cast<TextureDimension>(w[1]), static_cast<const uint8_t*>(data), static_cast<uint32_t>(w[2]), w[3], w[4], w[5], w[6],
                          static_cast<uint32_t>(w[7]), w[8], static_cast<TextureColorSpace>(w[9]));
        // The pixels may lie in the upload scratch, so it is freed only after the device call has
        // returned. Freeing it here also keeps one large texture from holding that memory for the
        // rest of the run. The other texture uploads follow the same order.
        FreeUploadScratch();
        return true;
    }
    case kGfxCmd_UploadTextureRegion2D:
    {
        int32_t w[9];
        std::memcpy(w, r.ReadRecord(sizeof(w)), sizeof(w));
        // A region has no by-reference form: the last argument is a fixed false, and no flags word
        // is looked at.
        const void* data = ReadBulkData(r, static_cast<uint32_t>(w[1]), false);
        d.UploadTextureRegion2D(w[0], static_cast<const uint8_t*>(data), static_cast<uint32_t>(w[1]), w[2], w[3], w[4], w[5], w[6], w[7],
                                static_cast<TextureColorSpace>(w[8]));
        FreeUploadScratch();
        return true;
    }
    case kGfxCmd_UploadTextureCube:
    {
        int32_t w[8];
        std::memcpy(w, r.ReadRecord(sizeof(w)), sizeof(w));
        // The word positions differ between the upload commands. Here the bytes to read are word 2
        // and the flags word 6, while the 3D upload below uses words 1 and 7.
        const void* data = ReadBulkData(r, static_cast<uint32_t>(w[2]), (w[6] & 1) != 0);
        d.UploadTextureCube(w[0], static_cast<const uint8_t*>(data), static_cast<uint32_t>(w[1]), static_cast<uint32_t>(w[2]), w[3], w[4], w[5],
                            static_cast<uint32_t>(w[6]), static_cast<TextureColorSpace>(w[7]));
        FreeUploadScratch();
        return true;
    }
    case kGfxCmd_UploadTexture3D:
    {
        int32_t w[8];
        std::memcpy(w, r.ReadRecord(sizeof(w)), sizeof(w));
        const void* data = ReadBulkData(r, static_cast<uint32_t>(w[1]), (w[7] & 1) != 0);
        d.UploadTexture3D(w[0], static_cast<const uint8_t*>(data), static_cast<uint32_t>(w[1]), w[2], w[3], w[4], w[5], w[6], static_cast<uint32_t>(w[7]));
        FreeUploadScratch();
        return true;
    }
    case kGfxCmd_UploadTexture2DArray:
    {
        const ArrayUploadPayload p = r.ReadRecord8<ArrayUploadPayload>();
        // The elements lie one after another, so the block is their size times their number: 8
        // elements of 65536 bytes make 524288. The product is formed in 64 bits, and a negative
        // depth counts as 0.
        const uint64_t total = static_cast<uint64_t>(p.elementSize) * static_cast<uint64_t>(std::max(p.depth, 0));
        const void* data = ReadBulkData(r, static_cast<uint32_t>(total), (p.uploadFlags & 1) != 0);
        d.UploadTexture2DArray(p.texture, static_cast<const uint8_t*>(data), static_cast<size_t>(p.elementSize), p.width, p.height, p.depth, p.format,
                               p.mipCount, static_cast<uint32_t>(p.uploadFlags), static_cast<TextureColorSpace>(p.colorSpace));
        FreeUploadScratch();
        return true;
    }
    case kGfxCmd_UploadTextureCubeArray:
    {
        const CubeArrayUploadPayload p = r.ReadRecord8<CubeArrayUploadPayload>();
        // The stored size is that of one face, so it is multiplied by the cubes and by six: two
        // cubes with 16384-byte faces make 196608 bytes.
        const uint64_t total = static_cast<uint64_t>(p.faceSize) * static_cast<uint64_t>(std::max(p.cubeCount, 0)) * 6u;
        const void* data = ReadBulkData(r, static_cast<uint32_t>(total), (p.uploadFlags & 1) != 0);
        d.UploadTextureCubeArray(p.texture, static_cast<const uint8_t*>(data), static_cast<size_t>(p.faceSize), p.width, p.cubeCount, p.format, p.mipCount,
                                 static_cast<uint32_t>(p.uploadFlags), static_cast<TextureColorSpace>(p.colorSpace));
        FreeUploadScratch();
        return true;
    }
    case kGfxCmd_DeleteTexture: d.DeleteTexture(r.ReadI32()); return true;
    case kGfxCmd_CreateSparseTexture:
    {
        const SparsePayload p = r.ReadRecord8<SparsePayload>();
        // The tile size starts as 1 by 1, which is what the client receives if the device leaves
        // the values alone. The result is stored before the acknowledgement, so the waiting client
        // finds it when it wakes.
        int32_t tile[2] = { 1, 1 };
        d.CreateSparseTexture(p.texture, p.width, p.height, p.format, p.mipCount, &tile[0], &tile[1]);
        if (p.result != nullptr)
            std::memcpy(p.result, tile, sizeof(tile));
        r.Release();
        m_Acknowledge.Signal();
        return true;
    }
    case kGfxCmd_UploadSparseTextureTile:
    {
        int32_t w[6];
        std::memcpy(w, r.ReadRecord(sizeof(w)), sizeof(w));
        // A size of 0 means that no data was written. The device then receives a null pointer with
        // size 0, and nothing is read from the stream.
        const void* data = w[4] != 0 ? ReadBulkData(r, static_cast<uint32_t>(w[4]), false) : nullptr;
        d.UploadSparseTextureTile(w[0], w[1], w[2], w[3], static_cast<const uint8_t*>(data), static_cast<uint32_t>(w[4]), w[5]);
        FreeUploadScratch();
        return true;
    }
    case kGfxCmd_CopyTexture:
    {
        int32_t w[2];
        std::memcpy(w, r.ReadRecord(sizeof(w)), sizeof(w));
        d.CopyTexture(w[0], w[1]);
        return true;
    }
    case kGfxCmd_CopyTextureElement:
    {
        const CopyElementPayload p = r.ReadRecord<CopyElementPayload>();
        d.CopyTextureElement(p.source, p.sourceElement, p.sourceMip, p.destination, p.destinationElement, p.destinationMip);
        return true;
    }
    case kGfxCmd_CopyTextureRegion:
    {
        const CopyRegionPayload p = r.ReadRecord<CopyRegionPayload>();
        d.CopyTextureRegion(p.source, p.sourceElement, p.sourceMip, p.sourceX, p.sourceY, p.width, p.height, p.destination, p.destinationElement,
                            p.destinationMip, p.destinationX, p.destinationY);
        return true;
    }

    // ---- Frames, fences and ownership
    case kGfxCmd_BeginFrame: d.BeginFrame(); return true;
    case kGfxCmd_EndFrame: d.EndFrame(); return true;
    case kGfxCmd_PresentFrameWithArgument:
    {
        const PresentPayload p = r.ReadRecord<PresentPayload>();
        // The payload is a local copy, so the room can go back before the present, which may block
        // for a while. The client can keep writing commands in the meantime.
        r.Release();
        // The value -1 stands for a present without an argument; other values are handed to the
        // device.
        if (p.param == -1)
            d.PresentFrame();
        else
            d.PresentFrameWithArgument(p.param);
        // Only bit 0 is tested, and the present semaphore is signalled only when it is set. A
        // client that waits on the semaphore must have set this bit in the same command.
        if (p.nothingPending & 1)
            m_PresentDone.Signal();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // The count is the client's own number for this present, stored as sent and not
        // incremented here. The release store pairs with the acquire load in
        // GetPresentedFrameCount, so whoever sees the number also sees the work done before it.
        m_PresentedFrames.store(p.presentCount, std::memory_order_release);
        return true;
    }
    case kGfxCmd_TryRecoverDevice:
    {
        bool* result = static_cast<bool*>(r.ReadPtr());
        const bool ok = d.TryRecoverDevice();
        // The answer goes into the client's memory before the signal. The client has to keep that
        // variable alive until it has been acknowledged.
        if (result != nullptr)
            *result = ok;
        r.Release();
        m_Acknowledge.Signal();
        return true;
    }
    case kGfxCmd_Flush: d.Flush(); r.Release(); return true;
    case kGfxCmd_Finish:
        // The device finishes first and the acknowledgement comes last, so a client that wakes
        // from it knows that the device's Finish has returned.
        d.Finish();
        r.Release();
        m_Acknowledge.Signal();
        return true;
    case kGfxCmd_AddCpuFence:
    {
        r.Release();
        // The passed-fence counter steps by one and leaves out 0: after 4294967295 the sum wraps
        // to 0 and becomes 1. A relaxed load is enough because the handlers run on one thread at a
        // time.
        uint32_t next = m_PassedFence.load(std::memory_order_relaxed) + 1;
        if (next == 0)
            next = 1;
        // The counter is published before the semaphore is signalled. In the other order, a woken
        // client could still read the old value and go back to waiting with no further signal due.
        m_PassedFence.store(next, std::memory_order_release);
        m_FencePassed.Signal();
        return true;
    }
    // The command names tell the client's side: when the client gives the device up, the worker
    // takes it, and the reverse holds for the next command. The client gave it up before this ran,
    // so the two do not hold it together.
    case kGfxCmd_GiveUpDeviceOwnership:
        r.Release();
        if (haveDevice)
            d.TakeDeviceOwnership();
        SetExecutingThread();
        m_OwnsDevice = true; // before the acknowledgement: the client may read it at once
        m_Acknowledge.Signal();
        return true;
    case kGfxCmd_TakeDeviceOwnership:
        r.Release();
        // The worker lets go of the device and clears its flag before it signals. The client takes
        // the device once it is woken, so an earlier signal would let both hold it at the same
        // time.
        if (haveDevice)
            d.GiveUpDeviceOwnership();
        m_OwnsDevice = false;
        m_Acknowledge.Signal();
        return true;
    case kGfxCmd_Quit:
        r.Release();
        // The flag only records the request and is left for others to test through
        // IsQuitRequested. This command itself returns like any other.
        m_QuitRequested = true;
        m_Acknowledge.Signal();
        return true;

    // ---- Immediate mode and readback
    case kGfxCmd_ImmVertex:
    {
        const float* v = static_cast<const float*>(r.ReadRecord(12));
        float c[3];
        // The three floats, 12 bytes, are copied out of the stream with memcpy before use. The
        // immediate-mode commands below do the same, with 16 bytes for the four colour components.
        std::memcpy(c, v, sizeof(c));
        d.ImmVertex(c[0], c[1], c[2]);
        return true;
    }
    case kGfxCmd_ImmNormal:
    {
        float c[3];
        std::memcpy(c, r.ReadRecord(12), sizeof(c));
        d.ImmNormal(c[0], c[1], c[2]);
        return true;
    }
    case kGfxCmd_ImmColor:
    {
        float c[4];
        std::memcpy(c, r.ReadRecord(16), sizeof(c));
        d.ImmColor(c[0], c[1], c[2], c[3]);
        return true;
    }
    case kGfxCmd_ImmTexCoordAll:
    {
        float c[3];
        std::memcpy(c, r.ReadRecord(12), sizeof(c));
        d.ImmTexCoordAll(c[0], c[1], c[2]);
        return true;
    }
    case kGfxCmd_ImmTexCoord:
    {
        const ImmTexCoordPayload p = r.ReadRecord<ImmTexCoordPayload>();
        d.ImmTexCoord(p.unit, p.x, p.y, p.z);
        return true;
    }
    case kGfxCmd_ImmBegin:
    {
        int32_t w[2];
        std::memcpy(w, r.ReadRecord(sizeof(w)), sizeof(w));
        d.ImmBegin(static_cast<PrimitiveTopology>(w[0]), static_cast<uint32_t>(w[1]));
        return true;
    }
    case kGfxCmd_ImmEnd: d.ImmEnd(); r.Release(); return true;
    case kGfxCmd_CaptureScreenshot:
    {
        const ScreenshotPayload p = r.ReadRecord8<ScreenshotPayload>();
        const bool ok = d.CaptureScreenshot(p.x, p.y, p.width, p.height, p.destination);
        // The pixels and the result flag are written into client memory, so the client must wait
        // for the acknowledgement before it reads or frees either of them.
        if (p.result != nullptr)
            *p.result = ok;
        r.Release();
        m_Acknowledge.Signal();
        return true;
    }
    case kGfxCmd_ReadPixelsToImage:
    {
        const ReadPixelsPayload p = r.ReadRecord8<ReadPixelsPayload>();
        // A null image gives a result of false without calling the device. The acknowledgement is
        // sent in that case too; otherwise the client would wait forever.
        const bool ok = p.image != nullptr && d.ReadPixelsToImage(*p.image, p.left, p.bottom, p.width, p.height, p.destX, p.destY);
        if (p.result != nullptr)
            *p.result = ok;
        r.Release();
        m_Acknowledge.Signal();
        return true;
    }
    case kGfxCmd_SetActiveContext:
    {
        void* context = r.ReadPtr();
        ClientSurfaceRecord* color = AsRecord<ClientSurfaceRecord>(r.ReadPtr());
        ClientSurfaceRecord* depth = AsRecord<ClientSurfaceRecord>(r.ReadPtr());
        // The context is switched first, because the back buffer surfaces asked for below are
        // those of the context now active. The client's two records are pointed at them before the
        // acknowledgement, so surfaces resolved through these records lead to the new context.
        d.SetActiveContext(context);
        if (color != nullptr)
            color->deviceSurface = d.GetBackBufferColor();
        if (depth != nullptr)
            depth->deviceSurface = d.GetBackBufferDepth();
        r.Release();
        m_Acknowledge.Signal();
        return true;
    }

    // ---- Statistics and names
    case kGfxCmd_ResetFrameStats: d.ResetFrameStats(); return true;
    case kGfxCmd_StartFrameTiming:
        // The qualified name calls the base class's own version even where the real device
        // overrides it.
        d.GfxDevice::StartFrameTiming();
        // Notes how long the reader has been blocked so far. On stop, the growth since then is
        // taken off the render time: with 5.000 seconds here and 5.004 later, 0.004 seconds of
        // waiting are left out.
        m_ReaderWaitBaseline = r.Stream().GetReaderBlockedSeconds();
        return true;
    case kGfxCmd_StopFrameTiming:
        d.GfxDevice::StopFrameTiming();
        // The render thread's time leaves out time spent waiting for commands.
        d.GetFrameStats().m_RenderTime -= static_cast<float>(r.Stream().GetReaderBlockedSeconds() - m_ReaderWaitBaseline);
        return true;
    case kGfxCmd_SaveStatsSnapshot: d.SaveStatsSnapshot(); return true;
    case kGfxCmd_RestoreStatsSnapshot: d.RestoreStatsSnapshot(); return true;
    case kGfxCmd_PullWorkerStats:
    {
        // The snapshot is replaced under the lock, so another thread that copies it under the same
        // lock gets one frame's figures and not a mixture of two.
        std::lock_guard<std::mutex> lock(m_StatsLock);
        m_StatsSnapshot = d.GetFrameStats();
        return true;
    }
    case kGfxCmd_SetGlobalDepthBias:
    {
        const float bias = r.ReadF32();
        const float slope = r.ReadF32();
        d.SetGlobalDepthBias(bias, slope);
        return true;
    }
    case kGfxCmd_SetWireframe: d.SetWireframe(r.ReadU32() != 0); return true;
    case kGfxCmd_SetTextureName:
    {
        int32_t w[2];
        std::memcpy(w, r.ReadRecord(sizeof(w)), sizeof(w));
        const char* name = static_cast<const char*>(r.ReadData(static_cast<uint32_t>(w[1])));
        // The stated length includes the closing zero: "abc" is sent with a length of 4. A name
        // whose last byte is not zero is dropped, since the device would read past its end. The
        // length is also tested before the index, so 0 does not look at the byte before the name.
        if (name != nullptr && w[1] > 0 && name[w[1] - 1] == 0)
            d.SetTextureName(w[0], name);
        return true;
    }
    case kGfxCmd_SetRenderSurfaceName:
    case kGfxCmd_SetBufferName:
    case kGfxCmd_SetGpuProgramName:
    {
        // Three commands share this layout and differ only in what the object pointer means.
        // Surfaces and buffers are client records that need resolving, while a GPU program pointer
        // is passed on as it is.
        const NamePayload p = r.ReadRecord8<NamePayload>();
        const char* name = static_cast<const char*>(r.ReadData(p.n));
        if (name == nullptr || p.n == 0 || name[p.n - 1] != 0)
            return true;
        if (id == kGfxCmd_SetRenderSurfaceName)
            d.SetRenderSurfaceName(DeviceSurfaceOf(static_cast<RenderSurfaceBase*>(const_cast<void*>(p.object))), name);
        else if (id == kGfxCmd_SetBufferName)
            d.SetBufferName(DeviceBufferOf(static_cast<GfxBuffer*>(const_cast<void*>(p.object))), name);
        else
            d.SetGpuProgramName(static_cast<GpuProgram*>(const_cast<void*>(p.object)), name);
        return true;
    }

    // ---- Buffers and draws
    case kGfxCmd_CreateSkinPoseBuffer:
    {
        // The pointer travelled as a pointer to the base class, so it is cast back to that type
        // first and only then to the derived one. Casting from void* straight to the derived class
        // would give a wrong address if the base did not lie at its start.
        ThreadedGPUSkinPoseBuffer* poses = static_cast<ThreadedGPUSkinPoseBuffer*>(static_cast<GPUSkinPoseBuffer*>(r.ReadPtr()));
        poses->m_DeviceBuffer = d.CreateSkinPoseBuffer();
        r.Release();
        return true;
    }
    case kGfxCmd_DeleteSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* poses = static_cast<ThreadedGPUSkinPoseBuffer*>(static_cast<GPUSkinPoseBuffer*>(r.ReadPtr()));
        // The device's buffer goes first, while the wrapper that holds its pointer still exists.
        // The wrapper is freed on this side because earlier commands in the stream may still have
        // used it.
        if (poses != nullptr && poses->m_DeviceBuffer != nullptr)
            d.DeleteSkinPoseBuffer(poses->m_DeviceBuffer);
        ORVEX_DELETE(poses, kMemGfxThread); // the client made it under the graphics-thread label
        r.Release();
        return true;
    }
    case kGfxCmd_WriteSkinPoses:
    {
        ThreadedGPUSkinPoseBuffer* poses = static_cast<ThreadedGPUSkinPoseBuffer*>(static_cast<GPUSkinPoseBuffer*>(r.ReadPtr()));
        const SkinningRequest* request = static_cast<const SkinningRequest*>(r.ReadPtr());
        if (poses != nullptr && poses->m_DeviceBuffer != nullptr && request != nullptr)
            d.WriteSkinPoses(poses->m_DeviceBuffer, *request);
        else if (request != nullptr && request->release != nullptr)
            request->release(request); // nothing consumes it: it is freed all the same
        r.Release();
        return true;
    }
    case kGfxCmd_SkinVerticesOnGPU:
    {
        const SkinVerticesPayload p = r.ReadRecord8<SkinVerticesPayload>();
        VertexStreamBinding source = p.source;
        source.buffer = DeviceBufferOf(source.buffer);
        const ThreadedGPUSkinPoseBuffer* poses = static_cast<const ThreadedGPUSkinPoseBuffer*>(p.poses);
        GfxBuffer* skin = DeviceBufferOf(p.skinStream);
        GfxBuffer* destination = DeviceBufferOf(p.destination);
        // Skinning needs all four buffers and the pose buffer's device object. If one of them was
        // not created, the command is passed over; its payload has already been read.
        if (poses != nullptr && poses->m_DeviceBuffer != nullptr && source.buffer != nullptr && skin != nullptr && destination != nullptr)
            d.SkinVerticesOnGPU(source, skin, poses->m_DeviceBuffer, destination, p.vertexCount, p.bonesPerVertex, p.channelFlags, p.flush != 0);
        r.Release();
        return true;
    }
    case kGfxCmd_CreateBuffer:
    {
        ThreadedBuffer* b = static_cast<ThreadedBuffer*>(static_cast<GfxBuffer*>(r.ReadPtr()));
        const bool hasData = r.ReadFlag8();
        const uint32_t flags = r.ReadU32();
        // The number of bytes comes from the buffer's own description, not from the command. The
        // description must therefore still hold the size the client wrote the data with.
        const void* data = hasData ? ReadBulkData(r, static_cast<uint32_t>(b->m_Desc.size), (flags & 1) != 0) : nullptr;
        // The client does not wait for this. Commands that come later in the stream find the
        // device buffer through the wrapper, and those that test it skip their work if creation
        // gave null.
        b->deviceBuffer = d.CreateBuffer(b->m_Desc, data, flags);
        r.Release();
        return true;
    }
    case kGfxCmd_DeleteBuffer:
    {
        ThreadedBuffer* b = static_cast<ThreadedBuffer*>(static_cast<GfxBuffer*>(r.ReadPtr()));
        if (b != nullptr && b->deviceBuffer != nullptr)
            d.DeleteBuffer(b->deviceBuffer);
        ORVEX_DELETE(b, kMemGfxThread);
        r.Release();
        return true;
    }
    case kGfxCmd_UpdateBuffer:
    {
        const UpdateBufferPayload p = r.ReadRecord8<UpdateBufferPayload>();
        ThreadedBuffer* b = static_cast<ThreadedBuffer*>(static_cast<GfxBuffer*>(p.buffer));
        // The data is read before the device buffer is tested. If the buffer could not be created,
        // its bytes are still consumed and the stream stays in step.
        const void* data = p.hasData ? ReadBulkData(r, static_cast<uint32_t>(b->m_Desc.size), (p.flags & 1) != 0) : nullptr;
        if (b->deviceBuffer != nullptr)
            d.UpdateBuffer(b->deviceBuffer, data, p.flags);
        return true;
    }
    case kGfxCmd_EndBufferWrite:
    {
        const BufferWritePayload p = r.ReadRecord8<BufferWritePayload>();
        // The bytes are taken from the stream ahead of all the checks, so that each early way out
        // below leaves the reader at the next command.
        const void* data = ReadBulkData(r, static_cast<uint32_t>(p.bytes), false);
        GfxBuffer* device = DeviceBufferOf(static_cast<GfxBuffer*>(p.buffer));
        if (device == nullptr)
            return true; // its creation failed; nothing to write into
        const uint64_t size = device->m_Desc.size;
        // In a 256-byte buffer, 64 bytes at offset 192 end exactly at 256 and pass, while 65 are
        // refused. Offset and length are first compared on their own, because a huge value could
        // wrap the sum round to a small number that looks valid.
        if (p.offset <= size && p.bytes <= size && p.offset + p.bytes <= size)
        {
            // The client's whole write is replayed in one step: begin, copy, end. When the device
            // returns no memory, neither the copy nor the matching end call is made.
            if (void* destination = d.BeginBufferWrite(device, static_cast<size_t>(p.offset), static_cast<size_t>(p.bytes)))
            {
                if (data != nullptr && p.bytes > 0)
                    std::memcpy(destination, data, static_cast<size_t>(p.bytes));
                d.EndBufferWrite(device, static_cast<size_t>(p.bytes));
            }
        }
        else
            ErrorString("Illegal offset/size in BeginBufferWrite()");
        return true;
    }
    case kGfxCmd_DrawBuffersIndirect:
    {
        const DrawIndirectPayload p = r.ReadRecord8<DrawIndirectPayload>();
        // As with DrawBuffers, the bindings of a refused draw are stepped over. There are no
        // ranges to skip here, since the draw's arguments come from a buffer.
        if (!TableFits(p.streamCount, id))
        {
            for (int i = 0; i < p.streamCount; ++i)
                r.ReadRecord8(sizeof(VertexStreamBinding));
            return true;
        }
        VertexStreamBinding table[kGfxWorkerMaxTableEntries];
        for (int i = 0; i < p.streamCount; ++i)
        {
            table[i] = r.ReadRecord8<VertexStreamBinding>();
            table[i].buffer = DeviceBufferOf(table[i].buffer);
        }
        d.DrawBuffersIndirect(DeviceBufferOf(static_cast<GfxBuffer*>(p.indices)), table, p.streamCount,
                              ResolveVertexDeclaration(static_cast<VertexDeclaration*>(p.declaration), d), static_cast<PrimitiveTopology>(p.topology),
                              static_cast<ComputeBufferID>(p.argsBuffer), p.argsOffset, p.channels);
        r.Release();
        return true;
    }
    case kGfxCmd_DynamicVBOReleaseChunk:
    {
        const DynamicChunkHeader h = r.ReadRecord8<DynamicChunkHeader>();
        // A local handle, so that reserving a chunk on the device can fill in the real addresses
        // without touching the header.
        DynamicVBOChunkHandle copy = h.handle;
        DynamicVBO* vbo = haveDevice && d.IsValidState() ? d.TryGetDynamicVBO() : nullptr;
        bool reserved = false;
        if (vbo != nullptr)
            reserved = vbo->GetChunk(h.stride, h.vertexCount, h.indexCount, h.renderMode, &copy);
        // The handle came from the client with its own pointers in it. Without a reservation they
        // must not be written through, so both are cleared and the reads below get a null
        // destination with size 0.
        if (!reserved)
            copy.vertexData = copy.indexData = nullptr;
        // Multiplied in 64 bits: 1000 vertices of 32 bytes make 32000. The index block that
        // follows uses 2 bytes an index, so 1500 indices take 3000.
        const uint64_t vertexBytes = static_cast<uint64_t>(h.vertexCount) * h.stride;
        r.ReadStreamed(copy.vertexData, static_cast<uint32_t>(copy.vertexData != nullptr ? vertexBytes : 0));
        if (h.indexCount > 0)
            r.ReadStreamed(copy.indexData, copy.indexData != nullptr ? h.indexCount * 2u : 0u);
        // Only a chunk that was really reserved is handed back. The bytes have to be in place by
        // then, because this is the step that closes the chunk for the later draws.
        if (reserved)
            vbo->ReleaseChunk(&copy, h.vertexCount, h.indexCount);
        return true;
    }
    case kGfxCmd_DynamicVBODrawChunk:
    {
        const DynamicDrawHeader h = r.ReadRecord8<DynamicDrawHeader>();
        const int count = std::max(h.rangeCount, 0);
        // The ranges are consumed even if the device is not in a valid state. They are used where
        // they lie, so the room is given back only after the draw.
        const auto* ranges = static_cast<const DynamicVBODrawRange*>(r.ReadRecord(static_cast<uint32_t>(count) * sizeof(DynamicVBODrawRange)));
        if (haveDevice && d.IsValidState())
        {
            if (DynamicVBO* vbo = d.TryGetDynamicVBO())
                vbo->DrawChunk(h.handle, h.channelsUsed, h.channelsSupplied, ResolveVertexDeclaration(static_cast<VertexDeclaration*>(h.declaration), d),
                                     count > 0 ? ranges : nullptr, ranges != nullptr ? count : 0);
        }
        r.Release();
        return true;
    }
    case kGfxCmd_AdvanceDynamicBufferFrame: d.AdvanceDynamicBufferFrame(r.ReadU32()); r.Release(); return true;
    case kGfxCmd_CallDisplayList:
    {
        ThreadedDisplayList* list = static_cast<ThreadedDisplayList*>(r.ReadPtr());
        if (list == nullptr)
            return true;
        // The patch values belong to the calling stream and must be read before the list is
        // pushed, as reading then moves on to the list's own commands. They are also read before
        // the depth test, so a skipped call leaves the stream in step.
        list->m_Patches.ReadPatchValues(r);
        // With a maximum of 4, calls made at depths 0 to 3 are taken and one at depth 4 is
        // skipped. The skipped call still gives back the reference to the list that came with the
        // command, which would otherwise leak.
        if (m_Depth >= m_MaxDepth)
        {
            ErrorString("Display lists nested too deep: the call is skipped");
            list->Release(kMemGfxDevice);
            return true;
        }
        PushDisplayList(list);
        return true;
    }
    // The counterpart of PushDisplayList: it ends the current list, so that reading goes on in the
    // stream that called it.
    case kGfxCmd_DisplayListEnd: PopDisplayList(); return true;

    // ---- Plug-ins
    case kGfxCmd_RunPluginRenderEvents: d.RunPluginRenderEvents(static_cast<int>(r.ReadU32())); return true;
    case kGfxCmd_IssuePluginEvent:
    {
        // The callback travels as a plain address and is handed to the device from the thread that
        // runs this worker, not from the one that issued it.
        auto callback = reinterpret_cast<void (*)(int)>(r.ReadPtr());
        const int32_t event = r.ReadI32();
        d.IssuePluginEvent(callback, event);
        return true;
    }

    // ---- Compute
    case kGfxCmd_SetComputeBufferData:
    {
        const uint32_t buffer = r.ReadU32();
        // This 64-bit word is read only to move past it. The length used is the one that
        // ReadStreamedSize gives for the block.
        r.ReadU64();
        const uint32_t size = r.ReadStreamedSize();
        // The scratch only grows here and is kept for the next command, unlike in the texture
        // uploads. It can thus be larger than the data, so the size is passed along with the
        // pointer.
        if (m_UploadScratch.size() < size)
            m_UploadScratch.resize(size);
        r.ReadStreamedChunks(m_UploadScratch.data(), size);
        d.SetComputeBufferData(static_cast<ComputeBufferID>(buffer), m_UploadScratch.data(), size);
        return true;
    }
    case kGfxCmd_GetComputeBufferData:
    {
        const uint32_t buffer = r.ReadU32();
        const uint64_t size = r.ReadU64();
        void* destination = r.ReadPtr();
        // The device writes straight into the client's memory. The client must leave that memory
        // alone until the acknowledgement, which follows the copy.
        d.GetComputeBufferData(static_cast<ComputeBufferID>(buffer), destination, static_cast<size_t>(size));
        r.Release();
        m_Acknowledge.Signal();
        return true;
    }
    case kGfxCmd_SetComputeBufferCounter:
    {
        const uint32_t buffer = r.ReadU32();
        // A read inside the argument list works here because it is the only one: the earlier word
        // was taken in a statement of its own. Commands with several values follow this pattern,
        // with just the last one read in the call.
        d.SetComputeBufferCounter(static_cast<ComputeBufferID>(buffer), r.ReadU32());
        return true;
    }
    case kGfxCmd_CopyComputeBufferCount:
    {
        const uint32_t a = r.ReadU32();
        const uint32_t b = r.ReadU32();
        d.CopyComputeBufferCount(static_cast<ComputeBufferID>(a), static_cast<ComputeBufferID>(b), r.ReadU32());
        return true;
    }
    case kGfxCmd_SetRandomWriteTargetTexture:
    {
        const uint32_t index = r.ReadU32();
        d.SetRandomWriteTargetTexture(static_cast<int>(index), static_cast<TextureID>(r.ReadU32()));
        return true;
    }
    case kGfxCmd_SetRandomWriteTargetBuffer:
    {
        const uint32_t index = r.ReadU32();
        d.SetRandomWriteTargetBuffer(static_cast<int>(index), static_cast<ComputeBufferID>(r.ReadU32()));
        return true;
    }
    case kGfxCmd_ClearRandomWriteTargets: d.ClearRandomWriteTargets(); return true;
    case kGfxCmd_CreateComputeProgram:
    {
        ClientComputeProgram* rec = static_cast<ClientComputeProgram*>(r.ReadPtr());
        r.ReadU64();
        const uint32_t size = r.ReadStreamedSize();
        if (m_UploadScratch.size() < size)
            m_UploadScratch.resize(size);
        r.ReadStreamedChunks(m_UploadScratch.data(), size);
        // The bytecode has been consumed whether or not there is a record to hold the result. The
        // handle is left in the record for the later bind and dispatch commands.
        if (rec != nullptr)
            rec->handle = d.CreateComputeProgram(m_UploadScratch.data(), size);
        return true;
    }
    case kGfxCmd_DestroyComputeProgram:
    {
        ClientComputeProgram* rec = static_cast<ClientComputeProgram*>(r.ReadPtr());
        if (rec != nullptr && rec->handle != nullptr)
            d.DestroyComputeProgram(rec->handle);
        ORVEX_DELETE(rec, kMemGfxThread);
        return true;
    }
    case kGfxCmd_BindComputeProgramResources:
    {
        const BindComputePayload p = r.ReadRecord8<BindComputePayload>();
        // The payload holds pointers to tables in the client's memory, which is why the client
        // waits. It is acknowledged even when the program has no device handle, so a failed
        // creation does not leave it hanging.
        if (ComputeProgramHandle h = DeviceComputeProgramOf(p.program))
            d.BindComputeProgramResources(h, static_cast<const ComputeProgramKernel*>(p.kernel), p.constantBuffers, p.uniforms, p.merge != 0);
        r.Release();
        m_Acknowledge.Signal();
        return true;
    }
    case kGfxCmd_CreateComputeConstants:
    case kGfxCmd_DestroyComputeConstants:
    {
        const uint32_t count = r.ReadU32();
        ClientConstantBuffer* records[kGfxWorkerMaxTableEntries] = {};
        // The count is unsigned in the stream. Limiting it before the cast keeps a huge value
        // positive, so 4000000000 is reported as 2147483647 entries and refused.
        const bool fits = TableFits(static_cast<int>(std::min<uint32_t>(count, 0x7FFFFFFF)), id);
        // The loop runs over the full count, even past the table's 16 entries, because each
        // pointer must be consumed. Only a list that fits is stored.
        for (uint32_t i = 0; i < count; ++i)
        {
            auto* rec = static_cast<ClientConstantBuffer*>(r.ReadPtr());
            if (fits)
                records[i] = rec;
        }
        if (!fits)
            return true;
        ConstantBufferHandle handles[kGfxWorkerMaxTableEntries] = {};
        if (id == kGfxCmd_CreateComputeConstants)
        {
            uint32_t sizes[kGfxWorkerMaxTableEntries] = {};
            for (uint32_t i = 0; i < count; ++i)
                sizes[i] = records[i] != nullptr ? records[i]->size : 0;
            d.CreateComputeConstants(static_cast<int>(count), sizes, handles);
            // The handles are spread back into the client's records after the one device call that
            // made them all. A null record was created with size 0 and its handle is not kept.
            for (uint32_t i = 0; i < count; ++i)
                if (records[i] != nullptr)
                    records[i]->handle = handles[i];
        }
        else
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                // The handle is taken out before the record that holds it is deleted. The device
                // then destroys all the handles in one call, working from the local table.
                handles[i] = records[i] != nullptr ? records[i]->handle : nullptr;
                ORVEX_DELETE(records[i], kMemGfxThread);
            }
            d.DestroyComputeConstants(static_cast<int>(count), handles);
        }
        return true;
    }
    case kGfxCmd_CreateComputeBuffer:
    {
        const uint32_t buffer = r.ReadU32();
        const uint64_t count = r.ReadU64();
        const uint64_t stride = r.ReadU64();
        d.CreateComputeBuffer(static_cast<ComputeBufferID>(buffer), static_cast<size_t>(count), static_cast<size_t>(stride), r.ReadU32());
        return true;
    }
    case kGfxCmd_DestroyComputeBuffer: d.DestroyComputeBuffer(static_cast<ComputeBufferID>(r.ReadU32())); return true;
    case kGfxCmd_WriteComputeConstants:
    {
        const uint32_t count = r.ReadU32();
        const uint32_t dirty = r.ReadU32();
        const bool fits = TableFits(static_cast<int>(std::min<uint32_t>(count, 0x7FFFFFFF)), id);
        ConstantBufferHandle handles[kGfxWorkerMaxTableEntries] = {};
        uint32_t sizes[kGfxWorkerMaxTableEntries] = {}, offsets[kGfxWorkerMaxTableEntries] = {};
        int bindPoints[kGfxWorkerMaxTableEntries] = {};
        for (uint32_t i = 0; i < count; ++i)
        {
            void* rec = r.ReadPtr();
            const uint32_t size = r.ReadU32();
            const uint32_t offset = r.ReadU32();
            const uint32_t bind = r.ReadU32();
            if (fits)
            {
                // The client's record is turned into the device handle here, while the sizes,
                // offsets and bind points are kept beside it under the same index.
                handles[i] = DeviceConstantBufferOf(rec);
                sizes[i] = size;
                offsets[i] = offset;
                bindPoints[i] = static_cast<int>(bind);
            }
        }
        r.ReadU64();
        const uint32_t size = r.ReadStreamedSize();
        if (m_UploadScratch.size() < size)
            m_UploadScratch.resize(size);
        r.ReadStreamedChunks(m_UploadScratch.data(), size);
        // The value block is read into the scratch even for a refused list, as it follows the
        // entries in the stream in either case.
        if (fits)
            d.WriteComputeConstants(static_cast<int>(count), handles, dirty, m_UploadScratch.data(), sizes, offsets, bindPoints);
        return true;
    }
    case kGfxCmd_SetComputeProgram: d.SetComputeProgram(DeviceComputeProgramOf(r.ReadPtr())); return true;
    case kGfxCmd_ApplyComputeResources:
    {
        // The four groups as the client writes them: textures {ID, dimension, unit}, their
        // sampler flags, buffers {ID, binding, counter binding}, random-write targets {texture,
        // buffer, binding, unused word, counter binding}. A texture without sampler flags (a
        // second group shorter than the first) takes 0.
        uint32_t a[kGfxWorkerMaxTableEntries][3] = {}, b[kGfxWorkerMaxTableEntries] = {}, c[kGfxWorkerMaxTableEntries][2] = {};
        uint32_t dd[kGfxWorkerMaxTableEntries][3] = {};
        int64_t counters[kGfxWorkerMaxTableEntries] = {}, rwCounters[kGfxWorkerMaxTableEntries] = {};
        bool fits = true;
        // Reads one group: a count, then for each entry its words, any skipped words and, if asked
        // for, a 64-bit counter. It returns the count as written, which may exceed 16, so the
        // tables may be walked by it only when fits is still true.
        auto readGroup = [&](uint32_t* table, int words, int64_t* eights, int skipped) {
            const uint32_t count = r.ReadU32();
            // TableFits stands on the left so that it is called for each group even after an
            // earlier one failed. Each oversized group is then logged, and one failure is enough
            // to refuse the whole command.
            fits = TableFits(static_cast<int>(std::min<uint32_t>(count, 0x7FFFFFFF)), id) && fits;
            for (uint32_t i = 0; i < count; ++i)
            {
                for (int k = 0; k < words; ++k)
                {
                    const uint32_t v = r.ReadU32();
                    // The table is a flat view of rows of the given width: with 3 words an entry,
                    // word 1 of entry 2 goes to index 7. Entries from the 17th on are read but not
                    // stored.
                    if (i < kGfxWorkerMaxTableEntries)
                        table[i * static_cast<uint32_t>(words) + static_cast<uint32_t>(k)] = v;
                }
                for (int k = 0; k < skipped; ++k)
                    (void)r.ReadU32();
                if (eights != nullptr)
                {
                    // The counter follows 32-bit words, so it can start at a multiple of 4 that is
                    // not a multiple of 8. That is why the unaligned read is used.
                    const int64_t v = static_cast<int64_t>(r.ReadUnaligned64());
                    if (i < kGfxWorkerMaxTableEntries)
                        eights[i] = v;
                }
            }
            return count;
        };
        const uint32_t countA = readGroup(&a[0][0], 3, nullptr, 0);
        const uint32_t countB = readGroup(&b[0], 1, nullptr, 0);
        const uint32_t countC = readGroup(&c[0][0], 2, counters, 0);
        const uint32_t countD = readGroup(&dd[0][0], 3, rwCounters, 1);
        // The test waits until all four groups have been read. Leaving after the first oversized
        // one would strand the rest of the payload in the stream.
        if (!fits)
            return true;
        // These tables are not cleared. Only the entries below each group's count are filled, and
        // the counts go to the device with them.
        TextureID textures[kGfxWorkerMaxTableEntries], rwTextures[kGfxWorkerMaxTableEntries];
        TextureDimension dims[kGfxWorkerMaxTableEntries];
        int units[kGfxWorkerMaxTableEntries], bindings[kGfxWorkerMaxTableEntries];
        int rwBindings[kGfxWorkerMaxTableEntries];
        uint32_t samplers[kGfxWorkerMaxTableEntries];
        ComputeBufferID buffers[kGfxWorkerMaxTableEntries], rwBuffers[kGfxWorkerMaxTableEntries];
        for (uint32_t i = 0; i < countA; ++i)
        {
            textures[i] = static_cast<TextureID>(a[i][0]);
            dims[i] = static_cast<TextureDimension>(a[i][1]);
            units[i] = static_cast<int>(a[i][2]);
            samplers[i] = i < countB ? b[i] : 0;
        }
        for (uint32_t i = 0; i < countC; ++i)
        {
            buffers[i] = static_cast<ComputeBufferID>(c[i][0]);
            bindings[i] = static_cast<int>(c[i][1]);
        }
        for (uint32_t i = 0; i < countD; ++i)
        {
            rwTextures[i] = static_cast<TextureID>(dd[i][0]);
            rwBuffers[i] = static_cast<ComputeBufferID>(dd[i][1]);
            rwBindings[i] = static_cast<int>(dd[i][2]);
        }
        d.ApplyComputeResources(static_cast<int>(countA), textures, dims, units, samplers, static_cast<int>(countC), buffers, bindings, counters,
                                static_cast<int>(countD), rwTextures, rwBuffers, rwBindings, rwCounters);
        return true;
    }
    case kGfxCmd_DispatchComputeProgram:
    {
        ComputeProgramHandle h = DeviceComputeProgramOf(r.ReadPtr());
        const uint32_t x = r.ReadU32();
        const uint32_t y = r.ReadU32();
        const uint32_t z = r.ReadU32();
        d.DispatchComputeProgram(h, x, y, z);
        return true;
    }
    case kGfxCmd_DispatchComputeProgramIndirect:
    {
        ComputeProgramHandle h = DeviceComputeProgramOf(r.ReadPtr());
        const uint32_t args = r.ReadU32();
        d.DispatchComputeProgramIndirect(h, static_cast<ComputeBufferID>(args), r.ReadU32());
        return true;
    }
    case kGfxCmd_DrawWithoutVertices:
    {
        const uint32_t topology = r.ReadU32();
        const uint32_t vertices = r.ReadU32();
        // The topology and vertex count were read in their own statements, and the instance count
        // is the last word, read in the call. The indexed and indirect draws below keep to the
        // same scheme.
        d.DrawWithoutVertices(static_cast<PrimitiveTopology>(topology), static_cast<int>(vertices), static_cast<int>(r.ReadU32()));
        return true;
    }
    case kGfxCmd_DrawWithoutVerticesIndirect:
    {
        const uint32_t topology = r.ReadU32();
        const uint32_t args = r.ReadU32();
        d.DrawWithoutVerticesIndirect(static_cast<PrimitiveTopology>(topology), static_cast<ComputeBufferID>(args), r.ReadU32());
        return true;
    }
    case kGfxCmd_DrawIndexedWithoutVertices:
    {
        const uint32_t topology = r.ReadU32();
        GfxBuffer* indices = DeviceBufferOf(static_cast<GfxBuffer*>(r.ReadPtr()));
        const uint32_t count = r.ReadU32();
        const uint32_t instances = r.ReadU32();
        d.DrawIndexedWithoutVertices(static_cast<PrimitiveTopology>(topology), indices, static_cast<int>(count), static_cast<int>(instances),
                                     static_cast<int>(r.ReadU32()));
        return true;
    }
    case kGfxCmd_DrawIndexedWithoutVerticesIndirect:
    {
        const uint32_t topology = r.ReadU32();
        GfxBuffer* indices = DeviceBufferOf(static_cast<GfxBuffer*>(r.ReadPtr()));
        const uint32_t args = r.ReadU32();
        d.DrawIndexedWithoutVerticesIndirect(static_cast<PrimitiveTopology>(topology), indices, static_cast<ComputeBufferID>(args), r.ReadU32());
        return true;
    }

    // ---- GPU programs, stereo and the rest
    case kGfxCmd_DestroyGpuProgram: d.DestroyGpuProgram(static_cast<GpuProgram*>(r.ReadPtr())); return true;
    // The command has no payload of its own: the requests wait in the worker's queue, and this
    // only tells the render thread to serve them. The client waits on the semaphore inside its
    // request, so the general acknowledgement is not signalled.
    case kGfxCmd_CreateGpuProgram: r.Release(); ServeGpuProgramRequests(); return true;
    case kGfxCmd_SetStereoEye: d.SetStereoEye(static_cast<int>(r.ReadU32())); return true;
    case kGfxCmd_EndStereoEye: d.EndStereoEye(static_cast<int>(r.ReadU32())); return true;
    case kGfxCmd_SetStereoSinglePass: d.SetStereoSinglePass(static_cast<int>(r.ReadU32())); return true;
    case kGfxCmd_ForwardVRPluginEvent:
    {
        int32_t w[2];
        std::memcpy(w, r.ReadRecord(sizeof(w)), sizeof(w));
        d.ForwardVRPluginEvent(w[0], w[1]);
        return true;
    }
    case kGfxCmd_SwitchCommandStream:
    {
        ThreadedStreamBuffer* stream = static_cast<ThreadedStreamBuffer*>(r.ReadPtr());
        // From the next command on, reading continues in the given stream. With a null pointer the
        // current stream stays in use.
        if (stream != nullptr)
            m_CurrentStream = stream;
        return true;
    }
    case kGfxCmd_ReturnToMainStream:
    {
        ThreadedStreamBuffer* stream = static_cast<ThreadedStreamBuffer*>(r.ReadPtr());
        ReturnCommandStreamToPool(stream);
        // Reading returns to the live stream, whichever stream was current. Switches are therefore
        // not stacked: one return ends them, however many went before.
        m_CurrentStream = m_LiveStream;
        r.Release();
        return true;
    }
    case kGfxCmd_SetActiveDisplay: d.SetActiveDisplay(static_cast<int>(r.ReadU32())); r.Release(); return true;
    case kGfxCmd_RunAsyncUploads:
    {
        const uint32_t slice = r.ReadU32();
        const uint32_t size = r.ReadU32();
        d.RunAsyncUploads(static_cast<int>(slice), static_cast<int>(size), r.ReadU32());
        r.Release();
        return true;
    }
    case kGfxCmd_FinishAsyncUploads:
    {
        const uint32_t flags = r.ReadU32();
        // The record lies between two single words, so the three reads must keep this order
        // although the device call lists the values differently.
        const AsyncFinishPayload p = r.ReadRecord8<AsyncFinishPayload>();
        const uint32_t before = r.ReadU32();
        d.FinishAsyncUploads(flags, p.request, static_cast<int>(before), static_cast<int>(p.bufferSize));
        r.Release();
        return true;
    }
    default:
        // The only place where either dispatch function returns false. The length of an unknown
        // command's payload is not known, so it cannot be stepped over and the caller has to treat
        // the stream as unreadable from here.
        return false;
    }
}
