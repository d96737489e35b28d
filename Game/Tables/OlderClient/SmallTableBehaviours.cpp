/*
 * Implements a few independent behaviours and registers their classes. The three cell labels share
 * one naming helper, which builds its text through CellName; they differ in whether the object is
 * renamed and whether a palette value follows. The link panel draws its controls afresh on each
 * GUI pass, and the notifier passes its position to a callback. The classes must be registered
 * before the script runtime can find them by name.
 */
#include "Game/Tables/OlderClient/SmallTableBehaviours.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/TablePeripheryLiterals.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Imgui/GUILayout.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace Game
{
namespace smalltablebehaviours
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TablePeriphery;

// Names the cell: its label (when it has one) and, unless told otherwise, its object.
void NameCell(api::MonoBehaviour& cell, api::UI::Text* label, int32_t index, bool renameObject)
{
    // One string serves both the label and the object, so the two names cannot differ.
    ScriptRef<ScriptString> name = ScriptStringNew(CellName(index).c_str());
    if (IsAlive(label))
        label->set_text(name.Get());
    if (renameObject)
        cell.get_gameObject()->set_name(name.Get());
}
} // namespace smalltablebehaviours

// The sign is kept: index -2 gives the prefix followed by "-2".
std::string CellName(int32_t index)
{
    return std::string(smalltablebehaviours::lit::kCellNamePrefix) + std::to_string(index);
}

void LinkPanel::OnGUI()
{
    Draw();
}

void LinkPanel::Draw()
{
    namespace api = OrvexEngine;
    namespace lit = smalltablebehaviours::lit;
    api::GUILayout::Label(ScriptStringNew(lit::kLinkTitle).Get());
    api::GUILayout::BeginHorizontal();
    api::GUILayout::Label(ScriptStringNew(lit::kLinkCaption).Get());
    // Button both draws the control and returns true on the pass in which it is clicked, so the
    // address opens once for a click.
    if (api::GUILayout::Button(ScriptStringNew(lit::kLinkAddress).Get()))
        api::Application::OpenURL(ScriptStringNew(lit::kLinkAddress).Get());
    // Closes the row opened above; the two calls must stay paired on every pass, whether or not
    // the button was clicked.
    api::GUILayout::EndHorizontal();
}

void PositionNotifier::Notify()
{
    // Calling an empty std::function throws, hence the test.
    if (callback)
        callback(target.Get(), get_transform()->get_position());
}

void IndexedLabel::SetIndex(int32_t index)
{
    smalltablebehaviours::NameCell(*this, label.Get(), index, true);
}

// Splits the wheel into six sectors. In each, one channel stays at 1, one at 0 and the third rises
// or falls with f, the position inside the sector. For t = 0.25 scaled is 1.5, so sector 1 with f
// = 0.5 gives (0.5, 1, 0).
OrvexEngine::Color IndexedLabel::HueColour(float t)
{
    const float scaled = std::clamp(t, 0.0f, 1.0f) * 6.0f;
    const float whole = std::floor(scaled);
    const float f = scaled - whole;
    // At t = 1 scaled is exactly 6; the remainder takes it back to sector 0 with f = 0, which is
    // red again. Without it the default branch would answer.
    switch (int32_t(whole) % 6)
    {
    case 0: return OrvexEngine::Color(1.0f, f, 0.0f, 1.0f);
    case 1: return OrvexEngine::Color(1.0f - f, 1.0f, 0.0f, 1.0f);
    case 2: return OrvexEngine::Color(0.0f, 1.0f, f, 1.0f);
    case 3: return OrvexEngine::Color(0.0f, 1.0f - f, 1.0f, 1.0f);
    case 4: return OrvexEngine::Color(f, 0.0f, 1.0f, 1.0f);
    default: return OrvexEngine::Color(1.0f, 0.0f, 1.0f - f, 1.0f);
    }
}

