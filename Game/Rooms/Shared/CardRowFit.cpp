#include "Game/Rooms/Shared/CardRowFit.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Core/Transform.h"

#include <algorithm>

namespace Game
{
void CardRowFit::LateUpdate()
{
    namespace api = OrvexEngine;
    ScriptRef<api::Transform> row = get_transform();
    const int32_t count = row->get_childCount();
    float least = 0.0f, most = 0.0f;
    int32_t shown = 0;
    for (int32_t c = 0; c < count; ++c)
    {
        ScriptRef<api::Transform> card = row->GetChild(c);
        // A card the pool took back stays under the row, inactive: it takes no place.
        if (!card->get_gameObject()->get_activeSelf())
            continue;
        const float x = card->get_localPosition().x;
        least = shown == 0 ? x : std::min(least, x);
        most = shown == 0 ? x : std::max(most, x);
        ++shown;
    }
    float squeeze = 1.0f, shift = 0.0f;
    // A row given no room past its first card's place is left as the dealer laid it: squeezing
    // it to nothing would widen each card past any size.
    if (most - least > lastX - firstX && lastX > firstX)
    {
        squeeze = (lastX - firstX) / (most - least);
        shift = firstX - squeeze * least;
    }
    else if (shown > 0 && least < firstX)
        shift = firstX - least;
    else if (shown > 0 && most > lastX)
        shift = lastX - most;
    auto* rect = static_cast<api::RectTransform*>(row.Get());
    const api::Vector2 at = rect->get_anchoredPosition();
    if (at.x != restX + shift)
        rect->set_anchoredPosition(api::Vector2(restX + shift, at.y));
    const api::Vector3 scale = row->get_localScale();
    if (scale.x != squeeze)
        row->set_localScale(api::Vector3(squeeze, scale.y, scale.z));
    for (int32_t c = 0; c < count; ++c)
    {
        ScriptRef<api::Transform> card = row->GetChild(c);
        const api::Vector3 own = card->get_localScale();
        if (own.x != 1.0f / squeeze)
            card->set_localScale(api::Vector3(1.0f / squeeze, own.y, own.z));
    }
}

void RegisterCardRowFitClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "CardRowFit") != nullptr)
        return;
    ScriptClass* fit = api::RegisterScriptClassOf<CardRowFit>(image, "", "CardRowFit", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<CardRowFit, &CardRowFit::LateUpdate>(fit, "LateUpdate");
}
} // namespace Game
