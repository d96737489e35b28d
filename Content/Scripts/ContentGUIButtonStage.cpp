// The immediate-mode GUI stage: a game script drawing with the GUI as OnGUI code does. At its
// first OnGUI it makes a 1 x 1 texture of the button's colour and a style whose normal state
// shows it; every OnGUI then draws a GUI.Button of that style at the stage's left and top fields,
// counting its clicks. With a clip width the button lies in a group of that size at the screen's
// corner and shows a white caption.
#include "Content/Scripts/ContentScripts.h"

#include "Platform/GameKits/Common/KitScripts.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUI.h"
#include "ScriptApi/Imgui/GUIContent.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/EventSystem/UIClassRegistration.h"

namespace contentguibuttonstage_detail
{
namespace api = OrvexEngine;

ContentGUIButtonState s_GUIButtonState;
ScriptClass* s_GUIButtonStageClass = nullptr;

struct GUIButtonStage : api::MonoBehaviour
{
    // The button's upper left corner in GUI pixels from the screen's upper left corner.
    float left = 0.0f, top = 0.0f;
    // The group around the button; 0 wide: none.
    float clipWidth = 0.0f, clipHeight = 0.0f;
    ScriptRef<api::GUIStyle> style;

    void OnGUI()
    {
        if (!style)
        {
            ScriptRef<api::Texture2D> texture = api::Texture2D::New(1, 1);
            texture->SetPixel(0, 0, api::Color(kContentGUIButtonColour[0], kContentGUIButtonColour[1], kContentGUIButtonColour[2], kContentGUIButtonColour[3]));
            texture->Apply();
            style = api::GUIStyle::New();
            style->get_normal()->set_background(texture.Get());
            style->get_normal()->set_textColor(api::Color(1.0f, 1.0f, 1.0f, 1.0f));
            style->set_fontSize(kContentGUIClipCaptionSize);
        }
        if (api::Event::get_current()->get_type() == api::EventType::Repaint)
            ++s_GUIButtonState.repaints;
        const bool grouped = clipWidth > 0.0f;
        if (grouped)
            api::GUI::BeginGroup(api::Rect(0.0f, 0.0f, clipWidth, clipHeight), api::GUIContent::get_none().Get(), api::GUIStyle::get_none().Get());
        ScriptRef<ScriptString> caption = ScriptStringNew(grouped ? kContentGUIClipCaption : "");
        api::GUIContent* content = grouped ? api::GUIContent::Temp(caption.Get()) : api::GUIContent::get_none().Get();
        if (api::GUI::Button(api::Rect(left, top, kContentGUIButtonSize, kContentGUIButtonSize), content, style.Get()))
        {
            ++s_GUIButtonState.clicks;
            s_GUIButtonState.lastClickFrame = api::Time::get_frameCount();
        }
        if (grouped)
            api::GUI::EndGroup();
    }
};
} // namespace contentguibuttonstage_detail

void RegisterContentGUIButtonStageClass(ScriptImage* image)
{
    using namespace contentguibuttonstage_detail;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    // A program without the script-side engine API runs no game script of it.
    if (behaviour == nullptr || s_GUIButtonStageClass != nullptr)
        return;
    s_GUIButtonStageClass = api::RegisterScriptClassOf<GUIButtonStage>(image, kFrameCounterNamespace, kContentGUIButtonStageClassName, behaviour);
    api::EventSystems::AddMessage<GUIButtonStage, &GUIButtonStage::OnGUI>(s_GUIButtonStageClass, "OnGUI");
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptAddField(s_GUIButtonStageClass, kContentGUIButtonLeftField, ScriptTypeOf(c.single), kScriptFieldPublic, GameKits::ScriptFieldOffset(&GUIButtonStage::left));
    ScriptAddField(s_GUIButtonStageClass, kContentGUIButtonTopField, ScriptTypeOf(c.single), kScriptFieldPublic, GameKits::ScriptFieldOffset(&GUIButtonStage::top));
    ScriptAddField(s_GUIButtonStageClass, kContentGUIButtonClipWidthField, ScriptTypeOf(c.single), kScriptFieldPublic,
                   GameKits::ScriptFieldOffset(&GUIButtonStage::clipWidth));
    ScriptAddField(s_GUIButtonStageClass, kContentGUIButtonClipHeightField, ScriptTypeOf(c.single), kScriptFieldPublic,
                   GameKits::ScriptFieldOffset(&GUIButtonStage::clipHeight));
}

ContentGUIButtonState GetContentGUIButtonState() { return contentguibuttonstage_detail::s_GUIButtonState; }
