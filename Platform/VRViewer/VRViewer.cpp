/*
 * Implements a VR viewer library in-process and exposes it as a table of function pointers. A
 * class registry maps names to selectors; performing the load selector on the integration class
 * fills the caller's table. From there the caller works with opaque handles: it creates a swap
 * chain from buffer descriptions, acquires its frame, binds and draws the eye buffers, then
 * submits. Submitting draws both eyes side by side into the display framebuffer and releases the
 * frame for the next acquire. Settings supply the answers to queries, and stats count the calls;
 * both are process-wide objects with no locking.
 */
#include "Platform/VRViewer/VRViewer.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <ctime>
#include <vector>

namespace vrviewer_detail
{
// ---- Class registry
std::vector<const VRViewerClass*>& Classes()
{
    // Holds borrowed pointers: a registered class must stay alive until it is unregistered.
    static std::vector<const VRViewerClass*> classes;
    return classes;
}

// ---- Viewer objects
struct Context
{
    int32_t pauses = 0;
};

struct Viewport
{
    VRViewerRect uv{ 0.0f, 1.0f, 0.0f, 1.0f };
    VRViewerFov fov{ 0.0f, 0.0f, 0.0f, 0.0f };
    int32_t targetBuffer = 0;
    int32_t sourceLayer = 0;
};

// The index is the eye, 0 or 1, and the submit draws item 0 in the left half.
struct ViewportList
{
    Viewport items[2];
};

struct BufferDesc
{
    VRViewerSize size{ 0, 0 };
    // Recorded from the caller but without effect on the texture made in MakeBuffer.
    int32_t samples = 1;
    // 1 selects RGB565; other values give RGBA8.
    int32_t colorFormat = 0;
    // 255 means no depth or stencil attachment; other values lead to the same combined 24-bit
    // depth and 8-bit stencil buffer.
    int32_t depthStencil = 255;
    int32_t layers = 1;
};

// A name of 0 means that object was not made. There is no destructor, so the GL objects live until
// FreeBuffer is called.
struct Buffer
{
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
    VRViewerSize size{ 0, 0 };
};

struct SwapChain;
struct Frame
{
    // Lets the frame calls, which receive just the frame handle, find the buffers and the held
    // flag.
    SwapChain* chain = nullptr;
};

// One frame per chain: the engine holds it from acquire to submit.
struct SwapChain
{
    std::vector<Buffer> buffers;
    Frame frame;
    // Set by acquire and cleared by submit; while it is set a further acquire returns null.
    bool held = false;
};

// The GL work is skipped when no context is current on this thread, so chains can still be
// created, acquired and submitted without one.
bool GLCurrent() { return eglGetCurrentContext() != EGL_NO_CONTEXT; }

Buffer MakeBuffer(const BufferDesc& bufferDesc)
{
    Buffer buffer;
    buffer.size = bufferDesc.size;
    // The result keeps the requested size but has zero names, which the submit recognises and
    // skips.
    if (!GLCurrent() || bufferDesc.size.width <= 0 || bufferDesc.size.height <= 0)
        return buffer;
    // The caller's framebuffer binding is saved here and restored at the end. The 2D texture and
    // renderbuffer bindings are not saved and end up at 0.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenTextures(1, &buffer.color);
    glBindTexture(GL_TEXTURE_2D, buffer.color);
    // The eye buffers are sampled by the submit's blit and the engine's mirror, so they stay
    // single-sampled textures; the sample count asks nothing of them here.
    if (bufferDesc.colorFormat == 1)
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGB565, bufferDesc.size.width, bufferDesc.size.height);
    else
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, bufferDesc.size.width, bufferDesc.size.height);
    // Linear filtering matters because the submit stretches the eye's rectangle to half the
    // display, whose size may differ from the texture's.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &buffer.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, buffer.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffer.color, 0);
    if (bufferDesc.depthStencil != 255)
    {
        glGenRenderbuffers(1, &buffer.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, buffer.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, bufferDesc.size.width, bufferDesc.size.height);
        // One renderbuffer serves both depth and stencil through the combined attachment point.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffer.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return buffer;
}

