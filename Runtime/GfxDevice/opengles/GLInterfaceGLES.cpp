/*
 * Wraps one OpenGL or OpenGL ES context behind a table of function pointers and a shadow copy of
 * its state. Init stores the level and capabilities, resolves the entry points through EAGL and
 * clears many that the context lacks, so a null pointer means "not available" to the methods that
 * test for it. ResetState then forces GL and the cache into one known state. After that the state
 * setters compare each request with the cache, count a skipped call on a match, and otherwise
 * update cache and driver together. Draw, buffer, shader and program methods build on those
 * setters, so GL calls that bypass them leave the cache stale.
 */
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include "Platform/EAGL/EAGL.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Stands in for a null context handle. The constructor starts with it, and Init and ResetState
// store it when EAGLGetCurrentContext returns null, so names paired with a context still have a
// value to compare against.
GLContextHandle const kGLNoContext = reinterpret_cast<GLContextHandle>(static_cast<uintptr_t>(0xDEADDEADDEADDEADull));

namespace glinterface_detail
{
// One plain global for the whole process, not one per thread: the last SetCurrentGLInterface call
// wins for every thread.
GLInterfaceGLES* s_Current = nullptr;
GLExtensionOverride s_ExtensionOverride = nullptr;

// Takes a GL function pointer type apart into return and argument types, so that one template
// yields a do-nothing function with exactly the signature and calling convention of each entry.
template<class F>
struct NullFunction;
template<class R, class... A>
struct NullFunction<R(GL_APIENTRY*)(A...)>
{
    // R() is a value-initialised result: null for pointers, 0 for numbers, nothing for void. A
    // stubbed glGetError therefore reports GL_NO_ERROR, and a stubbed glGetString returns null.
    static R GL_APIENTRY Call(A...) { return R(); }
};

// Overwrites the entry even when the lookup returns null, so a failed Load also erases an earlier
// pointer. Use LoadIfNull where an existing entry must survive.
template<class F>
void Load(F& entry, const char* name)
{
    entry = reinterpret_cast<F>(EAGLGetProcAddress(name));
}
// Calls can be chained from the preferred name to the less preferred one: once a lookup succeeds,
// later calls for the same entry do nothing.
template<class T>
void LoadIfNull(T& entry, const char* name)
{
    if (entry == nullptr)
        entry = reinterpret_cast<T>(EAGLGetProcAddress(name));
}
} // namespace glinterface_detail

// Replaces every entry listed in the .def file, including those already loaded, with a stub that
// does nothing. Afterwards null checks on these entries pass although no GL work happens, and
// functions with output parameters, such as glGenBuffers, leave those untouched.
void FillNullEntryPoints(GLFunctionsGLES& table)
{
// The .def file is expanded once per definition of GLES_ENTRY; here each line turns into one
// assignment, and in LoadEntryPoints into one lookup. An entry added to that file is thus picked
// up in both places.
#define GLES_ENTRY(name, type) table.name = &glinterface_detail::NullFunction<type>::Call;
#include "Runtime/GfxDevice/opengles/GLESEntryPoints.def"
#undef GLES_ENTRY
}

// The hook is consulted by HasExtension at the time of each query, so it has to be installed
// before Init to influence which entry points get loaded. Passing null removes it.
void SetGLExtensionOverride(GLExtensionOverride hook) { glinterface_detail::s_ExtensionOverride = hook; }
GLInterfaceGLES* GetCurrentGLInterface() { return glinterface_detail::s_Current; }
void SetCurrentGLInterface(GLInterfaceGLES* gl) { glinterface_detail::s_Current = gl; }

// Maps a level index to a display suffix with a leading blank. Index 2 gives " <OpenGL ES 3.0>",
// or the "(no extensions)" form when the force-clamped argument is present. The returned strings
// are literals, so the caller must not free them.
const char* GetGLFeatureLevelName(int level)
{
    static const char* const kNames[13] = { " <OpenGL>", " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>",
                                            " <OpenGL 3.2>", " <OpenGL 3.3>", " <OpenGL 4.0>", " <OpenGL 4.1>", " <OpenGL 4.2>",
                                            " <OpenGL 4.3>", " <OpenGL 4.4>", " <OpenGL 4.5>" };
    static const char* const kClamped[13] = { " <OpenGL>", " <OpenGL ES 2.0 (no extensions)>", " <OpenGL ES 3.0 (no extensions)>",
                                              " <OpenGL ES 3.1 (no extensions)>", " <OpenGL ES 3.1 AEP (no extensions)>",
                                              " <OpenGL 3.2 (no extensions)>", " <OpenGL 3.3 (no extensions)>", " <OpenGL 4.0 (no extensions)>",
                                              " <OpenGL 4.1 (no extensions)>", " <OpenGL 4.2 (no extensions)>", " <OpenGL 4.3 (no extensions)>",
                                              " <OpenGL 4.4 (no extensions)>", " <OpenGL 4.5 (no extensions)>" };
    // Both tables hold 13 names, so 0 to 12 are the usable indices; anything else gets the generic
    // name instead of reading past the end.
    if (level < 0 || level > 12)
        return " <OpenGL>";
    return HasArgument("force-clamped") ? kClamped[level] : kNames[level];
}

// No GL call is made here, and the function table starts out zeroed or default-built until Init
// runs. The debug record is owned by this object and points back to it, so it is released in the
// destructor.
GLInterfaceGLES::GLInterfaceGLES() : m_Tables(), m_Context(kGLNoContext)
{
    m_Debug = ORVEX_NEW(GLDebugRecordGLES, kMemGfxDevice)();
    m_Debug->owner = this;
}

GLInterfaceGLES::~GLInterfaceGLES()
{
    ORVEX_DELETE(m_Debug, kMemGfxDevice);
}

// The context has to be current on the calling thread before this runs, since loading and
// detection query the driver. The address of caps is kept, so the capabilities object must outlive
// this one. Cached GL state is not established here; ResetState does that and relies on m_Caps and
// m_Level set below.
void GLInterfaceGLES::Init(int level, GraphicsCapabilities& caps)
{
    EAGLContext* current = EAGLGetCurrentContext();
    m_Context = current != nullptr ? current : kGLNoContext;
    SetCurrentGLInterface(this);
    // Must come before LoadEntryPoints: HasExtension reads the level through m_Caps to decide how
    // the extension list is queried. With m_Caps still null it would take the single-string path
    // on every level.
    m_Caps = &caps;
    caps.gl.glLevel = level;
    LoadEntryPoints(level);
    // Detection queries the driver through the loaded table, so it has to follow LoadEntryPoints,
    // and the enum tables and render texture formats are in turn set up after the capabilities are
    // known.
    DetectGLCapabilities(*this, caps, level);
    m_Level = level;
    FillEnumTables(caps, level);
    // Gives each unit a valid target from the start, matching what ResetState later writes for the
    // units it resets.
    for (GLenum& t : m_Cache.textureTargets)
        t = GL_TEXTURE_2D;
    DetectRenderTextureFormats(*this, caps);
}

