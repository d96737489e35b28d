// The texture vocabulary of the GLES back end: the enum tables that depend on the
// capabilities (texture targets, framebuffer targets, vertex component types, the 84-entry
// format table and the engine-format lookups) and the texture routines of GLInterfaceGLES.
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace glestextures_detail
{
// Indexed by the engine's texture format; each entry is a row of the table FillEnumTables builds,
// and 0 is the empty row for values without a GLES format. Only linear rows appear here, and
// SRGBTwin moves to the sRGB one. Formats 48 to 53 and 54 to 59 share the ASTC rows 72 to 82, so
// the mapping can't be inverted.
const int kTextureFormatToIndex[64] = {
    0, 13, 20, 1, 3, 9, 27, 17, 5, 14, 39, 41, 43, 19, 7, 21, 22, 23, 24, 25, 27, 0, 28, 26, 47, 48, 45, 46, 0, 0, 50, 54,
    52, 56, 60, 58, 59, 0, 0, 0, 0, 68, 69, 70, 71, 62, 64, 66, 72, 74, 76, 78, 80, 82, 72, 74, 76, 78, 80, 82, 0, 0, 31, 12,
};
// The same kind of map for render texture formats. The -1 in slot 21 differs from 0:
// RenderFormatIndexOf hands it on as it is, and no table row has that index.
const int kRenderFormatToIndex[26] = { 3, 0, 23, 0, 17, 19, 18, 0, 11, 0, 16, 27, 25, 22, 24, 21, 12, 34, 33, 32, 7, -1, 29, 15, 30, 31 };

// Relies on the layout of the format table: where a linear row has an sRGB version, that version
// is the very next row. Row 3 gives 4, and row 72 gives 73. Rows not listed, including those that
// are already sRGB, come back unchanged, so applying it twice does no harm.
int SRGBTwin(int index)
{
    switch (index)
    {
    // This list has to move together with the rows in FillEnumTables. A row inserted between a
    // pair, or a new pair missing here, would make an sRGB request pick the wrong format or stay
    // linear.
    case 1: case 3: case 5: case 7: case 9: case 39: case 41: case 43: case 48: case 50: case 52: case 54: case 56: case 60:
    case 62: case 64: case 66: case 72: case 74: case 76: case 78: case 80: case 82:
        return index + 1;
    default:
        return index;
    }
}

// The second value is the texture dimension, and dimension minus 2 is the slot in textureTargets.
// FillEnumTables uses that to leave out samplers whose target the device lacks. The order here is
// free, as the copy is sorted afterwards.
const std::pair<GLenum, int> kSamplerTypes[] = {
    { GL_SAMPLER_2D, 2 },
    { GL_SAMPLER_2D_SHADOW, 2 },
    { GL_SAMPLER_2D_MULTISAMPLE, 2 },
    { GL_INT_SAMPLER_2D, 2 },
    { GL_INT_SAMPLER_2D_MULTISAMPLE, 2 },
    { GL_UNSIGNED_INT_SAMPLER_2D, 2 },
    { GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, 2 },
    { GL_SAMPLER_3D, 3 },
    { GL_INT_SAMPLER_3D, 3 },
    { GL_UNSIGNED_INT_SAMPLER_3D, 3 },
    { GL_SAMPLER_CUBE, 4 },
    { GL_SAMPLER_CUBE_SHADOW, 4 },
    { GL_INT_SAMPLER_CUBE, 4 },
    { GL_UNSIGNED_INT_SAMPLER_CUBE, 4 },
    { GL_SAMPLER_2D_ARRAY, 5 },
    { GL_SAMPLER_CUBE_MAP_ARRAY, 6 },
    { GL_SAMPLER_BUFFER, 7 },
    { GL_INT_SAMPLER_BUFFER, 7 },
    { GL_UNSIGNED_INT_SAMPLER_BUFFER, 7 },
};
} // namespace glestextures_detail

