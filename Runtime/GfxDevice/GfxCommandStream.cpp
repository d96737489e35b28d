/*
 * Encodes and decodes the variable-size parts of the graphics command stream: flags, raw byte
 * blocks and buffer contents, and maps command ids to names. GfxCommandWriter and GfxCommandReader
 * meet only in the ThreadedStreamBuffer, so a read method has to repeat the reservations of its
 * write counterpart size for size. Callers must read in the order of the writes and pass the same
 * sizes and byReference choices, since a mismatch shifts everything that follows. Buffer contents
 * take one of three routes, by address, streamed in chunks or inline, and both sides pick the
 * route with the same tests in the same order.
 */
#include "Runtime/GfxDevice/GfxCommandStream.h"

#include <algorithm>
#include <cstring>

// Spends a whole 4-byte slot on one bit, so a flag moves the position by as much as a 32-bit value
// does. ReadFlag8 takes the same 4 bytes and looks at the first one alone, so the undefined bytes
// never reach a result. Nothing is written when the stream gives no slot.
void GfxCommandWriter::WriteFlag8(bool v)
{
    // One byte; the other three are left as they are.
    if (auto* slot = static_cast<unsigned char*>(m_Stream.WriteReserve(4, 1)))
        slot[0] = v ? 1 : 0;
}

// Puts the block straight into the stream without a length word: ReadData must be called with the
// same size, which therefore has to be known to the reader from elsewhere in the command.
void GfxCommandWriter::WriteData(const void* data, uint32_t size)
{
    // Rounds up to a multiple of 4: 10 becomes 12, 12 stays 12 and 0 stays 0. The sum is taken in
    // 32 bits, so size has to be at most 0xFFFFFFFC.
    const uint32_t padded = (size + 3u) & ~3u;
    // The copy takes size bytes, not padded, so it never reads past the end of the caller's block;
    // up to three padding bytes stay undefined. Testing size keeps memcpy from being handed a null
    // data pointer along with an empty block.
    if (void* slot = m_Stream.WriteReserve(padded, 1); slot != nullptr && size != 0)
        std::memcpy(slot, data, size);
}

// Sends a block that may be larger than the ring. Unlike WriteData it records the size, so the
// reader can learn it from ReadStreamedSize before it picks a destination.
void GfxCommandWriter::WriteStreamed(const void* data, uint32_t size)
{
    // The chunk size given here has to be the constant ReadStreamedChunks steps by; with two
    // different values the reader would take data for markers and lose its place.
    m_Stream.WriteStreamingData(data, size, 4, kGfxStreamChunkSize);
}

// Chooses how buffer contents travel. Only the streamed route writes the size itself, so the
// command must already hold the size and the byReference choice for ReadBufferData to be called
// with them. An empty live block goes inline like a recorded one, which spares it the size word.
void GfxCommandWriter::WriteBufferData(const void* data, uint32_t size, bool byReference)
{
    // Tested before the recording switch, so a recorded list can also hold a bare address; the
    // bytes must then live until the list has been replayed for the last time.
    if (byReference)
    {
        // The caller keeps the bytes valid until the worker has used them.
        WritePtr(data);
        // Publishes the address together with the command words in front of it, which no earlier
        // call has to have submitted.
        Submit();
    }
    else if (!m_Recording && size > 0)
        WriteStreamed(data, size);
    else
    {
        // Lets the reader start on the command words before the data has been copied. Without this
        // call they would become visible only with the block itself.
        Submit();
        // For an empty block this reserves 0 bytes, and ReadData(0) on the other side moves by 0
        // as well.
        WriteData(data, size);
        // Makes the inline bytes visible; a reader waiting for them in ReadData would otherwise
        // depend on some later command being submitted.
        Submit();
    }
}

// Consumes the 4-byte slot of WriteFlag8. A missing slot reads as false, the same result as a
// stored 0.
bool GfxCommandReader::ReadFlag8()
{
    const auto* slot = static_cast<const unsigned char*>(m_Stream.ReadReserve(4, 1));
    // Any non-zero first byte counts as true, though the writer stores only 0 or 1.
    return slot != nullptr && slot[0] != 0;
}

// Returns a pointer into the stream rather than a copy, so the bytes must be used or copied before
// the next release.
const void* GfxCommandReader::ReadData(uint32_t size)
{
    // Padded exactly as in WriteData: a block of 10 bytes consumes 12. Reserving the bare size
    // would leave the next value 2 bytes early.
    return m_Stream.ReadReserve((size + 3u) & ~3u, 1);
}