// Fills the table in three passes: every core name, then removal of entries the level or driver
// lacks, then extension variants. The core pass has to be first because HasExtension itself needs
// glGetString, glGetStringi and glGetIntegerv from this table.
void GLInterfaceGLES::LoadEntryPoints(int level)
{
    using namespace glinterface_detail;
    // Desktop-only names are never looked for on ES levels: Mesa's EGL hands out a dispatch
    // stub for any name, and calling one that the ES context lacks is a misuse.
    const bool desktop = IsDesktopGLLevel(level);
#define GLES_ENTRY(name, type) Load(gl.name, #name);
#include "Runtime/GfxDevice/opengles/GLESEntryPoints.def"
#undef GLES_ENTRY
    // Whatever the lookup above returned for these names is dropped on ES. Other code depends on
    // the nulls: SetWireframe returns early without glPolygonMode, and Clear falls back to
    // glClearDepthf without glClearDepth.
    if (!desktop)
    {
        gl.glDrawBuffer = nullptr;
        gl.glPolygonMode = nullptr;
        gl.glClearDepth = nullptr;
        gl.glGetTextureParameteriv = nullptr;
        gl.glFramebufferTexture3D = nullptr;
    }
    // Extension variants fill only entries that are still empty; the first multisample
    // renderbuffer variant found also replaces the core entry.
    if (HasExtension("GL_EXT_multisampled_render_to_texture"))
    {
        Load(gl.glRenderbufferStorageMultisampleEXT, "glRenderbufferStorageMultisampleEXT");
        // Callers use the core name, so the EXT function is put there too. The check keeps a
        // failed lookup from wiping out a working core entry.
        if (gl.glRenderbufferStorageMultisampleEXT != nullptr)
            gl.glRenderbufferStorageMultisample = gl.glRenderbufferStorageMultisampleEXT;
    }
    if (!HasExtension("GL_APPLE_framebuffer_multisample"))
        gl.glResolveMultisampleFramebufferAPPLE = nullptr;
    // ES 2.0 lacks these functions in its core, so they come from extensions. Apart from the
    // vertex array names, the entries in this block are assigned outright: a non-null pointer from
    // the core pass may be a mere stub and must not win over the extension's function.
    if (level == kGLLevelES20)
    {
        if (HasExtension("GL_OES_vertex_array_object"))
        {
            LoadIfNull(gl.glBindVertexArray, "glBindVertexArrayOES");
            LoadIfNull(gl.glDeleteVertexArrays, "glDeleteVertexArraysOES");
            LoadIfNull(gl.glGenVertexArrays, "glGenVertexArraysOES");
        }
        // glDiscardFramebufferEXT takes the same target, count and attachment list as
        // glInvalidateFramebuffer, so callers can use one entry for both.
        if (HasExtension("GL_EXT_discard_framebuffer"))
            gl.glInvalidateFramebuffer = reinterpret_cast<PFNGLINVALIDATEFRAMEBUFFERPROC>(EAGLGetProcAddress("glDiscardFramebufferEXT"));
        if (HasExtension("GL_EXT_map_buffer_range"))
        {
            gl.glMapBufferRange = reinterpret_cast<PFNGLMAPBUFFERRANGEPROC>(EAGLGetProcAddress("glMapBufferRangeEXT"));
            gl.glFlushMappedBufferRange = reinterpret_cast<PFNGLFLUSHMAPPEDBUFFERRANGEPROC>(EAGLGetProcAddress("glFlushMappedBufferRangeEXT"));
            // The unmap function carries the OES suffix although the two above are EXT:
            // GL_EXT_map_buffer_range defines no unmap of its own and relies on the OES one.
            gl.glUnmapBuffer = reinterpret_cast<PFNGLUNMAPBUFFERPROC>(EAGLGetProcAddress("glUnmapBufferOES"));
        }
        if (HasExtension("GL_EXT_draw_buffers"))
            gl.glDrawBuffers = reinterpret_cast<PFNGLDRAWBUFFERSPROC>(EAGLGetProcAddress("glDrawBuffersEXT"));
        if (HasExtension("GL_EXT_texture_storage"))
        {
            gl.glTexStorage2D = reinterpret_cast<PFNGLTEXSTORAGE2DPROC>(EAGLGetProcAddress("glTexStorage2DEXT"));
            gl.glTexStorage3D = reinterpret_cast<PFNGLTEXSTORAGE3DPROC>(EAGLGetProcAddress("glTexStorage3DEXT"));
        }
        // OES is preferred when a driver reports both extensions; both functions of the pair come
        // from the same extension, so variants are not mixed.
        if (HasExtension("GL_OES_draw_elements_base_vertex"))
        {
            gl.glDrawElementsBaseVertex = reinterpret_cast<PFNGLDRAWELEMENTSBASEVERTEXPROC>(EAGLGetProcAddress("glDrawElementsBaseVertexOES"));
            gl.glDrawElementsInstancedBaseVertex =
                reinterpret_cast<PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC>(EAGLGetProcAddress("glDrawElementsInstancedBaseVertexOES"));
        }
        else if (HasExtension("GL_EXT_draw_elements_base_vertex"))
        {
            gl.glDrawElementsBaseVertex = reinterpret_cast<PFNGLDRAWELEMENTSBASEVERTEXPROC>(EAGLGetProcAddress("glDrawElementsBaseVertexEXT"));
            gl.glDrawElementsInstancedBaseVertex =
                reinterpret_cast<PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC>(EAGLGetProcAddress("glDrawElementsInstancedBaseVertexEXT"));
        }
    }
    if (HasExtension("GL_OES_copy_image"))
        LoadIfNull(gl.glCopyImageSubData, "glCopyImageSubDataOES");
    else if (HasExtension("GL_EXT_copy_image"))
        LoadIfNull(gl.glCopyImageSubData, "glCopyImageSubDataEXT");
    // Has to be last, since most of its lookups depend on which entries are still null at this
    // point.
    LoadExtensionFallbacks(level);
}

