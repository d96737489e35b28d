/*
 * Turns one combined GLSL source into a linked GL program, reads its uniforms, blocks and samplers
 * back from the driver, and later replays recorded parameter values into it. The constructor
 * drives the build: the text is split into stages, patched, compiled and linked, then reflected
 * into a parameter layout while the program is current. Applying parameters walks a byte stream
 * whose indices refer to that layout, so stream and layout must belong together. A shadow of the
 * last values sent per global parameter lets short repeated runs skip the GL call. Stage arrays
 * use slot 1 for vertex, 2 fragment, 3 geometry, 4 hull and 5 domain; slot 0 holds no stage.
 */
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuInstancing.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/UniformBufferSetGLES.h"
#include "Runtime/Memory/StackTemporary.h"

#include <algorithm>
#include <cstring>

namespace glslprogram_detail
{
// Pairs a vertex input name with the bit number it sets in the channel mask; several names may
// share one channel.
struct AttributeName
{
    const char* name;
    int channel;
};
// Table order decides attribute locations, because BindVertexAttributeLocations numbers the names
// it finds while walking from top to bottom. Moving an entry therefore moves attributes in
// programs that use it.
const AttributeName kAttributes[18] = {
    { "_glesVertex", 0 },         { "in_POSITION0", 0 }, { "_glesInternalTessPos", 0 }, { "in_INTERNALTESSPOS0", 0 },
    { "_glesNormal", 1 },         { "in_NORMAL0", 1 },   { "_glesColor", 2 },           { "in_COLOR0", 2 },
    { "_glesMultiTexCoord0", 3 }, { "in_TEXCOORD0", 3 }, { "_glesMultiTexCoord1", 4 },  { "in_TEXCOORD1", 4 },
    { "_glesMultiTexCoord2", 5 }, { "in_TEXCOORD2", 5 }, { "_glesMultiTexCoord3", 6 },  { "in_TEXCOORD3", 6 },
    { "_glesTANGENT", 7 },        { "in_TANGENT0", 7 },
};

// Strips spaces, newlines and tabs from both ends. Text made of nothing else becomes empty, and
// Compile takes an empty stage to mean that the stage is absent.
std::string Trim(const std::string& s)
{
    const char* ws = " \n\t";
    const size_t a = s.find_first_not_of(ws);
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(ws);
    // b is the index of the last character kept, hence the + 1: for "  ab\n", a is 2 and b is 3,
    // which gives a length of 2.
    return s.substr(a, b - a + 1);
}

// Length of the leading white space and whole "#version"/"#extension" lines.
size_t DirectivePrefixLength(const std::string& text)
{
    // The result is used as an insertion point. GLSL wants "#version" first and "#extension" ahead
    // of ordinary code, so added lines must land behind both. For "#version 300 es\nvoid main()"
    // the answer is 16.
    size_t pos = 0;
    for (;;)
    {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
        // When pos has reached the end of the text, compare sees an empty piece, matches neither
        // directive, and the loop returns.
        if (text.compare(pos, 8, "#version") == 0 || text.compare(pos, 10, "#extension") == 0)
        {
            const size_t end = text.find('\n', pos);
            // A directive on a last line without a newline runs to the end of the text.
            pos = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        return pos;
    }
}

// Removes the "#extension" lines that enable GL_OES_EGL_image_external.
void RemoveExternalImageExtension(std::string& text)
{
    size_t line = 0;
    while (line < text.size())
    {
        const size_t end = text.find('\n', line);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        const size_t start = text.find_first_not_of(" \t", line);
        // On a trailing line of blanks start is npos, and testing start < next first keeps that
        // value away from compare and substr, which would throw on it.
        if (start < next && text.compare(start, 10, "#extension") == 0 &&
            text.substr(start, next - start).find("GL_OES_EGL_image_external") != std::string::npos)
        {
            // After the erase the following line has slid to this same position, so line must not
            // advance, or that line would go unexamined.
            text.erase(line, next - line);
            continue;
        }
        line = next;
    }
}

// Breaks a GL uniform type into base type, columns and rows. Rows stays 1 for scalars and vectors,
// which is how the caller tells them from matrices. The answer 0 means the type is no plain value,
// and baseType is then left untouched. GL_FLOAT_MAT4x3, for example, gives 4 columns and 3 rows.
int GLTypeColumns(GLenum type, int* baseType, int* rows)
{
    *rows = 1;
    switch (type)
    {
    case GL_FLOAT: *baseType = kShaderParamFloat; return 1;
    case GL_FLOAT_VEC2: *baseType = kShaderParamFloat; return 2;
    case GL_FLOAT_VEC3: *baseType = kShaderParamFloat; return 3;
    case GL_FLOAT_VEC4: *baseType = kShaderParamFloat; return 4;
    case GL_INT: *baseType = kShaderParamInt; return 1;
    case GL_INT_VEC2: *baseType = kShaderParamInt; return 2;
    case GL_INT_VEC3: *baseType = kShaderParamInt; return 3;
    case GL_INT_VEC4: *baseType = kShaderParamInt; return 4;
    case GL_UNSIGNED_INT: *baseType = kShaderParamUInt; return 1;
    case GL_UNSIGNED_INT_VEC2: *baseType = kShaderParamUInt; return 2;
    case GL_UNSIGNED_INT_VEC3: *baseType = kShaderParamUInt; return 3;
    case GL_UNSIGNED_INT_VEC4: *baseType = kShaderParamUInt; return 4;
    case GL_BOOL: *baseType = kShaderParamBool; return 1;
    case GL_BOOL_VEC2: *baseType = kShaderParamBool; return 2;
    case GL_BOOL_VEC3: *baseType = kShaderParamBool; return 3;
    case GL_BOOL_VEC4: *baseType = kShaderParamBool; return 4;
    // Matrices answer their column count; GL names a matrix columns first ("mat2x3": two
    // columns of three rows).
    case GL_FLOAT_MAT2: *baseType = kShaderParamFloat; *rows = 2; return 2;
    case GL_FLOAT_MAT3: *baseType = kShaderParamFloat; *rows = 3; return 3;
    case GL_FLOAT_MAT4: *baseType = kShaderParamFloat; *rows = 4; return 4;
    case GL_FLOAT_MAT2x3: *baseType = kShaderParamFloat; *rows = 3; return 2;
    case GL_FLOAT_MAT2x4: *baseType = kShaderParamFloat; *rows = 4; return 2;
    case GL_FLOAT_MAT3x2: *baseType = kShaderParamFloat; *rows = 2; return 3;
    case GL_FLOAT_MAT3x4: *baseType = kShaderParamFloat; *rows = 4; return 3;
    case GL_FLOAT_MAT4x2: *baseType = kShaderParamFloat; *rows = 2; return 4;
    case GL_FLOAT_MAT4x3: *baseType = kShaderParamFloat; *rows = 3; return 4;
    default: return 0;
    }
}

// Image uniform types: the dimension, and whether it is a buffer image; -1 for other types.
int ImageDimension(GLenum type, bool* bufferImage)
{
    *bufferImage = false;
    // Float, signed and unsigned images of one shape give the same answer, so the component type
    // is not passed on.
    switch (type)
    {
    case GL_IMAGE_2D: case GL_INT_IMAGE_2D: case GL_UNSIGNED_INT_IMAGE_2D: return kTexDim2D;
    case GL_IMAGE_3D: case GL_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_3D: return kTexDim3D;
    case GL_IMAGE_CUBE: case GL_INT_IMAGE_CUBE: case GL_UNSIGNED_INT_IMAGE_CUBE: return kTexDimCube;
    case GL_IMAGE_2D_ARRAY: case GL_INT_IMAGE_2D_ARRAY: case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: return kTexDim2DArray;
    case GL_IMAGE_BUFFER: case GL_INT_IMAGE_BUFFER: case GL_UNSIGNED_INT_IMAGE_BUFFER: *bufferImage = true; return kTexDimBuffer;
    default: return -1;
    }
}

// Translates the input type GL reports for a linked geometry stage. The adjacency types have no
// counterpart here and give -1, on which Compile rejects the program.
int TopologyOfGeometryInput(GLint type)
{
    switch (type)
    {
    case GL_POINTS: return kPrimitivePoints;
    case GL_LINES: return kPrimitiveLines;
    case GL_LINE_STRIP: return kPrimitiveLineStrip;
    case GL_TRIANGLES: return kPrimitiveTriangles;
    case GL_TRIANGLE_STRIP: return kPrimitiveTriangleStrip;
    default: return -1;
    }
}

// Shadow and integer samplers count as their plain shape. For a type that is no sampler the answer
// is -1, which lets ReflectProgram go on to treat the uniform as a plain value.
int SamplerDimension(GLenum type)
{
    switch (type)
    {
    case GL_SAMPLER_2D: case GL_SAMPLER_2D_SHADOW: case GL_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_2D: return kTexDim2D;
    case GL_SAMPLER_3D: case GL_INT_SAMPLER_3D: case GL_UNSIGNED_INT_SAMPLER_3D: return kTexDim3D;
    case GL_SAMPLER_CUBE: case GL_SAMPLER_CUBE_SHADOW: case GL_INT_SAMPLER_CUBE: case GL_UNSIGNED_INT_SAMPLER_CUBE: return kTexDimCube;
    case GL_SAMPLER_2D_ARRAY: case GL_SAMPLER_2D_ARRAY_SHADOW: case GL_INT_SAMPLER_2D_ARRAY: case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY:
        return kTexDim2DArray;
    case GL_SAMPLER_CUBE_MAP_ARRAY: case GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW: case GL_INT_SAMPLER_CUBE_MAP_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY:
        return kTexDimCubeArray;
    case GL_SAMPLER_BUFFER: case GL_INT_SAMPLER_BUFFER: case GL_UNSIGNED_INT_SAMPLER_BUFFER: return kTexDimBuffer;
    // External images are sampled with two coordinates, so they count as 2D textures.
    case GL_SAMPLER_EXTERNAL_OES: return kTexDim2D;
    default: return -1;
    }
}
} // namespace glslprogram_detail

// An object comes back even when the build fails; its m_NotSupported flag then stays 1. The kind
// is handed on, but the constructor does not read it.
GpuProgram* CreateGlslGpuProgramGLES(int kind, const GpuProgramSource& source, CreateGpuProgramOutput& output)
{
    return new GlslGpuProgramGLES(kind, source, output);
}

// Peels off the stage blocks one symbol at a time, each round working on what the previous one
// left over. After five rounds rest holds the text common to the stages.
void GlslGpuProgramGLES::SplitStages(const std::string& text, std::string stages[6])
{
    static const char* const kSymbols[5] = { "VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL" };
    // Slot numbers in the order of kSymbols. DOMAIN comes before HULL there, so its 5 stands
    // before the 4.
    static const int kStages[5] = { 1, 2, 3, 5, 4 };
    std::string rest = text;
    std::string bodies[5];
    for (int i = 0; i < 5; ++i)
    {
        std::string remainder;
        bodies[i] = ExtractIfdefBlocks(kSymbols[i], rest, &remainder);
        rest = remainder;
    }
    for (int i = 0; i < 6; ++i)
        stages[i].clear();
    for (int i = 0; i < 5; ++i)
    {
        // Vertex and fragment always get the common part, their block or not; the optional
        // stages exist only when their own block holds more than a couple of characters.
        if (i >= 2 && bodies[i].size() <= 2)
            continue;
        // The common text goes in front, so that its directives lead the stage and its
        // declarations are visible to the block.
        stages[kStages[i]] = glslprogram_detail::Trim(rest + bodies[i]);
    }
}

// Builds, reflects and then publishes the results through output. The steps depend on each other:
// reflection needs a linked program, and the shadow needs the reflected parameter count.
GlslGpuProgramGLES::GlslGpuProgramGLES(int, const GpuProgramSource& source, CreateGpuProgramOutput& output)
{
    m_ProgramKind = kGpuProgramGLSLCombined;
    // Keeps this value through each early return below; only reaching the end of the constructor
    // clears it.
    m_NotSupported = 1;
    GLInterfaceGLES* gl = GetCurrentGLInterface();
    if (source.text.empty() || gl == nullptr)
        return;
    if (!Compile(*gl, source.text, source.name))
    {
        PrintToConsole("Note: Creation of internal variant of shader '%s' failed.\n", source.name.empty() ? "<unknown>" : source.name.c_str());
        return;
    }
    output.channelMask = m_ChannelMask;
    // ReflectProgram assigns sampler units with glUniform1i, which writes to the current program,
    // so this one has to be made current first.
    gl->UseProgram(m_Program);
    ReflectProgram(*gl, m_Program, m_Params, &m_StorageBlocks, &output.usedNames);
    // One shadow per global parameter. A fresh shadow is empty, so the first values given for a
    // parameter differ from it in length and are sent.
    m_Shadow.resize(m_Params.m_Globals.values.size());
    // The device keeps one CPU copy per block (name and size); it learns them here.
    if (GfxDevice* device = GetExecutingGfxDevice())
        for (const ConstantBufferParameters& cb : m_Params.m_ConstantBuffers)
            device->WriteConstantBuffer(cb.nameID, cb.size, nullptr);
    // This points into the program object, so it must not be used after the object is destroyed.
    // It is set before the texture check, so a shader refused there still hands out its
    // parameters.
    output.params = &m_Params;
    // Each sampler uniform was given a unit of its own. With a limit of 16, a shader with 17
    // textures stays unsupported although it linked.
    if (static_cast<int>(m_Params.m_Textures.size()) > GetGraphicsCapabilities().gl.maxTextureUnits)
    {
        PrintToConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                       source.name.empty() ? "<unknown>" : source.name.c_str());
        return;
    }
    m_NotSupported = 0;
}