// Rebuilds the tables from the capabilities alone and makes no GL call. Rows are filled in
// ascending order because some later ones copy fields from earlier ones: 5 and 6 read 1 and 2, 8
// reads 4 and 7, and 36 may read 35.
void GLInterfaceGLES::FillEnumTables(const GraphicsCapabilities& caps, int level)
{
    const GraphicsCapabilities::GL& c = caps.gl;
    GLEnumTablesGLES& t = m_Tables;
    // Slot 0 is for drawing and slot 1 for reading. Without separate targets both hold
    // GL_FRAMEBUFFER, so a bind through either slot replaces the framebuffer for both uses.
    t.framebufferTargets[0] = c.hasMSAAResolve ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    t.framebufferTargets[1] = c.hasMSAAResolve ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    // The slot is the texture dimension minus 2. An unsupported target is stored as
    // kGLInvalidEnum, which the sampler filter below and ResolveTargetQuery test for.
    t.textureTargets[0] = GL_TEXTURE_2D;
    t.textureTargets[1] = c.has3DTextures ? GL_TEXTURE_3D : kGLInvalidEnum;
    t.textureTargets[2] = GL_TEXTURE_CUBE_MAP;
    t.textureTargets[3] = c.has2DArrayTextures ? GL_TEXTURE_2D_ARRAY : kGLInvalidEnum;
    t.textureTargets[4] = c.hasCubeArrayTextures ? GL_TEXTURE_CUBE_MAP_ARRAY : kGLInvalidEnum;
    t.textureTargets[5] = c.hasTextureBuffer ? GL_TEXTURE_BUFFER : kGLInvalidEnum;
    const bool es2 = level == kGLLevelES20;
    // The OES extension gives half floats a different enum value from core GL, so ES 2.0 needs its
    // own constant, for vertex data and for the half-float texture rows alike.
    const GLenum half = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    t.vertexComponentTypes[0] = GL_FLOAT;
    t.vertexComponentTypes[1] = half;
    t.vertexComponentTypes[2] = GL_UNSIGNED_BYTE;
    t.vertexComponentTypes[3] = GL_BYTE;
    t.vertexComponentTypes[4] = GL_UNSIGNED_INT;

    // Flag bits shared by the rows: 1 marks a compressed format, 4 one that may use immutable
    // storage, and 2 the ETC and EAC rows, for which MipLevelsForStorage stops the chain at 4
    // pixels. With texture storage, C is 5 and T is 7; without it they are 1 and 3.
    const uint32_t S = c.hasTextureStorage ? 4 : 0;
    const uint32_t C = S + 1;
    // With isVivante set, the S3TC rows lose the storage bit. Allocation and upload both test that
    // bit, so these formats take the glCompressedTexImage2D path in both places.
    const uint32_t E = c.isVivante ? 1 : C;
    const uint32_t T = 3 + S;
    // In this case the sRGB rows use the unsized EXT enums. ES 2.0 wants the internal format equal
    // to the format, so the format column is GL_SRGB_EXT too when sRGB is available, and plain
    // GL_RGB or GL_RGBA otherwise.
    const bool es2NoStorage = es2 && !c.hasTextureStorage;
    GLFormatDescGLES* f = t.formats;
    // The layout argument uses the same numbering as the rows of kSwizzles in SetTextureSwizzle: 4
    // is plain RGBA, 6 has red and blue exchanged, and 7 is alpha only.
    auto set = [f](int i, GLenum internal, GLenum format, GLenum type, uint32_t flags, uint32_t layout, uint32_t bytes) {
        f[i] = GLFormatDescGLES{ internal, format, type, flags, layout, bytes };
    };
    // Compressed rows have no format or type, since GL takes such data by internal format and byte
    // size. The last number is then the size of a block, for example 8 for DXT1 and 16 for DXT5.
    auto compressed = [&set](int i, GLenum internal, uint32_t flags, uint32_t layout, uint32_t bytes) { set(i, internal, 0, 0, flags, layout, bytes); };
    set(0, 0, 0, 0, 0, 0, 0);
    set(1, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 3, 3);
    set(2, es2NoStorage ? GL_SRGB_EXT : GL_SRGB8, es2NoStorage && c.hasSRGB ? GL_SRGB_EXT : GL_RGB, GL_UNSIGNED_BYTE, S, 3, 3);
    set(3, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 4, 4);
    set(4, es2NoStorage ? GL_SRGB_ALPHA_EXT : GL_SRGB8_ALPHA8, es2NoStorage && c.hasSRGB ? GL_SRGB_ALPHA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, S, 4,
        4);
    set(5, f[1].internalFormat, f[1].format, GL_UNSIGNED_BYTE, S, 5, 3);
    set(6, f[2].internalFormat, f[2].format, GL_UNSIGNED_BYTE, S, 5, 3);
    // With value 1, GL itself takes BGRA pixels. Desktop GL keeps a sized RGBA internal format for
    // them, while ES needs a BGRA one, sized only when immutable storage is used. Otherwise the
    // bytes go in as RGBA, and layout 6 still records that red and blue are exchanged.
    if (c.textureSwizzleSupport == 1)
    {
        const GLenum internal = IsDesktopGLLevel(level) ? GL_RGBA8 : (c.hasTextureStorage ? GL_BGRA8_EXT : GL_BGRA_EXT);
        set(7, internal, GL_BGRA_EXT, GL_UNSIGNED_BYTE, S, 6, 4);
    }
    else
        set(7, es2NoStorage ? GL_RGBA : GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 6, 4);
    set(8, f[4].internalFormat, f[7].format, GL_UNSIGNED_BYTE, S, 6, 4);
    set(9, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4);
    set(10, f[4].internalFormat, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4);
    set(11, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S, 4, 4);
    set(12, GL_R8, GL_RED, GL_UNSIGNED_BYTE, S, 1, 1);
    // With value 2, alpha textures are stored as the red channel of GL_R8. Layout 7 stands for
    // reading that red back as alpha, with the colour channels at zero.
    const bool swizzle = c.textureSwizzleSupport == 2;
    set(13, swizzle ? GL_R8 : GL_ALPHA, swizzle ? GL_RED : GL_ALPHA, GL_UNSIGNED_BYTE,
        level > kGLLevelES20 && c.hasTextureStorage && c.textureSwizzleSupport != 0 ? 4u : 0u, 7, 1);
    set(14, GL_R16, GL_RED, GL_UNSIGNED_SHORT, S, 7, 2);
    set(15, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, S, 2, 4);
    set(16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, S, 4, 8);
    set(17, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, S, 3, 2);
    set(18, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, S, 4, 2);
    set(19, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 4, 2);
    set(20, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 6, 2);
    set(21, GL_R16F, GL_RED, half, S + 64, 1, 2);
    set(22, GL_RG16F, GL_RG, half, S + 64, 2, 4);
    set(23, GL_RGBA16F, GL_RGBA, half, S + 64, 4, 8);
    set(24, GL_R32F, GL_RED, GL_FLOAT, S + 32, 1, 4);
    set(25, GL_RG32F, GL_RG, GL_FLOAT, S + 32, 2, 8);
    set(26, GL_RGB32F, GL_RGB, GL_FLOAT, S + 32, 3, 12);
    set(27, GL_RGBA32F, GL_RGBA, GL_FLOAT, S + 32, 4, 16);
    set(28, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, S, 3, 4);
    set(29, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, S, 3, 4);
    set(30, GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, S + 128, 4, 8);
    set(31, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, S, 2, 2);
    set(32, GL_R32I, GL_RED_INTEGER, GL_INT, S + 128, 1, 4);
    set(33, GL_RG32I, GL_RG_INTEGER, GL_INT, S + 128, 2, 8);
    set(34, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, S + 128, 4, 16);
    set(35, c.hasNVDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S + 8, 4, 2);
    // Without packed depth and stencil, row 36 holds depth only: 24 bits if there is support, else
    // whatever row 35 chose. Its depth and stencil flags stay the same, so they alone don't prove
    // that the GL format has stencil bits.
    if (c.hasPackedDepthStencil)
        set(36, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, S + 24, 4, 3);
    else
        set(36, c.hasDepth24 ? GL_DEPTH_COMPONENT24 : f[35].internalFormat, GL_DEPTH_COMPONENT, c.hasDepth24 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
            S + 24, 4, 3);
    set(37, GL_STENCIL_INDEX8, 0, 0, S + 16, 4, 1);
    set(38, GL_COVERAGE_COMPONENT4_NV, 0, 0, S, 4, 0);
    // Without sRGB support the S3TC, BPTC and PVRTC sRGB rows repeat the linear format. Such a
    // texture still loads, but its samples are not converted to linear.
    const bool srgb = c.hasSRGB;
    compressed(39, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, E, 3, 8);
    compressed(40, srgb ? GL_COMPRESSED_SRGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT, E, 3, 8);
    compressed(41, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, E, 4, 16);
    compressed(42, srgb ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, E, 4, 16);
    compressed(43, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, E, 4, 16);
    compressed(44, srgb ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, E, 4, 16);
    compressed(45, GL_COMPRESSED_RED_RGTC1, C, 1, 8);
    compressed(46, GL_COMPRESSED_RG_RGTC2, C, 2, 16);
    compressed(47, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, C, 3, 16);
    compressed(48, GL_COMPRESSED_RGBA_BPTC_UNORM, C, 4, 16);
    compressed(49, srgb ? GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM : GL_COMPRESSED_RGBA_BPTC_UNORM, C, 4, 16);
    compressed(50, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, C, 3, 32);
    compressed(51, srgb ? GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, C, 3, 32);
    compressed(52, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, C, 3, 32);
    compressed(53, srgb ? GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, C, 3, 32);
    compressed(54, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, C, 4, 32);
    compressed(55, srgb ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, C, 4, 32);
    compressed(56, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, C, 4, 32);
    compressed(57, srgb ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, C, 4, 32);
    compressed(58, GL_ATC_RGB_AMD, C, 3, 8);
    compressed(59, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, C, 4, 16);
    // ES 2.0 has only ETC1, which has no sRGB form, so rows 60 and 61 are equal there. On higher
    // levels the ETC2 format reads the same data, because ETC2 decoders accept ETC1 blocks.
    compressed(60, es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2, T, 3, 16);
    compressed(61, es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_SRGB8_ETC2, T, 3, 16);
    compressed(62, GL_COMPRESSED_RGB8_ETC2, T, 3, 8);
    compressed(63, GL_COMPRESSED_SRGB8_ETC2, T, 3, 8);
    compressed(64, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, T, 4, 8);
    compressed(65, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, T, 4, 8);
    compressed(66, GL_COMPRESSED_RGBA8_ETC2_EAC, T, 4, 16);
    compressed(67, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, T, 4, 16);
    compressed(68, GL_COMPRESSED_R11_EAC, T, 1, 8);
    compressed(69, GL_COMPRESSED_SIGNED_R11_EAC, T, 1, 8);
    compressed(70, GL_COMPRESSED_RG11_EAC, T, 2, 16);
    compressed(71, GL_COMPRESSED_SIGNED_RG11_EAC, T, 2, 16);
    const GLenum astc[6] = { GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_5x5_KHR, GL_COMPRESSED_RGBA_ASTC_6x6_KHR,
                             GL_COMPRESSED_RGBA_ASTC_8x8_KHR, GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR };
    const GLenum astcSRGB[6] = { GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,
                                 GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR,
                                 GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR };
    // Linear and sRGB rows alternate, as SRGBTwin expects: i = 3 fills row 78 with the linear 8x8
    // format and row 79 with its sRGB twin. The last pass fills row 83, the end of the table. An
    // ASTC block takes 16 bytes whatever its footprint, so the size is constant.
    for (int i = 0; i < 6; ++i)
    {
        compressed(72 + 2 * i, astc[i], C, 4, 16);
        compressed(73 + 2 * i, astcSRGB[i], C, 4, 16);
    }

    // Targets beyond the six main ones, and sampler types by dimension; a dimension whose main
    // target is invalid contributes nothing.
    t.extraTargets.clear();
    // Added without a capability test. Where the target is unknown to the driver, the probing in
    // ResolveTargetQuery has to cope with the GL errors it causes.
    t.extraTargets.push_back({ GL_TEXTURE_EXTERNAL_OES, kTexDim2D });
    if (level >= kGLLevelES31)
        t.extraTargets.push_back({ GL_TEXTURE_2D_MULTISAMPLE, kTexDim2D });
    // Sorted by enum value, which also fixes the order in which AskTarget tries the extra targets
    // after the main one.
    std::sort(t.extraTargets.begin(), t.extraTargets.end());
    t.samplerTypes.clear();
    // Example: GL_SAMPLER_CUBE_MAP_ARRAY has dimension 6 and looks at slot 4. If cube arrays are
    // missing, that slot is invalid and the sampler type is left out.
    for (const auto& entry : glestextures_detail::kSamplerTypes)
        if (t.textureTargets[entry.second - 2] != kGLInvalidEnum)
            t.samplerTypes.push_back(entry);
    std::sort(t.samplerTypes.begin(), t.samplerTypes.end());
}