// The extension-suffixed entries. Mesa's EGL answers every name with a stub, so an entry whose
// extension the driver lacks is cleared rather than left pointing at a stub: a null entry keeps
// meaning "not available".
void GLInterfaceGLES::LoadExtensionFallbacks(int level)
{
    using namespace glinterface_detail;
    const bool es = IsGLESLevel(level);
    if (HasExtension("GL_ARB_draw_buffers_blend"))
    {
        LoadIfNull(gl.glBlendFuncSeparatei, "glBlendFuncSeparateiARB");
        LoadIfNull(gl.glBlendEquationi, "glBlendEquationiARB");
        LoadIfNull(gl.glBlendEquationSeparatei, "glBlendEquationSeparateiARB");
    }
    if (gl.glRenderbufferStorageMultisampleEXT == nullptr)
    {
        // Listed in order of preference. The loop tests the core entry again on each pass, so the
        // first variant that loads stops the rest, and a core function that is already present is
        // kept.
        static const char* const kVariants[3][2] = { { "GL_IMG_multisampled_render_to_texture", "glRenderbufferStorageMultisampleIMG" },
                                                     { "GL_APPLE_framebuffer_multisample", "glRenderbufferStorageMultisampleAPPLE" },
                                                     { "GL_NV_framebuffer_multisample", "glRenderbufferStorageMultisampleNV" } };
        for (const auto& v : kVariants)
            if (gl.glRenderbufferStorageMultisample == nullptr && HasExtension(v[0]))
                Load(gl.glRenderbufferStorageMultisample, v[1]);
    }
    // The EXT and IMG functions share one slot, with EXT preferred. Without either extension the
    // slot is cleared, because the core pass may have left a stub in it.
    if (HasExtension("GL_EXT_multisampled_render_to_texture"))
        Load(gl.glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT");
    else if (HasExtension("GL_IMG_multisampled_render_to_texture"))
        Load(gl.glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleIMG");
    else
        gl.glFramebufferTexture2DMultisampleEXT = nullptr;
    // In desktop GL the debug functions are core and have no suffix, whereas ES names them with
    // KHR. Storing the plain names in the KHR entries lets callers use one set of pointers on
    // both.
    if (IsDesktopGLLevel(level))
    {
        Load(gl.glDebugMessageControlKHR, "glDebugMessageControl");
        Load(gl.glDebugMessageCallbackKHR, "glDebugMessageCallback");
        Load(gl.glDebugMessageInsertKHR, "glDebugMessageInsert");
        Load(gl.glObjectLabelKHR, "glObjectLabel");
        Load(gl.glGetObjectLabelKHR, "glGetObjectLabel");
        Load(gl.glPushDebugGroupKHR, "glPushDebugGroup");
        Load(gl.glPopDebugGroupKHR, "glPopDebugGroup");
    }
    if (!HasExtension("GL_EXT_debug_marker"))
    {
        gl.glPushGroupMarkerEXT = nullptr;
        gl.glPopGroupMarkerEXT = nullptr;
    }
    // SetObjectLabel and GetObjectLabel test these pointers, so clearing them turns labelling into
    // a no-op on drivers without the extension.
    if (!HasExtension("GL_EXT_debug_label"))
    {
        gl.glLabelObjectEXT = nullptr;
        gl.glGetObjectLabelEXT = nullptr;
    }
    // The NV name is tried only if neither the core nor the EXT lookup gave a pointer. No
    // extension is checked for these query entries, so a non-null pointer alone does not prove
    // that the driver supports queries.
    LoadIfNull(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    LoadIfNull(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vNV");
    LoadIfNull(gl.glGenQueries, "glGenQueriesEXT");
    LoadIfNull(gl.glDeleteQueries, "glDeleteQueriesEXT");
    LoadIfNull(gl.glBeginQuery, "glBeginQueryEXT");
    LoadIfNull(gl.glEndQuery, "glEndQueryEXT");
    // The suffixed name is used on ES 3.1 and the plain one on levels 10 to 12, which
    // GetGLFeatureLevelName lists as OpenGL 4.3 to 4.5. On all other levels the entry ends up
    // null.
    if (level == kGLLevelES31 || level == kGLLevelES31AEP)
        Load(gl.glTexBufferEXT, "glTexBufferEXT");
    else if (level >= 10 && level <= 12)
        Load(gl.glTexBufferEXT, "glTexBuffer");
    else
        gl.glTexBufferEXT = nullptr;
    if (HasExtension("GL_OES_texture_3D"))
    {
        Load(gl.glTexImage3DOES, "glTexImage3DOES");
        // The same OES function may back two entries: its own slot, and the core one if that is
        // still empty.
        LoadIfNull(gl.glTexImage3D, "glTexImage3DOES");
        LoadIfNull(gl.glTexSubImage3D, "glTexSubImage3DOES");
    }
    else
        gl.glTexImage3DOES = nullptr;
    // Reached with a null entry when the ES 2.0 block found nothing and the core lookup failed
    // too. EXT is tried before NV.
    if (es && gl.glDrawBuffers == nullptr)
    {
        if (HasExtension("GL_EXT_draw_buffers"))
            Load(gl.glDrawBuffers, "glDrawBuffersEXT");
        else if (HasExtension("GL_NV_draw_buffers"))
            Load(gl.glDrawBuffers, "glDrawBuffersNV");
    }
    if (HasExtension("GL_NV_read_buffer"))
        LoadIfNull(gl.glReadBuffer, "glReadBufferNV");
    if (HasExtension("GL_NV_framebuffer_blit"))
        LoadIfNull(gl.glBlitFramebuffer, "glBlitFramebufferNV");
    if (HasExtension("GL_EXT_map_buffer_range"))
        LoadIfNull(gl.glUnmapBuffer, "glUnmapBufferEXT");
    if (HasExtension("GL_OES_map_buffer"))
    {
        Load(gl.glMapBufferOES, "glMapBufferOES");
        LoadIfNull(gl.glUnmapBuffer, "glUnmapBufferOES");
    }
    else
        gl.glMapBufferOES = nullptr;
    if (HasExtension("GL_OES_get_program_binary"))
    {
        LoadIfNull(gl.glGetProgramBinary, "glGetProgramBinaryOES");
        LoadIfNull(gl.glProgramBinary, "glProgramBinaryOES");
    }
    if (HasExtension("GL_OES_tessellation_shader"))
        LoadIfNull(gl.glPatchParameteri, "glPatchParameteriOES");
    else if (HasExtension("GL_EXT_tessellation_shader"))
        LoadIfNull(gl.glPatchParameteri, "glPatchParameteriEXT");
    // Both variants land in the entry with the EXT suffix, so a caller cannot tell from the
    // pointer which extension supplied it.
    if (HasExtension("GL_ARB_sparse_texture"))
        Load(gl.glTexPageCommitmentEXT, "glTexPageCommitmentARB");
    else if (HasExtension("GL_EXT_sparse_texture"))
        Load(gl.glTexPageCommitmentEXT, "glTexPageCommitmentEXT");
    else
        gl.glTexPageCommitmentEXT = nullptr;
    if (HasExtension("GL_KHR_blend_equation_advanced"))
        Load(gl.glBlendBarrierKHR, "glBlendBarrierKHR");
    else if (HasExtension("GL_NV_blend_equation_advanced"))
        Load(gl.glBlendBarrierKHR, "glBlendBarrierNV");
    else
        gl.glBlendBarrierKHR = nullptr;
    // Cleared first, then loaded only if both the level and the extension allow it, so a stub from
    // the core pass cannot remain. The multisampled form is nested because it builds on plain
    // multiview: a driver that reports only the second extension gets neither.
    gl.glFramebufferTextureMultiviewOVR = nullptr;
    gl.glFramebufferTextureMultisampleMultiviewOVR = nullptr;
    if (level >= kGLLevelES30 && level <= kGLLevelES31AEP && HasExtension("GL_OVR_multiview"))
    {
        Load(gl.glFramebufferTextureMultiviewOVR, "glFramebufferTextureMultiviewOVR");
        if (HasExtension("GL_OVR_multiview_multisampled_render_to_texture"))
            Load(gl.glFramebufferTextureMultisampleMultiviewOVR, "glFramebufferTextureMultisampleMultiviewOVR");
    }
    if (HasExtension("GL_ARB_direct_state_access"))
        Load(gl.glGetTextureParameteriv, "glGetTextureParameteriv");
}

// Answers in a fixed order: the override hook, the no-extensions argument, then the driver.
// Results are not cached, so on higher levels each call walks the whole driver list; avoid calling
// it per frame.
bool GLInterfaceGLES::HasExtension(const char* name) const
{
    if (glinterface_detail::s_ExtensionOverride != nullptr)
    {
        // The hook has three answers: negative for no opinion, 0 for absent, positive for present.
        // Because it is asked first, a positive answer holds even when no-extensions is given.
        const int forced = glinterface_detail::s_ExtensionOverride(name);
        if (forced >= 0)
            return forced != 0;
    }
    if (HasArgument("no-extensions"))
        return false;
    if (gl.glGetString == nullptr)
        return false;
    // Up to ES 2.0 the driver returns all names in one string separated by blanks. Core profiles
    // and later contexts enumerate them by index with glGetStringi, which older contexts do not
    // have.
    if (m_Caps == nullptr || m_Caps->gl.glLevel <= kGLLevelES20)
    {
        const char* all = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
        if (all == nullptr)
            return false;
        // Only the first occurrence counts, and only when a blank or the end follows it.
        const char* at = std::strstr(all, name);
        if (at == nullptr)
            return false;
        const char after = at[std::strlen(name)];
        return after == ' ' || after == '\0';
    }
    if (gl.glGetStringi == nullptr)
        return false;
    // GetInteger yields 0 if glGetIntegerv is missing, so the loop is then skipped and the
    // extension counts as absent.
    const GLint count = GetInteger(GL_NUM_EXTENSIONS);
    for (GLint i = 0; i < count; ++i)
    {
        const char* ext = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (ext != nullptr && std::strcmp(ext, name) == 0)
            return true;
    }
    return false;
}

// Reports the driver's own list, ignoring the override hook and the no-extensions argument, so it
// may show names that HasExtension denies. On the indexed path every name is preceded by a blank,
// giving " A B" for two extensions A and B.
std::string GLInterfaceGLES::GetExtensionsString() const
{
    if (gl.glGetString == nullptr)
        return std::string();
    if (m_Caps == nullptr || m_Caps->gl.glLevel <= kGLLevelES20)
    {
        const char* all = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
        return all != nullptr ? all : "";
    }
    std::string result;
    const GLint count = GetInteger(GL_NUM_EXTENSIONS);
    for (GLint i = 0; i < count && gl.glGetStringi != nullptr; ++i)
    {
        const char* ext = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        result += ' ';
        result += ext != nullptr ? ext : "";
    }
    return result;
}

const char* GLInterfaceGLES::GetString(int which) const
{
    // Relies on the GL string enums being consecutive: 0 selects the vendor, 1 the renderer, 2 the
    // version and 3 the extension string. Returns null before the entry points are loaded.
    return gl.glGetString != nullptr ? reinterpret_cast<const char*>(gl.glGetString(GL_VENDOR + which)) : nullptr;
}

// Mode 0 flushes without waiting and mode 1 blocks until the GPU has finished. Any other value
// does nothing.
void GLInterfaceGLES::Submit(int mode)
{
    if (mode == 0)
        gl.glFlush();
    else if (mode == 1)
        gl.glFinish();
}

void GLInterfaceGLES::SetObjectLabel(int kind, GLuint name, const char* text)
{
    // The bounds 0 to 9 match the ten entries in LabelKind, which does no checking of its own.
    if (m_Caps == nullptr || !m_Caps->gl.hasDebugLabel || gl.glLabelObjectEXT == nullptr || kind < 0 || kind >= 10)
        return;
    // A length of 0 tells GL_EXT_debug_label that the text is null-terminated.
    gl.glLabelObjectEXT(LabelKind(kind), name, 0, text);
}

void GLInterfaceGLES::GetObjectLabel(int kind, GLuint name, GLsizei bufferSize, GLsizei* length, char* text)
{
    // The outputs are set to an empty label before any early return, so a caller may print the
    // buffer even when labels are unsupported or kind is out of range. Both length and text may be
    // null up to that point.
    if (length != nullptr)
        *length = 0;
    if (text != nullptr && bufferSize > 0)
        text[0] = '\0';
    if (m_Caps == nullptr || !m_Caps->gl.hasDebugLabel || gl.glGetObjectLabelEXT == nullptr || kind < 0 || kind >= 10)
        return;
    gl.glGetObjectLabelEXT(LabelKind(kind), name, bufferSize, length, text);
}

// ---- Enum tables

GLenum GLInterfaceGLES::ComparisonFunction(int i)
{
    // The lookup functions from here on index their tables without a range check, so the caller
    // must pass a valid index. In this one 0 and 8 both give GL_ALWAYS, so a depth or stencil test
    // without a chosen comparison passes.
    static const GLenum k[9] = { GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS };
    return k[i];
}
GLenum GLInterfaceGLES::StencilOperation(int i)
{
    static const GLenum k[8] = { GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP };
    return k[i];
}
GLenum GLInterfaceGLES::BlendFactor(int i)
{
    static const GLenum k[11] = { GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR,
                                  GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA };
    return k[i];
}
GLenum GLInterfaceGLES::BlendEquation(int i)
{
    // Indices 0 to 4 are the ordinary equations, 5 to 20 have no GL counterpart and give
    // kGLInvalidEnum, and 21 to 35 are the KHR advanced modes. For example 21 is GL_MULTIPLY_KHR
    // and 35 is GL_HSL_LUMINOSITY_KHR. The filler keeps the positions aligned, so do not compact
    // the table.
    static const GLenum k[36] = { GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX, kGLInvalidEnum, kGLInvalidEnum,
                                  kGLInvalidEnum, kGLInvalidEnum, kGLInvalidEnum, kGLInvalidEnum, kGLInvalidEnum, kGLInvalidEnum,
                                  kGLInvalidEnum, kGLInvalidEnum, kGLInvalidEnum, kGLInvalidEnum, kGLInvalidEnum, kGLInvalidEnum,
                                  kGLInvalidEnum, kGLInvalidEnum, GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR,
                                  GL_LIGHTEN_KHR, GL_COLORDODGE_KHR, GL_COLORBURN_KHR, GL_HARDLIGHT_KHR, GL_SOFTLIGHT_KHR,
                                  GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR, GL_HSL_HUE_KHR, GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR,
                                  GL_HSL_LUMINOSITY_KHR };
    return k[i];
}
GLenum GLInterfaceGLES::ShaderStage(int i)
{
    static const GLenum k[6] = { GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,
                                 GL_COMPUTE_SHADER };
    return k[i];
}
GLenum GLInterfaceGLES::Topology(int i)
{
    // Index 2 has no usable primitive type here and yields kGLInvalidEnum, which GL rejects as a
    // draw mode.
    static const GLenum k[6] = { GL_TRIANGLES, GL_TRIANGLE_STRIP, kGLInvalidEnum, GL_LINES, GL_LINE_STRIP, GL_POINTS };
    return k[i];
}
// Filter 2 blends between mip levels, so it has a value only with mips; without them it yields
// kGLInvalidEnum. Filter 1 with mips gives GL_LINEAR_MIPMAP_NEAREST, which filters within one
// level.
GLenum GLInterfaceGLES::MinFilter(int filter, bool hasMips)
{
    static const GLenum kNoMips[3] = { GL_NEAREST, GL_LINEAR, kGLInvalidEnum };
    static const GLenum kMips[3] = { GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR };
    return hasMips ? kMips[filter] : kNoMips[filter];
}
GLenum GLInterfaceGLES::MagFilter(int filter)
{
    // Magnification does not use mip levels in GL, so filter 2 falls back to plain linear, the
    // same as 1.
    static const GLenum k[3] = { GL_NEAREST, GL_LINEAR, GL_LINEAR };
    return k[filter];
}
GLenum GLInterfaceGLES::WrapMode(int i)
{
    static const GLenum k[2] = { GL_REPEAT, GL_CLAMP_TO_EDGE };
    return k[i];
}
GLenum GLInterfaceGLES::Capability(int i)
{
    // The position in this table is also the bit number in m_Cache.enabledCaps used by Enable and
    // Disable. The 17 entries fit its 32 bits; reordering them means reordering the kGLCap
    // constants as well.
    static const GLenum k[17] = { GL_BLEND, GL_CULL_FACE, GL_DEBUG_OUTPUT, GL_DEBUG_OUTPUT_SYNCHRONOUS, GL_DEPTH_TEST, GL_DITHER,
                                  GL_FRAMEBUFFER_SRGB, GL_LINE_SMOOTH, GL_MULTISAMPLE, GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE,
                                  GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                                  GL_TEXTURE_CUBE_MAP_SEAMLESS, GL_PROGRAM_POINT_SIZE };
    return k[i];
}
GLenum GLInterfaceGLES::BufferTarget(int kind)
{
    // The order matters beyond this table: kinds 0 to 5 are the ones with a slot in
    // m_Cache.buffers that BindBufferForUpload and DeleteBuffer go through. The last four are
    // targets with indexed binding points, whose bindings are cached per index elsewhere.
    static const GLenum k[10] = { GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER, GL_DISPATCH_INDIRECT_BUFFER,
                                  GL_DRAW_INDIRECT_BUFFER, GL_UNIFORM_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER,
                                  GL_ATOMIC_COUNTER_BUFFER };
    return k[kind];
}

GLenum GLInterfaceGLES::LabelKind(int i)
{
    static const GLenum k[10] = { GL_BUFFER_OBJECT_EXT, GL_SHADER_OBJECT_EXT, GL_PROGRAM_OBJECT_EXT, GL_VERTEX_ARRAY_OBJECT_EXT,
                                  GL_QUERY_OBJECT_EXT, GL_TRANSFORM_FEEDBACK, GL_SAMPLER, GL_TEXTURE, GL_RENDERBUFFER, GL_FRAMEBUFFER };
    return k[i];
}
GLenum GLInterfaceGLES::ReadBuffer(int i)
{
    // Colour attachment n sits at index n + 3, so attachment 0 is index 3 and attachment 7 is
    // index 10. Index 1 has no GL equivalent.
    static const GLenum k[11] = { GL_NONE, kGLInvalidEnum, GL_BACK, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                  GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7 };
    return k[i];
}
GLenum GLInterfaceGLES::ClearBits(int i)
{
    // Entries are bit masks rather than plain enums; index 3 combines colour and depth.
    static const GLenum k[4] = { GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT };
    return k[i];
}
GLenum GLInterfaceGLES::MemoryBarrier(int i)
{
    static const GLenum k[13] = { GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT, GL_UNIFORM_BARRIER_BIT,
                                  GL_TEXTURE_FETCH_BARRIER_BIT, GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
                                  GL_PIXEL_BUFFER_BARRIER_BIT, GL_TEXTURE_UPDATE_BARRIER_BIT, GL_BUFFER_UPDATE_BARRIER_BIT,
                                  GL_FRAMEBUFFER_BARRIER_BIT, GL_TRANSFORM_FEEDBACK_BARRIER_BIT, GL_ATOMIC_COUNTER_BARRIER_BIT,
                                  GL_SHADER_STORAGE_BARRIER_BIT };
    return k[i];
}
int GLInterfaceGLES::DepthFormatIndex(int kind)
{
    static const int k[3] = { 0, 35, 36 };
    return k[kind];
}
GLenum GLInterfaceGLES::SRGBDecode(int i)
{
    static const GLenum k[2] = { GL_DECODE_EXT, GL_SKIP_DECODE_EXT };
    return k[i];
}

namespace glinterface_detail
{
int FindDimension(const std::vector<std::pair<GLenum, int>>& table, GLenum key)
{
    // The table must be sorted by key and then by value. Pairing the key with a very low number
    // makes the search land on the first entry for that key, whatever its dimension; the second
    // test is needed because lower_bound otherwise stops at the next larger key.
    auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(key, -0x7FFFFFFF));
    return it != table.end() && it->first == key ? it->second : -1;
}
} // namespace glinterface_detail

// The first six targets are stored in order of dimension value, starting at 2: a match in slot 0
// returns 2 and one in slot 5 returns 7. Less common targets are looked up in the sorted extra
// table, and -1 means unknown.
int GLInterfaceGLES::DimensionOfTarget(GLenum target) const
{
    for (int i = 0; i < 6; ++i)
        if (m_Tables.textureTargets[i] == target)
            return i + 2;
    return glinterface_detail::FindDimension(m_Tables.extraTargets, target);
}

int GLInterfaceGLES::DimensionOfSamplerType(GLenum type) const
{
    return glinterface_detail::FindDimension(m_Tables.samplerTypes, type);
}

// The value starts at 0 because GL leaves it unwritten when pname is not accepted. The caller
// cannot tell such a failure from a real 0.
GLint GLInterfaceGLES::GetInteger(GLenum pname) const
{
    GLint value = 0;
    if (gl.glGetIntegerv != nullptr)
        gl.glGetIntegerv(pname, &value);
    return value;
}

// ---- Cached state

void GLInterfaceGLES::ResetState(ContextRegistryGLES* registry)
{
    const GraphicsCapabilities::GL& c = m_Caps->gl;
    EAGLContext* current = EAGLGetCurrentContext();
    m_Context = current != nullptr ? current : kGLNoContext;
    m_Thread = std::this_thread::get_id();
    // With the cache off, Enable, Disable and the other setters below reach the driver even when
    // the cached value already matches. Without this, Disable would be skipped for every bit just
    // cleared in enabledCaps and a state left on in the driver would stay on.
    m_CacheEnabled = false;
    m_Cache.enabledCaps = 0;

    Disable(kGLCapDepthTest);
    Disable(kGLCapBlend);
    Disable(kGLCapAlphaToCoverage);
    Disable(kGLCapStencilTest);
    Disable(kGLCapPolygonOffsetFill);
    Disable(kGLCapScissorTest);
    Enable(kGLCapDither);
    if (IsDesktopGLLevel(m_Level) && c.hasMSAA)
        Enable(kGLCapMultisample);
    if (c.hasSeamlessCubemap)
        Enable(kGLCapSeamlessCubemap);

    gl.glDepthMask(GL_FALSE);
    // The depth test ends up enabled but passes everything and writes nothing. In GL, depth writes
    // need the test enabled, so later code can switch them on with glDepthMask alone.
    Enable(kGLCapDepthTest);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glColorMask(1, 1, 1, 1);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : { GL_FRONT, GL_BACK })
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(255);
    // SetStencilState compares even while the cache is off, so these two values have to be
    // invalidated by hand or a state set before the reset would be taken for current.
    m_Cache.stencilState = nullptr;
    m_Cache.stencilRef = -1;

    m_Cache.cullMode = -1;
    SetCullMode(kCullBack);
    gl.glFrontFace(GL_CW);
    if (c.hasPolygonMode)
    {
        m_Cache.wireframe = true;
        SetWireframe(false);
    }
    if (c.hasClipDistance)
    {
        // Every distance off, whatever the driver had.
        m_Cache.clipDistances = 0xFFu;
        SetClipDistances(0);
    }
    m_Cache.clipDistances = 0;

    // All ones marks a binding as unknown. Slots that the loop below does not reach keep this
    // mark, so the first real bind to them goes to the driver instead of being skipped.
    for (GLuint& s : m_Cache.samplers)
        s = 0xFFFFFFFFu;
    if (c.hasSamplerObjects && gl.glBindSampler != nullptr)
        for (int unit = 0; unit < std::min(32, c.maxTextureUnits); ++unit)
        {
            gl.glBindSampler(static_cast<GLuint>(unit), 0);
            m_Cache.samplers[unit] = 0;
        }

    for (GLuint& b : m_Cache.buffers)
        b = 0xFFFFFFFFu;
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_Cache.buffers[kGLBufferArray] = 0;
    m_Cache.buffers[kGLBufferElementArray] = 0;
    if (c.hasDrawIndirect)
    {
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
        m_Cache.buffers[kGLBufferDrawIndirect] = 0;
    }
    if (c.hasCopyBuffer && m_Level >= kGLLevelES30)
    {
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        m_Cache.buffers[kGLBufferCopyRead] = 0;
        m_Cache.buffers[kGLBufferCopyWrite] = 0;
    }
    // Same scheme as for the samplers: mark all as unknown, then unbind and record 0 for the
    // indices the driver supports, up to the size of the cache.
    for (GLuint& b : m_Cache.uniformBuffers)
        b = 0xFFFFFFFFu;
    if (c.hasUniformBuffers && gl.glBindBufferBase != nullptr)
        for (int i = 0; i < std::min(64, c.maxUniformBufferBindings); ++i)
        {
            gl.glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), 0);
            m_Cache.uniformBuffers[i] = 0;
        }
    m_Cache.patchVertices = -1;
    for (GLuint& b : m_Cache.transformFeedbackBuffers)
        b = 0xFFFFFFFFu;
    for (GLuint& b : m_Cache.storageBuffers)
        b = 0xFFFFFFFFu;
    for (GLuint& b : m_Cache.atomicCounterBuffers)
        b = 0xFFFFFFFFu;
    if (gl.glBindBufferBase != nullptr)
        for (int i = 0; i < std::min(4, c.maxTransformFeedbackBuffers); ++i)
        {
            gl.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLuint>(i), 0);
            m_Cache.transformFeedbackBuffers[i] = 0;
        }
    if (c.hasComputeShaders)
    {
        for (int i = 0; i < std::min(24, c.maxComputeBufferBindings); ++i)
        {
            gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(i), 0);
            m_Cache.storageBuffers[i] = 0;
        }
        for (int i = 0; i < std::min(8, c.maxAtomicCounterBufferBindings); ++i)
        {
            gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(i), 0);
            m_Cache.atomicCounterBuffers[i] = 0;
        }
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
        m_Cache.buffers[kGLBufferDispatchIndirect] = 0;
    }

    m_Cache.program = 0;
    gl.glUseProgram(0);
    m_Cache.activeUnit = -1;
    const int units = std::min(32, std::max(1, c.maxTextureUnits));
    // Counts down so that unit 0 is the last one made active, which is what activeUnit is set to
    // after the loop. At least one unit is handled even if the capability says 0; otherwise that
    // assignment could be untrue.
    for (int unit = units - 1; unit >= 0; --unit)
    {
        gl.glActiveTexture(GL_TEXTURE0 + unit);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        m_Cache.textures[unit] = 0;
        m_Cache.textureTargets[unit] = GL_TEXTURE_2D;
    }
    m_Cache.activeUnit = 0;

    // GL_UNPACK_ROW_LENGTH does not exist in core ES 2.0 and would raise GL_INVALID_ENUM there.
    if (m_Level >= kGLLevelES30)
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Rows are taken as tightly packed. A 3 pixel wide row of 3-byte pixels is 9 bytes; with GL's
    // default alignment of 4 the driver would step 12 bytes per row and skew the image.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    m_Cache.framebuffers[0] = GLNameInContext();
    m_Cache.framebuffers[1] = GLNameInContext();
    // Without a registry the context's own framebuffer 0 is used. Pairing the name with m_Context
    // matters because framebuffer objects are not shared between contexts.
    const GLNameInContext defaultFramebuffer = registry != nullptr ? registry->DefaultFramebuffer() : GLNameInContext{ 0, m_Context };
    BindFramebuffer(0, defaultFramebuffer);
    BindFramebuffer(1, GLNameInContext{ 0, m_Context });

    // Attribute enables belong to the bound vertex array object, so the default one is bound
    // before the loop below disables them. The other way round, the loop would alter whichever
    // object happened to be bound.
    if (registry != nullptr && c.useVertexArrayObjects)
    {
        m_Cache.vertexArray = GLNameInContext();
        BindVertexArray(registry->ValidDefaultVertexArray(*this));
    }

    const int attribs = std::max(1, c.maxVertexAttribs);
    for (int i = 0; i < attribs; ++i)
        gl.glDisableVertexAttribArray(static_cast<GLuint>(i));
    m_Cache.enabledAttribs = 0;
    // All zeros matches a disabled attribute as DisableVertexAttrib leaves it. Since the enable
    // bits are cleared too, the next SetVertexAttrib on an index turns its array on again.
    std::memset(m_Cache.attribs, 0, sizeof(m_Cache.attribs));
    m_DeviceStateDirty = false;
    // Last on purpose: from here on the cache describes the driver, so the setters may skip
    // redundant calls.
    m_CacheEnabled = true;
}

