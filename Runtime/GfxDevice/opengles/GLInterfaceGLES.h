// GLInterfaceGLES: the OpenGL ES back end's one door to the driver. It holds every GL entry point
// (resolved by name when the device starts), the enum tables that turn engine values into GL
// enums, the mirror of the GL state it has set (a setter whose value equals the mirror sends
// nothing), and the thin GL wrappers for draws, clears, buffers, textures, framebuffers and
// shaders. One per device; the current interface is published in a global. Used only on the
// thread that owns the current GL context.
//
// Sections: entry points; enum tables; cached state; the interface (init, extensions, state
// setters, draw and clear, errors, buffers, textures, framebuffers, shaders).
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLESIncludes.h"

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct GraphicsCaps;
typedef GraphicsCaps GraphicsCapabilities;
class ContextRegistryGLES;
struct EAGLContext;

// ---- Entry points
struct GLFunctionsGLES
{
#define GLES_ENTRY(name, type) type name = nullptr;
#include "Runtime/GfxDevice/opengles/GLESEntryPoints.def"
#undef GLES_ENTRY
    // Loaded under their own names; no core equivalent in the table above.
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC glRenderbufferStorageMultisampleEXT = nullptr;
};

// Every entry pointing at a function that does nothing and returns zero: a driver that costs
// nothing, for measuring the device layer on its own.
void FillNullEntryPoints(GLFunctionsGLES& table);

// A GL context tag: framebuffers and vertex arrays belong to the context that made them.
typedef EAGLContext* GLContextHandle;
extern GLContextHandle const kGLNoContext; // 0xDEADDEADDEADDEAD
struct GLNameInContext
{
    GLuint name = 0xFFFFFFFFu;
    GLContextHandle context = kGLNoContext;
    bool operator==(const GLNameInContext& o) const { return name == o.name && context == o.context; }
};

enum GLFeatureLevel : int32_t
{
    kGLLevelNone = 0,
    kGLLevelES20 = 1,
    kGLLevelES30 = 2,
    kGLLevelES31 = 3,
    kGLLevelES31AEP = 4,
    kGLLevelGL32 = 5,
    kGLLevelGL45 = 12,
};
const char* GetGLFeatureLevelName(int level);
inline bool IsGLESLevel(int level) { return level >= 1 && level <= 4; }
inline bool IsDesktopGLLevel(int level) { return level >= 5 && level <= 12; }

const GLenum kGLInvalidEnum = 0xBEEFBEEF;

// One GLES format: {internal format, format, type, flags, channel layout, bytes}.
struct GLFormatDescGLES
{
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    uint32_t flags; // 1 compressed, 2 chain stops at 4x4, 4 immutable storage, 8 depth, 16 stencil, 32 float, 64 half, 128 integer
    uint32_t layout;
    uint32_t bytes;
};
enum { kGLFormatCount = 84 };

struct GLEnumTablesGLES
{
    GLenum framebufferTargets[2];
    GLenum textureTargets[6]; // dimensions 2 to 7
    GLenum vertexComponentTypes[5];
    GLFormatDescGLES formats[kGLFormatCount];
    // Targets a texture may have beyond the six main ones (an external image, for one), and the
    // sampler uniform types, each as sorted (GL enum, dimension) pairs searched by binary search.
    std::vector<std::pair<GLenum, int>> extraTargets;
    std::vector<std::pair<GLenum, int>> samplerTypes;
};

// How the target of a texture made outside the engine is found, per dimension (chosen on the
// first query): not yet resolved, the dimension's main target, direct state access, trial binds,
// or trial framebuffer attachments.
enum GLTargetQueryStrategy : int8_t
{
    kGLTargetQueryUnresolved = -1,
    kGLTargetQueryMainTarget = 0,
    kGLTargetQueryDirectState = 1,
    kGLTargetQueryBind = 2,
    kGLTargetQueryFramebuffer = 3,
};