// Values outside the 64 known formats give row 0, the empty format, not an error. Example: format
// 10 maps to row 39, and with sRGB asked for, to row 40.
int GLInterfaceGLES::FormatIndexOf(TextureFormat format, bool sRGB) const
{
    if (format < 0 || format >= 64)
        return 0;
    const int index = glestextures_detail::kTextureFormatToIndex[format];
    return sRGB ? glestextures_detail::SRGBTwin(index) : index;
}

int GLInterfaceGLES::RenderFormatIndexOf(RenderTextureFormat format, bool sRGB) const
{
    if (format < 0 || format >= 26)
        return 0;
    const int index = glestextures_detail::kRenderFormatToIndex[format];
    // Passes the -1 marker through before any sRGB step, so a caller can tell it from 0, the empty
    // row.
    if (index < 0)
        return index;
    return sRGB ? glestextures_detail::SRGBTwin(index) : index;
}

// The lowest matching row wins where several share an internal format. GL_RGBA4 gives 19, never
// 20, so the channel order of the higher row can't be recovered this way. Row 0 is skipped as
// empty, and an unknown enum falls back to row 3, plain RGBA8.
int GLInterfaceGLES::FormatIndexOfGLFormat(GLenum internalFormat) const
{
    for (int i = 1; i < kGLFormatCount; ++i)
        if (m_Tables.formats[i].internalFormat == internalFormat)
            return i;
    return 3;
}