void GLInterfaceGLES::UseProgram(GLuint program, bool hasTessellation)
{
    // Stored before the early return because the draw methods read it to choose between GL_PATCHES
    // and the plain topology. It must be correct even when the program itself does not change.
    m_Cache.programHasTessellation = hasTessellation;
    if (m_CacheEnabled && m_Cache.program == program)
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.program = program;
    gl.glUseProgram(program);
}

// Sets the program along with the state that depends on it. The patch size is sent only for
// tessellation programs, and clip distances are adjusted each time so that those of the previous
// program do not stay on. The device state is marked dirty even if all the calls were skipped.
void GLInterfaceGLES::SetProgram(GLuint program, bool hasTessellation, int patchVertices, uint32_t clipDistanceMask)
{
    UseProgram(program, hasTessellation);
    if (hasTessellation && m_Caps != nullptr && m_Caps->gl.hasTessellation)
        SetPatchVertices(patchVertices);
    SetClipDistances(clipDistanceMask);
    m_DeviceStateDirty = true;
}

// cap is an index into Capability, not a GL enum. Its bit is 1 << cap, so capability 4, the depth
// test, is tracked in bit 0x10.
void GLInterfaceGLES::Enable(int cap)
{
    const uint32_t bit = 1u << cap;
    if (m_CacheEnabled && (m_Cache.enabledCaps & bit))
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.enabledCaps |= bit;
    gl.glEnable(Capability(cap));
}