// ---- Cached state
struct VertexAttribCacheGLES
{
    uint64_t offset;
    GLuint buffer;
    GLsizei stride;
    uint8_t key;
};
struct GLStateCacheGLES
{
    GLuint program = 0;
    bool programHasTessellation = false;
    GLNameInContext framebuffers[2];
    GLuint buffers[6]{};
    GLuint uniformBuffers[64]{};
    GLuint transformFeedbackBuffers[4]{};
    GLuint storageBuffers[24]{};
    GLuint atomicCounterBuffers[8]{};
    GLNameInContext vertexArray;
    VertexAttribCacheGLES attribs[15]{};
    uint32_t enabledAttribs = 0;
    GLNameInContext defaultVertexArray;
    int32_t cullMode = -1;
    int32_t patchVertices = -1;
    const void* stencilState = nullptr;
    int32_t stencilRef = -1;
    uint32_t enabledCaps = 0;
    bool wireframe = false;
    uint32_t clipDistances = 0;
    int32_t activeUnit = -1;
    GLuint textures[32]{};
    GLenum textureTargets[32]{};
    GLuint samplers[32]{};
};

enum GLCapabilityIndex
{
    kGLCapBlend = 0,
    kGLCapCullFace = 1,
    kGLCapDepthTest = 4,
    kGLCapDither = 5,
    kGLCapFramebufferSRGB = 6,
    kGLCapMultisample = 8,
    kGLCapPolygonOffsetFill = 9,
    kGLCapPolygonOffsetLine = 10,
    kGLCapAlphaToCoverage = 12,
    kGLCapScissorTest = 13,
    kGLCapStencilTest = 14,
    kGLCapSeamlessCubemap = 15,
    kGLCapProgramPointSize = 16,
};

// Buffer target kinds.
enum GLBufferKind
{
    kGLBufferElementArray = 0,
    kGLBufferArray = 1,
    kGLBufferCopyWrite = 2,
    kGLBufferCopyRead = 3,
    kGLBufferDispatchIndirect = 4,
    kGLBufferDrawIndirect = 5,
    kGLBufferUniform = 6,
    kGLBufferTransformFeedback = 7,
    kGLBufferShaderStorage = 8,
    kGLBufferAtomicCounter = 9,
};

// The GL-ready stencil state: the engine description and its translated enums.
struct GLStencilStateGLES
{
    StencilStateDesc desc;
    uint16_t frontFunc, frontPass, frontFail, frontZFail;
    uint16_t backFunc, backPass, backFail, backZFail;
};

// Tests can answer extension queries themselves: return 0 or 1 to force the answer, -1 to ask
// the driver.
typedef int (*GLExtensionOverride)(const char* name);
void SetGLExtensionOverride(GLExtensionOverride hook);

class GLInterfaceGLES;

// Made with the GL interface and freed with it: from the record a debugger (or a crash dump)
// that holds only the record's address finds the interface, its tables and its cached state.
struct GLDebugRecordGLES
{
    GLInterfaceGLES* owner;
};

class GLInterfaceGLES
{
public:
    GLInterfaceGLES();
    ~GLInterfaceGLES();
    // The debug record points back at this object, so the object is not copied.
    GLInterfaceGLES(const GLInterfaceGLES&) = delete;
    GLInterfaceGLES& operator=(const GLInterfaceGLES&) = delete;

    // ---- Init and extensions
    void Init(int level, GraphicsCapabilities& caps);
    void LoadEntryPoints(int level);
    void LoadExtensionFallbacks(int level);
    void FillEnumTables(const GraphicsCapabilities& caps, int level);
    bool HasExtension(const char* name) const;
    std::string GetExtensionsString() const;
    const char* GetString(int which) const;
    void Submit(int mode);
    void DebugMessage(const char*) {}
    void SetObjectLabel(int kind, GLuint name, const char* text);
    void GetObjectLabel(int kind, GLuint name, GLsizei bufferSize, GLsizei* length, char* text);