// Works out how many mip levels of a full chain are usable when the format sets a smallest level
// size m. The level count of an m-pixel chain is n, and the n - 1 levels smaller than m are
// dropped. A 512-pixel chain has 10 levels; with m = 16, n is 5, and 6 levels remain, 512 down to
// 16.
int GLInterfaceGLES::MipLevelsForStorage(int formatIndex, int mipCount, int dim)
{
    if (mipCount < 2)
        return 1;
    int m = 1;
    if (formatIndex == 50 || formatIndex == 51 || formatIndex == 54 || formatIndex == 55)
        m = 16;
    else if (formatIndex == 52 || formatIndex == 53 || formatIndex == 56 || formatIndex == 57)
        m = dim == kTexDim2D ? 8 : 16;
    else if (GetCurrentGLInterface() != nullptr && (GetCurrentGLInterface()->Format(formatIndex).flags & 2))
        m = 4;
    // Counts the halvings from m to 1, so m = 4 gives 3 (4, 2, 1) and m = 1 gives 1, which keeps
    // the whole chain. A chain shorter than n still keeps its top level.
    int n = 0;
    for (int v = m; v > 0; v >>= 1)
        ++n;
    return mipCount < n ? 1 : mipCount - n + 1;
}

// The caller owns the returned name and frees it with DeleteTexture. The usable level count that
// AllocateTextureStorage returns is dropped here; MipLevelsForStorage gives it again for the same
// arguments.
GLuint GLInterfaceGLES::CreateTexture(GLenum target, int formatIndex, int mipCount, int width, int height, int depth)
{
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    AllocateTextureStorage(name, target, formatIndex, mipCount, width, height, depth);
    return name;
}

// Gives a texture name its storage, immutable if the format row allows it, and returns the number
// of usable mip levels. The binding of the active unit is put back at the end, so callers see no
// change there.
int GLInterfaceGLES::AllocateTextureStorage(GLuint name, GLenum target, int formatIndex, int mipCount, int width, int height, int depth)
{
    const int dim = DimensionOfTarget(target);
    const GLFormatDescGLES& d = Format(formatIndex);
    const int levels = MipLevelsForStorage(formatIndex, mipCount, dim);
    // A negative cached unit means that none is recorded yet; slot 0 stands in for it.
    const int unit = m_Cache.activeUnit < 0 ? 0 : m_Cache.activeUnit;
    const GLuint previous = m_Cache.textures[unit];
    const GLenum previousTarget = m_Cache.textureTargets[unit];
    BindTexture(name, target);
    const GraphicsCapabilities::GL& c = m_Caps->gl;
    // Storage that is already immutable can't be specified again, and GL would raise an error. For
    // such a texture the filter, level and storage calls are all skipped, and only the level count
    // is worked out.
    GLint immutable = 0;
    if (c.hasTextureStorage && m_Level >= kGLLevelES30)
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    if (!immutable)
    {
        // GL's default minification filter needs mipmaps, so a texture with one level would be
        // incomplete and couldn't be sampled properly until someone set another filter.
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (m_Level > kGLLevelES20)
            gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // Hides the levels below the format's smallest usable size, so they are neither sampled
        // nor needed for completeness. With 6 usable levels out of 10, the limit is level 5.
        if (c.hasTextureMaxLevel)
            gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
        // With a maximum level set, the whole chain can be allocated because the limit keeps the
        // small levels out of use. Without it, only the usable levels may exist. glTexStorage
        // needs at least one level, hence the lower bound of 1.
        const int storageLevels = c.hasTextureMaxLevel ? std::max(1, mipCount) : levels;
        if ((d.flags & 4) && gl.glTexStorage2D != nullptr)
        {
            // GL takes layers as the depth here, and for cube arrays it counts faces: two cubes
            // need a depth of 12. A plain cube map goes to glTexStorage2D, which allocates its six
            // faces in one call.
            if (dim == kTexDim3D || dim == kTexDim2DArray || dim == kTexDimCubeArray)
                gl.glTexStorage3D(target, storageLevels, d.internalFormat, width, height, depth);
            else
                gl.glTexStorage2D(target, storageLevels, d.internalFormat, width, height);
        }
        else if (dim >= kTexDim2D && dim <= kTexDimCubeArray)
        {
            // ES 2.0 has no sized internal formats in glTexImage2D and requires the internal
            // format to equal the format.
            const GLenum internal = m_Level == kGLLevelES20 ? d.format : d.internalFormat;
            const bool cube = dim == kTexDimCube;
            for (int face = 0; face < (cube ? 6 : 1); ++face)
            {
                // The six face targets have consecutive enum values in the order +X, -X, +Y, -Y,
                // +Z, -Z, so adding the face number gives the target.
                const GLenum t = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
                if (d.flags & 1)
                {
                    if (dim == kTexDim2D || cube)
                        gl.glCompressedTexImage2D(t, 0, d.internalFormat, width, height, 0, 0, nullptr);
                }
                else if (dim == kTexDim2D || cube)
                    gl.glTexImage2D(t, 0, static_cast<GLint>(internal), width, height, 0, d.format, d.type, nullptr);
                else if (gl.glTexImage3D != nullptr)
                    gl.glTexImage3D(t, 0, static_cast<GLint>(internal), width, height, depth, 0, d.format, d.type, nullptr);
            }
            // The loop specifies level 0 only; this call is what defines the rest of the chain.
            if (mipCount >= 2)
                gl.glGenerateMipmap(target);
        }
    }
    BindTexture(previous, previousTarget);
    return levels;
}