void GLInterfaceGLES::Disable(int cap)
{
    const uint32_t bit = 1u << cap;
    if (m_CacheEnabled && !(m_Cache.enabledCaps & bit))
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.enabledCaps &= ~bit;
    gl.glDisable(Capability(cap));
}

// Face and enable are separate in GL. Turning culling off leaves the selected face alone, and
// turning it on sets the face again, since cullMode was overwritten in between. A mode other than
// the three known ones is remembered but changes nothing in the driver.
void GLInterfaceGLES::SetCullMode(int mode)
{
    if (m_CacheEnabled && m_Cache.cullMode == mode)
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.cullMode = mode;
    if (mode == kCullOff)
        Disable(kGLCapCullFace);
    else if (mode == kCullFront || mode == kCullBack)
    {
        gl.glCullFace(mode == kCullFront ? GL_FRONT : GL_BACK);
        Enable(kGLCapCullFace);
    }
}

void GLInterfaceGLES::SetWireframe(bool on)
{
    if (m_Caps == nullptr || !m_Caps->gl.hasPolygonMode || gl.glPolygonMode == nullptr)
        return;
    if (m_CacheEnabled && m_Cache.wireframe == on)
        return;
    m_Cache.wireframe = on;
    // Line polygons use their own offset switch in GL, so it is turned on and off together with
    // the line mode.
    if (on)
        Enable(kGLCapPolygonOffsetLine);
    else
        Disable(kGLCapPolygonOffsetLine);
    gl.glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
}