    // ---- Enum lookups
    static GLenum ComparisonFunction(int i);
    static GLenum StencilOperation(int i);
    static GLenum BlendFactor(int i);
    static GLenum BlendEquation(int i);
    static GLenum ShaderStage(int i);
    static GLenum Topology(int i);
    static GLenum MinFilter(int filter, bool hasMips);
    static GLenum MagFilter(int filter);
    static GLenum WrapMode(int i);
    static GLenum Capability(int i);
    static GLenum BufferTarget(int kind);
    static GLenum LabelKind(int i);
    static GLenum ReadBuffer(int i);
    static GLenum ClearBits(int i);
    static GLenum MemoryBarrier(int i);
    static int DepthFormatIndex(int kind);
    // The sRGB decode values GL_DECODE_EXT and GL_SKIP_DECODE_EXT (decode 0, skip 1).
    static GLenum SRGBDecode(int i);
    GLenum TextureTarget(int dim) const { return dim >= 2 && dim <= 7 ? m_Tables.textureTargets[dim - 2] : kGLInvalidEnum; }
    GLenum FramebufferTarget(int i) const { return m_Tables.framebufferTargets[i]; }
    GLenum VertexComponentType(int i) const { return m_Tables.vertexComponentTypes[i]; }
    int DimensionOfTarget(GLenum target) const;
    int DimensionOfSamplerType(GLenum type) const;
    const GLFormatDescGLES& Format(int index) const { return m_Tables.formats[index]; }
    int FormatIndexOf(TextureFormat format, bool sRGB) const;
    int RenderFormatIndexOf(RenderTextureFormat format, bool sRGB) const;
    int FormatIndexOfGLFormat(GLenum internalFormat) const;
    bool IsDepthStencilFormat(int index) const { return (Format(index).flags & 24) == 24; }
    bool IsDepthFormat(int index) const { return (Format(index).flags & 8) != 0; }
    bool IsFloatFormat(int index) const { return (Format(index).flags & 96) != 0; }
    bool IsIntegerFormat(int index) const { return (Format(index).flags & 128) != 0; }

    // ---- State setters (cached)
    void ResetState(ContextRegistryGLES* registry);
    void UseProgram(GLuint program, bool hasTessellation = false);
    // Every program change of the device goes through here: the program, its patch size (with
    // tessellation stages on a GPU that has them) and its clip distances (a program without any
    // turns them all off), and the device state is marked for re-applying.
    void SetProgram(GLuint program, bool hasTessellation, int patchVertices, uint32_t clipDistanceMask);
    void Enable(int cap);
    void Disable(int cap);
    void SetCullMode(int mode);
    void SetWireframe(bool on);
    void SetStencilState(const GLStencilStateGLES* state, int reference);
    void BindVertexArray(GLNameInContext vao);
    void SetVertexAttrib(int index, GLuint buffer, int kind, int components, int type, GLsizei stride, uint64_t offset);
    void DisableVertexAttrib(int index);
    void BindElementArrayBuffer(GLuint name);
    void BindArrayBuffer(GLuint name);
    void BindUniformBuffer(int index, GLuint name);
    void BindTransformFeedbackBuffer(int index, GLuint name);
    void BindShaderStorageBuffer(int index, GLuint name);
    void BindAtomicCounterBuffer(int index, GLuint name);
    // The cached single-target bindings (kinds 0 to 5 of the buffer target kinds).
    void BindBuffer(int kind, GLuint name);
    void SetClipDistances(uint32_t mask);
    void SetPatchVertices(int count);
    void ActiveTexture(int unit);
    void BindTexture(GLuint name, GLenum target);
    void BindTextureOnUnit(int unit, GLuint name, GLenum target);
    void BindSampler(int unit, GLuint sampler);

