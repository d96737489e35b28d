#include "UI/Controls/Controls.h"

#include "UI/Graphics/Text.h"
#include "UI/Helpers/SetPropertyUtility.h"

namespace OrvexEngine::UI
{
// ---- ScrollRect -------------------------------------------------------------------------------------

void ScrollRect::Construct()
{
    m_Horizontal = true;
    m_Vertical = true;
    m_MovementType = MovementType::Elastic;
}

// ---- InputField -------------------------------------------------------------------------------------

void InputField::set_textComponent(Text* value)
{
    if (!SetPropertyUtility::SetClass(m_TextComponent, value) || value == nullptr)
        return;
    value->set_text(m_Text.Get());
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterControlClasses()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage stored = FieldStorage::kSerialized;
    const ScriptType int32 = ScriptTypeOf(ScriptGetCorlibClasses().int32);
    const ScriptType rectType = ScriptTypeOf(ScriptClassOf<RectTransform>());
    ScriptClass* selectable = ScriptClassOf<Selectable>();

    RegisterToggleClasses();
    RegisterSliderClass();
    RegisterScrollbarClass();

    ScriptClass* scrollRect = RegisterUIClass<ScrollRect>(ns, "ScrollRect", ScriptClassOf<UIBehaviour>());
    const ScriptType scrollbarType = ScriptTypeOf(ScriptClassOf<Scrollbar>());
    AddUIField(scrollRect, "m_Content", &ScrollRect::m_Content, stored, rectType);
    AddUIField(scrollRect, "m_Horizontal", &ScrollRect::m_Horizontal, stored);
    AddUIField(scrollRect, "m_Vertical", &ScrollRect::m_Vertical, stored);
    AddUIField(scrollRect, "m_MovementType", &ScrollRect::m_MovementType, stored, int32);
    AddUIField(scrollRect, "m_Viewport", &ScrollRect::m_Viewport, stored, rectType);
    AddUIField(scrollRect, "m_HorizontalScrollbar", &ScrollRect::m_HorizontalScrollbar, stored, scrollbarType);
    AddUIField(scrollRect, "m_VerticalScrollbar", &ScrollRect::m_VerticalScrollbar, stored, scrollbarType);
    AddUIField(scrollRect, "m_HorizontalScrollbarVisibility", &ScrollRect::m_HorizontalScrollbarVisibility, stored, int32);
    AddUIField(scrollRect, "m_VerticalScrollbarVisibility", &ScrollRect::m_VerticalScrollbarVisibility, stored, int32);
    AddUIField(scrollRect, "m_HorizontalScrollbarSpacing", &ScrollRect::m_HorizontalScrollbarSpacing, stored);
    AddUIField(scrollRect, "m_VerticalScrollbarSpacing", &ScrollRect::m_VerticalScrollbarSpacing, stored);
    AddConstructor<ScrollRect, &ScrollRect::Construct>(scrollRect);

    ScriptClass* input = RegisterUIClass<InputField>(ns, "InputField", selectable);
    AddUIField(input, "m_TextComponent", &InputField::m_TextComponent, stored, ScriptTypeOf(ScriptClassOf<Text>()));
    AddUIField(input, "m_Placeholder", &InputField::m_Placeholder, stored, ScriptTypeOf(ScriptClassOf<Graphic>()));
    AddUIField(input, "m_Text", &InputField::m_Text, stored, ScriptTypeOf(ScriptGetCorlibClasses().string));
}
} // namespace OrvexEngine::UI