void FreeBuffer(Buffer& buffer)
{
    // GL names can be deleted only with a context current; otherwise the record is left unchanged.
    if (!GLCurrent())
        return;
    if (buffer.framebuffer != 0)
        glDeleteFramebuffers(1, &buffer.framebuffer);
    if (buffer.color != 0)
        glDeleteTextures(1, &buffer.color);
    if (buffer.depth != 0)
        glDeleteRenderbuffers(1, &buffer.depth);
    // Clears the names, so freeing the same record again deletes nothing.
    buffer = Buffer();
}

// The submit's program: a quad over the viewport showing a rectangle of one eye's texture. Drawn
// rather than blitted, so that a multisampled display framebuffer takes it too. Made once per GL
// context (the last one it was made in).
struct SubmitProgram
{
    EGLContext context = EGL_NO_CONTEXT;
    GLuint program = 0;
    GLint source = -1;
};
SubmitProgram& GetSubmitProgram()
{
    static SubmitProgram program;
    return program;
}

// Returns 0 when compilation fails, after deleting the shader object, so the caller has nothing to
// clean up.
GLuint CompileStage(GLenum stage, const char* text)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == 0)
    {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

const SubmitProgram& CurrentSubmitProgram()
{
    SubmitProgram& made = GetSubmitProgram();
    // Program names belong to a context, so both the context and a non-zero name must match. After
    // a failed build the name stays 0 and the next submit tries again.
    if (made.context == eglGetCurrentContext() && made.program != 0)
        return made;
    // The old name is forgotten rather than deleted, since in the now current context it could
    // denote a different object.
    made = SubmitProgram();
    made.context = eglGetCurrentContext();
    // No vertex data is needed: gl_VertexID 0 to 3 gives the corners (0,0), (1,0), (0,1) and
    // (1,1), a strip covering the viewport. u_Source holds left, right, bottom, top, so vertex 2
    // lands at (-1, 1) and samples (left, top).
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, "#version 300 es\n"
                                                         "uniform highp vec4 u_Source;\n"
                                                         "out highp vec2 v_UV;\n"
                                                         "void main()\n{\n"
                                                         "    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
                                                         "    v_UV = vec2(mix(u_Source.x, u_Source.y, corner.x), mix(u_Source.z, u_Source.w, corner.y));\n"
                                                         "    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n}\n");
    const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, "#version 300 es\n"
                                                             "uniform lowp sampler2D u_Eye;\n"
                                                             "in highp vec2 v_UV;\n"
                                                             "layout(location = 0) out lowp vec4 o_Colour;\n"
                                                             "void main()\n{\n    o_Colour = texture(u_Eye, v_UV);\n}\n");
    if (vertex != 0 && fragment != 0)
    {
        made.program = glCreateProgram();
        glAttachShader(made.program, vertex);
        glAttachShader(made.program, fragment);
        glLinkProgram(made.program);
        GLint linked = 0;
        glGetProgramiv(made.program, GL_LINK_STATUS, &linked);
        if (linked == 0)
        {
            glDeleteProgram(made.program);
            made.program = 0;
        }
        else
        {
            made.source = glGetUniformLocation(made.program, "u_Source");
            // glUniform1i acts on the current program, so this one must be in use first. The
            // sampler value stays with the program, and unit 0 is where the submit binds the eye
            // texture.
            glUseProgram(made.program);
            glUniform1i(glGetUniformLocation(made.program, "u_Eye"), 0);
        }
    }
    // A linked program keeps its attached shaders until it is deleted itself, and GL ignores a
    // name of 0, so these calls suit the success and failure paths alike.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return made;
}

// The GL state the submit's draws change, put back after them.
struct SavedDrawState
{
    // Read and draw framebuffers are kept apart because the caller may have bound different ones.
    GLint program = 0, vertexArray = 0, activeTexture = 0, texture = 0, readFramebuffer = 0, drawFramebuffer = 0;
    GLint viewport[4] = { 0, 0, 0, 0 };
    GLboolean colourMask[4] = { GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE };
    GLboolean depthTest = GL_FALSE, blend = GL_FALSE, scissor = GL_FALSE, cull = GL_FALSE, stencil = GL_FALSE;