// The sign is dropped before the remainder, so the position is always 0, 1 or 2: index -4 becomes
// 4 and picks entry 1.
float PaletteIndexedLabel::PaletteValue(int32_t index)
{
    // In 64 bits: the absolute value of the smallest int32 does not fit in one.
    return smalltablebehaviours::lit::kValuePalette[std::llabs(int64_t(index)) % 3];
}

void PaletteIndexedLabel::SetIndex(int32_t index)
{
    smalltablebehaviours::NameCell(*this, label.Get(), index, true);
    // The fill bar is optional; without one the cell is still named.
    if (IsAlive(valueTarget.Get()))
        valueTarget->SetFill(PaletteValue(index));
}

void PlainIndexedLabel::SetIndex(int32_t index)
{
    // With false the object keeps its name and only the label changes.
    smalltablebehaviours::NameCell(*this, label.Get(), index, false);
}

void RegisterSmallTableBehaviourClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // LinkPanel stands for the whole group: it is registered first and the others follow in the
    // same call, so finding it means there is nothing left to do.
    if (ScriptClassFromName(image, "", "LinkPanel") != nullptr)
        return;
    const uint32_t pub = kScriptFieldPublic;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    const ScriptType text = ScriptTypeOf(api::ScriptClassOf<api::UI::Text>());

    ScriptClass* link = api::RegisterScriptClassOf<LinkPanel>(image, "", "LinkPanel", behaviour);
    ScriptAddVoidMethod<LinkPanel, &LinkPanel::OnGUI>(link, "OnGUI");

    ScriptClass* idle = api::RegisterScriptClassOf<IdleBehaviour>(image, "", "IdleBehaviour", behaviour);
    ScriptAddVoidMethod<IdleBehaviour, &IdleBehaviour::Start>(idle, "Start");
    ScriptAddVoidMethod<IdleBehaviour, &IdleBehaviour::Update>(idle, "Update");

    ScriptClass* notifier = api::RegisterScriptClassOf<PositionNotifier>(image, "", "PositionNotifier", behaviour);
    // Typed as the base object class, so the field can hold any script object. The callback beside
    // it is a C++ function and gets no field entry.
    ScriptAddField(notifier, "target", ScriptTypeOf(ScriptGetCorlibClasses().object), pub, ScriptFieldOffset(&PositionNotifier::target));
    ScriptAddVoidMethod<PositionNotifier, &PositionNotifier::Notify>(notifier, "Notify");

    ScriptClass* indexed = api::RegisterScriptClassOf<IndexedLabel>(image, "", "IndexedLabel", behaviour);
    ScriptAddField(indexed, "image", ScriptTypeOf(api::ScriptClassOf<api::UI::Image>()), pub, ScriptFieldOffset(&IndexedLabel::image));
    ScriptAddField(indexed, "label", text, pub, ScriptFieldOffset(&IndexedLabel::label));
    api::AddScriptMethod<&IndexedLabel::SetIndex>(indexed, "SetIndex");

    ScriptClass* palette = api::RegisterScriptClassOf<PaletteIndexedLabel>(image, "", "PaletteIndexedLabel", behaviour);
    ScriptAddField(palette, "label", text, pub, ScriptFieldOffset(&PaletteIndexedLabel::label));
    ScriptAddField(palette, "valueTarget", ScriptTypeOf(api::ScriptClassOf<FillBar>()), pub, ScriptFieldOffset(&PaletteIndexedLabel::valueTarget));
    api::AddScriptMethod<&PaletteIndexedLabel::SetIndex>(palette, "SetIndex");

    ScriptClass* plain = api::RegisterScriptClassOf<PlainIndexedLabel>(image, "", "PlainIndexedLabel", behaviour);
    ScriptAddField(plain, "label", text, pub, ScriptFieldOffset(&PlainIndexedLabel::label));
    api::AddScriptMethod<&PlainIndexedLabel::SetIndex>(plain, "SetIndex");
}
} // namespace Game
