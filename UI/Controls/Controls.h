// The canvas controls, each in its own header: the selectable ones (toggle and toggle group,
// slider, scrollbar) and the scroll view; and, as far as the default controls use it, InputField
// (its text component and placeholder). Main thread.
#pragma once

#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Scrollbar.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"

namespace OrvexEngine::UI
{
struct Text;

struct InputField : Selectable
{
    using Ops = SelectableOps;

    // Stored.
    ScriptRef<Text> m_TextComponent;
    ScriptRef<Graphic> m_Placeholder;
    ScriptRef<ScriptString> m_Text;

    ScriptRef<Text> get_textComponent() const { return m_TextComponent; }
    // A new text component shows the field's text.
    void set_textComponent(Text* value);
    ScriptRef<Graphic> get_placeholder() const { return m_Placeholder; }
    void set_placeholder(Graphic* value) { m_Placeholder = ScriptRef<Graphic>(value); }
};

void RegisterControlClasses();
} // namespace OrvexEngine::UI