// Takes the word that opens a streamed block. It has to be followed by ReadStreamedChunks with the
// returned size, even when the data is not wanted, because the chunks are still in the stream.
uint32_t GfxCommandReader::ReadStreamedSize()
{
    // Alignment 1 takes the word at the current position as it is, which is why it is copied out
    // with memcpy and not read through a uint32_t pointer.
    const void* word = m_Stream.ReadReserve(4, 1);
    uint32_t value = 0;
    // Without a word the size stays 0, which makes ReadStreamedChunks do nothing.
    if (word != nullptr)
        std::memcpy(&value, word, 4);
    return value;
}

// Consumes all chunks of the block whatever the destination can hold, since the position must end
// up on the value behind the last marker. Bytes beyond capacity are dropped, and a null
// destination drops all of them.
void GfxCommandReader::ReadStreamedChunks(void* destination, uint32_t size, uint32_t capacity)
{
    char* target = static_cast<char*>(destination);
    // Here done counts the bytes of the block already passed, in whole chunks. A size of 4097
    // gives two rounds, at 0 and at 4096; a size of 0 gives none, so no marker is expected either.
    for (uint32_t done = 0; done < size; done += kGfxStreamChunkSize)
    {
        // A full chunk except perhaps in the last round: with size 4097 the second round has
        // length 1.
        const uint32_t length = std::min(kGfxStreamChunkSize, size - done);
        // The short last chunk is padded like any raw data, so a length of 1 consumes 4 bytes and
        // the marker follows at a multiple of 4 from the chunk's start.
        const void* chunk = m_Stream.ReadReserve((length + 3u) & ~3u, 1);
        // Comparing done with capacity first keeps capacity - done from wrapping. For size 8192
        // and capacity 5000 the first round copies 4096 bytes and the second the remaining 904.
        if (target != nullptr && chunk != nullptr && done < capacity)
            std::memcpy(target + done, chunk, std::min(length, capacity - done));
        // The marker's value is not compared with anything; reading it only moves the position
        // past it.
        ReadU32(); // the chunk marker
        // Giving the space back after each chunk is what lets a block larger than the ring pass,
        // because the writer can go on only into released space. It also ends the life of pointers
        // taken from the stream earlier, so command fields read by pointer must be copied before
        // streamed data is read.
        m_Stream.ReadReleaseData();
    }
}

// Reads a whole streamed block in one call. The result is the size that was sent, not the number
// of bytes copied: a result above capacity tells the caller that the data was cut off.
uint32_t GfxCommandReader::ReadStreamed(void* destination, uint32_t capacity)
{
    const uint32_t size = ReadStreamedSize();
    ReadStreamedChunks(destination, size, capacity);
    return size;
}

// Undoes WriteBufferData. Who owns the returned bytes depends on the route: the writer's caller
// for an address, the caller here for destination, and the stream for inline data, which lasts
// until the next release.
const void* GfxCommandReader::ReadBufferData(void* destination, uint32_t size, bool byReference)
{
    // The tests follow the writer's order. Checking the recording switch first would read an
    // address as inline data.
    if (byReference)
        return ReadPtr();
    // The reader's own switch must agree with the writer's at the time of writing:
    // SetReadingRecording(true) belongs to data written under SetRecording(true).
    if (!m_Recording && size > 0)
    {
        // Passing size as the capacity means destination needs room for size bytes. The amount
        // consumed still comes from the size word in the stream.
        ReadStreamed(destination, size);
        // A null destination skips the data and so yields null.
        return destination;
    }
    // Recorded data and empty blocks come here; destination is not touched.
    return ReadData(size);
}

