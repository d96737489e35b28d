// Small helpers the table screens' views share: liveness-tested text and activation writes, the
// boxed argument arrays of their notifications, the amount rounding step, the seat records' view
// and seat element lookups and the registration of their reference fields. Main thread.
#pragma once

#include "Game/Network/GameErrors.h"
#include "Game/Tables/Shared/SceneArray.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Graphics/Text.h"

#include <cmath>
#include <initializer_list>
#include <string>

namespace OrvexEngine::UI
{
struct Selectable;
}

namespace Game
{
struct NamedToggleItem;
}

namespace Game::tableparts
{
inline std::string TextOf(const ScriptString* text)
{
    return text != nullptr ? ScriptStringToUtf8(text) : std::string();
}

inline std::string LabelText(OrvexEngine::UI::Text* label)
{
    return IsAlive(label) && label->get_text() ? ScriptStringToUtf8(label->get_text().Get()) : std::string();
}

// The screen's view in the context: a missing context or view is the null-reference error.
template<class View>
View& RequiredView(MessageHub* context)
{
    if (!IsAlive(context))
        RaiseNullReferenceError();
    ScriptRef<View> view = ContextView<View>(context);
    if (!view)
        RaiseNullReferenceError();
    return *view;
}

// Seat n's element (1-based); outside 1..length the index error.
template<class T>
T* SeatElement(const SceneArray<T>& items, int32_t seatNumber)
{
    const uint32_t index = uint32_t(seatNumber) - 1u;
    if (index >= items.size())
        RaiseIndexError();
    return items[index].Get();
}

inline void SetLabel(OrvexEngine::UI::Text* label, const std::string& text)
{
    if (IsAlive(label))
        label->set_text(ScriptStringNew(text.c_str()).Get());
}

inline void SetShown(OrvexEngine::Component* component, bool shown)
{
    if (IsAlive(component))
        component->get_gameObject()->SetActive(shown);
}

// The account balance's caption on a table's top bar: the figure's sibling of this name.
inline constexpr const char kBalanceCaptionName[] = "BalanceCaption";
// The balance figure written, and its caption shown only beside a figure: before the table has
// told the balance, "Balance" stood there over nothing.
inline void SetBalanceFigure(OrvexEngine::UI::Text* label, const std::string& text)
{
    SetLabel(label, text);
    if (!IsAlive(label))
        return;
    ScriptRef<OrvexEngine::Transform> parent = label->get_transform()->get_parent();
    if (!IsAlive(parent.Get()))
        return;
    if (ScriptRef<OrvexEngine::Transform> caption = parent->Find(ScriptStringNew(kBalanceCaptionName).Get()))
        caption->get_gameObject()->SetActive(!text.empty());
}

// The component's object's own active flag; false when the component is dead.
inline bool IsShown(OrvexEngine::Component* component)
{
    return IsAlive(component) && component->get_gameObject()->get_activeSelf();
}

// The seated player's button: pressable or not, and its outline (the companion effect that lights
// it while it can be pressed) on or off with it; nothing when the button is dead.
void SetSeatedButtonEnabled(OrvexEngine::UI::Selectable* button, bool enabled);

// A table screen's pre-action toggles (check, call, fold, call any) and how its screen writes a
// key's label and a key's label with an amount.
struct PreActionItems
{
    NamedToggleItem* check = nullptr;
    NamedToggleItem* call = nullptr;
    OrvexEngine::Component* fold = nullptr;
    OrvexEngine::Component* any = nullptr;
    std::string (*label)(const char* key) = nullptr;
    std::string (*amountLabel)(const char* key, double amount) = nullptr;
};
// The pre-actions for an amount to call against the player's chips: below them, call any and
// check-or-fold, with check (nothing to call) or call of the amount (its toggle cleared when
// clearCall) and fold; at or above them, all-in for the amount and fold only.
void ShowPreActions(const PreActionItems& items, bool clearCall, double toCall, double chips);

// An object array of the amounts, each a boxed double.
ScriptRef<ScriptArray> BoxedArguments(std::initializer_list<double> amounts);

// The rounding step of an amount slider: base times the power of ten one below the reference's
// (at least base): a reference below 10 gives base, 100..999 ten times base.
double RoundingStep(double base, double reference);

// A public reference field of the engine's or the game's class.
inline void AddReferenceField(ScriptClass* klass, const char* name, ScriptClass* type, int32_t offset)
{
    ScriptAddField(klass, name, ScriptTypeOf(type), kScriptFieldPublic, offset);
}
template<class T>
void AddReferenceField(ScriptClass* klass, const char* name, int32_t offset)
{
    AddReferenceField(klass, name, OrvexEngine::ScriptClassOf<T>(), offset);
}

// A scene reference kept private yet saved with the object (its SerializeField mark); the first
// field of a group names the group with its inspector heading.
void AddSavedField(ScriptClass* klass, const char* name, ScriptClass* type, int32_t offset, const char* header = nullptr);
} // namespace Game::tableparts