// Uploads one whole level of one face or layer. For a cube map, face picks the face target; for
// array textures it is the layer index. imageSize counts only for compressed formats, as GL
// derives the size of the others. The texture stays bound afterwards, unlike in
// AllocateTextureStorage.
void GLInterfaceGLES::UploadTextureImage(GLuint name, GLenum target, int face, int formatIndex, int level, int width, int height, int depth,
                                         int imageSize, const void* pixels)
{
    const GLFormatDescGLES& d = Format(formatIndex);
    const int dim = DimensionOfTarget(target);
    const GLenum t = dim == kTexDimCube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
    BindTexture(name, target);
    const bool arrays = dim == kTexDim2DArray || dim == kTexDimCubeArray;
    // Immutable storage can be filled but not specified again, so this path uses sub-image calls
    // only. The level must already exist, with AllocateTextureStorage run first and the sizes
    // within that level.
    if ((d.flags & 4) && m_Caps->gl.hasTextureStorage)
    {
        if (d.flags & 1)
        {
            if (arrays)
                gl.glCompressedTexSubImage3D(t, level, 0, 0, face, width, height, 1, d.internalFormat, imageSize, pixels);
            else
                gl.glCompressedTexSubImage2D(t, level, 0, 0, width, height, d.internalFormat, imageSize, pixels);
        }
        else if (dim == kTexDim3D)
            gl.glTexSubImage3D(t, level, 0, 0, 0, width, height, depth, d.format, d.type, pixels);
        else if (arrays)
            gl.glTexSubImage3D(t, level, 0, 0, face, width, height, 1, d.format, d.type, pixels);
        else
            gl.glTexSubImage2D(t, level, 0, 0, width, height, d.format, d.type, pixels);
        return;
    }
    // On the mutable path each call defines the level anew. Array layers are the exception:
    // glTexImage3D would replace all layers of the level, so a single layer goes through a
    // sub-image call and needs the level to exist.
    const GLenum internal = m_Level == kGLLevelES20 ? d.format : d.internalFormat;
    if (d.flags & 1)
        gl.glCompressedTexImage2D(t, level, d.internalFormat, width, height, 0, imageSize, pixels);
    else if (dim == kTexDim3D)
        gl.glTexImage3D(t, level, static_cast<GLint>(internal), width, height, depth, 0, d.format, d.type, pixels);
    else if (arrays)
        gl.glTexSubImage3D(t, level, 0, 0, face, width, height, 1, d.format, d.type, pixels);
    else
        gl.glTexImage2D(t, level, static_cast<GLint>(internal), width, height, 0, d.format, d.type, pixels);
}

// Replaces a rectangle, or a box for 3D textures, inside a level that already exists. z and depth
// matter only for 3D targets. For block-compressed formats GL wants x and y on block borders, such
// as multiples of 4 for DXT.
void GLInterfaceGLES::UploadTextureSubImage(GLuint name, GLenum target, int formatIndex, int level, int x, int y, int z, int width,
                                            int height, int depth, int imageSize, const void* pixels)
{
    const GLFormatDescGLES& d = Format(formatIndex);
    BindTexture(name, target);
    if (d.flags & 1)
        gl.glCompressedTexSubImage2D(target, level, x, y, width, height, d.internalFormat, imageSize, pixels);
    else if (DimensionOfTarget(target) == kTexDim3D)
        gl.glTexSubImage3D(target, level, x, y, z, width, height, depth, d.format, d.type, pixels);
    else
        gl.glTexSubImage2D(target, level, x, y, width, height, d.format, d.type, pixels);
}

// Derives the smaller levels from the base level, so it belongs after the upload of level 0. The
// texture stays bound.
void GLInterfaceGLES::GenerateMipmaps(GLuint name, GLenum target)
{
    BindTexture(name, target);
    gl.glGenerateMipmap(target);
}

// Takes the name by reference and leaves 0xFFFFFFFF in it. As both that value and 0 count as no
// texture, a second call on the same variable does nothing.
void GLInterfaceGLES::DeleteTexture(GLuint& name)
{
    if (name == 0 || name == 0xFFFFFFFFu)
        return;
    const int previousUnit = m_Cache.activeUnit;
    // Limits the walk to between 1 and 32 cache slots: a device reporting 96 units gives 32, and
    // one reporting 0 gives 1.
    const int units = std::min(32, std::max(1, m_Caps->gl.maxTextureUnits));
    for (int unit = 0; unit < units; ++unit)
    {
        // GL may give a deleted name out again. If the cache still held it, a new texture with the
        // same name would look already bound. Unbinding goes through the cache so that both sides
        // agree.
        if (m_Cache.textures[unit] == name)
            BindTextureOnUnit(unit, 0, m_Cache.textureTargets[unit]);
    }
    // The unbinding may have switched units, so the one that was active before is selected again.
    if (previousUnit >= 0)
        ActiveTexture(previousUnit);
    gl.glDeleteTextures(1, &name);
    name = 0xFFFFFFFFu;
}

