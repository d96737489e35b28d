// ClipperRegistry: the process-wide set of clippers (the rect masks), which the update pass culls
// between its layout and graphic stages; and Clipping, the rectangle arithmetic of that culling.
// Main thread.
#pragma once

#include "ScriptApi/Math/Geometry.h"
#include "UI/Core/IndexedSet.h"
#include "UI/EventSystem/UIClassRegistration.h"

#include <vector>

namespace OrvexEngine::UI
{
struct IClipper
{
    struct Ops
    {
        void (*PerformClipping)(ScriptObject* self);

        template<class T>
        static void Fill(Ops& ops)
        {
            ops.PerformClipping = [](ScriptObject* s) { static_cast<T*>(s)->PerformClipping(); };
        }
    };
};

class ClipperRegistry
{
public:
    // Made at first use, never freed.
    static ClipperRegistry& instance();
    // A null clipper, or one that does not implement IClipper, is ignored.
    static void Register(ScriptObject* c);
    static void Unregister(ScriptObject* c);
    // Every clipper clips, in index order.
    void Cull();

    int32_t Count() const { return m_Clippers.Count(); }

private:
    IndexedSet<ScriptRef<ScriptObject>> m_Clippers;
};

struct Clipping
{
    // The overlap; two rects that only touch along an edge overlap in a rect of zero width or
    // height there, and rects that do not meet give the all-zero rect.
    static Rect RectIntersect(Rect a, Rect b);
    // The intersection of the masks' canvas rects; validRect is false for no masks or an empty
    // intersection, whose result is the all-zero rect.
    static Rect FindCullAndClipRect(const std::vector<Rect>& canvasRects, bool& validRect);
    // Over masks that tell their canvas rect (get_canvasRect).
    template<class Mask>
    static Rect FindCullAndClipWorldRect(const std::vector<Mask*>& rectMaskParents, bool& validRect)
    {
        std::vector<Rect> rects;
        rects.reserve(rectMaskParents.size());
        for (Mask* mask : rectMaskParents)
            rects.push_back(mask->get_canvasRect());
        return FindCullAndClipRect(rects, validRect);
    }
};

void RegisterClipperClasses();
} // namespace OrvexEngine::UI