    SavedDrawState()
    {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // The active unit has been read just above, so it can be changed now. Unit 0 is the one
        // the submit draws with, so its texture binding is the one to remember, and it stays
        // active for the draws.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        blend = glIsEnabled(GL_BLEND);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        stencil = glIsEnabled(GL_STENCIL_TEST);
    }
    ~SavedDrawState()
    {
        const auto restore = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
        restore(GL_DEPTH_TEST, depthTest);
        restore(GL_BLEND, blend);
        restore(GL_SCISSOR_TEST, scissor);
        restore(GL_CULL_FACE, cull);
        restore(GL_STENCIL_TEST, stencil);
        glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        // Unit 0 must still be active here. Restoring the active unit first would put this texture
        // on the caller's unit and leave the eye texture on unit 0.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glBindVertexArray(static_cast<GLuint>(vertexArray));
        glUseProgram(static_cast<GLuint>(program));
    }
};

// The matrix is indexed as row then column, with the translation in column 3, as ApplyNeckModel
// and GetEyeFromHead use it.
VRViewerMat4 Identity()
{
    VRViewerMat4 m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// ---- The entries
void* CreateContext(void*)
{
    ++GetVRViewerStats().contexts;
    return new Context();
}
// Takes the address of the handle so that it can be nulled after deletion; a second call then
// deletes null, which does nothing. The other destroy entries follow the same pattern.
void DestroyContext(void** context)
{
    if (context != nullptr)
    {
        delete static_cast<Context*>(*context);
        *context = nullptr;
    }
}
void InitializeGL(void*) { ++GetVRViewerStats().glInitializations; }
void GetRecommendedViewports(void*, void* list)
{
    ViewportList& viewports = *static_cast<ViewportList*>(list);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Viewport& v = viewports.items[eye];
        // Starting from a default viewport discards whatever the caller had stored: the source
        // rectangle and layer return to their defaults before the field of view and buffer are
        // set.
        v = Viewport();
        v.fov = GetVRViewerSettings().eyeFov[eye];
        v.targetBuffer = eye;
    }
}
VRViewerSize GetRecommendedSize(void*) { return GetVRViewerSettings().recommendedSize; }
// Feature 1 is the one feature that can be reported, and only while the multiview setting is on.
bool IsFeatureSupported(void*, int32_t feature) { return feature == 1 && GetVRViewerSettings().multiview; }
void* ViewportCreate(void*) { return new Viewport(); }
void ViewportDestroy(void** viewport)
{
    if (viewport != nullptr)
    {
        delete static_cast<Viewport*>(*viewport);
        *viewport = nullptr;
    }
}
VRViewerRect ViewportGetSourceUv(const void* viewport) { return static_cast<const Viewport*>(viewport)->uv; }
void ViewportSetSourceUv(void* viewport, VRViewerRect uv) { static_cast<Viewport*>(viewport)->uv = uv; }
VRViewerFov ViewportGetSourceFov(const void* viewport) { return static_cast<const Viewport*>(viewport)->fov; }
void ViewportSetTargetBuffer(void* viewport, int32_t index) { static_cast<Viewport*>(viewport)->targetBuffer = index; }
void ViewportSetSourceLayer(void* viewport, int32_t layer) { static_cast<Viewport*>(viewport)->sourceLayer = layer; }
void* ListCreate(void*) { return new ViewportList(); }
void ListDestroy(void** list)
{
    if (list != nullptr)
    {
        delete static_cast<ViewportList*>(*list);
        *list = nullptr;
    }
}
// Copies the item out into the caller's viewport. Changes to that viewport reach the list, and so
// the submit, only after ListSetItem. An index above 1 leaves the viewport untouched.
void ListGetItem(const void* list, size_t index, void* viewport)
{
    if (index < 2)
        *static_cast<Viewport*>(viewport) = static_cast<const ViewportList*>(list)->items[index];
}
void ListSetItem(void* list, size_t index, const void* viewport)
{
    if (index < 2)
        static_cast<ViewportList*>(list)->items[index] = *static_cast<const Viewport*>(viewport);
}
void* BufferDescCreate(void*) { return new BufferDesc(); }
void BufferDescDestroy(void** bufferDesc)
{
    if (bufferDesc != nullptr)
    {
        delete static_cast<BufferDesc*>(*bufferDesc);
        *bufferDesc = nullptr;
    }
}
void BufferDescSetSize(void* bufferDesc, VRViewerSize size) { static_cast<BufferDesc*>(bufferDesc)->size = size; }
void BufferDescSetSamples(void* bufferDesc, int32_t samples) { static_cast<BufferDesc*>(bufferDesc)->samples = samples; }
void BufferDescSetColorFormat(void* bufferDesc, int32_t format) { static_cast<BufferDesc*>(bufferDesc)->colorFormat = format; }
void BufferDescSetDepthStencilFormat(void* bufferDesc, int32_t format) { static_cast<BufferDesc*>(bufferDesc)->depthStencil = format; }
void BufferDescSetLayers(void* bufferDesc, int32_t layers) { static_cast<BufferDesc*>(bufferDesc)->layers = layers; }
// The descriptions are read during this call and not kept, so the caller still owns them and may
// destroy them afterwards. Buffer indices follow the order of the array.
void* SwapChainCreate(void*, const void** bufferDescs, int32_t count)
{
    SwapChain* chain = new SwapChain();
    for (int32_t i = 0; i < count; ++i)
        chain->buffers.push_back(MakeBuffer(*static_cast<const BufferDesc*>(bufferDescs[i])));
    // The chain lives on the heap and is not moved, so this back pointer stays valid until the
    // chain is destroyed.
    chain->frame.chain = chain;
    ++GetVRViewerStats().swapChains;
    return chain;
}
void SwapChainDestroy(void** chain)
{
    if (chain == nullptr || *chain == nullptr)
        return;
    SwapChain* c = static_cast<SwapChain*>(*chain);
    // The GL objects have to go first: deleting the chain frees just the records that hold their
    // names.
    for (Buffer& buffer : c->buffers)
        FreeBuffer(buffer);
    delete c;
    *chain = nullptr;
}
void* SwapChainAcquire(void* chain)
{
    SwapChain* c = static_cast<SwapChain*>(chain);
    if (c == nullptr || c->held)
        return nullptr;
    c->held = true;
    // The frame is part of the chain, not a separate allocation, so the handle must not be deleted
    // and dies with the chain.
    return &c->frame;
}
void FrameBind(void* frame, int32_t index)
{
    const SwapChain* chain = static_cast<Frame*>(frame)->chain;
    // Noted before the checks, so the stat shows the requested index even when nothing is bound.
    GetVRViewerStats().lastBoundBuffer = index;
    if (GLCurrent() && index >= 0 && static_cast<size_t>(index) < chain->buffers.size())
        glBindFramebuffer(GL_FRAMEBUFFER, chain->buffers[static_cast<size_t>(index)].framebuffer);
}
int32_t FrameGetFramebuffer(void* frame, int32_t index)
{
    const SwapChain* chain = static_cast<Frame*>(frame)->chain;
    // 0 comes back for an index out of range as well as for a buffer that was made without GL.
    return index >= 0 && static_cast<size_t>(index) < chain->buffers.size() ? static_cast<int32_t>(chain->buffers[static_cast<size_t>(index)].framebuffer) : 0;
}
// The two eyes side by side on the display: each viewport's source rectangle of its buffer drawn
// over its half.
void FrameSubmit(void** frame, const void* list, VRViewerMat4)
{
    if (frame == nullptr || *frame == nullptr)
        return;
    SwapChain* chain = static_cast<Frame*>(*frame)->chain;
    // Counted before the GL test, so submits are visible in the stats without a context or a
    // viewport list.
    ++GetVRViewerStats().submits;
    const VRViewerSettings& settings = GetVRViewerSettings();
    if (GLCurrent() && list != nullptr)
    {
        // A display size that is not positive falls back to the recommended size, separately for
        // each dimension.
        const int32_t width = settings.displayWidth > 0 ? settings.displayWidth : settings.recommendedSize.width;
        const int32_t height = settings.displayHeight > 0 ? settings.displayHeight : settings.recommendedSize.height;
        // Must come before CurrentSubmitProgram, which changes the current program when it builds
        // one. Its destructor restores the state at the end of this block, whether or not anything
        // was drawn.
        const SavedDrawState saved;
        const SubmitProgram& program = CurrentSubmitProgram();
        if (program.program != 0)
        {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, settings.displayFramebuffer);
            // The caller's leftover tests, blending, culling or colour mask could hide or alter
            // the quad, so they are neutralised before drawing.
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_CULL_FACE);
            glDisable(GL_STENCIL_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glUseProgram(program.program);
            // The shader reads no attributes, so no vertex array of our own is needed.
            glBindVertexArray(0);
            for (int32_t eye = 0; eye < 2; ++eye)
            {
                const Viewport& v = static_cast<const ViewportList*>(list)->items[eye];
                // A viewport aimed at a buffer the chain does not have is skipped, and the other
                // eye is still drawn.
                if (v.targetBuffer < 0 || static_cast<size_t>(v.targetBuffer) >= chain->buffers.size())
                    continue;
                const Buffer& buffer = chain->buffers[static_cast<size_t>(v.targetBuffer)];
                if (buffer.color == 0)
                    continue;
                // The width is the difference of two rounded edges, so an odd display is covered
                // without a gap: 1281 pixels give 640 from x = 0 and 641 from x = 640.
                glViewport(eye * width / 2, 0, (eye + 1) * width / 2 - eye * width / 2, height);
                glBindTexture(GL_TEXTURE_2D, buffer.color);
                glUniform4f(program.source, v.uv.left, v.uv.right, v.uv.bottom, v.uv.top);
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            }
        }
    }
    // Released on each path that has a frame, including the one without GL; otherwise the next
    // acquire would return null for good. The caller's handle is nulled as well.
    chain->held = false;
    *frame = nullptr;
}
int64_t NowNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened before multiplying, since a 32-bit product would overflow from 3
    // seconds on. As an example, 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
