// The compute slots of GfxDeviceGLES, handed to its ComputeGLES.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

// Deleting runs the destructor only where the type is complete, so this body has to stay in a unit
// that includes ComputeGLES.h.
void GfxDeviceGLES::ComputeDeleter::operator()(ComputeGLES* compute) const { delete compute; }

// Built on first use and then shared: every call returns the same object until ReleaseCompute
// drops it, after which the next call builds a new one. A reference kept across ReleaseCompute
// dangles, so fetch it again for each use, as the forwards below do.
ComputeGLES& GfxDeviceGLES::GetCompute()
{
    if (m_Compute == nullptr)
    {
        m_Compute.reset(new ComputeGLES(*this));
        // m_Compute already holds the object when Init runs, so a call back into GetCompute during
        // Init returns this object instead of building a second one.
        m_Compute->Init();
    }
    return *m_Compute;
}

// Acts only on skinning that exists already; nothing is created just to be shut down. The object
// itself stays in m_Skinning.
void GfxDeviceGLES::ShutdownSkinning()
{
    if (m_Skinning != nullptr)
        m_Skinning->Shutdown();
}

// Harmless when no compute object was made. Any later call that goes through GetCompute builds a
// fresh one, so a final release must come after the last of those calls.
void GfxDeviceGLES::ReleaseCompute() { m_Compute.reset(); }

// Uses m_Compute directly instead of GetCompute, so the object must exist before the call.
// HasActiveRandomWriteTarget returning true is enough to prove that it does.
void GfxDeviceGLES::PrepareComputeStateForDraw() { m_Compute->PrepareForDraw(); }

// A record with stamp 0 returns before GetCompute is reached, so plain texture binds do not create
// the compute object. The int is cast unchecked and has to be a MemoryBarrierKind value.
void GfxDeviceGLES::NoteTextureRead(const TextureRecordGLES& record, int barrierKind)
{
    // Only a shader's image write stamps a texture, and only a device with compute makes one.
    if (record.writeStamp != 0)
        GetCompute().Barriers().MarkRead(record.writeStamp, static_cast<MemoryBarrierKind>(barrierKind));
}

// Looks the texture up through the surface's ID and hands its stamp to IssueBarrierNow along with
// the GL interface, where NoteTextureRead only marks a read. A null surface, an ID without a
// record and a stamp of 0 all end without a barrier.
void GfxDeviceGLES::IssueSurfaceBarrierNow(const RenderSurfaceBase* surface, int barrierKind)
{
    const TextureRecordGLES* record = surface != nullptr ? QueryTextureRecordAs<TextureRecordGLES>(surface->textureID) : nullptr;
    if (record != nullptr && record->writeStamp != 0)
        GetCompute().Barriers().IssueBarrierNow(m_GL, record->writeStamp, static_cast<MemoryBarrierKind>(barrierKind));
}

void* GfxDeviceGLES::GetNativeComputeBuffer(ComputeBufferID buffer)
{
    // The pointer carries an integer, not an address: the value is widened to pointer size first
    // and must be cast back, never dereferenced. AdoptNativeTexture unpacks a texture name in the
    // same way.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(GetCompute().GetNativeComputeBuffer(buffer)));
}
void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) { GetCompute().SetComputeBufferData(buffer, data, size); }
void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    GetCompute().GetComputeBufferData(buffer, destination, size);
}
void GfxDeviceGLES::SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value) { GetCompute().SetComputeBufferCounter(buffer, value); }
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset)
{
    GetCompute().CopyComputeBufferCount(source, destination, destinationOffset);
}
void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture) { GetCompute().SetRandomWriteTargetTexture(index, texture); }
void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) { GetCompute().SetRandomWriteTargetBuffer(index, buffer); }
void GfxDeviceGLES::ClearRandomWriteTargets() { GetCompute().ClearRandomWriteTargets(); }
// A pure query: without a compute object the answer is false, and none is created to find out.
bool GfxDeviceGLES::HasActiveRandomWriteTarget() const { return m_Compute != nullptr && m_Compute->HasActiveRandomWriteTarget(); }

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t size)
{
    return GetCompute().CreateComputeProgram(reinterpret_cast<const char*>(code), size);
}
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& program)
{
    ComputeProgramGLES* p = static_cast<ComputeProgramGLES*>(program);
    GetCompute().DestroyComputeProgram(p);
    // Clears the caller's own handle, which is passed by reference, so it no longer points at the
    // destroyed program.
    program = nullptr;
}
// The const on the pointers is only part of the signature. The caller must pass objects that may
// be written, and constantBuffers and uniforms must point to vectors of exactly the types cast to
// here, since a cast from void is not checked.
void GfxDeviceGLES::BindComputeProgramResources(ComputeProgramHandle program, const ComputeProgramKernel* kernel, const void* constantBuffers,
                                                const void* uniforms, bool merge)
{
    // The kernel and the two lists are the caller's and are filled in here.
    GetCompute().BindComputeProgramResources(static_cast<ComputeProgramGLES*>(program), const_cast<ComputeProgramKernel*>(kernel),
                                             static_cast<std::vector<ComputeConstantBufferDesc>*>(const_cast<void*>(constantBuffers)),
                                             static_cast<std::vector<ComputeParameterDesc>*>(const_cast<void*>(uniforms)), merge);
}
void GfxDeviceGLES::CreateComputeConstants(int count, const uint32_t* sizes, ConstantBufferHandle* out)
{
    GetCompute().CreateComputeConstants(count, sizes, out);
}
void GfxDeviceGLES::DestroyComputeConstants(int count, ConstantBufferHandle* constants) { GetCompute().DestroyComputeConstants(count, constants); }
void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags)
{
    GetCompute().CreateComputeBuffer(buffer, count, stride, flags);
}
void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID buffer) { GetCompute().DestroyComputeBuffer(buffer); }
void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle program, const ComputeParameterDesc& parameter, size_t size, const void* data)
{
    GetCompute().SetComputeUniform(static_cast<ComputeProgramGLES*>(program), parameter, size, data);
}
void GfxDeviceGLES::WriteComputeConstants(int count, ConstantBufferHandle* constants, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                                          const uint32_t* offsets, const int* bindPoints)
{
    GetCompute().WriteComputeConstants(count, constants, dirtyMask, data, sizes, offsets, bindPoints);
}
void GfxDeviceGLES::ApplyComputeResources(int textureCount, const TextureID* textures, const TextureDimension* dims, const int* units,
                                          const uint32_t* samplers, int bufferCount, const ComputeBufferID* buffers, const int* bindings,
                                          const int64_t* counterBindings, int randomWriteCount, const TextureID* randomWriteTextures,
                                          const ComputeBufferID* randomWriteBuffers, const int* randomWriteBindings,
                                          const int64_t* randomWriteCounterBindings)
{
    GetCompute().ApplyComputeResources(textureCount, textures, dims, units, samplers, bufferCount, buffers, bindings, counterBindings,
                                       randomWriteCount, randomWriteTextures, randomWriteBuffers, randomWriteBindings, randomWriteCounterBindings);
}
void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z)
{
    GetCompute().Dispatch(static_cast<ComputeProgramGLES*>(program), x, y, z);
}
void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID args, uint32_t argsOffset)
{
    GetCompute().DispatchIndirect(static_cast<ComputeProgramGLES*>(program), args, argsOffset);
}

GLuint GfxDeviceGLES::PrepareIndirectDrawArguments(ComputeBufferID args, uint32_t offset, uint32_t size)
{
    return GetCompute().PrepareIndirectDrawArguments(args, offset, size);
}