void GLInterfaceGLES::BindVertexArray(GLNameInContext vao)
{
    if (gl.glBindVertexArray == nullptr)
        return;
    // Name 0 is the default object in any context, so two zeros match even if their contexts
    // differ. Other names match only with the same context, as vertex array objects are not shared
    // and equal numbers may be different objects.
    if (m_CacheEnabled && ((vao.name == 0 && m_Cache.vertexArray.name == 0) || vao == m_Cache.vertexArray))
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.vertexArray = vao;
    const GLuint name = vao.name != 0 && vao.context != m_Context ? 0xFFFFFFFFu : vao.name;
    gl.glBindVertexArray(name);
}

// Points one attribute at a buffer and skips the work if nothing changed. kind selects the
// conversion: 2 keeps integers as integers when the driver can, 1 normalises, and other values
// convert to float unscaled. index and type are not checked.
void GLInterfaceGLES::SetVertexAttrib(int index, GLuint buffer, int kind, int components, int type, GLsizei stride, uint64_t offset)
{
    static const uint8_t kTypeCode[5] = { 0, 16, 48, 32, 64 };
    const uint32_t bit = 1u << index;
    // The enable is tested apart from the format, because an attribute can be disabled and later
    // used again with the same layout.
    if (!(m_Cache.enabledAttribs & bit) || !m_CacheEnabled)
    {
        m_Cache.enabledAttribs |= bit;
        gl.glEnableVertexAttribArray(static_cast<GLuint>(index));
    }
    // Packs the format into one byte: kind in bits 0 and 1, components minus one in bits 2 and 3,
    // type from bit 4 up. Kind 1 with 4 components of type 1 gives 1 + 12 + 16 = 29. The type
    // codes are multiples of 16, so the parts cannot overlap while kind is 0 to 3 and components 1
    // to 4.
    const uint8_t key = static_cast<uint8_t>(kind + ((components - 1) << 2) + kTypeCode[type]);
    VertexAttribCacheGLES& a = m_Cache.attribs[index];
    if (m_CacheEnabled && a.offset == offset && a.buffer == buffer && a.stride == stride && a.key == key)
    {
        m_SkippedCalls++;
        return;
    }
    a.offset = offset;
    a.buffer = buffer;
    a.stride = stride;
    a.key = key;
    // The pointer calls capture whatever is bound to GL_ARRAY_BUFFER at that moment, so the buffer
    // has to be bound before them. The offset is then read as a byte position in that buffer, not
    // as an address.
    BindArrayBuffer(buffer);
    const void* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
    if (kind == 2 && gl.glVertexAttribIPointer != nullptr)
        gl.glVertexAttribIPointer(static_cast<GLuint>(index), components, VertexComponentType(type), stride, pointer);
    else
        gl.glVertexAttribPointer(static_cast<GLuint>(index), components, VertexComponentType(type), kind == 1 ? GL_TRUE : GL_FALSE, stride,
                                 pointer);
}

void GLInterfaceGLES::DisableVertexAttrib(int index)
{
    m_Cache.enabledAttribs &= ~(1u << index);
    // Clears the remembered layout as well as the enable bit, so a later use of this index is
    // compared with zeros and not with the old buffer.
    std::memset(&m_Cache.attribs[index], 0, sizeof(m_Cache.attribs[index]));
    gl.glDisableVertexAttribArray(static_cast<GLuint>(index));
}

void GLInterfaceGLES::BindElementArrayBuffer(GLuint name)
{
    if (m_CacheEnabled && m_Cache.buffers[kGLBufferElementArray] == name)
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.buffers[kGLBufferElementArray] = name;
    m_DeviceStateDirty = true; // the bound vertex array object now holds this binding
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
}

void GLInterfaceGLES::BindArrayBuffer(GLuint name)
{
    if (m_CacheEnabled && m_Cache.buffers[kGLBufferArray] == name)
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.buffers[kGLBufferArray] = name;
    gl.glBindBuffer(GL_ARRAY_BUFFER, name);
}

void GLInterfaceGLES::BindUniformBuffer(int index, GLuint name)
{
    if (m_CacheEnabled && m_Cache.uniformBuffers[index] == name)
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.uniformBuffers[index] = name;
    gl.glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(index), name);
}

namespace glinterface_detail
{
// One indexed binding (glBindBufferBase) through its cache slot.
void BindIndexed(GLInterfaceGLES& gl, GLuint* cache, GLenum target, int index, GLuint name)
{
    if (gl.m_CacheEnabled && cache[index] == name)
    {
        gl.m_SkippedCalls++;
        return;
    }
    cache[index] = name;
    gl.gl.glBindBufferBase(target, static_cast<GLuint>(index), name);
}
} // namespace glinterface_detail

void GLInterfaceGLES::BindTransformFeedbackBuffer(int index, GLuint name)
{
    glinterface_detail::BindIndexed(*this, m_Cache.transformFeedbackBuffers, GL_TRANSFORM_FEEDBACK_BUFFER, index, name);
}

void GLInterfaceGLES::BindShaderStorageBuffer(int index, GLuint name)
{
    glinterface_detail::BindIndexed(*this, m_Cache.storageBuffers, GL_SHADER_STORAGE_BUFFER, index, name);
}

void GLInterfaceGLES::BindAtomicCounterBuffer(int index, GLuint name)
{
    glinterface_detail::BindIndexed(*this, m_Cache.atomicCounterBuffers, GL_ATOMIC_COUNTER_BUFFER, index, name);
}

void GLInterfaceGLES::BindBuffer(int kind, GLuint name)
{
    // Sent through its own method so that the device state is marked dirty along with the bind,
    // since this binding is part of the vertex array object.
    if (kind == kGLBufferElementArray)
    {
        BindElementArrayBuffer(name);
        return;
    }
    if (m_CacheEnabled && m_Cache.buffers[kind] == name)
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.buffers[kind] = name;
    gl.glBindBuffer(BufferTarget(kind), name);
}

void GLInterfaceGLES::SetClipDistances(uint32_t mask)
{
    if (m_Caps == nullptr || !m_Caps->gl.hasClipDistance)
        return;
    // Visits only the bits that differ: going from mask 1 to mask 5 gives 1 ^ 5 = 4, so just
    // distance 2 is enabled. With the cache off, the low eight bits are all included, so each of
    // those distances is set explicitly to on or off.
    uint32_t differ = m_CacheEnabled ? (mask ^ m_Cache.clipDistances) : (mask | m_Cache.clipDistances | 0xFFu);
    for (uint32_t bit = 0; differ >> bit; ++bit)
    {
        if (!(differ & (1u << bit)))
            continue;
        if (mask & (1u << bit))
            gl.glEnable(GL_CLIP_DISTANCE0 + bit);
        else
            gl.glDisable(GL_CLIP_DISTANCE0 + bit);
    }
    m_Cache.clipDistances = mask;
}