// Maps an id to a string literal, so the result needs no freeing and stays valid for the life of
// the program. The result can be null and has to be tested before it is printed.
const char* GetGfxCommandName(uint32_t id)
{
    // The switch runs over a plain uint32_t, so a compiler does not warn about an enumerator
    // without a case. A new command has to be added by hand or it will have no name.
    switch (id)
    {
        case kGfxCmd_InvalidateState: return "InvalidateState";
        case kGfxCmd_SetMaxBufferedFrames: return "SetMaxBufferedFrames";
        case kGfxCmd_Clear: return "Clear";
        case kGfxCmd_SetInvertCulling: return "SetInvertCulling";
        case kGfxCmd_SetCullModeOverride: return "SetCullModeOverride";
        case kGfxCmd_SetInvertProjectionMatrix: return "SetInvertProjectionMatrix";
        case kGfxCmd_BlendBarrier: return "BlendBarrier";
        case kGfxCmd_CreateBlendState: return "CreateBlendState";
        case kGfxCmd_CreateDepthState: return "CreateDepthState";
        case kGfxCmd_CreateStencilState: return "CreateStencilState";
        case kGfxCmd_CreateRasterState: return "CreateRasterState";
        case kGfxCmd_SetBlendState: return "SetBlendState";
        case kGfxCmd_SetDepthState: return "SetDepthState";
        case kGfxCmd_SetStencilState: return "SetStencilState";
        case kGfxCmd_SetRasterState: return "SetRasterState";
        case kGfxCmd_SetSRGBWrite: return "SetSRGBWrite";
        case kGfxCmd_SetWorldMatrix: return "SetWorldMatrix";
        case kGfxCmd_SetViewMatrix: return "SetViewMatrix";
        case kGfxCmd_SetProjectionMatrix: return "SetProjectionMatrix";
        case kGfxCmd_UpdateViewProjectionMatrix: return "UpdateViewProjectionMatrix";
        case kGfxCmd_SetOddNegativeScale: return "SetOddNegativeScale";
        case kGfxCmd_SetViewport: return "SetViewport";
        case kGfxCmd_SetScissorRect: return "SetScissorRect";
        case kGfxCmd_DisableScissor: return "DisableScissor";
        case kGfxCmd_SetTextures: return "SetTextures";
        case kGfxCmd_SetTextureSampling: return "SetTextureSampling";
        case kGfxCmd_SetShaderValuesByCopy: return "SetShaderValuesByCopy";
        case kGfxCmd_SetShaderValuesShared: return "SetShaderValuesShared";
        case kGfxCmd_SetShadersMainThread: return "SetShadersMainThread";
        case kGfxCmd_ReleaseSubProgram: return "ReleaseSubProgram";
        case kGfxCmd_WriteConstantBuffer: return "WriteConstantBuffer";
        case kGfxCmd_SubmitAllGeometryJobFences: return "SubmitAllGeometryJobFences";
        case kGfxCmd_SubmitGeometryJobFence: return "SubmitGeometryJobFence";
        case kGfxCmd_StartGeometryJobs: return "StartGeometryJobs";
        case kGfxCmd_StartChunkGeometryJobs: return "StartChunkGeometryJobs";
        case kGfxCmd_OpenDynamicBatch: return "OpenDynamicBatch";
        case kGfxCmd_AddMeshToDynamicBatch: return "AddMeshToDynamicBatch";
        case kGfxCmd_CloseDynamicBatch: return "CloseDynamicBatch";
        case kGfxCmd_CountShaderPass: return "CountShaderPass";
        case kGfxCmd_ReleaseSharedObject: return "ReleaseSharedObject";
        case kGfxCmd_ReleaseTextureDataRef: return "ReleaseTextureDataRef";
        case kGfxCmd_ReleaseRenderLoopArgument: return "ReleaseRenderLoopArgument";
        case kGfxCmd_CreateSkinPoseBuffer: return "CreateSkinPoseBuffer";
        case kGfxCmd_DeleteSkinPoseBuffer: return "DeleteSkinPoseBuffer";
        case kGfxCmd_WriteSkinPoses: return "WriteSkinPoses";
        case kGfxCmd_SkinVerticesOnGPU: return "SkinVerticesOnGPU";
        case kGfxCmd_CreateColorSurfaceOnDevice: return "CreateColorSurfaceOnDevice";
        case kGfxCmd_CreateDepthSurfaceOnDevice: return "CreateDepthSurfaceOnDevice";
        case kGfxCmd_AliasSurfaceOnDevice: return "AliasSurfaceOnDevice";
        case kGfxCmd_DestroySurfaceOnDevice: return "DestroySurfaceOnDevice";
        case kGfxCmd_DiscardContents: return "DiscardContents";
        case kGfxCmd_ApplyRenderTargets: return "ApplyRenderTargets";
        case kGfxCmd_ResolveColorTarget: return "ResolveColorTarget";
        case kGfxCmd_CopyDepthToTexture: return "CopyDepthToTexture";
        case kGfxCmd_SetBackBufferSurfaces: return "SetBackBufferSurfaces";
        case kGfxCmd_SetSurfaceFlags: return "SetSurfaceFlags";
        case kGfxCmd_GenerateMips: return "GenerateMips";
        case kGfxCmd_AdoptNativeTexture: return "AdoptNativeTexture";
        case kGfxCmd_ReleaseNativeTexture: return "ReleaseNativeTexture";
        case kGfxCmd_UploadTexture2D: return "UploadTexture2D";
        case kGfxCmd_UploadTextureRegion2D: return "UploadTextureRegion2D";
        case kGfxCmd_UploadTextureCube: return "UploadTextureCube";
        case kGfxCmd_UploadTexture3D: return "UploadTexture3D";
        case kGfxCmd_UploadTexture2DArray: return "UploadTexture2DArray";
        case kGfxCmd_UploadTextureCubeArray: return "UploadTextureCubeArray";
        case kGfxCmd_DeleteTexture: return "DeleteTexture";
        case kGfxCmd_CreateSparseTexture: return "CreateSparseTexture";
        case kGfxCmd_UploadSparseTextureTile: return "UploadSparseTextureTile";
        case kGfxCmd_CopyTexture: return "CopyTexture";
        case kGfxCmd_CopyTextureElement: return "CopyTextureElement";
        case kGfxCmd_CopyTextureRegion: return "CopyTextureRegion";
        case kGfxCmd_BeginFrame: return "BeginFrame";
        case kGfxCmd_EndFrame: return "EndFrame";
        case kGfxCmd_PresentFrameWithArgument: return "PresentFrameWithArgument";
        case kGfxCmd_TryRecoverDevice: return "TryRecoverDevice";
        case kGfxCmd_Flush: return "Flush";
        case kGfxCmd_Finish: return "Finish";
        case kGfxCmd_AddCpuFence: return "AddCpuFence";
        case kGfxCmd_ImmVertex: return "ImmVertex";
        case kGfxCmd_ImmNormal: return "ImmNormal";
        case kGfxCmd_ImmColor: return "ImmColor";
        case kGfxCmd_ImmTexCoordAll: return "ImmTexCoordAll";
        case kGfxCmd_ImmTexCoord: return "ImmTexCoord";
        case kGfxCmd_ImmBegin: return "ImmBegin";
        case kGfxCmd_ImmEnd: return "ImmEnd";
        case kGfxCmd_CaptureScreenshot: return "CaptureScreenshot";
        case kGfxCmd_ReadPixelsToImage: return "ReadPixelsToImage";
        case kGfxCmd_CopyFramebufferToTexture: return "CopyFramebufferToTexture";
        case kGfxCmd_SetActiveContext: return "SetActiveContext";
        case kGfxCmd_ResetFrameStats: return "ResetFrameStats";
        case kGfxCmd_StartFrameTiming: return "StartFrameTiming";
        case kGfxCmd_StopFrameTiming: return "StopFrameTiming";
        case kGfxCmd_SaveStatsSnapshot: return "SaveStatsSnapshot";
        case kGfxCmd_RestoreStatsSnapshot: return "RestoreStatsSnapshot";
        case kGfxCmd_PullWorkerStats: return "PullWorkerStats";
        case kGfxCmd_SetGlobalDepthBias: return "SetGlobalDepthBias";
        case kGfxCmd_SetWireframe: return "SetWireframe";
        case kGfxCmd_Quit: return "Quit";
        case kGfxCmd_CreateBuffer: return "CreateBuffer";
        case kGfxCmd_DeleteBuffer: return "DeleteBuffer";
        case kGfxCmd_UpdateBuffer: return "UpdateBuffer";
        case kGfxCmd_EndBufferWrite: return "EndBufferWrite";
        case kGfxCmd_DrawBuffers: return "DrawBuffers";
        case kGfxCmd_DrawBuffersIndirect: return "DrawBuffersIndirect";
        case kGfxCmd_DynamicVBOReleaseChunk: return "DynamicVBOReleaseChunk";
        case kGfxCmd_DynamicVBODrawChunk: return "DynamicVBODrawChunk";
        case kGfxCmd_AdvanceDynamicBufferFrame: return "AdvanceDynamicBufferFrame";
        case kGfxCmd_CallDisplayList: return "CallDisplayList";
        case kGfxCmd_DisplayListEnd: return "DisplayListEnd";
        case kGfxCmd_AllocSurfaceRecord: return "AllocSurfaceRecord";
        case kGfxCmd_CopySurfaceRecord: return "CopySurfaceRecord";
        case kGfxCmd_FreeSurfaceRecord: return "FreeSurfaceRecord";
        case kGfxCmd_GiveUpDeviceOwnership: return "GiveUpDeviceOwnership";
        case kGfxCmd_TakeDeviceOwnership: return "TakeDeviceOwnership";
        case kGfxCmd_RunPluginRenderEvents: return "RunPluginRenderEvents";
        case kGfxCmd_IssuePluginEvent: return "IssuePluginEvent";
        case kGfxCmd_SetComputeBufferData: return "SetComputeBufferData";
        case kGfxCmd_GetComputeBufferData: return "GetComputeBufferData";
        case kGfxCmd_SetComputeBufferCounter: return "SetComputeBufferCounter";
        case kGfxCmd_CopyComputeBufferCount: return "CopyComputeBufferCount";
        case kGfxCmd_SetRandomWriteTargetTexture: return "SetRandomWriteTargetTexture";
        case kGfxCmd_SetRandomWriteTargetBuffer: return "SetRandomWriteTargetBuffer";
        case kGfxCmd_ClearRandomWriteTargets: return "ClearRandomWriteTargets";
        case kGfxCmd_CreateComputeProgram: return "CreateComputeProgram";
        case kGfxCmd_DestroyComputeProgram: return "DestroyComputeProgram";
        case kGfxCmd_BindComputeProgramResources: return "BindComputeProgramResources";
        case kGfxCmd_CreateComputeConstants: return "CreateComputeConstants";
        case kGfxCmd_DestroyComputeConstants: return "DestroyComputeConstants";
        case kGfxCmd_CreateComputeBuffer: return "CreateComputeBuffer";
        case kGfxCmd_DestroyComputeBuffer: return "DestroyComputeBuffer";
        case kGfxCmd_WriteComputeConstants: return "WriteComputeConstants";
        case kGfxCmd_SetComputeProgram: return "SetComputeProgram";
        case kGfxCmd_ApplyComputeResources: return "ApplyComputeResources";
        case kGfxCmd_DispatchComputeProgram: return "DispatchComputeProgram";
        case kGfxCmd_DispatchComputeProgramIndirect: return "DispatchComputeProgramIndirect";
        case kGfxCmd_DrawWithoutVertices: return "DrawWithoutVertices";
        case kGfxCmd_DrawWithoutVerticesIndirect: return "DrawWithoutVerticesIndirect";
        case kGfxCmd_DrawIndexedWithoutVertices: return "DrawIndexedWithoutVertices";
        case kGfxCmd_DrawIndexedWithoutVerticesIndirect: return "DrawIndexedWithoutVerticesIndirect";
        case kGfxCmd_DestroyGpuProgram: return "DestroyGpuProgram";
        case kGfxCmd_SetStereoEye: return "SetStereoEye";
        case kGfxCmd_EndStereoEye: return "EndStereoEye";
        case kGfxCmd_SetStereoSinglePass: return "SetStereoSinglePass";
        case kGfxCmd_ForwardVRPluginEvent: return "ForwardVRPluginEvent";
        case kGfxCmd_SwitchCommandStream: return "SwitchCommandStream";
        case kGfxCmd_ReturnToMainStream: return "ReturnToMainStream";
        case kGfxCmd_CreateGpuProgram: return "CreateGpuProgram";
        case kGfxCmd_SetTextureName: return "SetTextureName";
        case kGfxCmd_SetRenderSurfaceName: return "SetRenderSurfaceName";
        case kGfxCmd_SetBufferName: return "SetBufferName";
        case kGfxCmd_SetGpuProgramName: return "SetGpuProgramName";
        case kGfxCmd_SetActiveDisplay: return "SetActiveDisplay";
        case kGfxCmd_RunAsyncUploads: return "RunAsyncUploads";
        case kGfxCmd_FinishAsyncUploads: return "FinishAsyncUploads";
        // Numbers inside the range that have no command, such as 10021, end here just like those
        // outside it, such as 10000 or 10183.
        default: return nullptr;
    }
}
