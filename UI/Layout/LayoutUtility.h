// ILayoutElement: a component that tells the layout system the minimum, preferred and flexible
// size it wants along each axis, with a priority. LayoutUtility merges the answers of every
// enabled layout element on a rect into one number per property: the highest priority with a
// non-negative answer wins (negative means no opinion), and among equal priorities the largest
// answer; the preferred size is never below the minimum. A null or destroyed rect answers 0.
// ILayoutSelfController: a layout controller that sizes its own rect. ILayoutIgnorer: a component
// that can take its rect out of the parent group's layout. Main thread.
#pragma once

#include "ScriptApi/Input/RectTransform.h"
#include "UI/Layout/LayoutRebuilder.h"

namespace OrvexEngine::UI
{
struct ILayoutElement
{
    struct Ops
    {
        void (*CalculateLayoutInputHorizontal)(ScriptObject* self);
        void (*CalculateLayoutInputVertical)(ScriptObject* self);
        float (*get_minWidth)(ScriptObject* self);
        float (*get_preferredWidth)(ScriptObject* self);
        float (*get_flexibleWidth)(ScriptObject* self);
        float (*get_minHeight)(ScriptObject* self);
        float (*get_preferredHeight)(ScriptObject* self);
        float (*get_flexibleHeight)(ScriptObject* self);
        int32_t (*get_layoutPriority)(ScriptObject* self);

        template<class T>
        static void Fill(Ops& ops)
        {
            ops.CalculateLayoutInputHorizontal = [](ScriptObject* s) { static_cast<T*>(s)->CalculateLayoutInputHorizontal(); };
            ops.CalculateLayoutInputVertical = [](ScriptObject* s) { static_cast<T*>(s)->CalculateLayoutInputVertical(); };
            ops.get_minWidth = [](ScriptObject* s) { return static_cast<T*>(s)->get_minWidth(); };
            ops.get_preferredWidth = [](ScriptObject* s) { return static_cast<T*>(s)->get_preferredWidth(); };
            ops.get_flexibleWidth = [](ScriptObject* s) { return static_cast<T*>(s)->get_flexibleWidth(); };
            ops.get_minHeight = [](ScriptObject* s) { return static_cast<T*>(s)->get_minHeight(); };
            ops.get_preferredHeight = [](ScriptObject* s) { return static_cast<T*>(s)->get_preferredHeight(); };
            ops.get_flexibleHeight = [](ScriptObject* s) { return static_cast<T*>(s)->get_flexibleHeight(); };
            ops.get_layoutPriority = [](ScriptObject* s) { return static_cast<T*>(s)->get_layoutPriority(); };
        }
    };
};

struct ILayoutSelfController
{
    using Ops = ILayoutController::Ops;
};

// A component that can take its rect out of the parent group's layout.
struct ILayoutIgnorer
{
    struct Ops
    {
        bool (*get_ignoreLayout)(ScriptObject* self);

        template<class T>
        static void Fill(Ops& ops)
        {
            ops.get_ignoreLayout = [](ScriptObject* s) { return static_cast<T*>(s)->get_ignoreLayout(); };
        }
    };
};

struct LayoutUtility
{
    static float GetMinSize(RectTransform* rect, int32_t axis) { return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect); }
    static float GetPreferredSize(RectTransform* rect, int32_t axis) { return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect); }
    static float GetFlexibleSize(RectTransform* rect, int32_t axis) { return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect); }
    static float GetMinWidth(RectTransform* rect);
    static float GetPreferredWidth(RectTransform* rect);
    static float GetFlexibleWidth(RectTransform* rect);
    static float GetMinHeight(RectTransform* rect);
    static float GetPreferredHeight(RectTransform* rect);
    static float GetFlexibleHeight(RectTransform* rect);

    // The merged answer of one property (an operation of the element table), and the winner.
    static float GetLayoutProperty(RectTransform* rect, float (*ILayoutElement::Ops::*property)(ScriptObject*), float defaultValue,
                                   ScriptObject** source = nullptr);
};

void RegisterLayoutElementInterfaces();
} // namespace OrvexEngine::UI