void GLInterfaceGLES::SetPatchVertices(int count)
{
    if (gl.glPatchParameteri == nullptr)
        return;
    if (m_CacheEnabled && m_Cache.patchVertices == count)
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.patchVertices = count;
    gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

// GL texture binds act on the active unit, so this has to precede BindTexture; BindTextureOnUnit
// does both in that order.
void GLInterfaceGLES::ActiveTexture(int unit)
{
    if (m_CacheEnabled && m_Cache.activeUnit == unit)
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.activeUnit = unit;
    gl.glActiveTexture(GL_TEXTURE0 + unit);
}

void GLInterfaceGLES::BindTexture(GLuint name, GLenum target)
{
    const int unit = m_Cache.activeUnit < 0 ? 0 : m_Cache.activeUnit;
    // Name and target must both match. GL keeps a separate binding per target on each unit, while
    // the cache remembers just the last one, so switching targets causes a fresh bind.
    if (m_CacheEnabled && m_Cache.textures[unit] == name && m_Cache.textureTargets[unit] == target)
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.textures[unit] = name;
    m_Cache.textureTargets[unit] = target;
    gl.glBindTexture(target, name);
}

void GLInterfaceGLES::BindTextureOnUnit(int unit, GLuint name, GLenum target)
{
    ActiveTexture(unit);
    BindTexture(name, target);
}

// Samplers are bound by unit number and do not depend on the active unit, so no ActiveTexture call
// is needed. Does nothing where sampler objects are missing.
void GLInterfaceGLES::BindSampler(int unit, GLuint sampler)
{
    if (gl.glBindSampler == nullptr)
        return;
    if (m_CacheEnabled && m_Cache.samplers[unit] == sampler)
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.samplers[unit] = sampler;
    gl.glBindSampler(static_cast<GLuint>(unit), sampler);
}

// ---- Draws and clears

void GLInterfaceGLES::DrawArrays(int topology, GLint first, GLsizei count, int instances)
{
    // A program with tessellation stages accepts nothing but GL_PATCHES, so the requested topology
    // is ignored then. The flag comes from the last UseProgram, which therefore has to run before
    // the draw.
    const GLenum mode = m_Cache.programHasTessellation ? GL_PATCHES : Topology(topology);
    if (instances > 1 && m_Caps->gl.hasInstancing && gl.glDrawArraysInstanced != nullptr)
        gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        gl.glDrawArrays(mode, first, count);
}

// Indices are 16 bits wide, and the start is given in bytes into the bound element array buffer:
// to begin at index 6, pass 12. The caller binds that buffer first; this method does not.
void GLInterfaceGLES::DrawElements(int topology, uintptr_t byteOffset, GLsizei count, GLint baseVertex, int instances)
{
    const GLenum mode = m_Cache.programHasTessellation ? GL_PATCHES : Topology(topology);
    const void* indices = reinterpret_cast<const void*>(byteOffset);
    const bool instanced = instances > 1 && m_Caps->gl.hasInstancing;
    if (baseVertex != 0 && m_Caps->gl.hasBaseVertex)
    {
        if (instanced && gl.glDrawElementsInstancedBaseVertex != nullptr)
            gl.glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, instances, baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, baseVertex);
        return;
    }
    if (instanced && gl.glDrawElementsInstanced != nullptr)
        gl.glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indices, instances);
    else
        gl.glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

// The draw arguments are read from the buffer at byteOffset. The buffer must be bound to the
// indirect target first, because GL interprets the pointer as an offset into it. The binding stays
// in place, so several draws from one buffer bind it once.
void GLInterfaceGLES::DrawArraysIndirect(int topology, GLuint buffer, uintptr_t byteOffset)
{
    const GLenum mode = m_Cache.programHasTessellation ? GL_PATCHES : Topology(topology);
    BindBuffer(kGLBufferDrawIndirect, buffer);
    gl.glDrawArraysIndirect(mode, reinterpret_cast<const void*>(byteOffset));
}

void GLInterfaceGLES::DrawElementsIndirect(int topology, GLuint buffer, uintptr_t byteOffset)
{
    const GLenum mode = m_Cache.programHasTessellation ? GL_PATCHES : Topology(topology);
    BindBuffer(kGLBufferDrawIndirect, buffer);
    gl.glDrawElementsIndirect(mode, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(byteOffset));
}

void GLInterfaceGLES::DispatchCompute(GLuint x, GLuint y, GLuint z) { gl.glDispatchCompute(x, y, z); }

void GLInterfaceGLES::DispatchComputeIndirect(GLuint buffer, uintptr_t byteOffset)
{
    BindBuffer(kGLBufferDispatchIndirect, buffer);
    gl.glDispatchComputeIndirect(static_cast<GLintptr>(byteOffset));
}

// Captures the vertices of one non-instanced draw starting at vertex 0. The program and the
// feedback buffers have to be bound beforehand, and the program must not change between begin and
// end.
void GLInterfaceGLES::DrawTransformFeedback(int topology, GLsizei count)
{
    gl.glBeginTransformFeedback(Topology(topology));
    DrawArrays(topology, 0, count, 1);
    gl.glEndTransformFeedback();
}

// flags holds GL clear bits as they are, so ClearBits values can be passed. GL applies the current
// scissor and write masks to clears, and apart from colour with alphaOnly they are left as they
// are: after ResetState, for instance, depth writes are off and have to be turned on before a
// depth clear.
void GLInterfaceGLES::Clear(uint32_t flags, const float color[4], bool alphaOnly, int stencil, float depth)
{
    if (flags == 0)
        return;
    if (alphaOnly)
        gl.glColorMask(0, 0, 0, 1);
    if (flags & GL_COLOR_BUFFER_BIT)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if (flags & GL_DEPTH_BUFFER_BIT)
    {
        // ES takes the depth as a float and classic desktop GL as a double. The null test covers
        // ES, where LoadEntryPoints clears glClearDepth, even if the capability flag is not set.
        if (m_Caps->gl.hasClearDepthf || gl.glClearDepth == nullptr)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(depth);
    }
    if (flags & GL_STENCIL_BUFFER_BIT)
        gl.glClearStencil(stencil);
    gl.glClear(flags);
    // The mask goes back to all channels, not to an earlier value, as it is not tracked in the
    // cache. Code that needs another colour mask has to set it again after an alpha-only clear.
    if (alphaOnly)
        gl.glColorMask(1, 1, 1, 1);
}

// ---- Errors

bool GLInterfaceGLES::CheckGLError(const char* prefix, const char* file, int line)
{
    if (gl.glGetError == nullptr)
        return true;
    bool ok = true;
    int logged = 0;
    for (;;)
    {
        const GLenum error = gl.glGetError();
        if (error == GL_NO_ERROR)
            break;
        ok = false;
        const char* description = "Unknown error";
        switch (error)
        {
        case GL_INVALID_ENUM: description = "GL_INVALID_ENUM: enum argument out of range"; break;
        case GL_INVALID_VALUE: description = "GL_INVALID_VALUE: Numeric argument out of range"; break;
        case GL_INVALID_OPERATION: description = "GL_INVALID_OPERATION: Operation illegal in current state"; break;
        case GL_STACK_OVERFLOW_KHR: description = "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow"; break;
        case GL_STACK_UNDERFLOW_KHR: description = "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow"; break;
        case GL_OUT_OF_MEMORY: description = "GL_OUT_OF_MEMORY: Not enough memory left to execute command"; break;
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            description = "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
            break;
        }
        std::string text = prefix != nullptr && prefix[0] != '\0' ? std::string(prefix) + ": " + description : std::string(description);
        LogMessage(text.c_str(), 0, file, line, kLogModeAssert);
        // Ends the loop after the eleventh logged error. Without a limit, a driver that keeps
        // returning errors, such as one without a current context, would hold the thread here
        // forever.
        if (++logged > 10)
        {
            PrintToConsole("GLES: error count exceeds %i, stop reporting errors\n", 10);
            return false;
        }
    }
    return ok;
}

// ---- Buffers

void GLInterfaceGLES::BindBufferForUpload(GLuint name, int kind)
{
    if (!m_Caps->gl.isMali)
        kind = m_Caps->gl.bufferCopyMode == 2 ? kGLBufferCopyWrite : kGLBufferArray;
    // Only kinds 0 to 5 have a slot in m_Cache.buffers. The others, which can get here on Mali,
    // are bound without caching.
    if (kind < 6)
    {
        if (m_CacheEnabled && m_Cache.buffers[kind] == name)
        {
            m_SkippedCalls++;
            return;
        }
        m_Cache.buffers[kind] = name;
    }
    gl.glBindBuffer(BufferTarget(kind), name);
}

// Repeats the choice made in BindBufferForUpload, because the GL calls that follow need the target
// the buffer was really bound to. Change both together, or data would go to a different buffer.
static int UploadKind(const GLInterfaceGLES& gl, int kind)
{
    if (!gl.m_Caps->gl.isMali)
        return gl.m_Caps->gl.bufferCopyMode == 2 ? kGLBufferCopyWrite : kGLBufferArray;
    return kind;
}

// data may be null to reserve storage without filling it. The new buffer stays bound to the upload
// target afterwards, and the caller owns the returned name until DeleteBuffer.
GLuint GLInterfaceGLES::CreateBuffer(int kind, GLsizeiptr size, const void* data, GLenum hint)
{
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    BindBufferForUpload(name, kind);
    gl.glBufferData(BufferTarget(UploadKind(*this, kind)), size, data, hint);
    return name;
}

