// The GLES device's GPU program: one GLSL text with all stages (blocks under "#ifdef VERTEX",
// "#ifdef FRAGMENT", ...) compiled and linked into a GL program, vertex attributes bound to
// fixed channel locations, uniforms and blocks reflected into the program's parameter layout,
// and parameter values applied with a shadow copy that skips unchanged uniforms.
#pragma once

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GLESIncludes.h"

#include <string>
#include <vector>

class GLInterfaceGLES;
class UniformBufferSetGLES;

// A storage block of a program with the atomic counter that goes with it (binding -1: none).
struct StorageBlockGLES
{
    int nameID;
    int binding;
    int counterBinding;
    int counterOffset;
    // The block's counter as the compute side binds it: the atomic-counter binding in the low
    // half and the byte offset in the high half, or -1 for a block without a counter.
    int64_t PackedCounterBinding() const
    {
        return counterBinding >= 0 && counterOffset >= 0 ? (static_cast<int64_t>(counterOffset) << 32) | static_cast<uint32_t>(counterBinding) : -1;
    }
};

class GlslGpuProgramGLES : public GpuProgram
{
public:
    GlslGpuProgramGLES(int kind, const GpuProgramSource& source, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;
    virtual GlslGpuProgramGLES* GetGLESProgram() { return this; }

    GLuint GetGLProgram() const { return m_Program; }
    const ProgramParamLayout& GetParams() const { return m_Params; }
    bool HasStage(int stage) const { return stage >= 0 && stage < 6 && m_StagePresent[stage]; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    int GetGeometryInputTopology() const { return m_GeometryInputTopology; }
    int GetPatchVertices() const { return m_PatchVertices; }
    uint32_t GetClipDistanceMask() const { return m_ClipDistanceMask; }
    const std::vector<StorageBlockGLES>& GetStorageBlocks() const { return m_StorageBlocks; }
    // Walks a parameter value buffer (as WriteParamValues writes it) and sends changed values;
    // constant-buffer values go into the uniform buffer set's copies.
    const uint8_t* ApplyParameters(GLInterfaceGLES& gl, const uint8_t* buffer, UniformBufferSetGLES* uniforms = nullptr);

    static bool BindVertexAttributeLocations(GLInterfaceGLES& gl, const std::string& vertexText, GLuint program, uint32_t* channelMask);
    // The program's parameters; the plain names among them also go to usedNames when given.
    static void ReflectProgram(GLInterfaceGLES& gl, GLuint program, ProgramParamLayout& layout, std::vector<StorageBlockGLES>* storage = nullptr,
                               std::vector<int>* usedNames = nullptr);
    static void SplitStages(const std::string& text, std::string stages[6]);

private:
    bool Compile(GLInterfaceGLES& gl, const std::string& text, const std::string& name);

    GLuint m_Shaders[6] = { 0, 0, 0, 0, 0, 0 };
    bool m_StagePresent[6] = { false, false, false, false, false, false };
    GLuint m_Program = 0;
    int m_GeometryInputTopology = -1;
    GLint m_PatchVertices = 0;
    uint32_t m_ClipDistanceMask = 0;
    uint32_t m_ChannelMask = 0;
    ProgramParamLayout m_Params;
    std::vector<std::vector<uint32_t>> m_Shadow; // last values sent, per global value parameter
    std::vector<StorageBlockGLES> m_StorageBlocks;
};

GpuProgram* CreateGlslGpuProgramGLES(int kind, const GpuProgramSource& source, CreateGpuProgramOutput& output);
