/*
 * Does the shared work behind the table views' buttons, pre-action toggles, amounts and script
 * fields, and keeps no state between calls. Scene objects are tested for life before use, so a
 * dead button or toggle is skipped. ShowPreActions derives labels and visibility from the amounts
 * passed, so a view has to call it again when they change.
 */
#include "Game/Tables/Shared/TableScreenElements.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Attributes.h"
#include "ScriptApi/Core/EditorMarks.h"
#include "UI/Controls/Selectable.h"
#include "UI/Graphics/MeshEffects.h"

#include <algorithm>
#include <limits>

namespace Game::tableparts
{
ScriptRef<ScriptArray> BoxedArguments(std::initializer_list<double> amounts)
{
    // The element class is object, so each slot can hold a boxed double.
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, uint32_t(amounts.size()));
    uint32_t at = 0;
    for (double amount : amounts)
        args->At<ScriptObject*>(at++) = ScriptValueBox(ScriptGetCorlibClasses().doubleClass, &amount).Detach();
    return args;
}

void SetSeatedButtonEnabled(OrvexEngine::UI::Selectable* button, bool enabled)
{
    if (!IsAlive(button))
        return;
    button->set_interactable(enabled);
    ScriptRef<OrvexEngine::UI::Outline> effect = button->get_gameObject()->GetComponent<OrvexEngine::UI::Outline>();
    // The outline is optional: a button without one still changes its pressable state.
    if (IsAlive(effect.Get()))
        effect->set_enabled(enabled);
}

// Both label functions are called without a test, so items must have them set.
void ShowPreActions(const PreActionItems& items, bool clearCall, double toCall, double chips)
{
    namespace lit = GameLiterals::TableScreen;
    auto write = [](OrvexEngine::Component* node, const std::string& text) {
        SetLabel(IsAlive(node) ? node->GetComponentInChildren<OrvexEngine::UI::Text>(true).Get() : nullptr, text);
    };
    // Equality counts as all-in: 200 to call against 200 chips skips this branch.
    if (toCall < chips)
    {
        write(items.any, items.label(lit::kLocCallAny));
        write(items.fold, items.label(lit::kLocCheckFold));
        if (toCall > 0.0)
        {
            SetShown(items.check, false);
            SetShown(items.call, true);
            write(items.call, items.amountLabel(lit::kLocCall, toCall));
            // Replaces the check-or-fold label written above, as an amount is now owed.
            write(items.fold, items.label(lit::kLocFold));
            // The check toggle is hidden here, so a choice made earlier must not stay on unseen.
            if (IsAlive(items.check))
                items.check->SetOn(false);
            if (clearCall && IsAlive(items.call))
                items.call->SetOn(false);
        }
        else
        {
            SetShown(items.check, true);
            SetShown(items.call, false);
        }
        return;
    }
    SetShown(items.check, false);
    SetShown(items.call, false);
    write(items.any, items.amountLabel(lit::kLocAllIn, toCall));
    write(items.fold, items.label(lit::kLocFold));
}

double RoundingStep(double base, double reference)
{
    // The power is truncated to a whole number before it scales the base; a reference of 0 (or
    // less) gives no power at all, so the base.
    const double power = std::trunc(std::pow(10.0, std::floor(std::log10(reference)) - 1.0));
    // A negative reference gives NaN and an infinite one stays infinite; both end here, as does 5,
    // whose 0.1 truncates to 0.
    if (!std::isfinite(power) || !(power > 0.0))
        return base;
    // The cap bounds the multiplier: a reference of 1e11 gives 1e10, cut to 2147483647.
    return std::max(base, base * std::min(power, double(std::numeric_limits<int32_t>::max())));
}
void AddSavedField(ScriptClass* klass, const char* name, ScriptClass* type, int32_t offset, const char* header)
{
    ScriptField* made = ScriptAddField(klass, name, ScriptTypeOf(type), kScriptFieldPrivate, offset);
    made->attributes.push_back(OrvexEngine::SerializeFieldAttributeClass(GetEngineScriptImage()));
    // Without a header the field gets the saved mark alone.
    if (header != nullptr)
        ScriptFieldAddCustomAttribute(made, OrvexEngine::HeaderAttribute::New(ScriptStringNew(header).Get()).Get());
}

} // namespace Game::tableparts