// The head stays at the origin looking straight ahead, whatever time is asked for.
VRViewerMat4 GetHeadPose(void*, int64_t) { return Identity(); }
// The head turns about the neck, not about the eyes' midpoint: the rotation moves the head by
// R n - n for the neck-to-eyes offset n.
VRViewerMat4 ApplyNeckModel(void*, VRViewerMat4 pose, float factor)
{
    // The offset from neck to eyes, in the pose's length unit: up along y and forward along
    // negative z.
    static const float kNeck[3] = { 0.0f, 0.075f, -0.08f };
    for (int row = 0; row < 3; ++row)
    {
        float rotated = 0.0f;
        for (int k = 0; k < 3; ++k)
            rotated += pose.m[row][k] * kNeck[k];
        // With no rotation the difference is 0 and the pose is unchanged. A quarter turn about x
        // takes the offset to (0, 0.08, 0.075), so factor 1 adds (0, 0.005, 0.155) to the
        // translation. The sum above reads columns 0 to 2, so changing column 3 does not disturb
        // later rows.
        pose.m[row][3] += factor * (rotated - kNeck[row]);
    }
    return pose;
}
void Pause(void* context) { ++static_cast<Context*>(context)->pauses; }
void Resume(void*) {}
void RefreshViewer(void*) {}
void ContextLost(void*) {}
const char* GetVendor(void*) { return GetVRViewerSettings().vendor; }
const char* GetModel(void*) { return GetVRViewerSettings().model; }
VRViewerMat4 GetEyeFromHead(void*, int32_t eye)
{
    VRViewerMat4 m = Identity();
    // Moves head coordinates into the eye's own: a point at x = -0.032 in head space becomes x = 0
    // for eye 0. The two eyes are thus 0.064 apart.
    m.m[0][3] = eye == 0 ? 0.032f : -0.032f;
    return m;
}
VRViewerVec2 Distort(void*, int32_t eye, VRViewerVec2 point)
{
    const auto distortion = GetVRViewerSettings().distortion;
    // Without a distortion function in the settings the point is returned as it came.
    return distortion != nullptr ? distortion(eye, point) : point;
}

