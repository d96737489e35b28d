// GL capability detection: the effective feature level, the driver's strings, vendor tags,
// every feature flag from the level, the extension list and a few GL queries, and the probe
// of which render-texture formats can really be rendered to. Runs once per device start.
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace glescaps_detail
{
// The match is a case-sensitive substring test, so a shorter needle covers a whole family of
// names: "Adreno (TM) 2" matches "Adreno (TM) 225".
bool Contains(const std::string& s, const char* what)
{
    return s.find(what) != std::string::npos;
}
} // namespace glescaps_detail

// Fills caps in order, because later steps read flags set by earlier ones: level, strings, vendor
// flags, features, then format tables. level is read as the requested feature level and may be
// lowered to what the context reports, so the caller must carry on with the changed value. The
// context has to be current and the entry points in g loaded. DetectRenderTextureFormats relies on
// the results and must run afterwards.
void DetectGLCapabilities(GLInterfaceGLES& g, GraphicsCapabilities& caps, int& level)
{
    using glescaps_detail::Contains;
    GraphicsCapabilities::GL& c = caps.gl;
    // Only the GL part is reset. Fields that just some branches below assign, such as
    // maxComputeBufferBindings or isLegacyMobileGPU, otherwise keep the value of a fresh GL(), not
    // that of an earlier device start.
    c = GraphicsCapabilities::GL();
    c.glLevel = level;
    // g stores the address, not a copy, so caps must stay alive and in place for as long as g uses
    // it.
    g.m_Caps = &caps;
    const bool clamped = HasArgument("force-clamped");
    c.forceClamped = clamped;
    // With force-clamped on the command line, ext answers false for every name, so features fall
    // back to what the level alone grants. extAlways ignores the switch. Which of the two a rule
    // uses therefore decides whether clamping can turn that feature off.
    auto ext = [&](const char* name) { return !clamped && g.HasExtension(name); };
    auto extAlways = [&](const char* name) { return g.HasExtension(name); };

    // 1. Effective level.
    if (level == kGLLevelES20)
    {
        // GL_MAJOR_VERSION and GL_MINOR_VERSION are not queries of ES 2.0, so the version is
        // written down here and the level needs no lowering.
        c.glVersionMajor = 2;
        c.glVersionMinor = 0;
    }
    else
    {
        c.glVersionMajor = g.GetInteger(GL_MAJOR_VERSION);
        c.glVersionMinor = g.GetInteger(GL_MINOR_VERSION);
        int detected = kGLLevelGL45;
        if (IsDesktopGLLevel(level))
        {
            // Maps 4.x onto the level numbers: 4.0 gives 7, 4.3 gives 10, 4.5 gives 12. A 3.x
            // context gives 5 up to 3.2 and 6 for 3.3.
            if (c.glVersionMajor == 4)
                detected = c.glVersionMinor + 7;
            else if (c.glVersionMajor == 3)
                detected = c.glVersionMinor <= 2 ? 5 : 6;
        }
        else
        {
            // Only ES 2.0 and 3.0 contexts lower the level. ES 3.1 and later leave detected at its
            // high starting value, so the requested ES level stands.
            if (c.glVersionMajor == 2)
                detected = 1;
            else if (c.glVersionMajor == 3 && c.glVersionMinor == 0)
                detected = 2;
        }
        // The level can only go down. A request for 12 on a 4.3 context becomes 10, while a
        // request for 8 on a 4.5 context stays 8.
        level = std::min(level, detected);
    }
    c.glLevel = level;
    const bool es = IsGLESLevel(level);
    const bool es2 = level == kGLLevelES20;
    // These flags overlap and are taken from the lowered level: es3 covers levels 2 to 4, es31
    // covers 3 and 4, and aep is 4 alone. A rule that tests es3 therefore also holds for ES 3.1
    // and AEP.
    const bool es3 = level >= 2 && level <= 4;
    const bool desktop = IsDesktopGLLevel(level);
    const bool aep = level == kGLLevelES31AEP;
    const bool es31 = level == 3 || level == 4;
    auto atLeastGL = [&](int minLevel) { return desktop && level >= minLevel; }; // 7 = 4.0, 8 = 4.1, 10 = 4.3

    // 2. Shader level.
    if (es2)
        caps.shaderLevel = 30;
    else if (level == 2)
        caps.shaderLevel = 40;
    else if (es31)
        caps.shaderLevel = 50;
    else if (level >= 5 && level <= 7)
        caps.shaderLevel = 40;
    else if (level == 8 || level == 9)
        caps.shaderLevel = 41;
    else if (level >= 10)
        caps.shaderLevel = 50;

    // 3. Strings.
    const char* vendor = g.GetString(0);
    const char* renderer = g.GetString(1);
    const char* version = g.GetString(2);
    // A null string from the driver becomes an empty one, since building a std::string from a null
    // pointer is undefined. The vendor tests below then simply find nothing.
    caps.vendorString = vendor != nullptr ? vendor : "";
    caps.rendererString = renderer != nullptr ? renderer : "";
    caps.versionString = version != nullptr ? version : "";
    caps.driverVersionString = "n/a";
    {
        std::istringstream words(caps.versionString);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        // Only strings that start with the words "OpenGL ES" set glesVersion. "OpenGL ES 3.1 abc"
        // gives 3, because atoi stops at the dot, and the driver version "abc". With three words
        // the driver version stays "n/a", and only the fourth word is ever taken.
        if (w.size() >= 3 && w[0] == "OpenGL" && w[1] == "ES")
        {
            c.glesVersion = std::atoi(w[2].c_str());
            if (w.size() >= 4)
                caps.driverVersionString = w[3];
        }
        // rfind with position 0 tests for a prefix and nothing else. A desktop string such as "4.5
        // abc" becomes "OpenGL 4.5 abc", while one that already starts with "OpenGL" is kept.
        caps.deviceVersionString = caps.versionString.rfind("OpenGL", 0) == 0 ? caps.versionString : "OpenGL " + caps.versionString;
    }

    // 4. Vendor flags. Every device counts as a tiled (PowerVR) GPU on this platform.
    const std::string& r = caps.rendererString;
    c.isVideoCore = Contains(r, "VideoCore");
    c.isPowerVR = Contains(r, "PowerVR");
    c.isMali = Contains(r, "Mali");
    c.isAdreno = Contains(r, "Adreno");
    c.isTegra = Contains(r, "Tegra");
    c.isIntel = Contains(r, "Intel");
    c.isNVIDIA = Contains(r, "NVIDIA");
    c.isAMD = Contains(r, "AMD") || Contains(r, "ATI");
    // This flag is looked up in the vendor string, whereas the ones above it use the renderer
    // string.
    c.isVivante = Contains(caps.vendorString, "Vivante");
    c.isPowerVR = true;
    c.needsAdrenoTargetWorkaround = c.isAdreno;
    // isPowerVR has just been set for every device, so this comes out true whatever the renderer
    // string says.
    c.needsTiledGPUClearWorkaround = c.isPowerVR || c.isMali;
    if (es2)
    {
        // The entries are substrings of the renderer name and are tested only at the ES 2 level,
        // so the same GPU running at a higher level is not marked as legacy by this loop.
        const char* legacy[] = { "Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX", "Adreno (TM) 2", "Tegra 3",
                                 "Tegra 4", "Vivante GC1000", "VideoCore IV", "Bluestacks" };
        for (const char* name : legacy)
            c.isLegacyMobileGPU |= Contains(r, name);
    }

    // 5. Log lines.
    PrintToConsole("Renderer: %s\n", caps.rendererString.c_str());
    PrintToConsole("Vendor:   %s\n", caps.vendorString.c_str());
    PrintToConsole("Version:  %s\n", caps.versionString.c_str());
    PrintToConsole("GLES:     %d\n", c.glesVersion);
    const std::string extensions = g.GetExtensionsString();
    // An empty list is as unreadable through the indexed query (ES 3, desktop) as through the
    // one string (ES 2): either way no extension rule below can be trusted to find anything.
    if (g.gl.glGetString == nullptr || extensions.empty())
        LogString("glGetString(GL_EXTENSIONS) - failure");
    else
        PrintLongText(extensions.c_str());

    // 6. Shader and pipeline features.
    const bool computeExt = ext("GL_ARB_compute_shader") && ext("GL_ARB_shader_image_load_store") && ext("GL_ARB_shader_storage_buffer_object");
    // Without ES 3.1 or GL 4.3, all three extensions are needed together: compute shaders alone
    // would have no images or storage buffers to write to.
    c.hasComputeShaders = es31 || atLeastGL(10) || computeExt;
    if (c.hasComputeShaders)
    {
        // These limits are asked for only when compute exists, as other contexts do not know the
        // enums and would raise a GL error. The results are capped at 24 and 8, and inputs also at
        // the image units: 32 storage bindings and 8 image units give 24 bindings and 8 inputs.
        c.maxComputeBufferBindings = std::min(g.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        c.maxAtomicCounterBufferBindings = std::min(g.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        c.maxComputeBufferInputs = std::min(c.maxComputeBufferBindings, g.GetInteger(GL_MAX_IMAGE_UNITS));
    }
    c.hasDrawIndirect = es31 || atLeastGL(7) || ext("GL_ARB_draw_indirect");
    c.hasBaseVertex = desktop || ext("GL_EXT_draw_elements_base_vertex") || ext("GL_OES_draw_elements_base_vertex") ||
                      ext("GL_ARB_draw_elements_base_vertex");
    // Passing aep as always makes the geometry and tessellation lookups ignore force-clamped at
    // the AEP level, while every other level stays subject to it.
    auto e = [&](bool always, const char* name) { return always ? extAlways(name) : ext(name); };
    auto geometryExt = [&](bool always) {
        return e(always, "GL_ARB_geometry_shader4") || e(always, "GL_OES_geometry_shader") || e(always, "GL_EXT_geometry_shader");
    };
    auto tessExt = [&](bool always) {
        return e(always, "GL_ARB_tessellation_shader") || e(always, "GL_OES_tessellation_shader") || e(always, "GL_EXT_tessellation_shader");
    };
    c.hasGeometryShaders = desktop || geometryExt(aep);
    c.hasTessellation = atLeastGL(7) || tessExt(aep);
    c.hasProgramPointSize = !es2;
    // Below GL 4.0 and on ES 3, several buffers need GL_ARB_transform_feedback3, otherwise the
    // count is 1. From GL 4.0 on the limit is read directly. Either way it is capped at 4, and ES
    // 2 takes neither branch.
    if (es3 || (desktop && level < 7))
        c.maxTransformFeedbackBuffers = ext("GL_ARB_transform_feedback3") ? std::min(g.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4) : 1;
    else if (desktop)
        c.maxTransformFeedbackBuffers = std::min(g.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4);
    c.hasGPUSkinning = false;
    // ES 2 reports the limit in vectors of four components, the other levels in single components.
    // Multiplying by four makes them comparable: 128 vectors become 512.
    c.maxVertexUniformComponents = es2 ? g.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4 : g.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    c.hasUniformBuffers = !es2 || ext("GL_ARB_uniform_buffer_object");
    if (c.hasUniformBuffers)
    {
        c.maxUniformBlockSize = g.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        c.maxUniformBufferBindings = std::min(g.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    // Every branch also requires uniform buffers, so this has to follow hasUniformBuffers. On ES 2
    // that means an instancing extension plus GL_ARB_uniform_buffer_object; on desktop it means
    // level 8 or higher.
    if (es2)
        c.hasInstancing = (ext("GL_NV_draw_instanced") || ext("GL_EXT_draw_instanced") || ext("GL_ARB_draw_instanced") ||
                           ext("ANGLE_instanced_arrays")) && c.hasUniformBuffers;
    else if (es3)
        c.hasInstancing = c.hasUniformBuffers;
    else
        c.hasInstancing = level >= 8 && c.hasUniformBuffers;
    c.maxVertexAttribs = std::min(g.GetInteger(GL_MAX_VERTEX_ATTRIBS), 15);
    if (es2)
    {
        // The zeros matter: ES 2 reports an unsupported highp in fragment shaders as zero range
        // and precision, and a missing entry point leaves the values untouched. Both cases end up
        // as no highp.
        GLint range[2] = { 0, 0 };
        GLint precision = 0;
        if (g.gl.glGetShaderPrecisionFormat != nullptr)
            g.gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        c.hasHighpFragment = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    else
        c.hasHighpFragment = true;
    c.hasShaderTextureLod = !es2 || extAlways("GL_EXT_shader_texture_lod");
    c.hasClipDistance = desktop || ext("GL_EXT_clip_cull_distance");
    c.hasES3Compatibility = desktop && extAlways("GL_ARB_ES3_compatibility");
    c.hasES31Compatibility = desktop && extAlways("GL_ARB_ES3_1_compatibility");
    c.hasMultiview = es3 && ext("GL_OVR_multiview");
    c.hasMultiviewMSAA = es3 && ext("GL_OVR_multiview_multisampled_render_to_texture");

    // Blending, timing, debugging.
    c.hasSeparateBlendPerTarget = desktop && (level >= 7 || extAlways("GL_ARB_draw_buffers_blend"));
    c.hasBlendMinMax = !es2 || extAlways("GL_EXT_blend_minmax");
    // AEP looks these extensions up even under force-clamped. The coherent variant below has no
    // such exception and is lost when clamped.
    c.hasAdvancedBlend = ext("GL_KHR_blend_equation_advanced") || ext("GL_NV_blend_equation_advanced") ||
                         (aep && (extAlways("GL_KHR_blend_equation_advanced") || extAlways("GL_NV_blend_equation_advanced")));
    c.hasAdvancedBlendCoherent = ext("GL_KHR_blend_equation_advanced_coherent") || ext("GL_NV_blend_equation_advanced_coherent");
    // The disjoint query is ignored on these three GPU families even if it is listed. It has to be
    // settled before hasTimerQuery, which accepts it as one of its sources.
    c.hasDisjointTimerQuery = !(c.isNVIDIA || c.isTegra || c.isAdreno) && ext("GL_EXT_disjoint_timer_query");
    c.hasTimerQuery = (desktop && level >= 6) || ext("GL_ARB_timer_query") || ext("GL_NV_timer_query") || c.hasDisjointTimerQuery;
    c.hasDebugLabel = extAlways("GL_EXT_debug_label");
    c.hasNVDepthNonlinear = ext("GL_NV_depth_nonlinear");
    c.hasNVCoverageSample = ext("GL_NV_coverage_sample");
    // The level test comes first so that GL_STEREO, which ES does not define, is only queried on
    // desktop.
    c.hasStereo = desktop && g.GetInteger(GL_STEREO) == 1;

    // Textures and samplers.
    c.hasSRGB = !es2 || (ext("GL_EXT_sRGB") && ext("GL_EXT_pvrtc_sRGB"));
    c.hasSRGBDecode = ext("GL_EXT_texture_sRGB_decode");
    c.hasTextureMaxLevel = !es2 || extAlways("GL_APPLE_texture_max_level");
    // ES 2 on its own allows non-power-of-two textures only without mipmaps and with clamped
    // wrapping, so it gets 1 unless an extension lifts that limit. npotRenderTextureSupport copies
    // the value further down.
    c.npotSupport = !es2 ? 2 : (ext("GL_OES_texture_npot") || ext("GL_ARB_texture_non_power_of_two") ? 2 : 1);
    // Core from ES 3.0 and GL 4.2. Below that, the EXT variant counts only together with
    // GL_APPLE_texture_max_level or a glesVersion above 2. glesVersion comes from the version
    // string, not the level, so an ES 3 driver running at the ES 2 level still passes.
    if (es3 || atLeastGL(9))
        c.hasTextureStorage = true;
    else if (clamped)
        c.hasTextureStorage = false;
    else if (g.HasExtension("GL_ARB_texture_storage"))
        c.hasTextureStorage = true;
    else if (g.HasExtension("GL_EXT_texture_storage"))
        c.hasTextureStorage = g.HasExtension("GL_APPLE_texture_max_level") || c.glesVersion > 2;
    c.hasSparseTextures = ext("GL_ARB_sparse_texture") || ext("GL_EXT_sparse_texture");
    c.hasTextureBuffer = (es31 && ext("GL_EXT_texture_buffer")) || atLeastGL(10);
    if (es2)
        c.textureSwizzleSupport = ext("GL_ARB_texture_swizzle") || ext("GL_EXT_texture_swizzle") ? 2
                                  : ext("GL_APPLE_texture_format_BGRA8888") || ext("GL_EXT_texture_format_BGRA8888") ||
                                          ext("GL_IMG_texture_format_BGRA8888")
                                      ? 1
                                      : 0;
    else if (es3)
        c.textureSwizzleSupport = 2;
    else
        c.textureSwizzleSupport = level == 5 ? 1 : 2;
    // This overrides the choice made above, so it has to stay after it and before the texture
    // format table, where a value of 0 turns off tf[9] and tf[14].
    if (Contains(r, "Radeon HD 2") || Contains(r, "Radeon HD 3") || Contains(r, "Radeon HD 4"))
        c.textureSwizzleSupport = 0;
    c.has3DTextures = !es2 || extAlways("GL_OES_texture_3D");
    // Losing array textures here also drops maxTextureArrayLayers to 1 and clears
    // hasRenderTo2DArray.
    c.has2DArrayTextures = !es2 && !c.isVivante;
    c.hasCubeArrayTextures = atLeastGL(7) || ext("GL_ARB_texture_cube_map_array");
    c.hasDirectStateAccess = (desktop && level == 12) || ext("GL_EXT_direct_state_access") || ext("GL_ARB_direct_state_access");
    c.hasCopyImage = aep || atLeastGL(10) || ext("GL_ARB_copy_image") || ext("GL_OES_copy_image") || ext("GL_EXT_copy_image");
    caps.copyTextureSupport = c.hasCopyImage ? 31 : 0;
    c.hasHalfLinearFiltering = !es2 || extAlways("GL_OES_texture_half_float_linear") || extAlways("GL_ARB_texture_float");
    c.hasFloatLinearFiltering = desktop || extAlways("GL_OES_texture_float_linear") || extAlways("GL_ARB_texture_float");
    c.hasSamplerObjects = es3 || (desktop && level >= 6) || ext("GL_ARB_sampler_objects");
    c.hasInternalFormatQuery = atLeastGL(10) || ext("GL_ARB_internalformat_query2");
    c.maxTextureUnits = std::min(g.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    c.hasVertexTextures = g.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = g.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubemapSize = g.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderbufferSize = g.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    // A render texture may be backed by a texture or by a renderbuffer, so it has to fit both
    // limits: 16384 and 8192 give 8192.
    caps.maxRenderTextureSize = std::min(caps.maxTextureSize, caps.maxRenderbufferSize);
    caps.maxTextureArrayLayers = c.has2DArrayTextures ? g.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    // The limit is queried only when an extension defines its enum. The lower bound of 1 covers a
    // query that returns 0, so maxAnisotropy is never below 1 and hasAnisotropicFiltering can test
    // for more than 1.
    c.maxAnisotropy = ext("GL_EXT_texture_filter_anisotropic") || ext("WEBKIT_EXT_texture_filter_anisotropic")
                          ? std::max(1, g.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT))
                          : 1;
    c.hasAnisotropicFiltering = c.maxAnisotropy > 1;
    // Comparison samplers are core from ES 3.0 and desktop 3.2 on; drivers need not list the ES 2
    // extension there (docs/gles-device.md).
    c.hasShadowSamplers = extAlways("GL_EXT_shadow_samplers") || !es2;
    c.hasDepthTextures = !es2 || extAlways("GL_OES_depth_texture") || extAlways("GL_GOOGLE_depth_texture") || extAlways("WEBGL_depth_texture") ||
                         extAlways("GL_WEBGL_depth_texture") || extAlways("GL_ARB_depth_texture");
    c.hasPackedDepthStencil = !es2 || extAlways("GL_OES_packed_depth_stencil") || extAlways("GL_EXT_packed_depth_stencil");
    c.noDepthCubemap = es2 && c.isAdreno && !ext("GL_OES_depth_texture_cube_map");
    // noDepthCubemap feeds into this, so an Adreno at the ES 2 level without the depth cubemap
    // extension gets no depth-stencil textures at all, not just no cubemaps.
    c.hasDepthStencilTextures = c.hasDepthTextures && !c.noDepthCubemap && c.hasPackedDepthStencil;
    c.hasDepth24 = !es2 || extAlways("GL_OES_depth24");
    // Shadow maps need a depth texture the shaders can compare against.
    caps.supportsShadows = c.hasDepthTextures && c.hasShadowSamplers;
    caps.hasNativeShadowMap = caps.supportsShadows;
    caps.lowestAPIClass = es2;
    // Dedicated memory in KiB (NVX), else the free texture memory's first word in KiB (ATI);
    // Mesa's software rasteriser reports neither, which leaves 0.
    if (extAlways("GL_NVX_gpu_memory_info"))
        caps.graphicsMemoryMB = g.GetInteger(0x9047) / 1024; // GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX
    else if (extAlways("GL_ATI_meminfo") && g.gl.glGetIntegerv != nullptr)
    {
        GLint free[4] = {}; // the query writes four words
        g.gl.glGetIntegerv(0x87FC, free); // TEXTURE_FREE_MEMORY_ATI
        caps.graphicsMemoryMB = free[0] / 1024;
    }

    // Render targets and buffers.
    c.hasMSAARenderToTexture = ext("GL_EXT_multisampled_render_to_texture") || ext("GL_IMG_multisampled_render_to_texture");
    // On ES 2 the render-to-texture extension decides alone when it is present. Under
    // force-clamped the same branch yields false, because ext hid the extension. Otherwise a
    // multisampled framebuffer is needed, and the NV route takes multisample and blit together.
    if (!es2)
        c.hasMSAA = true;
    else if (clamped || c.hasMSAARenderToTexture)
        c.hasMSAA = c.hasMSAARenderToTexture;
    else
        c.hasMSAA = ext("GL_ARB_framebuffer_object") || ext("GL_APPLE_framebuffer_multisample") ||
                    (ext("GL_NV_framebuffer_multisample") && ext("GL_NV_framebuffer_blit"));
    c.maxSamples = 1;
    if (c.hasMSAA || c.hasMSAARenderToTexture)
    {
        // The IMG extension has an enum of its own for the limit. A result of 0 withdraws both
        // MSAA flags and leaves maxSamples at 1, so whatever reads these flags, such as
        // hasMultiSampleAutoResolve, has to come after this block.
        const GLint samples = g.GetInteger(g.HasExtension("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
        if (samples == 0)
            c.hasMSAA = c.hasMSAARenderToTexture = false;
        else
            c.maxSamples = samples;
    }
    const bool invalidateExt = ext("GL_ARB_invalidate_subdata") || ext("GL_EXT_discard_framebuffer");
    // ES 3 always has it and ES 2 needs an extension. Desktop needs GL 4.3 or an extension.
    c.hasInvalidateFramebuffer = !es2 ? (!desktop || level >= 10 || invalidateExt) : invalidateExt;
    c.hasFramebufferBlit = !es2 || (ext("GL_NV_framebuffer_blit") && ext("GL_NV_read_buffer")) || ext("GL_ARB_framebuffer_blit");
    c.hasMSAAResolve = !es2 || c.hasFramebufferBlit || extAlways("GL_APPLE_framebuffer_multisample");
    c.hasScaledMSAABlit = ext("GL_EXT_framebuffer_multisample_blit_scaled");
    // && binds before ?:, so only Vivante with MSAA resolve gets GL_DRAW_FRAMEBUFFER.
    // ProbeRenderTextureFormat binds, attaches and checks through this target.
    c.attachFramebufferTarget = c.hasMSAAResolve && c.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    c.hasMRT = !es2 || extAlways("WEBGL_draw_buffers") || (extAlways("GL_NV_draw_buffers") && extAlways("GL_NV_fbo_color_attachments"));
    // Clamped to 1 to 8: a driver that reports 16 attachments gives 8, and a query that returns 0
    // still gives 1.
    caps.maxMRTs = c.hasMRT ? std::max(1, std::min(g.GetInteger(GL_MAX_COLOR_ATTACHMENTS), 8)) : 1;
    c.hasFboRenderMipmap = !es2 || extAlways("GL_OES_fbo_render_mipmap");
    // Render textures: a multisampled colour surface is a renderbuffer that a separate texture
    // receives the resolve of, unless the render-to-texture extension resolves by itself.
    caps.npotRenderTextureSupport = c.npotSupport;
    caps.hasRenderToCubemap = true;
    // The ES 2 extension only brings sampling of 3D textures here; rendering into them needs a
    // higher level.
    caps.hasRenderTo3D = c.has3DTextures && !es2;
    caps.hasRenderTo3DOnlyRandomWrite = false;
    caps.hasRenderTo2DArray = c.has2DArrayTextures;
    caps.hasRenderToCubeArray = c.hasCubeArrayTextures;
    caps.hasNativeDepthTexture = c.hasDepthTextures;
    caps.hasMultiSample2DArray = false;
    caps.hasMultiSampleAutoResolve = c.hasMSAARenderToTexture;
    caps.hasMultiSampleAutoResolve2DArray = false;
    caps.hasRenderTextureMipMaps = c.hasFboRenderMipmap;
    caps.hasVolumeRenderTextureWithoutMipMaps = false;
    c.hasImplementationReadFormat = !desktop || ((level >= 8 || ext("GL_ARB_ES2_compatibility")) && !c.isIntel);
    c.hasMapBuffer = desktop || ext("GL_OES_mapbuffer") || ext("GL_ARB_vertex_buffer_object");
    c.hasMapBufferRange = !es2 || ext("GL_EXT_map_buffer_range") || ext("GL_ARB_map_buffer_range");
    c.hasCopyBuffer = !es2 || ext("GL_ARB_copy_buffer");
    // || binds before ?:, so this is 2 exactly when hasCopyBuffer is true and 1 otherwise.
    c.bufferCopyMode = !es2 || ext("GL_ARB_copy_buffer") ? 2 : 1;
    c.hasHalfFloatVertex = !es2 || ext("GL_OES_vertex_half_float");
    c.needsDrawBufferNone = desktop && (!g.HasExtension("GL_ARB_ES2_compatibility") || c.isIntel || c.isAMD);

    // Fields from the level alone.
    c.hasTextureBaseLevel = !es2;
    c.hasTextureLodBias = desktop;
    c.hasSeamlessCubemap = desktop || HasArgument("force-desktop-glcontext");
    c.hasPolygonMode = desktop;
    // glClearDepthf belongs to ES and reached desktop GL with 4.1 or GL_ARB_ES2_compatibility.
    // Levels 5 to 7 therefore depend on the extension, which is looked up regardless of
    // force-clamped.
    c.hasClearDepthf = (level >= 1 && level <= 4) || level >= 8 || (desktop && g.HasExtension("GL_ARB_ES2_compatibility"));
    c.useVertexArrayObjects = level >= 3;
    c.isGLES = !desktop;
    c.isESLevel = es;
    c.isES2Level = es2;
    c.isDesktopLevel = desktop;

    // 7. Default back-buffer format.
    caps.defaultRenderTextureFormat = 0;
    if (!desktop && g.gl.glGetIntegerv != nullptr)
    {
        // Uses hasMSAA and hasNVCoverageSample, so both must be final by now. Only an exact 5/6/5
        // framebuffer changes the default; 8/8/8, for instance, keeps 0.
        const GLInterfaceGLES::FramebufferBits bits = g.GetFramebufferBits(c.hasMSAA, c.hasNVCoverageSample);
        if (bits.red == 5 && bits.green == 6 && bits.blue == 5)
            caps.defaultRenderTextureFormat = 4;
    }

    // 8. Shader targets.
    caps.shaderTargetCount = 0;
    // Appends in call order, and shaderTargetCount is both the next slot and the final count.
    // Level 9 gives 6, 7 and AEP gives 4, 3, 2. No level adds more than three, which the array
    // must be able to hold.
    auto addTarget = [&](int kind) { caps.shaderTargets[caps.shaderTargetCount++] = kind; };
    if (desktop)
    {
        addTarget(6);
        if (level >= 8)
            addTarget(7);
        if (level >= 10)
            addTarget(8);
    }
    else if (es2)
        addTarget(5);
    else if (es3)
    {
        addTarget(4);
        if (es31)
            addTarget(3);
        if (aep)
            addTarget(2);
    }

    // 9. Texture formats.
    bool* tf = caps.textureFormatSupported;
    // Everything starts as unsupported, so an index not mentioned below stays off. The indices are
    // used as plain numbers up to 59 and must match the texture format numbering.
    std::fill(tf, tf + kTextureFormatCount, false);
    for (int i : { 1, 3, 4, 7, 13, 21 })
        tf[i] = true;
    const bool s3tc = desktop || ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc") ||
                      ext("WEBKIT_WEBGL_compressed_texture_s3tc");
    tf[10] = tf[11] = tf[12] = s3tc;
    tf[24] = tf[25] = atLeastGL(9) || ext("GL_ARB_texture_compression_bptc");
    tf[26] = tf[27] = desktop || ext("GL_ARB_texture_compression_rgtc") || ext("GL_EXT_texture_compression_rgtc");
    const bool pvrtc = ext("GL_IMG_texture_compression_pvrtc") || ext("WEBGL_compressed_texture_pvrtc");
    for (int i = 30; i <= 33; ++i)
        tf[i] = pvrtc;
    tf[35] = tf[36] = ext("GL_AMD_compressed_ATC_texture") || ext("GL_ATI_texture_compression_atitc") || ext("WEBGL_compressed_texture_atc");
    // The AMD test overrides the level: even GL 4.3 does not enable these formats there.
    const bool etc2 = !c.isAMD && (atLeastGL(10) || es3 || ext("GL_ARB_ES3_compatibility") || ext("WEBGL_compressed_texture_es3"));
    for (int i = 41; i <= 47; ++i)
        tf[i] = etc2;
    // ETC2 decoders also read ETC1 data, so ETC2 support implies this entry. Where ETC2 was
    // refused, the ETC1 extensions can still enable it.
    tf[34] = etc2 || ext("GL_OES_compressed_ETC1_RGB8_texture") || ext("WEBGL_compressed_texture_etc1");
    const bool astc = ext("GL_KHR_texture_compression_astc_ldr") || ext("WEBGL_compressed_texture_astc_ldr") ||
                      (aep && extAlways("GL_KHR_texture_compression_astc_ldr"));
    for (int i = 48; i <= 59; ++i)
        tf[i] = astc;
    const bool rg = desktop || es3 || ext("GL_EXT_texture_rg") || ext("GL_ARB_texture_rg");
    const bool halfTex = es3 || desktop || ext("GL_OES_texture_half_float") || ext("GL_ARB_texture_float");
    const bool floatTex = desktop || es3 || ext("GL_OES_texture_float") || ext("GL_ARB_texture_float");
    tf[17] = halfTex;
    // The one- and two-channel float formats need both the float type and the RG layouts, while
    // tf[17] and tf[20] need the type alone.
    tf[15] = tf[16] = halfTex && rg;
    tf[20] = floatTex;
    tf[18] = tf[19] = floatTex && rg;
    tf[22] = !es2;
    // Requires the full swizzle value of 2, whereas tf[14] accepts any non-zero value. Both read
    // textureSwizzleSupport after the renderer override.
    tf[9] = (desktop || ext("GL_EXT_texture_norm16")) && c.textureSwizzleSupport == 2;
    tf[8] = desktop;
    tf[14] = c.textureSwizzleSupport != 0;

    // 10. Random-write formats.
    std::fill(caps.randomWriteFormatSupported, caps.randomWriteFormatSupported + kRenderTextureFormatCount, false);
    // Without compute shaders no format is writable at random. ES gets the first six, and desktop
    // gets those plus six more.
    if (c.hasComputeShaders)
    {
        for (int i : { 0, 2, 11, 14, 17, 19 })
            caps.randomWriteFormatSupported[i] = true;
        if (desktop)
            for (int i : { 8, 12, 13, 15, 16, 18 })
                caps.randomWriteFormatSupported[i] = true;
    }
    caps.usesOpenGLClipSpace = true;

    // 11. The shared fields the shader and texture code read.
    caps.hasSRGBReadWrite = c.hasSRGB;
    caps.hasComputeShaders = c.hasComputeShaders;
    caps.maxTexUnits = c.maxTextureUnits;
    caps.maxAnisoLevel = c.maxAnisotropy;
    // Random-write slots are limited to 8 even when more storage buffers can be bound: 24 bindings
    // give 8, and 4 give 4.
    caps.maxRandomWrite = c.hasComputeShaders ? std::min(c.maxComputeBufferBindings, 8) : 0;
    caps.hasSeparateAlphaBlend = caps.hasBlendSubtract = true;
    caps.hasBlendMinMax = c.hasBlendMinMax;
    caps.hasBlendLogicOps = false;
    caps.hasBlendAdvanced = c.hasAdvancedBlend;
    caps.hasSeparateMRTBlend = c.hasSeparateBlendPerTarget;
    caps.hasInstancing = c.hasInstancing;
    caps.hasDrawIndirect = c.hasDrawIndirect;
    caps.clearHonoursViewport = false; // glClear covers the whole target
    // glTexSubImage2D writes glyph rectangles in place; no CPU copy of the atlas is uploaded.
    caps.updateFontTexturesThroughImage = false;
}

// Asks the driver instead of trusting extensions: it makes a 16x16 texture in the format, attaches
// it as colour target 0 and checks for completeness. DetectGLCapabilities must have set isES2Level
// and attachFramebufferTarget first. Afterwards the 2D texture of the active unit and the
// framebuffer target are bound to 0, not to what they were before.
bool ProbeRenderTextureFormat(GLInterfaceGLES& g, const GraphicsCapabilities& caps, RenderTextureFormat format)
{
    const int index = g.RenderFormatIndexOf(format, false);
    // An index of 0 or below means there is no usable format entry. This returns before any GL
    // object is made, so nothing needs cleaning up.
    if (index <= 0 || g.gl.glGenFramebuffers == nullptr)
        return false;
    const GLFormatDescGLES& d = g.Format(index);
    GLuint texture = 0, framebuffer = 0;
    g.gl.glGenTextures(1, &texture);
    g.gl.glBindTexture(GL_TEXTURE_2D, texture);
    // ES 2 requires the internal format of glTexImage2D to equal the unsized format; the other
    // levels take the internal format of the table.
    const GLenum internal = caps.gl.isES2Level ? d.format : d.internalFormat;
    // glTexStorage2D accepts sized formats only, so it gets d.internalFormat directly. If the flag
    // or the entry point is missing, glTexImage2D with null data allocates the level without
    // filling it.
    if ((d.flags & 4) && g.gl.glTexStorage2D != nullptr)
        g.gl.glTexStorage2D(GL_TEXTURE_2D, 1, d.internalFormat, 16, 16);
    else
        g.gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), 16, 16, 0, d.format, d.type, nullptr);
    g.gl.glGenFramebuffers(1, &framebuffer);
    const GLenum target = caps.gl.attachFramebufferTarget;
    g.gl.glBindFramebuffer(target, framebuffer);
    // If the driver refused the format above, the texture has no storage and the framebuffer is
    // incomplete. The upload therefore needs no error check of its own.
    g.gl.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = g.gl.glCheckFramebufferStatus(target) == GL_FRAMEBUFFER_COMPLETE;
    g.gl.glBindFramebuffer(target, 0);
    g.gl.glBindTexture(GL_TEXTURE_2D, 0);
    g.gl.glDeleteTextures(1, &texture);
    g.gl.glDeleteFramebuffers(1, &framebuffer);
    // A refused format leaves GL errors behind that a later, unrelated check would pick up.
    // glGetError hands out one flag at a time, hence the loop. It also discards errors that were
    // pending before the probe.
    while (g.gl.glGetError() != GL_NO_ERROR)
    {
    }
    return complete;
}

// Most formats pass two stages: a rule from the level and extensions, then a real probe. Because
// && stops early, a format the rule refuses never reaches the driver. The level, force-clamped
// state, depth flags and sample limit all come from DetectGLCapabilities, which must have run on
// the same caps.
void DetectRenderTextureFormats(GLInterfaceGLES& g, GraphicsCapabilities& caps)
{
    const GraphicsCapabilities::GL& c = caps.gl;
    const int level = c.glLevel;
    const bool es2 = level == kGLLevelES20, es3 = level >= 2 && level <= 4, desktop = IsDesktopGLLevel(level);
    const bool clamped = c.forceClamped;
    auto ext = [&](const char* name) { return !clamped && g.HasExtension(name); };
    const bool floatRT = desktop || es3 || (es2 && (ext("GL_EXT_color_buffer_float") || ext("GL_ARB_texture_float") || ext("WEBGL_color_buffer_float")));
    const bool halfRT = desktop || es3 || (es2 && (ext("GL_EXT_color_buffer_half_float") || ext("GL_ARB_texture_float")));
    // The two APPLE extensions count only as a pair, one for the texture and one for rendering to
    // it; GL_EXT_packed_float is enough alone.
    const bool packedFloat = desktop || es3 || (ext("GL_APPLE_color_buffer_packed_float") && ext("GL_APPLE_texture_packed_float")) ||
                             ext("GL_EXT_packed_float");
    const bool rg = desktop || es3 || ext("GL_EXT_texture_rg") || ext("GL_ARB_texture_rg");
    const bool norm16 = desktop || ext("GL_EXT_texture_norm16");
    bool* f = caps.renderTextureFormatSupported;
    std::fill(f, f + kRenderTextureFormatCount, false);
    auto probe = [&](int format) { return ProbeRenderTextureFormat(g, caps, format); };
    f[0] = true;
    // Entries 0, 1 and 3 are taken from known flags without a probe, as are 10, 16, 23 and 24
    // below.
    f[1] = c.hasDepthTextures;
    f[3] = c.hasShadowSamplers;
    f[4] = probe(4);
    f[5] = probe(5);
    f[6] = probe(6);
    f[2] = halfRT && probe(2);
    f[11] = floatRT && probe(11);
    f[12] = rg && floatRT && probe(12);
    f[14] = rg && floatRT && probe(14);
    f[13] = rg && halfRT && probe(13);
    f[15] = rg && halfRT && probe(15);
    // Only ES 2 needs the extension to get as far as the probe; all other levels go straight to
    // it.
    f[8] = !(es2 && !ext("GL_EXT_texture_type_2_10_10_10_REV")) && probe(8);
    f[17] = !es2 && probe(17);
    f[18] = !es2 && probe(18);
    f[19] = !es2 && probe(19);
    f[22] = packedFloat && probe(22);
    f[16] = rg;
    f[10] = f[23] = norm16;
    f[24] = level > 1;
    // True for every level above ES 2, by level alone.
    f[25] = rg && f[19];
    // Every renderable format and depth format takes the sample counts up to the device's
    // maximum (the renderbuffers are made the same way for all of them).
    uint32_t samples = 0;
    // The bit position is the sample count itself: 2, 4 and 8 set the values 4, 16 and 256. With
    // maxSamples 4 the mask is 20; with 16 it is 276, since 8 is the highest count tried. Without
    // MSAA it stays 0.
    for (int count : { 2, 4, 8 })
        if (c.hasMSAA && count <= c.maxSamples)
            samples |= 1u << count;
    // Every table gets the same row, and a format refused above gets 0, so a sample count can
    // never be offered for it. This has to run after the last write to f.
    for (auto& table : caps.renderTextureSampleMask)
        for (int i = 0; i < kRenderTextureFormatCount; ++i)
            table[i] = f[i] ? samples : 0u;
    for (uint32_t& mask : caps.depthSampleMask)
        mask = samples;
}
