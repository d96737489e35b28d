/*
 * Keeps the set of active clippers, has each of them clip when the update pass calls Cull, and
 * does the rectangle arithmetic that masks use to combine their areas. Register and Unregister
 * work on the one shared instance. FindCullAndClipRect folds RectIntersect over a list of rects
 * and reports whether any area is left.
 */
#include "UI/Core/ClipperRegistry.h"

#include <algorithm>

namespace OrvexEngine::UI
{
ClipperRegistry& ClipperRegistry::instance()
{
    static ClipperRegistry* registry = new ClipperRegistry();
    return *registry;
}

void ClipperRegistry::Register(ScriptObject* c)
{
    // Admitting only objects with IClipper operations is what lets Cull call through the
    // operations without a null check.
    if (c == nullptr || EventSystems::InterfaceOpsFor<IClipper>(c) == nullptr)
        return;
    instance().m_Clippers.AddUnique(ScriptRef<ScriptObject>(c));
}

void ClipperRegistry::Unregister(ScriptObject* c)
{
    if (c == nullptr)
        return;
    instance().m_Clippers.Remove(ScriptRef<ScriptObject>(c));
}

void ClipperRegistry::Cull()
{
    for (int32_t i = 0; i < m_Clippers.Count(); ++i)
    {
        // Holds a reference so the clipper stays alive throughout its own call.
        ScriptRef<ScriptObject> clipper = m_Clippers[i];
        EventSystems::InterfaceOpsFor<IClipper>(clipper.Get())->PerformClipping(clipper.Get());
    }
}

Rect Clipping::RectIntersect(Rect a, Rect b)
{
    const float xMin = std::max(a.get_x(), b.get_x());
    const float xMax = std::min(a.get_x() + a.get_width(), b.get_x() + b.get_width());
    const float yMin = std::max(a.get_y(), b.get_y());
    const float yMax = std::min(a.get_y() + a.get_height(), b.get_y() + b.get_height());
    // Equality counts as contact: x ranges 0 to 10 and 10 to 15 give xMin = xMax = 10 and a width
    // of 0.
    if (xMax >= xMin && yMax >= yMin)
        return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
    return Rect(0.0f, 0.0f, 0.0f, 0.0f);
}

Rect Clipping::FindCullAndClipRect(const std::vector<Rect>& canvasRects, bool& validRect)
{
    if (canvasRects.empty())
    {
        validRect = false;
        return Rect();
    }
    // Intersecting the first rect with itself changes nothing, so the loop needs no special start.
    Rect compound = canvasRects.front();
    for (const Rect& rect : canvasRects)
        compound = RectIntersect(compound, rect);
    // Stricter than RectIntersect: masks that merely touch leave no area and are reported as
    // invalid.
    if (compound.get_width() <= 0.0f || compound.get_height() <= 0.0f)
    {
        validRect = false;
        return Rect();
    }
    validRect = true;
    return Rect::MinMaxRect(compound.get_x(), compound.get_y(), compound.get_x() + compound.get_width(),
                            compound.get_y() + compound.get_height());
}

void RegisterClipperClasses()
{
    ScriptImage* image = EventSystems::GetUIScriptImage();
    EventSystems::RegisterInterfaceClass<IClipper>("OrvexEngine.UI", "IClipper");
    RegisterStaticScriptClassOf<ClipperRegistry>(image, "OrvexEngine.UI", "ClipperRegistry");
    RegisterStaticScriptClassOf<Clipping>(image, "OrvexEngine.UI", "Clipping");
}
} // namespace OrvexEngine::UI