void GLInterfaceGLES::BufferData(GLuint name, int kind, GLsizeiptr size, const void* data, GLenum hint)
{
    BindBufferForUpload(name, kind);
    gl.glBufferData(BufferTarget(UploadKind(*this, kind)), size, data, hint);
}

void GLInterfaceGLES::BufferSubData(GLuint name, int kind, GLintptr offset, GLsizeiptr size, const void* data)
{
    BindBufferForUpload(name, kind);
    gl.glBufferSubData(BufferTarget(UploadKind(*this, kind)), offset, size, data);
}

// Returns null if the driver cannot map ranges or the mapping fails, so the result has to be
// checked. Each successful mapping needs an UnmapBuffer with the same name and kind before GL may
// use the buffer again.
void* GLInterfaceGLES::MapBufferRange(GLuint name, int kind, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    if (gl.glMapBufferRange == nullptr)
        return nullptr;
    BindBufferForUpload(name, kind);
    return gl.glMapBufferRange(BufferTarget(UploadKind(*this, kind)), offset, length, access);
}

void GLInterfaceGLES::UnmapBuffer(GLuint name, int kind)
{
    BindBufferForUpload(name, kind);
    gl.glUnmapBuffer(BufferTarget(UploadKind(*this, kind)));
}

void GLInterfaceGLES::FlushMappedBufferRange(GLuint name, int kind, GLintptr offset, GLsizeiptr length)
{
    BindBufferForUpload(name, kind);
    gl.glFlushMappedBufferRange(BufferTarget(UploadKind(*this, kind)), offset, length);
}

void GLInterfaceGLES::ClearBuffer(GLuint name, int kind, GLintptr offset, GLintptr end)
{
    void* p = MapBufferRange(name, kind, offset, end - offset, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    // end is exclusive, and the byte count is rounded down to a multiple of 4: offset 4 and end 14
    // give 10 bytes, of which 10 / 4 * 4 = 8 are set to zero.
    if (p != nullptr && end - offset > 3)
        std::memset(p, 0, static_cast<size_t>((end - offset) / 4 * 4));
    if (p != nullptr)
        UnmapBuffer(name, kind);
}

// Both buffers stay bound and cached on the copy targets, so repeating a copy with the same pair
// right away skips both binds.
void GLInterfaceGLES::CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size)
{
    // Bound straight to the copy targets (not through the upload kind): the copy names them.
    BindBuffer(kGLBufferCopyWrite, destination);
    BindBuffer(kGLBufferCopyRead, source);
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, sourceOffset, destinationOffset, size);
}

// Removes the name from each cache before deleting it. GL may hand the same number out again for a
// new buffer, and a stale cache entry would then match and cause the needed bind to be skipped.
void GLInterfaceGLES::DeleteBuffer(GLuint& name)
{
    // All ones marks a deleted buffer and also an unknown cache slot. Without this return,
    // deleting twice would match every unknown slot and unbind all of them.
    if (name == 0 || name == 0xFFFFFFFFu)
        return;
    for (int kind = 0; kind < 6; ++kind)
        if (m_Cache.buffers[kind] == name)
        {
            gl.glBindBuffer(BufferTarget(kind), 0);
            m_Cache.buffers[kind] = 0;
        }
    struct Indexed
    {
        GLuint* cache;
        int count;
        GLenum target;
    };
    // The counts equal the upper limits used in ResetState, so each slot that can be filled there
    // is searched here.
    const Indexed indexed[4] = { { m_Cache.uniformBuffers, 64, GL_UNIFORM_BUFFER },
                                 { m_Cache.transformFeedbackBuffers, 4, GL_TRANSFORM_FEEDBACK_BUFFER },
                                 { m_Cache.storageBuffers, 24, GL_SHADER_STORAGE_BUFFER },
                                 { m_Cache.atomicCounterBuffers, 8, GL_ATOMIC_COUNTER_BUFFER } };
    for (const Indexed& group : indexed)
        for (int i = 0; i < group.count; ++i)
            if (group.cache[i] == name)
            {
                gl.glBindBufferBase(group.target, static_cast<GLuint>(i), 0);
                group.cache[i] = 0;
            }
    // The layout stays but the buffer becomes unknown, so the next SetVertexAttrib with a recycled
    // name sends its pointer again.
    for (int i = 0; i < 15; ++i)
        if (m_Cache.attribs[i].buffer == name)
            m_Cache.attribs[i].buffer = 0xFFFFFFFFu;
    gl.glDeleteBuffers(1, &name);
    name = 0xFFFFFFFFu;
}

// ---- Shaders

GLuint GLInterfaceGLES::CreateShader(int stage, const char* source)
{
    const GLuint shader = gl.glCreateShader(ShaderStage(stage));
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

// On failure prints the log, deletes the shader and sets the caller's handle to all ones, which
// CreateProgram skips and DeleteShader ignores.
bool GLInterfaceGLES::CheckShader(GLuint& shader)
{
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 0)
    {
        // One extra zeroed byte guarantees a terminator for the print below, whatever the driver
        // writes.
        std::vector<char> log(static_cast<size_t>(length) + 1, 0);
        gl.glGetShaderInfoLog(shader, length, nullptr, log.data());
        PrintToConsole("%s\n", log.data());
    }
    else
        ErrorString("GLSL compilation failed, no infolog provided");
    DeleteShader(shader);
    return false;
}

void GLInterfaceGLES::DeleteShader(GLuint& shader)
{
    if (shader != 0 && shader != 0xFFFFFFFFu)
        gl.glDeleteShader(shader);
    shader = 0xFFFFFFFFu;
}

// Handles of 0 or all ones stand for stages not in use and are not attached. The program is
// returned unlinked, leaving room for settings that must precede LinkProgram, whereas
// CreateComputeProgram links at once.
GLuint GLInterfaceGLES::CreateProgram(GLuint vs, GLuint fs, GLuint gs, GLuint hs, GLuint ds)
{
    const GLuint program = gl.glCreateProgram();
    for (GLuint s : { vs, fs, gs, hs, ds })
        if (s != 0 && s != 0xFFFFFFFFu)
            gl.glAttachShader(program, s);
    return program;
}

GLuint GLInterfaceGLES::CreateComputeProgram(GLuint shader)
{
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, shader);
    LinkProgram(program);
    return program;
}

void GLInterfaceGLES::LinkProgram(GLuint program) { gl.glLinkProgram(program); }

// Call it after LinkProgram. On failure the log goes to the error output, the program is deleted
// and the caller's handle becomes all ones.
bool GLInterfaceGLES::CheckProgram(GLuint& program)
{
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint length = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length > 0)
    {
        std::vector<char> log(static_cast<size_t>(length) + 1, 0);
        gl.glGetProgramInfoLog(program, length, nullptr, log.data());
        const std::string text = std::string("-------- GLSL link error: ") + log.data() + "\n\n";
        ErrorString(text.c_str());
    }
    else
        ErrorString("-------- GLSL link failed, no info log provided.");
    DeleteProgram(program);
    return false;
}

void GLInterfaceGLES::DeleteProgram(GLuint& program)
{
    if (program == 0 || program == 0xFFFFFFFFu)
    {
        program = 0xFFFFFFFFu;
        return;
    }
    // GL keeps a program alive while it is in use, so it is released first. Resetting the cache as
    // well keeps a new program with the same number from being taken for the current one.
    if (m_Cache.program == program)
    {
        m_Cache.program = 0;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    program = 0xFFFFFFFFu;
}

// States are compared by address, not by content: editing a state in place and passing it again
// with the same reference changes nothing. The state is dereferenced whenever it differs from the
// cached one, so it must not be null then, and its address has to stay valid as an identity.
void GLInterfaceGLES::SetStencilState(const GLStencilStateGLES* state, int reference)
{
    // Compared even while the cache is disabled: the reference and the state go together.
    if (m_Cache.stencilState == state && m_Cache.stencilRef == reference)
    {
        m_SkippedCalls++;
        return;
    }
    m_Cache.stencilState = state;
    m_Cache.stencilRef = reference;
    if (state->desc.stencilEnable)
        Enable(kGLCapStencilTest);
    else
        Disable(kGLCapStencilTest);
    // GL stores the reference together with the comparison function and read mask, so a new
    // reference alone means sending both faces again. Front and back share one read mask and one
    // write mask.
    gl.glStencilFuncSeparate(GL_FRONT, state->frontFunc, reference, state->desc.readMask);
    gl.glStencilOpSeparate(GL_FRONT, state->frontFail, state->frontZFail, state->frontPass);
    gl.glStencilFuncSeparate(GL_BACK, state->backFunc, reference, state->desc.readMask);
    gl.glStencilOpSeparate(GL_BACK, state->backFail, state->backZFail, state->backPass);
    gl.glStencilMask(state->desc.writeMask);
}
