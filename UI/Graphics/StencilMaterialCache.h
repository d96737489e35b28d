// StencilMaterialCache: the process-wide cache of stencil variants of canvas materials. A mask, an
// unmask (pop) material and a masked child's material are each a copy of a base material with the
// stencil reference, operation, comparison, read and write masks and colour mask set; equal
// requests share one variant through a count, and the last release destroys it. A base material
// whose shader lacks the stencil properties is handed back unchanged, with a warning. Main thread.
#pragma once

#include "ScriptApi/Rendering/Material.h"

#include <vector>

namespace OrvexEngine::UI
{
// The engine's rendering enumerations as the masks use them.
enum StencilOp : int32_t
{
    StencilKeep = 0,
    StencilZero = 1,
    StencilReplace = 2,
};
enum CompareFunction : int32_t
{
    CompareEqual = 3,
    CompareAlways = 8,
};
enum ColorWriteMask : int32_t
{
    ColorWriteNone = 0,
    ColorWriteAll = 15,
};

class StencilMaterialCache
{
public:
    static ScriptRef<Material> Acquire(Material* baseMat, int32_t stencilID, StencilOp operation, CompareFunction compareFunction,
                                       ColorWriteMask colorWriteMask, int32_t readMask, int32_t writeMask);
    static ScriptRef<Material> Acquire(Material* baseMat, int32_t stencilID, StencilOp operation, CompareFunction compareFunction,
                                       ColorWriteMask colorWriteMask)
    {
        return Acquire(baseMat, stencilID, operation, compareFunction, colorWriteMask, 255, 255);
    }
    // Nothing for null or for a material the cache did not hand out.
    static void Release(Material* customMat);
    static void ReleaseAll();

    // For tests: the holders of a variant (0 when it is not one).
    static int32_t CountOf(Material* customMat);

private:
    struct MatEntry
    {
        ScriptRef<Material> baseMat;
        ScriptRef<Material> customMat;
        int32_t count = 0;
        int32_t stencilId = 0;
        StencilOp operation = StencilKeep;
        CompareFunction compareFunction = CompareAlways;
        int32_t readMask = 0;
        int32_t writeMask = 0;
        bool useAlphaClip = false;
        ColorWriteMask colorMask = ColorWriteNone;
    };
    static std::vector<MatEntry>& List();
};
} // namespace OrvexEngine::UI