// GL names are released through the current interface; when there is none, no GL call is made.
// Shader slots that hold 0 are passed over.
GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    GLInterfaceGLES* gl = GetCurrentGLInterface();
    if (gl == nullptr)
        return;
    for (GLuint& s : m_Shaders)
        if (s != 0)
            gl->DeleteShader(s);
    gl->DeleteProgram(m_Program);
}

// Fills m_Shaders, m_Program and the facts read from the source or the linked program. Checks on
// the text and the device come first, then compiling, attribute binding, linking and the queries
// that need a linked program. Shaders created before a failure stay in m_Shaders for the
// destructor.
bool GlslGpuProgramGLES::Compile(GLInterfaceGLES& gl, const std::string& text, const std::string&)
{
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    std::string stages[6];
    SplitStages(text, stages);
    if (c.hasClipDistance)
    {
        size_t at = 0;
        while ((at = stages[1].find("HLSLcc_ClipDistances_", at)) != std::string::npos)
        {
            // 21 is the length of the marker, so at now stands on the decimal number behind it.
            // "HLSLcc_ClipDistances_3" adds bits 0 and 1 to the mask; a marker without digits adds
            // nothing, as atoi gives 0.
            at += 21;
            m_ClipDistanceMask |= static_cast<uint32_t>(std::atoi(stages[1].c_str() + at));
        }
    }
    // Vertex and fragment stages are mandatory; the other three may be missing.
    if (stages[1].empty() || stages[2].empty())
        return false;
    std::string& vs = stages[1];
    // This is a plain text search, so either name anywhere in the vertex stage counts as a use.
    if (!c.hasVertexTextures && (vs.find("texture2D") != std::string::npos || vs.find("tex2D") != std::string::npos))
    {
        ErrorString("GLES20: vprog textures are used, but not supported.\n");
        return false;
    }
    if (c.isAdreno)
        vs.insert(glslprogram_detail::DirectivePrefixLength(vs), "#define ORVEX_ADRENO_ES3 1\n");
    // These drivers refuse a vertex stage that enables external images without vertex textures.
    if (!c.hasVertexTextures && c.isNVIDIA)
        glslprogram_detail::RemoveExternalImageExtension(vs);
    std::string& fs = stages[2];
    // GLSL ES gives fragment shaders no default float precision, and a float declared without one
    // does not compile. A default is added only when the text states neither form itself, and it
    // is highp only where the fragment stage supports that.
    if (IsGLESLevel(gl.m_Level) && fs.find("precision highp float") == std::string::npos && fs.find("precision mediump float") == std::string::npos)
        fs.insert(glslprogram_detail::DirectivePrefixLength(fs), c.hasHighpFragment ? "precision highp float;\n" : "precision mediump float;\n");
    // The insertion point is the same as for the precision line just added, so the define ends up
    // above it.
    if (c.isAdreno)
        fs.insert(glslprogram_detail::DirectivePrefixLength(fs), "#define ORVEX_ADRENO_ES3 1\n");
    // A hull or a domain block alone is enough to require tessellation support.
    if ((!stages[3].empty() && !c.hasGeometryShaders) || ((!stages[4].empty() || !stages[5].empty()) && !c.hasTessellation))
        return false;
    // Converts a stage slot to the number CreateShader expects: fragment, slot 2, passes 4, and
    // hull, slot 4, passes 1. The -1 is not read, since the loop starts at slot 1.
    static const int kGLStage[6] = { -1, 0, 4, 3, 1, 2 };
    for (int stage = 1; stage < 6; ++stage)
    {
        if (stages[stage].empty())
            continue;
        // The name is stored before the check, so the destructor can delete the shader even when
        // it did not compile.
        m_Shaders[stage] = gl.CreateShader(kGLStage[stage], stages[stage].c_str());
        if (!gl.CheckShader(m_Shaders[stage]))
            return false;
    }
    m_Program = gl.CreateProgram(m_Shaders[1], m_Shaders[2], m_Shaders[3], m_Shaders[4], m_Shaders[5]);
    // glBindAttribLocation takes effect at the next link, so this has to sit between CreateProgram
    // and LinkProgram.
    if (!BindVertexAttributeLocations(gl, vs, m_Program, &m_ChannelMask))
    {
        gl.DeleteProgram(m_Program);
        return false;
    }
    gl.LinkProgram(m_Program);
    if (!gl.CheckProgram(m_Program))
        return false;
    // Recorded only once the link has succeeded; a failed build leaves these flags as they were.
    for (int stage = 1; stage < 6; ++stage)
        m_StagePresent[stage] = !stages[stage].empty();
    // GL answers this query only for a linked program that has a tessellation control stage, which
    // is why it is guarded by the hull flag.
    if (m_StagePresent[4])
        gl.gl.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &m_PatchVertices);
    if (m_StagePresent[3])
    {
        GLint input = 0;
        // The input type is declared in the shader and becomes readable after linking.
        gl.gl.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &input);
        m_GeometryInputTopology = glslprogram_detail::TopologyOfGeometryInput(input);
        if (m_GeometryInputTopology < 0)
        {
            ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
            gl.DeleteProgram(m_Program);
            return false;
        }
    }
    return true;
}