    // ---- Draws and clears
    void DrawArrays(int topology, GLint first, GLsizei count, int instances);
    void DrawElements(int topology, uintptr_t byteOffset, GLsizei count, GLint baseVertex, int instances);
    void DrawArraysIndirect(int topology, GLuint buffer, uintptr_t byteOffset);
    void DrawElementsIndirect(int topology, GLuint buffer, uintptr_t byteOffset);
    void DispatchCompute(GLuint x, GLuint y, GLuint z);
    void DispatchComputeIndirect(GLuint buffer, uintptr_t byteOffset);
    void DrawTransformFeedback(int topology, GLsizei count);
    void Clear(uint32_t engineFlags, const float color[4], bool alphaOnly, int stencil, float depth);
    GLint GetInteger(GLenum pname) const;

    // ---- Errors
    bool CheckGLError(const char* prefix, const char* file, int line);

    // ---- Buffers
    void BindBufferForUpload(GLuint name, int kind);
    GLuint CreateBuffer(int kind, GLsizeiptr size, const void* data, GLenum hint);
    void BufferData(GLuint name, int kind, GLsizeiptr size, const void* data, GLenum hint);
    void BufferSubData(GLuint name, int kind, GLintptr offset, GLsizeiptr size, const void* data);
    void* MapBufferRange(GLuint name, int kind, GLintptr offset, GLsizeiptr length, GLbitfield access);
    void UnmapBuffer(GLuint name, int kind);
    void FlushMappedBufferRange(GLuint name, int kind, GLintptr offset, GLsizeiptr length);
    void ClearBuffer(GLuint name, int kind, GLintptr offset, GLintptr end);
    void CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size);
    void DeleteBuffer(GLuint& name);

    // ---- Textures
    GLuint CreateTexture(GLenum target, int formatIndex, int mipCount, int width, int height, int depth);
    int AllocateTextureStorage(GLuint name, GLenum target, int formatIndex, int mipCount, int width, int height, int depth);
    void UploadTextureImage(GLuint name, GLenum target, int face, int formatIndex, int level, int width, int height, int depth, int imageSize,
                            const void* pixels);
    void UploadTextureSubImage(GLuint name, GLenum target, int formatIndex, int level, int x, int y, int z, int width, int height, int depth,
                               int imageSize, const void* pixels);
    void GenerateMipmaps(GLuint name, GLenum target);
    void DeleteTexture(GLuint& name);
    // sRGBDecode: 0 decode, 1 skip decode, -1 leave the texture's setting alone.
    void SetTextureSamplerParams(GLenum target, int filter, int wrap, int anisotropy, bool hasMips, int compareMode, float mipBias,
                                 int sRGBDecode = -1);
    void SetTextureSwizzle(GLenum target, int layout);
    GLuint CreateSampler(int filter, int wrap, int anisotropy);
    void DeleteSampler(GLuint& sampler);
    // Copies levelCount mip levels of layerCount layers (or faces) with glCopyImageSubData; false
    // without the copy-image entry.
    bool CopyTextureImage(GLuint source, GLenum sourceTarget, int sourceLevel, int sourceLayer, int sourceX, int sourceY, GLuint destination,
                          GLenum destinationTarget, int destinationLevel, int destinationLayer, int destinationX, int destinationY, int levelCount,
                          int layerCount, int width, int height, int depth);
    void AttachTextureBuffer(GLuint name, int formatIndex, GLuint buffer);
    bool CreateSparseTexture(GLenum target, int formatIndex, int levels, int width, int height, int* tileWidth, int* tileHeight, int* sparseLevels);
    void CommitSparsePages(GLenum target, int level, int x, int y, int z, int width, int height, int depth, bool commit);
    // The GL target of a texture made outside the engine (an adopted native texture).
    GLenum QueryTextureTarget(int dim, GLuint name);
    GLTargetQueryStrategy TargetQueryStrategy(int dim) const { return m_TargetQuery[dim - 2]; }
    static int MipLevelsForStorage(int formatIndex, int mipCount, int dim);

    // ---- Framebuffers
    GLNameInContext GenFramebuffer();
    void BindFramebuffer(int which, GLNameInContext handle);
    void DeleteFramebuffer(GLNameInContext& handle, GLNameInContext fallback);
    bool CheckFramebuffer(GLNameInContext handle, bool report);
    GLuint CreateRenderbuffer(int samples, int formatIndex, int width, int height);
    struct Attachment
    {
        GLenum target;
        GLint type;
        GLint name;
    };
    Attachment GetAttachment(GLNameInContext handle, GLenum attachment);
    struct FramebufferBits
    {
        GLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
        GLint samples = 0, sampleBuffers = 0;                 // read only with multisampling
        GLint coverageSamples = 0, coverageBuffers = 0;       // read only with NV coverage sampling
    };
    // The bit depths of the bound framebuffer.
    FramebufferBits GetFramebufferBits(bool multisampling, bool coverageSampling) const;
    void DeleteRenderbuffer(GLuint& name);
    void SetDrawBuffers(int count, const GLenum* buffers);
    void Blit(GLNameInContext source, int readBuffer, GLNameInContext destination, int width, int height, GLbitfield mask);
    void BlitFramebuffer(GLNameInContext source, int readBuffer, GLNameInContext destination, GLNameInContext intermediate,
                         const RectInt& sourceRect, const RectInt& destinationRect, GLbitfield mask);

    // ---- Shaders
    GLuint CreateShader(int stage, const char* source);
    bool CheckShader(GLuint& shader);
    void DeleteShader(GLuint& shader);
    GLuint CreateProgram(GLuint vs, GLuint fs, GLuint gs = 0, GLuint hs = 0, GLuint ds = 0);
    // A program of the one compute shader, linked (check it with CheckProgram or the link status).
    GLuint CreateComputeProgram(GLuint shader);
    void LinkProgram(GLuint program);
    bool CheckProgram(GLuint& program);
    void DeleteProgram(GLuint& program);

    GLFunctionsGLES gl;
    GLEnumTablesGLES m_Tables;
    const GLDebugRecordGLES* GetDebugRecord() const { return m_Debug; }
    GLStateCacheGLES m_Cache;
    GLContextHandle m_Context;
    // The thread that last reset the cache: the cache is valid only there (the render thread
    // when the device is threaded, else the main thread).
    std::thread::id m_Thread;
    bool m_CacheEnabled = false;
    // Set when the vertex input state the bound vertex array object captures (its element
    // buffer) or the program changes; cleared by a reset and by whoever consumes it.
    bool m_DeviceStateDirty = false;
    int m_Level = 0;
    GraphicsCapabilities* m_Caps = nullptr;
    // Calls skipped because the cached value matched: read by benchmarks and tests.
    uint64_t m_SkippedCalls = 0;

private:
    GLDebugRecordGLES* m_Debug = nullptr; // under the device's label
    void ResolveTargetQuery(int dim);
    bool TargetQueryAnswers(GLTargetQueryStrategy strategy, int dim, GLuint name, GLenum expected);
    GLenum AskTarget(GLTargetQueryStrategy strategy, int dim, GLuint name);
    GLTargetQueryStrategy m_TargetQuery[6] = { kGLTargetQueryUnresolved, kGLTargetQueryUnresolved, kGLTargetQueryUnresolved,
                                               kGLTargetQueryUnresolved, kGLTargetQueryUnresolved, kGLTargetQueryUnresolved };
    GLNameInContext m_TargetQueryFramebuffer;
};

GLInterfaceGLES* GetCurrentGLInterface();
void SetCurrentGLInterface(GLInterfaceGLES* gl);

void DetectGLCapabilities(GLInterfaceGLES& gl, GraphicsCapabilities& caps, int& level);
void DetectRenderTextureFormats(GLInterfaceGLES& gl, GraphicsCapabilities& caps);
bool ProbeRenderTextureFormat(GLInterfaceGLES& gl, const GraphicsCapabilities& caps, RenderTextureFormat format);