// Copies the function pointer's bytes to a byte offset, so the slot needs no particular alignment.
// The type is not checked against the slot: an entry's signature must match what the table's
// reader calls, or the call is undefined.
template<class Function>
void Put(void* table, size_t offset, Function f)
{
    std::memcpy(static_cast<unsigned char*>(table) + offset, &f, sizeof(f));
}

// ---- Our integration class
VRViewerValue LoadPlugin(const VRViewerValue& table, const VRViewerValue& name)
{
    // Both arguments are checked for kind before use, and the && below means the table is written
    // only when the name matches.
    const bool ours = table.kind == VRViewerValue::kPointer && name.kind == VRViewerValue::kText && name.text != nullptr &&
                      std::strcmp(name.text, "gvr") == 0;
    return VRViewerValue::Bool(ours && VRViewerFillTable(table.pointer));
}
VRViewerValue SetEnableTransitionView(const VRViewerValue&, const VRViewerValue&)
{
    ++GetVRViewerStats().transitionViewChanges;
    return VRViewerValue();
}
VRViewerValue OnVRChangedEnableStatus(const VRViewerValue& enabled, const VRViewerValue&)
{
    ++GetVRViewerStats().enableStatusChanges;
    // The argument goes through BoolValue, so a pointer or a text is accepted as a flag too.
    GetVRViewerStats().lastEnableStatus = enabled.BoolValue();
    return VRViewerValue();
}
// The count in kIntegrationClass is written by hand; an entry added here is not found until that
// number is raised.
const VRViewerSelector kIntegrationSelectors[] = {
    { "loadPlugin:withName:", &LoadPlugin },
    { "setEnableTransitionView:", &SetEnableTransitionView },
    { "onVRChangedEnableStatus:", &OnVRChangedEnableStatus },
};
} // namespace vrviewer_detail