// Works on the texture currently bound to target, so the caller binds it first. Settings the
// device lacks are skipped without any sign to the caller.
void GLInterfaceGLES::SetTextureSamplerParams(GLenum target, int filter, int wrap, int anisotropy, bool hasMips, int compareMode, float mipBias,
                                              int sRGBDecode)
{
    const GraphicsCapabilities::GL& c = m_Caps->gl;
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(WrapMode(wrap)));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(WrapMode(wrap)));
    if (c.has3DTextures && m_Level >= kGLLevelES30)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, static_cast<GLint>(WrapMode(wrap)));
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(MagFilter(filter)));
    // hasMips has to match the real texture: a mipmap filter on a texture without its chain makes
    // it incomplete.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(MinFilter(filter, hasMips)));
    // The request is capped by the device: 16 on hardware that allows 8 sets 8. Zero or less
    // leaves the current value alone and doesn't reset it.
    if (anisotropy > 0 && c.hasAnisotropicFiltering)
        gl.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(std::min(anisotropy, c.maxAnisotropy)));
    if (c.hasTextureLodBias)
        gl.glTexParameterf(target, GL_TEXTURE_LOD_BIAS, mipBias);
    if (c.hasShadowSamplers && m_Level >= kGLLevelES30)
    {
        // 0 turns depth comparison on with less-or-equal, and 1 turns it off. Other values leave
        // the texture's comparison state as it is.
        if (compareMode == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        else if (compareMode == 1)
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    if (c.hasSRGBDecode && (sRGBDecode == 0 || sRGBDecode == 1))
        gl.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, static_cast<GLint>(SRGBDecode(sRGBDecode)));
}

// Returns 0 when sampler objects are missing. In GL, sampler 0 means that the texture's own
// parameters apply, so the result can still be bound in meaning. The caller owns a non-zero name
// and gives it to DeleteSampler.
GLuint GLInterfaceGLES::CreateSampler(int filter, int wrap, int anisotropy)
{
    if (gl.glGenSamplers == nullptr)
        return 0;
    const GraphicsCapabilities::GL& c = m_Caps->gl;
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(WrapMode(wrap)));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(WrapMode(wrap)));
    if (c.has3DTextures)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(WrapMode(wrap)));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(MagFilter(filter)));
    // Sampler objects never take the mipmap row: they stand for textures without mips.
    const GLenum minFilter = MinFilter(filter, false);
    // A filter without a matching minification mode comes back as kGLInvalidEnum, which GL would
    // reject, so linear filtering takes its place.
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter == kGLInvalidEnum ? GL_LINEAR : minFilter));
    if (anisotropy > 0 && c.hasAnisotropicFiltering)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, c.maxAnisotropy));
    return sampler;
}

// Clears the caller's variable to 0 in every case, even when nothing was deleted.
void GLInterfaceGLES::DeleteSampler(GLuint& sampler)
{
    if (sampler != 0 && sampler != 0xFFFFFFFFu && gl.glDeleteSamplers != nullptr)
    {
        // Cache slots holding this sampler get a marker that matches no live name. Otherwise a
        // later sampler that receives the same name could be taken for one already bound.
        for (int unit = 0; unit < 32; ++unit)
            if (m_Cache.samplers[unit] == sampler)
                m_Cache.samplers[unit] = 0xFFFFFFFFu;
        gl.glDeleteSamplers(1, &sampler);
    }
    sampler = 0;
}

// Copies a range of levels and layers directly between two texture names, without binds, so the
// cache is untouched. False means that the device has no such call and nothing was copied. True
// means only that the copies were issued, as GL errors are not read here.
bool GLInterfaceGLES::CopyTextureImage(GLuint source, GLenum sourceTarget, int sourceLevel, int sourceLayer, int sourceX, int sourceY,
                                       GLuint destination, GLenum destinationTarget, int destinationLevel, int destinationLayer, int destinationX,
                                       int destinationY, int levelCount, int layerCount, int width, int height, int depth)
{
    if (gl.glCopyImageSubData == nullptr)
        return false;
    const bool source3D = DimensionOfTarget(sourceTarget) == kTexDim3D;
    for (int i = 0; i < layerCount; ++i)
        for (int j = 0; j < levelCount; ++j)
        {
            const int w = std::max(1, width >> j), h = std::max(1, height >> j);
            // Depth shrinks with the level only for 3D textures. From a depth of 8, two levels
            // down is 2; for an array the value counts layers and stays 8.
            const int d = source3D ? std::max(1, depth >> j) : depth;
            gl.glCopyImageSubData(source, sourceTarget, sourceLevel + j, sourceX, sourceY, sourceLayer + i, destination, destinationTarget,
                                  destinationLevel + j, destinationX, destinationY, destinationLayer + i, w, h, d);
        }
    return true;
}

// Makes the texture a view of the buffer: it has no pixels of its own, and the format row decides
// how the bytes are read as texels. Without buffer texture support the call does nothing.
void GLInterfaceGLES::AttachTextureBuffer(GLuint name, int formatIndex, GLuint buffer)
{
    if (gl.glTexBufferEXT == nullptr)
        return;
    BindTexture(name, GL_TEXTURE_BUFFER);
    gl.glTexBufferEXT(GL_TEXTURE_BUFFER, Format(formatIndex).internalFormat, buffer);
}

