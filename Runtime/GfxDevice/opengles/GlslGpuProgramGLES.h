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
    // Walks a parameter value buffer (as WriteParamValues writes it) and sends changed values.
    const uint8_t* ApplyParameters(GLInterfaceGLES& gl, const uint8_t* buffer);

    static bool BindVertexAttributeLocations(GLInterfaceGLES& gl, const std::string& vertexText, GLuint program, uint32_t* channelMask);
    static void ReflectProgram(GLInterfaceGLES& gl, GLuint program, ProgramParamLayout& layout);
    static void SplitStages(const std::string& text, std::string stages[6]);

private:
    bool Compile(GLInterfaceGLES& gl, const std::string& text, const std::string& name);

    GLuint m_Shaders[6] = { 0, 0, 0, 0, 0, 0 };
    bool m_StagePresent[6] = { false, false, false, false, false, false };
    GLuint m_Program = 0;
    int m_GeometryInputTopology = 0;
    int m_PatchVertices = 0;
    uint32_t m_ClipDistanceMask = 0;
    uint32_t m_ChannelMask = 0;
    ProgramParamLayout m_Params;
    std::vector<std::vector<uint32_t>> m_Shadow; // last values sent, per global value parameter
};

GpuProgram* CreateGlslGpuProgramGLES(int kind, const GpuProgramSource& source, CreateGpuProgramOutput& output);