VRViewerValue VRViewerValue::Pointer(void* p)
{
    VRViewerValue v;
    v.kind = kPointer;
    v.pointer = p;
    return v;
}
VRViewerValue VRViewerValue::Bool(bool b)
{
    VRViewerValue v;
    v.kind = kBool;
    v.boolean = b;
    return v;
}
VRViewerValue VRViewerValue::Text(const char* t)
{
    VRViewerValue v;
    v.kind = kText;
    // Just the pointer is kept, so the characters must outlive the value.
    v.text = t;
    return v;
}
bool VRViewerValue::BoolValue() const
{
    switch (kind)
    {
        case kBool: return boolean;
        case kPointer: return pointer != nullptr;
        // Text is judged by having at least one character, not by its meaning, so "0" counts as
        // true.
        case kText: return text != nullptr && text[0] != '\0';
        default: return false;
    }
}

void VRViewerRegisterClass(const VRViewerClass* cls)
{
    if (cls == nullptr || cls->name == nullptr)
        return;
    // Removing an entry of the same name first keeps names unique, so the latest registration is
    // the one found.
    VRViewerUnregisterClass(cls->name);
    vrviewer_detail::Classes().push_back(cls);
}

void VRViewerUnregisterClass(const char* name)
{
    auto& classes = vrviewer_detail::Classes();
    for (auto it = classes.begin(); it != classes.end(); ++it)
        if (std::strcmp((*it)->name, name) == 0)
        {
            classes.erase(it);
            // Returning at once matters, because erasing invalidates the iterator the loop would
            // go on to advance.
            return;
        }
}

// Names are compared exactly, including case; null is returned for a name that is not registered.
const VRViewerClass* VRViewerClassFromName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const VRViewerClass* cls : vrviewer_detail::Classes())
        if (std::strcmp(cls->name, name) == 0)
            return cls;
    return nullptr;
}

namespace vrviewer_detail
{
// Accepts a null class, so the result of a failed class lookup can be passed straight on: the
// respond query then gives false and performing gives a default value.
VRViewerMethod FindMethod(const VRViewerClass* cls, const char* selector)
{
    if (cls == nullptr || selector == nullptr)
        return nullptr;
    for (int32_t i = 0; i < cls->selectorCount; ++i)
        if (std::strcmp(cls->selectors[i].name, selector) == 0)
            return cls->selectors[i].method;
    return nullptr;
}
} // namespace vrviewer_detail

bool VRViewerRespondsToSelector(const VRViewerClass* cls, const char* selector) { return vrviewer_detail::FindMethod(cls, selector) != nullptr; }

VRViewerValue VRViewerPerformSelector(const VRViewerClass* cls, const char* selector, const VRViewerValue& first, const VRViewerValue& second)
{
    const VRViewerMethod method = vrviewer_detail::FindMethod(cls, selector);
    // A missing selector and a method with nothing to report both yield a default value;
    // VRViewerRespondsToSelector tells them apart.
    return method != nullptr ? method(first, second) : VRViewerValue();
}

