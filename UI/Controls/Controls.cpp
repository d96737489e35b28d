#include "UI/Controls/Controls.h"

#include "UI/Graphics/Text.h"
#include "UI/Helpers/SetPropertyUtility.h"

namespace OrvexEngine::UI
{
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
    ScriptClass* selectable = ScriptClassOf<Selectable>();

    RegisterToggleClasses();
    RegisterSliderClass();
    RegisterScrollbarClass();
    RegisterScrollRectClass();

    ScriptClass* input = RegisterUIClass<InputField>(ns, "InputField", selectable);
    AddUIField(input, "m_TextComponent", &InputField::m_TextComponent, stored, ScriptTypeOf(ScriptClassOf<Text>()));
    AddUIField(input, "m_Placeholder", &InputField::m_Placeholder, stored, ScriptTypeOf(ScriptClassOf<Graphic>()));
    AddUIField(input, "m_Text", &InputField::m_Text, stored, ScriptTypeOf(ScriptGetCorlibClasses().string));
}
} // namespace OrvexEngine::UI
