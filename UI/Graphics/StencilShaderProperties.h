// The names through which the canvas shaders ("UI/Default", "UI/DefaultETC1") take their stencil
// state, colour mask and alpha clipping: the content builder declares them on those shaders and
// the stencil material cache writes them on the variants it makes. One list for both sides.
#pragma once

namespace OrvexEngine::UI
{
inline constexpr const char kStencilRefProperty[] = "_Stencil";
inline constexpr const char kStencilOpProperty[] = "_StencilOp";
inline constexpr const char kStencilCompProperty[] = "_StencilComp";
inline constexpr const char kStencilReadMaskProperty[] = "_StencilReadMask";
inline constexpr const char kStencilWriteMaskProperty[] = "_StencilWriteMask";
inline constexpr const char kColorMaskProperty[] = "_ColorMask";
// Optional: discard (nearly) transparent pixels, so a mask writes its bit only where it shows.
inline constexpr const char kAlphaClipProperty[] = "_UseAlphaClip";
inline constexpr const char kAlphaClipKeyword[] = "ORVEX_UI_ALPHACLIP";
} // namespace OrvexEngine::UI