// Hands out consecutive locations to the table names found in the vertex text and reports their
// channels in mask. Text holding "in_POSITION0" and "in_COLOR0" gets locations 0 and 1, while the
// mask becomes 5 from channels 0 and 2. Location and channel are thus separate numberings.
bool GlslGpuProgramGLES::BindVertexAttributeLocations(GLInterfaceGLES& gl, const std::string& text, GLuint program, uint32_t* mask)
{
    const int maxAttribs = GetGraphicsCapabilities().gl.maxVertexAttribs;
    int location = 0;
    *mask = 0;
    for (const auto& a : glslprogram_detail::kAttributes)
    {
        if (text.find(a.name) == std::string::npos)
            continue;
        // Tested before binding, so with a maximum of 8 the ninth name found fails the program.
        if (location >= maxAttribs)
        {
            char message[128];
            std::snprintf(message, sizeof(message), "Shader uses too many vertex attributes for this platform (max is %i)", maxAttribs);
            ErrorString(message);
            return false;
        }
        gl.gl.glBindAttribLocation(program, static_cast<GLuint>(location++), a.name);
        *mask |= 1u << a.channel;
    }
    return true;
}

// Expects a linked program that is current. The order of the passes matters: counter buffers are
// listed first because counters refer to them by index, and storage blocks come last because they
// claim the counters gathered in the uniform loop. storage may be null; the layout is filled all
// the same.
void GlslGpuProgramGLES::ReflectProgram(GLInterfaceGLES& gl, GLuint program, ProgramParamLayout& layout, std::vector<StorageBlockGLES>* storage,
                                        std::vector<int>* usedNames)
{
    using namespace glslprogram_detail;
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    // Gates storage blocks and atomic counters for all kinds of program, not just compute ones.
    // The entry points are tested as well because the queries below call them directly.
    const bool compute = c.hasComputeShaders && gl.gl.glGetProgramInterfaceiv != nullptr && gl.gl.glGetProgramResourceiv != nullptr;
    // The name queries are told 1024, which includes the terminator, so the longest answer fits.
    char name[1025];
    if (storage != nullptr)
        storage->clear();
    // Atomic-counter buffer bindings, in the order the driver lists the buffers.
    std::vector<GLint> counterBindings;
    if (compute)
    {
        GLint buffers = 0;
        gl.gl.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &buffers);
        for (GLint i = 0; i < buffers; ++i)
        {
            const GLenum prop = GL_BUFFER_BINDING;
            GLint binding = -1;
            gl.gl.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(i), 1, &prop, 1, nullptr, &binding);
            // Pushed even when the query left -1, because the position in this vector has to equal
            // GL's index of the counter buffer.
            counterBindings.push_back(binding);
        }
    }
    // Holds a counter until the storage blocks are read. joined records that a block has taken it;
    // those left over get entries of their own at the end.
    struct Counter
    {
        std::string name;
        GLint binding, offset;
        bool joined;
    };
    std::vector<Counter> counters;
    if (c.hasUniformBuffers && gl.gl.glGetActiveUniformBlockName != nullptr)
    {
        layout.m_ConstantBuffers.clear();
        GLint blocks = 0;
        gl.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            gl.gl.glGetActiveUniformBlockName(program, static_cast<GLuint>(i), 1024, &length, name);
            GLint size = 0;
            gl.gl.glGetActiveUniformBlockiv(program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            // Block i is tied to binding point i, and the same number goes into the layout, so a
            // buffer bound at that number reaches this block.
            gl.gl.glUniformBlockBinding(program, static_cast<GLuint>(i), static_cast<GLuint>(i));
            // Instancing blocks are known either by the draw-call property name or by the
            // 15-character prefix, so "OrvexInstancingProps" counts as one.
            const bool instancing = FastPropertyName::IndexOf(name).index == GetInstancingPropertyNames().drawCallInfo || std::strncmp(name, "OrvexInstancing", 15) == 0;
            layout.AddConstantBuffer(name, size, i, instancing);
        }
    }
    GLint uniforms = 0;
    gl.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    // Units are numbered from 0 in the order GL lists the samplers; other uniforms do not use any
    // up.
    int nextUnit = 0;
    for (GLint i = 0; i < uniforms; ++i)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        gl.gl.glGetActiveUniform(program, static_cast<GLuint>(i), 1024, &length, &arraySize, &type, name);
        // Built-in uniforms are supplied by GL itself and cannot be set as parameters.
        if (std::strncmp(name, "gl_", 3) == 0)
            continue;
        GLint location = gl.gl.glGetUniformLocation(program, name);
        int constantBuffer = -1;
        // GL gives no location to a uniform that lives in a block, so -1 leads to the offset and
        // block queries.
        if (location == -1 && c.hasUniformBuffers && gl.gl.glGetActiveUniformsiv != nullptr)
        {
            const GLuint index = static_cast<GLuint>(i);
            GLint offset = 0, block = -1;
            gl.gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            gl.gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            // A member of a storage block names its block through the buffer-variable interface.
            if (block < 0 && compute && gl.gl.glGetProgramResourceIndex != nullptr)
            {
                const GLuint variable = gl.gl.glGetProgramResourceIndex(program, GL_BUFFER_VARIABLE, name);
                if (variable != GL_INVALID_INDEX)
                {
                    const GLenum prop = GL_BLOCK_INDEX;
                    gl.gl.glGetProgramResourceiv(program, GL_BUFFER_VARIABLE, variable, 1, &prop, 1, nullptr, &block);
                }
            }
            // From here on location has two meanings: a GL uniform location for a global, a byte
            // offset for a block member. constantBuffer tells them apart, and ApplyParameters uses
            // the stored number accordingly.
            location = offset;
            constantBuffer = block;
        }
        std::string n = name;
        uint32_t matrixFlags = 0;
        int baseType = 0, rows = 1;
        int columns = GLTypeColumns(type, &baseType, &rows);
        // "hlslcc_mtx<columns>x<rows>name": a matrix sent as vec4 rows; counts outside 2-4 are
        // no matrix shape, and such a name stays an ordinary parameter.
        const auto shapeDigit = [](char c) { return c >= '2' && c <= '4'; };
        // The prefix takes 10 characters and the shape 3, so the real name starts at 13; requiring
        // more than 13 ensures that one is left.
        if (n.compare(0, 10, "hlslcc_mtx") == 0 && n.size() > 13 && shapeDigit(n[10]) && n[11] == 'x' && shapeDigit(n[12]))
        {
            columns = n[10] - '0';
            rows = n[12] - '0';
            // GL counts the vec4 rows here, while the layout counts matrices: 8 rows of a four-row
            // matrix make an array of 2. The outer max keeps at least one matrix when GL reports
            // fewer rows than a full one.
            arraySize = std::max(1, arraySize / std::max(1, rows));
            n = n.substr(13);
            // ApplyParameters tests this bit to send the value as an array of vectors, since the
            // uniform is no GL matrix.
            matrixFlags = 2;
        }
        else if (n.compare(0, 11, "hlslcc_zcmp") == 0)
            n = n.substr(11);
        bool zeroIndex = false;
        const bool isArray = IsArrayParamName(n.c_str(), static_cast<int>(n.size()), arraySize, &zeroIndex);
        // The description holds plain arrays only ("name[0]" with its size): a member of an
        // array of structures or an element of an array of arrays has no parameter of its own.
        const size_t bracket = n.find('[');
        // Passes only when "[0]" is the first bracket and also the end of the name. In "a[0]" the
        // bracket is at 1 and the size 4, which fits; in "s[0].x" it is at 1 but the size is 6, so
        // the member is reported and left out.
        if (bracket != std::string::npos && !(isArray && zeroIndex && bracket == n.size() - 3))
        {
            char message[1100];
            std::snprintf(message, sizeof(message), "GLSL: unsupported array parameter '%s'", n.c_str());
            ErrorString(message);
            continue;
        }
        // Parameters are stored under the bare name, so "a[0]" becomes "a".
        if (zeroIndex)
            n.resize(n.size() - 3);
        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            // Counters travel with the storage block of the same name ("<block>_counter").
            if (compute && n.size() > 8 && n.compare(n.size() - 8, 8, "_counter") == 0)
            {
                const GLuint index = static_cast<GLuint>(i);
                GLint bufferIndex = -1, offset = 0;
                const GLenum prop = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                gl.gl.glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &prop, 1, nullptr, &bufferIndex);
                gl.gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
                const GLint binding =
                    bufferIndex >= 0 && bufferIndex < static_cast<GLint>(counterBindings.size()) ? counterBindings[bufferIndex] : -1;
                // Cutting the 8 characters of the suffix leaves the block name to match later:
                // "_Items_counter" belongs to "_Items".
                counters.push_back(Counter{ n.substr(0, n.size() - 8), binding, offset, false });
            }
            continue;
        }
        bool bufferImage = false;
        const int imageDim = ImageDimension(type, &bufferImage);
        if (imageDim >= 0)
        {
            GLint unit = 0;
            // In GLSL ES an image's unit comes from its layout qualifier and cannot be set by a
            // uniform call, so it is read back here instead of being assigned as for samplers.
            gl.gl.glGetUniformiv(program, location, &unit);
            layout.AddRandomWriteParam(n.c_str(), unit, usedNames, imageDim, bufferImage ? 1 : -1);
            continue;
        }
        const int dim = SamplerDimension(type);
        if (dim >= 0)
        {
            // The unit is stored in the program object, so setting it once is enough;
            // ApplyParameters sends no sampler units.
            gl.gl.glUniform1i(location, nextUnit);
            layout.AddTextureParam(n.c_str(), nextUnit, nextUnit, dim, usedNames);
            ++nextUnit;
            continue;
        }
        // Types that are neither counter, image, sampler nor plain value get no parameter.
        if (columns == 0)
            continue;
        if (rows > 1)
            layout.AddMatrixParam(n.c_str(), location, arraySize, baseType, rows, columns, constantBuffer, matrixFlags, usedNames);
        else
            layout.AddValueParam(n.c_str(), location, arraySize, baseType, columns, constantBuffer, usedNames);
    }
    // Runs after the uniform loop because the counters to be joined are collected there.
    if (compute)
    {
        GLint blocks = 0;
        gl.gl.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            gl.gl.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), 1024, &length, name);
            const GLenum props[2] = { GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE };
            GLint values[2] = { -1, 0 };
            gl.gl.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), 2, props, 2, nullptr, values);
            // Starts out without a counter, marked by binding -1; the loop below fills it in when
            // a counter carries this block's name.
            StorageBlockGLES block{ FastPropertyName::IndexOf(name).index, values[0], -1, 0 };
            for (Counter& counter : counters)
                if (!counter.joined && counter.name == name)
                {
                    block.counterBinding = counter.binding;
                    block.counterOffset = counter.offset;
                    counter.joined = true;
                }
            layout.AddBufferParam(name, values[0], values[1], usedNames);
            if (storage != nullptr)
                storage->push_back(block);
        }
        // GL lists active blocks only, so a shader that touches just a buffer's counter may show
        // the counter and no block. Such a counter still gets an entry, with -1 as its buffer
        // binding.
        for (const Counter& counter : counters)
        {
            if (counter.joined)
                continue;
            layout.AddBufferParam(counter.name.c_str(), -1, 0, usedNames);
            if (storage != nullptr)
                storage->push_back(StorageBlockGLES{ FastPropertyName::IndexOf(counter.name.c_str()).index, -1, counter.binding, counter.offset });
        }
    }
    layout.FinishParams();
}

