/*
 * Answers size questions about one rect by asking the components on its object and merging what
 * they say. The width and height getters all go through GetLayoutProperty, which takes the wanted
 * getter as a pointer to a member of the ILayoutElement table, so one walk serves six properties.
 * Nothing is cached: each call reads the components' current answers.
 */
#include "UI/Layout/LayoutUtility.h"

#include "ScriptApi/Core/GameObject.h"
#include "UI/EventSystem/UIBehaviour.h"

#include <algorithm>
#include <climits>

namespace OrvexEngine::UI
{
float LayoutUtility::GetLayoutProperty(RectTransform* rect, float (*ILayoutElement::Ops::*property)(ScriptObject*), float defaultValue,
                                       ScriptObject** source)
{
    if (source != nullptr)
        *source = nullptr;
    // This path answers 0 and ignores defaultValue, which counts only for a live rect where no
    // element wins.
    if (Object::CompareObjects(rect, nullptr))
        return 0.0f;
    float value = defaultValue;
    int32_t bestPriority = INT32_MIN;
    EventSystems::PooledList components(EventSystems::ListPool<Component>::s_ListPool());
    rect->get_gameObject()->GetComponents<Component>(components.Get());
    for (size_t i = 0; i < components.Count(); ++i)
    {
        ScriptObject* component = components.At(i);
        const ILayoutElement::Ops* ops = EventSystems::InterfaceOpsFor<ILayoutElement>(component);
        if (ops == nullptr)
            continue;
        // Only a Behaviour can be switched off, so a component of another class that implements
        // the interface takes part without this test.
        if (ScriptClassIsSubclassOf(component->m_Class, ScriptClassOf<Behaviour>(), false) &&
            !static_cast<Behaviour*>(component)->get_isActiveAndEnabled())
            continue;
        const int32_t priority = ops->get_layoutPriority(component);
        if (priority < bestPriority)
            continue;
        const float v = (ops->*property)(component);
        // The negative test comes before bestPriority is raised, so an element without an opinion
        // does not shut out lower ones. With priority 2 answering -1 and priority 1 answering 30
        // and 50, the result is 50.
        if (v < 0.0f)
            continue;
        if (priority > bestPriority)
        {
            value = v;
            bestPriority = priority;
            if (source != nullptr)
                *source = component;
        }
        else if (v > value)
        {
            // The comparison is strict, so on an exact tie the earlier component stays the source.
            value = v;
            if (source != nullptr)
                *source = component;
        }
    }
    return value;
}

float LayoutUtility::GetMinWidth(RectTransform* rect) { return GetLayoutProperty(rect, &ILayoutElement::Ops::get_minWidth, 0.0f); }

float LayoutUtility::GetPreferredWidth(RectTransform* rect)
{
    // The two properties are merged in separate walks and may be won by different components: a
    // minimum of 80 and a preferred width of 50 give 80.
    return std::max(GetLayoutProperty(rect, &ILayoutElement::Ops::get_minWidth, 0.0f),
                    GetLayoutProperty(rect, &ILayoutElement::Ops::get_preferredWidth, 0.0f));
}

float LayoutUtility::GetFlexibleWidth(RectTransform* rect) { return GetLayoutProperty(rect, &ILayoutElement::Ops::get_flexibleWidth, 0.0f); }
float LayoutUtility::GetMinHeight(RectTransform* rect) { return GetLayoutProperty(rect, &ILayoutElement::Ops::get_minHeight, 0.0f); }

float LayoutUtility::GetPreferredHeight(RectTransform* rect)
{
    return std::max(GetLayoutProperty(rect, &ILayoutElement::Ops::get_minHeight, 0.0f),
                    GetLayoutProperty(rect, &ILayoutElement::Ops::get_preferredHeight, 0.0f));
}

float LayoutUtility::GetFlexibleHeight(RectTransform* rect) { return GetLayoutProperty(rect, &ILayoutElement::Ops::get_flexibleHeight, 0.0f); }

void RegisterLayoutElementInterfaces()
{
    const char* ns = "OrvexEngine.UI";
    EventSystems::RegisterInterfaceClass<ILayoutElement>(ns, "ILayoutElement");
    EventSystems::RegisterInterfaceClass<ILayoutSelfController>(ns, "ILayoutSelfController", ScriptClassOf<ILayoutController>());
    EventSystems::RegisterInterfaceClass<ILayoutIgnorer>(ns, "ILayoutIgnorer");
}
} // namespace OrvexEngine::UI