// The table must be large enough for the highest offset written here, since its size is not passed
// in. Bytes outside these slots and the loaded mark are left as they were.
bool VRViewerFillTable(void* table)
{
    using namespace vrviewer_detail;
    if (table == nullptr)
        return false;
    Put(table, kVRViewerCreateContext, &CreateContext);
    Put(table, kVRViewerDestroyContext, &DestroyContext);
    Put(table, kVRViewerInitializeGL, &InitializeGL);
    Put(table, kVRViewerGetRecommendedViewports, &GetRecommendedViewports);
    Put(table, kVRViewerGetRecommendedSize, &GetRecommendedSize);
    Put(table, kVRViewerIsFeatureSupported, &IsFeatureSupported);
    Put(table, kVRViewerViewportCreate, &ViewportCreate);
    Put(table, kVRViewerViewportDestroy, &ViewportDestroy);
    Put(table, kVRViewerViewportGetSourceUv, &ViewportGetSourceUv);
    Put(table, kVRViewerViewportSetSourceUv, &ViewportSetSourceUv);
    Put(table, kVRViewerViewportGetSourceFov, &ViewportGetSourceFov);
    Put(table, kVRViewerViewportSetTargetBuffer, &ViewportSetTargetBuffer);
    Put(table, kVRViewerViewportSetSourceLayer, &ViewportSetSourceLayer);
    Put(table, kVRViewerListCreate, &ListCreate);
    Put(table, kVRViewerListDestroy, &ListDestroy);
    Put(table, kVRViewerListGetItem, &ListGetItem);
    Put(table, kVRViewerListSetItem, &ListSetItem);
    Put(table, kVRViewerBufferDescCreate, &BufferDescCreate);
    Put(table, kVRViewerBufferDescDestroy, &BufferDescDestroy);
    Put(table, kVRViewerBufferDescSetSize, &BufferDescSetSize);
    Put(table, kVRViewerBufferDescSetSamples, &BufferDescSetSamples);
    Put(table, kVRViewerBufferDescSetColorFormat, &BufferDescSetColorFormat);
    Put(table, kVRViewerBufferDescSetDepthStencilFormat, &BufferDescSetDepthStencilFormat);
    Put(table, kVRViewerBufferDescSetLayers, &BufferDescSetLayers);
    Put(table, kVRViewerSwapChainCreate, &SwapChainCreate);
    Put(table, kVRViewerSwapChainDestroy, &SwapChainDestroy);
    Put(table, kVRViewerSwapChainAcquire, &SwapChainAcquire);
    Put(table, kVRViewerFrameBind, &FrameBind);
    Put(table, kVRViewerFrameGetFramebuffer, &FrameGetFramebuffer);
    Put(table, kVRViewerFrameSubmit, &FrameSubmit);
    Put(table, kVRViewerNowNanoseconds, &NowNanoseconds);
    Put(table, kVRViewerGetHeadPose, &GetHeadPose);
    Put(table, kVRViewerApplyNeckModel, &ApplyNeckModel);
    Put(table, kVRViewerPause, &Pause);
    Put(table, kVRViewerResume, &Resume);
    Put(table, kVRViewerRefreshViewer, &RefreshViewer);
    Put(table, kVRViewerContextLost, &ContextLost);
    Put(table, kVRViewerGetVendor, &GetVendor);
    Put(table, kVRViewerGetModel, &GetModel);
    Put(table, kVRViewerGetEyeFromHead, &GetEyeFromHead);
    Put(table, kVRViewerDistort, &Distort);
    // Written after the entries, so the mark is set once the pointers it vouches for are in place.
    static_cast<unsigned char*>(table)[kVRViewerLoadedByte] = 1;
    return true;
}

const char* const kVRViewerIntegrationClassName = "OrvexGoogleVRCardboardIntegration";

namespace vrviewer_detail
{
// Static storage keeps the class valid for as long as the registry may point to it. The 3 is the
// length of kIntegrationSelectors.
const VRViewerClass kIntegrationClass = { kVRViewerIntegrationClassName, kIntegrationSelectors, 3 };
} // namespace vrviewer_detail

// Repeated calls leave a single entry, because registering replaces the one with the same name.
void VRViewerRegisterIntegration() { VRViewerRegisterClass(&vrviewer_detail::kIntegrationClass); }
void VRViewerUnregisterIntegration() { VRViewerUnregisterClass(kVRViewerIntegrationClassName); }

// Returns the live object, and the entries read it at each call, so a change made through this
// reference shows in the next query or submit.
VRViewerSettings& GetVRViewerSettings()
{
    static VRViewerSettings settings;
    return settings;
}

VRViewerStats& GetVRViewerStats()
{
    // Counters run for the life of the process; nothing here sets them back, so a caller wanting a
    // fresh count resets them through the reference.
    static VRViewerStats stats;
    return stats;
}
