/*
 * Supplies the starting tint colours and trigger names, compares colour blocks, and describes both
 * types to the script runtime. The two are registered differently: ColorBlock as a value type
 * whose fields sit behind a box header, AnimationTriggers as a serializable class with a
 * constructor. Fields are registered under their current names with older names mapped onto them,
 * so renaming a field here calls for another former-name entry.
 */
#include "UI/Core/ColorBlock.h"

#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/EventSystem/UIClassRegistration.h"

namespace OrvexEngine::UI
{
ColorBlock ColorBlock::get_defaultColorBlock()
{
    // The two floats have no initialisers, so this local starts with them indeterminate. A field
    // added to the struct needs an assignment here too.
    ColorBlock block;
    block.m_NormalColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    block.m_HighlightedColor = Color(245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f);
    block.m_PressedColor = Color(200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1.0f);
    block.m_DisabledColor = Color(200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 128.0f / 255.0f);
    block.m_ColorMultiplier = 1.0f;
    block.m_FadeDuration = 0.1f;
    return block;
}

bool ColorBlock::Equals(const ColorBlock& other) const
{
    return m_NormalColor == other.m_NormalColor && m_HighlightedColor == other.m_HighlightedColor && m_PressedColor == other.m_PressedColor &&
           m_DisabledColor == other.m_DisabledColor && m_ColorMultiplier == other.m_ColorMultiplier && m_FadeDuration == other.m_FadeDuration;
}

bool ColorBlock::Equals(const ScriptObject* other) const
{
    // A null result means the object is not exactly a boxed ColorBlock; the && below keeps it from
    // being dereferenced.
    const ColorBlock* block = UnboxedExactly<ColorBlock>(other);
    return block != nullptr && Equals(*block);
}

void AnimationTriggers::Construct()
{
    m_NormalTrigger = ScriptStringNew("Normal");
    m_HighlightedTrigger = ScriptStringNew("Highlighted");
    m_PressedTrigger = ScriptStringNew("Pressed");
    m_DisabledTrigger = ScriptStringNew("Disabled");
}

// Allocation and naming are separate steps, so Construct runs before the reference is handed out.
// The same Construct is registered as the class's constructor below, which keeps both ways of
// creating one in step.
ScriptRef<AnimationTriggers> AnimationTriggers::New()
{
    ScriptRef<AnimationTriggers> triggers = NewScriptObject<AnimationTriggers>();
    triggers->Construct();
    return triggers;
}

void RegisterColorBlockClasses()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage stored = FieldStorage::kSerialized;
    const ScriptType color = ScriptTypeOf(ScriptClassOf<Color>());
    const ScriptType single = ScriptTypeOf(ScriptGetCorlibClasses().single);
    // A value record: its fields after the 16-byte box header.
    ScriptClass* block = RegisterScriptValueTypeOf<ColorBlock>(GetUIScriptImage(), ns, "ColorBlock");
    block->typeFlags |= kScriptTypeAttrSerializable;
    // Offsets count from the start of the boxed object. m_NormalColor is the first member, at 0 in
    // the struct, so it is registered at 16 + 0 = 16.
    AddUIField(block, "m_NormalColor", color, stored, 16 + MemberOffset(&ColorBlock::m_NormalColor));
    AddUIField(block, "m_HighlightedColor", color, stored, 16 + MemberOffset(&ColorBlock::m_HighlightedColor));
    AddUIField(block, "m_PressedColor", color, stored, 16 + MemberOffset(&ColorBlock::m_PressedColor));
    AddUIField(block, "m_DisabledColor", color, stored, 16 + MemberOffset(&ColorBlock::m_DisabledColor));
    // The range from 1 to 5 belongs to the field's description; set_colorMultiplier stores its
    // argument without clamping.
    AddFieldRange(AddUIField(block, "m_ColorMultiplier", single, stored, 16 + MemberOffset(&ColorBlock::m_ColorMultiplier)), 1.0f, 5.0f);
    AddUIField(block, "m_FadeDuration", single, stored, 16 + MemberOffset(&ColorBlock::m_FadeDuration));
    RegisterFormerFieldName(block, "normalColor", "m_NormalColor");
    RegisterFormerFieldName(block, "highlightedColor", "m_HighlightedColor");
    // A second old name for one field: a value stored as either highlightedColor or
    // m_SelectedColor is mapped to m_HighlightedColor.
    RegisterFormerFieldName(block, "m_SelectedColor", "m_HighlightedColor");
    RegisterFormerFieldName(block, "pressedColor", "m_PressedColor");
    RegisterFormerFieldName(block, "disabledColor", "m_DisabledColor");
    RegisterFormerFieldName(block, "fadeDuration", "m_FadeDuration");

    ScriptClass* triggers = RegisterSerializableUIClass<AnimationTriggers>(ns, "AnimationTriggers");
    const ScriptType text = ScriptTypeOf(ScriptGetCorlibClasses().string);
    AddUIField(triggers, "m_NormalTrigger", &AnimationTriggers::m_NormalTrigger, stored, text);
    AddUIField(triggers, "m_HighlightedTrigger", &AnimationTriggers::m_HighlightedTrigger, stored, text);
    AddUIField(triggers, "m_PressedTrigger", &AnimationTriggers::m_PressedTrigger, stored, text);
    AddUIField(triggers, "m_DisabledTrigger", &AnimationTriggers::m_DisabledTrigger, stored, text);
    RegisterFormerFieldName(triggers, "normalTrigger", "m_NormalTrigger");
    RegisterFormerFieldName(triggers, "highlightedTrigger", "m_HighlightedTrigger");
    RegisterFormerFieldName(triggers, "m_SelectedTrigger", "m_HighlightedTrigger");
    RegisterFormerFieldName(triggers, "pressedTrigger", "m_PressedTrigger");
    RegisterFormerFieldName(triggers, "disabledTrigger", "m_DisabledTrigger");
    AddConstructor<AnimationTriggers, &AnimationTriggers::Construct>(triggers);
}
} // namespace OrvexEngine::UI