// Expects the texture to be bound to target already. The tile size is written even on failure,
// while sparseLevels is set only on success.
bool GLInterfaceGLES::CreateSparseTexture(GLenum target, int formatIndex, int levels, int width, int height, int* tileWidth, int* tileHeight,
                                          int* sparseLevels)
{
    const GLenum internal = Format(formatIndex).internalFormat;
    GLint tw = 0, th = 0;
    if (gl.glGetInternalformativ != nullptr)
    {
        gl.glGetInternalformativ(target, internal, GL_VIRTUAL_PAGE_SIZE_X_EXT, 1, &tw);
        gl.glGetInternalformativ(target, internal, GL_VIRTUAL_PAGE_SIZE_Y_EXT, 1, &th);
    }
    *tileWidth = tw;
    *tileHeight = th;
    // A reported 0 fails any non-zero size; -1 (no answer) passes.
    auto fits = [](int size, int tile) { return tile == -1 || (tile == 0 ? size == 0 : size % tile == 0); };
    // Example: with 128x128 tiles a width of 256 passes, while 300 leaves a remainder of 44 and is
    // refused before any storage is made.
    if (!fits(width, tw) || !fits(height, th))
    {
        char text[256];
        std::snprintf(text, sizeof(text),
                      "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; trying to create texture of size "
                      "%ix%i",
                      tw, th, width, height);
        ErrorString(text);
        return false;
    }
    // The sparse flag must come before glTexStorage2D: once storage is immutable, GL no longer
    // lets it change.
    gl.glTexParameteri(target, GL_TEXTURE_SPARSE_EXT, 1);
    gl.glTexStorage2D(target, levels, internal, width, height);
    // GL knows the number of sparse levels only after the storage exists. With 10 levels, a count
    // of 3 and a width of 512, the commit below starts at level 3 with a width of 64.
    GLint count = 0;
    gl.glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_EXT, &count);
    *sparseLevels = count;
    // The mip tail is not made of whole pages: committed once, at creation.
    if (count < levels)
        CommitSparsePages(target, count, 0, 0, 0, std::max(1, width >> count), std::max(1, height >> count), 1, true);
    return true;
}