namespace
{
// Runs of at most this many values that equal the last ones sent are not sent again.
constexpr uint32_t kShadowCompareMaxValues = 64;
// Values converted for one uniform call: on the stack up to about 2,000 bytes, else temporary.
template<class T>
struct ConversionBuffer : StackTemporary<T, 2000 / sizeof(T)>
{
    // For 4-byte values the limit comes to 500 elements, or 125 vectors of four.
    explicit ConversionBuffer(size_t count) : StackTemporary<T, 2000 / sizeof(T)>(count, count, T()) {}
};
} // namespace

// The stream holds one section for globals, then one per constant buffer in layout order, each
// closed by kParamBufferSectionEnd. An entry is a 32-bit header, with the parameter index in the
// low half and the element count in the high half, followed by the values: 0x00020003 is parameter
// 3 with 2 elements. The return value is the position where reading stopped. With uniforms null,
// block sections are read over and nothing is stored.
const uint8_t* GlslGpuProgramGLES::ApplyParameters(GLInterfaceGLES& gl, const uint8_t* p, UniformBufferSetGLES* uniforms)
{
    gl.UseProgram(m_Program);
    // Captures p by reference, so reading a header and stepping over values move the same cursor.
    auto readU32 = [&p]() {
        uint32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    };
    for (;;)
    {
        const uint32_t header = readU32();
        if (header == kParamBufferSectionEnd)
            break;
        const uint32_t index = header & 0xFFFF;
        const uint32_t count = header >> 16;
        if (index >= m_Params.m_Globals.values.size())
            break; // a buffer written for another layout: stop rather than read past it
        const ValueParameter& param = m_Params.m_Globals.values[index];
        const bool matrix = (param.flags & 1) != 0;
        // The stream spends 64 bytes on a matrix, 16 on a vector and 4 on a scalar, whatever the
        // uniform's real shape: three vec3 take 48 bytes. The writer must use the same sizes, or
        // later headers are read from the wrong place.
        const size_t elementBytes = matrix ? 64 : (param.columns > 1 ? 16 : 4);
        const size_t bytes = elementBytes * count;
        std::vector<uint32_t>& shadow = m_Shadow[index];
        // Only short runs are compared with the shadow: a long array is sent as given, since
        // comparing it costs about what sending it does.
        const bool same = count <= kShadowCompareMaxValues && shadow.size() * 4 == bytes && std::memcmp(shadow.data(), p, bytes) == 0;
        if (!same)
        {
            // Long runs update the shadow too. Otherwise sending 10 values, then 100 others, then
            // the first 10 again would match the stale shadow, and the last change would be lost.
            shadow.resize(bytes / 4);
            std::memcpy(shadow.data(), p, bytes);
            const float* f = reinterpret_cast<const float*>(p);
            const GLsizei n = static_cast<GLsizei>(count);
            if (matrix)
            {
                if (param.flags & 2)
                {
                    // Vec4-array form: each element is rows vectors of columns floats, taken
                    // from its 4x4 source; a 3x3 matrix is three vec3.
                    const int rows = std::clamp<int>(param.rows, 1, 4), columns = std::clamp<int>(param.columns, 1, 4);
                    ConversionBuffer<float> vectors(static_cast<size_t>(rows * columns) * count);
                    // With 3 rows and 3 columns, row 1 of the first element copies f[4..6] to
                    // vectors[3..5]; the fourth float of each source row is dropped.
                    for (uint32_t e = 0; e < count; ++e)
                        for (int r = 0; r < rows; ++r)
                            for (int k = 0; k < columns; ++k)
                                vectors[(e * rows + r) * columns + k] = f[e * 16 + r * 4 + k];
                    // GL counts vectors in this form, so two matrices of four rows are sent as 8.
                    const GLsizei vectorCount = n * rows;
                    switch (columns)
                    {
                    case 1: gl.gl.glUniform1fv(param.index, vectorCount, vectors.data()); break;
                    case 2: gl.gl.glUniform2fv(param.index, vectorCount, vectors.data()); break;
                    case 3: gl.gl.glUniform3fv(param.index, vectorCount, vectors.data()); break;
                    default: gl.gl.glUniform4fv(param.index, vectorCount, vectors.data()); break;
                    }
                }
                else if (param.rows == 4 && param.columns == 4)
                    gl.gl.glUniformMatrix4fv(param.index, n, GL_FALSE, f);
                else
                {
                    // Column-major like the 4x4 source: each column's first rows values.
                    const int rows = std::clamp<int>(param.rows, 2, 4), columns = std::clamp<int>(param.columns, 2, 4);
                    const size_t size = static_cast<size_t>(rows * columns);
                    ConversionBuffer<float> m(size * count);
                    // For two columns of three rows size is 6, and column 1 of the first element
                    // copies f[4..6] to m[3..5].
                    for (uint32_t e = 0; e < count; ++e)
                        for (int col = 0; col < columns; ++col)
                            for (int row = 0; row < rows; ++row)
                                m[e * size + static_cast<size_t>(col * rows + row)] = f[e * 16 + col * 4 + row];
                    const float* data = m.data();
                    // The key has columns as its tens and rows as its units, so 23 is GL's mat2x3.
                    // The 4x4 shape was sent above, which leaves 43 for the default.
                    switch (columns * 10 + rows)
                    {
                    case 22: gl.gl.glUniformMatrix2fv(param.index, n, GL_FALSE, data); break;
                    case 23: gl.gl.glUniformMatrix2x3fv(param.index, n, GL_FALSE, data); break;
                    case 24: gl.gl.glUniformMatrix2x4fv(param.index, n, GL_FALSE, data); break;
                    case 32: gl.gl.glUniformMatrix3x2fv(param.index, n, GL_FALSE, data); break;
                    case 33: gl.gl.glUniformMatrix3fv(param.index, n, GL_FALSE, data); break;
                    case 34: gl.gl.glUniformMatrix3x4fv(param.index, n, GL_FALSE, data); break;
                    case 42: gl.gl.glUniformMatrix4x2fv(param.index, n, GL_FALSE, data); break;
                    default: gl.gl.glUniformMatrix4x3fv(param.index, n, GL_FALSE, data); break;
                    }
                }
            }
            else if (param.dataType == kShaderParamFloat)
            {
                // Vectors always carry four components; send the ones the uniform has.
                const bool pack = param.columns > 1 && param.columns < 4;
                // Scalars and four-component vectors already lie as GL wants them, so they are
                // sent straight from the stream and the buffer stays empty. Two vec3 take 8 floats
                // in the stream and 6 here, f[4..6] going to packed[3..5].
                ConversionBuffer<float> packed(pack ? static_cast<size_t>(param.columns) * count : 0);
                const float* src = f;
                if (pack)
                {
                    for (uint32_t e = 0; e < count; ++e)
                        for (int k = 0; k < param.columns; ++k)
                            packed[e * param.columns + k] = f[e * 4 + k];
                    src = packed.data();
                }
                switch (param.columns)
                {
                case 1: gl.gl.glUniform1fv(param.index, n, src); break;
                case 2: gl.gl.glUniform2fv(param.index, n, src); break;
                case 3: gl.gl.glUniform3fv(param.index, n, src); break;
                default: gl.gl.glUniform4fv(param.index, n, src); break;
                }
            }
            else if (param.dataType == kShaderParamUInt)
            {
                // Unsigned uniforms take only the unsigned calls: GL ignores a signed one.
                ConversionBuffer<GLuint> uints(static_cast<size_t>(param.columns) * count);
                // Values arrive as floats even for integer uniforms. Negative ones are raised to 0
                // first, because C++ leaves the conversion of a negative float to unsigned
                // undefined: -1.0 sends 0 and 2.7 sends 2.
                for (uint32_t e = 0; e < count; ++e)
                    for (int k = 0; k < param.columns; ++k)
                        uints[e * param.columns + k] = static_cast<GLuint>(std::max(0.0f, f[e * (param.columns > 1 ? 4 : 1) + k]));
                switch (param.columns)
                {
                case 1: gl.gl.glUniform1uiv(param.index, n, uints.data()); break;
                case 2: gl.gl.glUniform2uiv(param.index, n, uints.data()); break;
                case 3: gl.gl.glUniform3uiv(param.index, n, uints.data()); break;
                default: gl.gl.glUniform4uiv(param.index, n, uints.data()); break;
                }
            }
            else
            {
                // Both signed integers and booleans end up here; GL accepts the signed calls for
                // bool uniforms and takes nonzero as true. The fraction is cut off, so 0.5 arrives
                // as 0.
                ConversionBuffer<GLint> ints(static_cast<size_t>(param.columns) * count);
                for (uint32_t e = 0; e < count; ++e)
                    for (int k = 0; k < param.columns; ++k)
                        ints[e * param.columns + k] = static_cast<GLint>(f[e * (param.columns > 1 ? 4 : 1) + k]);
                switch (param.columns)
                {
                case 1: gl.gl.glUniform1iv(param.index, n, ints.data()); break;
                case 2: gl.gl.glUniform2iv(param.index, n, ints.data()); break;
                case 3: gl.gl.glUniform3iv(param.index, n, ints.data()); break;
                default: gl.gl.glUniform4iv(param.index, n, ints.data()); break;
                }
            }
        }
        else
            gl.m_SkippedCalls++;
        // Moves on by the full run whether it was sent or skipped, so that the next read finds a
        // header.
        p += bytes;
    }
    // Constant buffers: the values go into the device's copy of each block at their member
    // offsets; every array element takes a 16-byte slot (std140).
    for (size_t i = 0; i < m_Params.m_ConstantBuffers.size(); ++i)
    {
        const ConstantBufferParameters& cb = m_Params.m_ConstantBuffers[i];
        // A negative entry means there is nowhere to store the block's values; its section must
        // still be read to the end mark so that the next block starts in the right place.
        const int entry = uniforms != nullptr ? uniforms->Find(cb.nameID, cb.size) : -1;
        for (;;)
        {
            const uint32_t header = readU32();
            if (header == kParamBufferSectionEnd)
                break;
            const ValueParameterList& list = cb.params;
            const uint32_t index = header & 0xFFFF;
            // An entry's byte length follows from its parameter, so with an unknown index the next
            // header cannot be located. Reading ends for the remaining blocks as well.
            if (index >= list.values.size())
                return p;
            const ValueParameter& param = list.values[index];
            const uint32_t count = header >> 16;
            const bool matrix = (param.flags & 1) != 0;
            // The same stream sizes as for globals; they describe the source, not the slots in the
            // block.
            const size_t elementBytes = matrix ? 64 : (param.columns > 1 ? 16 : 4);
            if (entry >= 0)
                for (uint32_t e = 0; e < count; ++e)
                {
                    const uint8_t* element = p + e * elementBytes;
                    if (matrix)
                    {
                        // Each column of a matrix in a block is a vec4 slot: the 4x4 source's
                        // first columns fit as they are.
                        const int bytes = std::clamp<int>(param.columns, 1, 4) * 16;
                        // A three-column matrix takes 48 of its 64 source bytes, and the next
                        // array element starts 48 bytes further on in the block.
                        uniforms->SetConstant(entry, param.index + static_cast<int>(e) * bytes, element, bytes);
                        continue;
                    }
                    const int columns = std::max<int>(1, param.columns);
                    uint32_t converted[4];
                    // Works on a copy, so the conversion below does not change the caller's
                    // stream.
                    std::memcpy(converted, element, static_cast<size_t>(columns) * 4);
                    if (param.dataType != kShaderParamFloat)
                        for (int k = 0; k < columns; ++k)
                        {
                            float f;
                            std::memcpy(&f, &converted[k], 4);
                            // The integer replaces the float in the same four bytes: 3.0f becomes
                            // the bit pattern of integer 3, which is what the shader reads from
                            // the block.
                            const int32_t v = static_cast<int32_t>(f);
                            std::memcpy(&converted[k], &v, 4);
                        }
                    // The stride is 16 even for scalars, so element 2 of a float array goes to
                    // param.index + 32. Only the real components are written: a vec3 fills 12
                    // bytes and leaves the last 4 of its slot alone.
                    uniforms->SetConstant(entry, param.index + static_cast<int>(e) * 16, converted, columns * 4);
                }
            // Also done when there was no entry to write to, as the values still occupy the
            // stream.
            p += elementBytes * count;
        }
    }
    return p;
}
