// Transform-feedback GPU skinning of the OpenGL ES device: a generated vertex shader blends up to
// four bone matrices per vertex and writes positions, normals and tangents into a destination
// vertex buffer with rasterisation discarded. Bone matrices live in a pose buffer that uploads
// them as a uniform array, a uniform block or a float texture, whichever the bone count and the
// GL limits allow. Offered only while hasGPUSkinning holds (capability detection clears it; tests
// force it). Device thread only.
#pragma once

#include "Runtime/GfxDevice/GPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLESIncludes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BufferGLES;
class DataBufferGLES;
class GfxDeviceGLES;

enum TFMethodKind
{
    kTFMethodUniform = 0,
    kTFMethodUniformBlock = 1,
    kTFMethodTexture = 2,
};

// How a pose buffer hands its bone rows (three vec4 per bone) to the skinning program.
class TFMethod
{
public:
    TFMethod(GfxDeviceGLES& device, TFMethodKind kind) : m_Device(device), m_Kind(kind) {}
    virtual ~TFMethod() {}
    virtual float* Reserve(int floatCount) = 0;
    virtual void Commit() = 0;
    virtual void Bind(int locationOrBinding) = 0;
    virtual void AfterDraw() = 0;
    virtual bool SupportsBoneCount(int boneCount) const = 0;
    TFMethodKind GetKind() const { return m_Kind; }

protected:
    GfxDeviceGLES& m_Device;
    TFMethodKind m_Kind;
};

class UniformTFMethod : public TFMethod
{
public:
    explicit UniformTFMethod(GfxDeviceGLES& device) : TFMethod(device, kTFMethodUniform) {}
    float* Reserve(int floatCount) override;
    void Commit() override {}
    void Bind(int location) override;
    void AfterDraw() override {}
    bool SupportsBoneCount(int boneCount) const override;

private:
    std::vector<float> m_Floats;
};

class UniformBufferTFMethod : public TFMethod
{
public:
    explicit UniformBufferTFMethod(GfxDeviceGLES& device) : TFMethod(device, kTFMethodUniformBlock) {}
    ~UniformBufferTFMethod() override;
    float* Reserve(int floatCount) override;
    void Commit() override;
    void Bind(int binding) override;
    void AfterDraw() override;
    bool SupportsBoneCount(int boneCount) const override;

private:
    DataBufferGLES* m_Buffer = nullptr;
    bool m_Mapped = false;
};

class TextureTFMethod : public TFMethod
{
public:
    explicit TextureTFMethod(GfxDeviceGLES& device);
    ~TextureTFMethod() override;
    float* Reserve(int floatCount) override;
    void Commit() override;
    void Bind(int unit) override;
    void AfterDraw() override;
    bool SupportsBoneCount(int boneCount) const override;
    int CurrentTextureIndex() const { return m_Current; }
    GLuint TextureName(int i) const { return m_Textures[i]; }

private:
    std::vector<float> m_Floats;
    int m_BoneCount = 0;
    GLuint m_Textures[3] = { 0, 0, 0 };
    int m_AllocatedHeight[3] = { 0, 0, 0 };
    int m_Current = 0;
};

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return m_BoneCount; }
    ~TransformFeedbackSkinPoseBuffer() override { delete m_Method; }

    int m_BoneCount = 0; // padded up to a multiple of 8
    TFMethod* m_Method = nullptr;
};

// The channel flags of a skinning job.
enum : uint32_t
{
    kSkinWritePositions = 1u << 0,
    kSkinHasNormals = 1u << 1,
    kSkinHasTangents = 1u << 7,
};

class TransformFeedbackSkinningGLES
{
public:
    explicit TransformFeedbackSkinningGLES(GfxDeviceGLES& device) : m_Device(device) {}
    ~TransformFeedbackSkinningGLES() { Shutdown(); }

    void WritePoses(TransformFeedbackSkinPoseBuffer& buffer, const SkinningRequest& request);
    void Skin(const VertexStreamBinding& source, BufferGLES* skinStream, TransformFeedbackSkinPoseBuffer* poses, BufferGLES* destination,
              int vertexCount, int bonesPerVertex, uint32_t channelFlags, bool flush);
    // Deletes the shared fragment shader and every cached program; the queue is dropped.
    void Shutdown();
    // Drops queued jobs that read these poses (the buffer is being deleted).
    void ForgetPoseBuffer(const TransformFeedbackSkinPoseBuffer* poses);

    static uint64_t ProgramKey(uint32_t channelFlags, int bonesPerVertex, int methodKind, int paddedBones);
    static std::string VertexShaderText(bool es, int paddedBones, int bonesPerVertex, uint32_t channelFlags, int methodKind);
    static std::string FragmentShaderText(bool es);
    size_t CachedProgramCount() const { return m_Programs.size(); }
    size_t QueuedJobCount() const { return m_Jobs.size(); }

private:
    struct ProgramEntry
    {
        GLuint program = 0;
        GLuint vertexShader = 0;
        GLint bones = -1; // uniform location or block binding
    };
    struct Job
    {
        const ProgramEntry* entry;
        VertexStreamBinding source;
        BufferGLES* destination;
        TransformFeedbackSkinPoseBuffer* poses;
        BufferGLES* skinStream;
        int vertexCount;
        int bonesPerVertex;
        uint32_t channelFlags;
    };
    const ProgramEntry* FindOrBuildProgram(uint32_t channelFlags, int bonesPerVertex, int methodKind, int paddedBones);
    void Flush();
    void RunJob(const Job& job);

    GfxDeviceGLES& m_Device;
    GLuint m_FragmentShader = 0;
    bool m_FragmentShaderTried = false;
    std::map<uint64_t, ProgramEntry> m_Programs;
    std::multimap<GLuint, Job> m_Jobs;
};