// Commits or releases memory for a region of the texture bound to target. Offsets must be
// multiples of the page size, and sizes too unless the region reaches the edge of the level.
// Without the extension it does nothing.
void GLInterfaceGLES::CommitSparsePages(GLenum target, int level, int x, int y, int z, int width, int height, int depth, bool commit)
{
    if (gl.glTexPageCommitmentEXT != nullptr)
        gl.glTexPageCommitmentEXT(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// ---- Targets of textures made outside the engine

GLenum GLInterfaceGLES::AskTarget(GLTargetQueryStrategy strategy, int dim, GLuint name)
{
    // The main target comes first, so it is preferred if more than one candidate would pass, and
    // it is also the answer when none does.
    const GLenum main = TextureTarget(dim);
    std::vector<GLenum> candidates{ main };
    for (const auto& extra : m_Tables.extraTargets)
        if (extra.second == dim)
            candidates.push_back(extra.first);
    switch (strategy)
    {
    case kGLTargetQueryDirectState:
    {
        // Asks GL for the target directly, without binding. An answer outside the candidates for
        // this dimension is not trusted and gives the main target.
        GLint target = 0;
        gl.glGetTextureParameteriv(name, GL_TEXTURE_TARGET, &target);
        for (GLenum c : candidates)
            if (static_cast<GLenum>(target) == c)
                return c;
        return main;
    }
    case kGLTargetQueryBind:
    {
        // Clears errors left by earlier calls; otherwise the check after the first bind would read
        // an old error and reject a correct target.
        while (gl.glGetError() != GL_NO_ERROR)
        {
        }
        for (GLenum c : candidates)
        {
            // A texture keeps the target of its first bind, and binding it to another raises an
            // error. The first bind without an error therefore names the target.
            gl.glBindTexture(c, name);
            const bool ok = gl.glGetError() == GL_NO_ERROR;
            gl.glBindTexture(c, 0);
            if (ok)
                return c;
        }
        return main;
    }
    case kGLTargetQueryFramebuffer:
    {
        // Framebuffer objects are not shared between contexts, so the one kept for these queries
        // is made again when the context has changed.
        if (m_TargetQueryFramebuffer.name == 0xFFFFFFFFu || m_TargetQueryFramebuffer.context != m_Context)
            m_TargetQueryFramebuffer = GenFramebuffer();
        const GLNameInContext previous = m_Cache.framebuffers[1];
        BindFramebuffer(1, m_TargetQueryFramebuffer);
        const GLenum fbTarget = FramebufferTarget(1);
        GLenum found = main;
        for (GLenum c : candidates)
        {
            if (dim == kTexDim3D && gl.glFramebufferTexture3D != nullptr)
                gl.glFramebufferTexture3D(fbTarget, GL_COLOR_ATTACHMENT0, c, name, 0, 0);
            else
                gl.glFramebufferTexture2D(fbTarget, GL_COLOR_ATTACHMENT0, c, name, 0);
            // Attaching with the wrong target fails and leaves the attachment empty, so the
            // framebuffer is incomplete. Only a matching target, on a texture whose level 0 has
            // storage, makes it complete.
            const bool complete = gl.glCheckFramebufferStatus(fbTarget) == GL_FRAMEBUFFER_COMPLETE;
            // Detaches the texture before the next try, so that a success can't come from an
            // earlier candidate. The loop after it clears the errors that failed attachments left.
            gl.glFramebufferTexture2D(fbTarget, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            while (gl.glGetError() != GL_NO_ERROR)
            {
            }
            if (complete)
            {
                found = c;
                break;
            }
        }
        BindFramebuffer(1, previous);
        return found;
    }
    default: return main;
    }
}

// Picks, once per dimension, a way of finding a texture's target that works on this driver, by
// trying each one on textures whose target is known.
void GLInterfaceGLES::ResolveTargetQuery(int dim)
{
    GLTargetQueryStrategy& chosen = m_TargetQuery[dim - 2];
    // Set before any test, so an early return or a complete failure still leaves a settled answer,
    // and QueryTextureTarget doesn't probe again for this dimension.
    chosen = kGLTargetQueryMainTarget;
    const GLenum main = TextureTarget(dim);
    if (main == kGLInvalidEnum)
        return;
    // One probe texture per target the dimension knows, each with 1x1 storage (an external image
    // gets none); a strategy counts when it names the right target for every probe.
    struct Probe
    {
        GLuint name;
        GLenum target;
    };
    std::vector<Probe> probes;
    std::vector<GLenum> targets{ main };
    // Multisample textures are left out because glTexImage2D can't give them storage. AskTarget
    // still offers that target as a candidate.
    for (const auto& extra : m_Tables.extraTargets)
        if (extra.second == dim && extra.first != GL_TEXTURE_2D_MULTISAMPLE)
            targets.push_back(extra.first);
    const int unit = m_Cache.activeUnit < 0 ? 0 : m_Cache.activeUnit;
    const GLuint previous = m_Cache.textures[unit];
    const GLenum previousTarget = m_Cache.textureTargets[unit];
    for (GLenum t : targets)
    {
        Probe p{ 0, t };
        gl.glGenTextures(1, &p.name);
        // The first bind is what gives the new name its target, which the strategies then have to
        // find again.
        gl.glBindTexture(t, p.name);
        if (t != GL_TEXTURE_EXTERNAL_OES)
        {
            // A cube array needs a depth that is a multiple of 6, one layer for each face, so its
            // smallest probe has 6 layers.
            const int depth = dim == kTexDim3D || dim == kTexDim2DArray ? 1 : (dim == kTexDimCubeArray ? 6 : 1);
            if (dim == kTexDim3D || dim == kTexDim2DArray || dim == kTexDimCubeArray)
                gl.glTexImage3D(t, 0, GL_RGBA8, 1, 1, depth, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            else if (dim == kTexDimCube)
                for (int face = 0; face < 6; ++face)
                    gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            else if (dim == kTexDim2D)
                gl.glTexImage2D(t, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
        gl.glBindTexture(t, 0);
        probes.push_back(p);
    }
    // Making the probes may raise errors, for instance for an unsupported target. They are dropped
    // here so they don't count against the first strategy.
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    // Tried in this order, and the first to pass wins. The framebuffer method is offered for 2D
    // and 3D only, matching the attach calls AskTarget uses.
    std::vector<GLTargetQueryStrategy> strategies;
    if (m_Caps->gl.hasDirectStateAccess && gl.glGetTextureParameteriv != nullptr)
        strategies.push_back(kGLTargetQueryDirectState);
    strategies.push_back(kGLTargetQueryBind);
    if (dim == kTexDim2D || dim == kTexDim3D)
        strategies.push_back(kGLTargetQueryFramebuffer);
    for (GLTargetQueryStrategy strategy : strategies)
    {
        bool all = true;
        // Example for 2D: the strategy must answer GL_TEXTURE_2D for one probe and
        // GL_TEXTURE_EXTERNAL_OES for the other. One that always said GL_TEXTURE_2D would fail on
        // the second. After a miss the remaining probes are not asked.
        for (const Probe& p : probes)
            all = all && AskTarget(strategy, dim, p.name) == p.target;
        if (all)
        {
            chosen = strategy;
            break;
        }
    }
    for (Probe& p : probes)
        gl.glDeleteTextures(1, &p.name);
    // The probes' binds went around the cache: put the unit back as the cache has it.
    gl.glBindTexture(previousTarget, previous);
}

// Valid dimensions are 2 to 7, stored in slots 0 to 5. The first query of a dimension pays for the
// probing, and later ones reuse the chosen strategy. It needs a current GL context.
GLenum GLInterfaceGLES::QueryTextureTarget(int dim, GLuint name)
{
    if (dim < kTexDim2D || dim > 7)
        return kGLInvalidEnum;
    if (m_TargetQuery[dim - 2] == kGLTargetQueryUnresolved)
        ResolveTargetQuery(dim);
    return AskTarget(m_TargetQuery[dim - 2], dim, name);
}

void GLInterfaceGLES::SetTextureSwizzle(GLenum target, int layout)
{
    // Each row lists where the shader's red, green, blue and alpha come from. With layout 7,
    // colour reads as zero and alpha comes from the stored red, which suits alpha textures kept as
    // GL_R8. With layout 6, red and blue change places.
    static const GLint kSwizzles[9][4] = {
        { GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE }, { GL_RED, GL_ZERO, GL_ZERO, GL_ONE },    { GL_RED, GL_GREEN, GL_ZERO, GL_ONE },
        { GL_RED, GL_GREEN, GL_BLUE, GL_ONE }, { GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA }, { GL_BLUE, GL_GREEN, GL_RED, GL_ONE },
        { GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA }, { GL_ZERO, GL_ZERO, GL_ZERO, GL_RED }, { GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE },
    };
    // ES 2.0 has no swizzle parameters, so nothing is set there. Otherwise the swizzle goes to the
    // texture currently bound to target.
    if (layout < 0 || layout > 8 || m_Level < kGLLevelES30)
        return;
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, kSwizzles[layout][0]);
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, kSwizzles[layout][1]);
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, kSwizzles[layout][2]);
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, kSwizzles[layout][3]);
}
