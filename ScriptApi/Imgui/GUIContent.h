// GUIContent: what an immediate-mode control shows (a text, an image and a tooltip), with the
// process-wide shared contents: three temporaries that controls fill and use at once (never keep
// one; ClearTemporaries empties them at the end of every GUI pass) and `none`, which controls
// compare by identity to decide whether anything is to be drawn. Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/MarshalRefusal.h"
#include "ScriptApi/Rendering/Texture.h"

#include <cstdint>

namespace OrvexEngine
{
struct GUIContent : ScriptObject
{
    static constexpr MarshalRefusal kMarshalRefusal{ "m_Image", "GUIContent" };

    ScriptRef<ScriptString> m_Text;
    ScriptRef<Texture> m_Image;
    ScriptRef<ScriptString> m_Tooltip;

    // Empty text (never absent), no image, empty tooltip.
    static ScriptRef<GUIContent> New();
    static ScriptRef<GUIContent> New(ScriptString* text);
    static ScriptRef<GUIContent> New(ScriptString* text, Texture* image, ScriptString* tooltip);
    // A copy of the other's text, image and tooltip; null raises NullReferenceException.
    static ScriptRef<GUIContent> NewCopy(GUIContent* other);
    void Construct();

    static ScriptRef<GUIContent> get_none();
    // The text temporary with the text and an empty tooltip.
    static GUIContent* Temp(ScriptString* text);
    // The image temporary with the image and an empty tooltip.
    static GUIContent* Temp(Texture* image);
    // Text temporary: text absent, tooltip empty; image temporary: image none, tooltip empty;
    // text-and-image temporary: text absent, image none (its tooltip as it was).
    static void ClearTemporaries();
    static GUIContent* TextTemporary();
    static GUIContent* ImageTemporary();
    static GUIContent* TextImageTemporary();

    ScriptRef<ScriptString> get_text() { return m_Text; }
    void set_text(ScriptString* value) { m_Text = ScriptRef<ScriptString>(value); }
    ScriptRef<Texture> get_image() { return m_Image; }
    void set_image(Texture* value) { m_Image = ScriptRef<Texture>(value); }
    ScriptRef<ScriptString> get_tooltip() { return m_Tooltip; }
    void set_tooltip(ScriptString* value) { m_Tooltip = ScriptRef<ScriptString>(value); }
};

void RegisterGUIContentClass(ScriptImage* engineImage);
} // namespace OrvexEngine
