/*
 * Turns a constant table with one row per skin slot into the styles of a GUISkin script object.
 * FillContentGameSkin first binds the behaviour to the script class, since the instance it writes
 * to is then taken from that behaviour. It sets the font and the custom styles, has the skin build
 * its style cache, and finally walks the table, fetching each slot's style and setting it in
 * place. No textures are assigned.
 */
#include "Tools/ContentBuilder/ContentGUISkin.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/TextRendering/Font.h"
#include "ScriptApi/Imgui/GUISkin.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Input/RectTransform.h"

namespace contentguiskin_detail
{
namespace api = OrvexEngine;

// One style's settings: offsets (left, right, top, bottom), alignment (0 upper left ... 8 lower
// right), word wrap, clipping (1 clip), fixed sizes, and whether it stretches across.
struct SkinStyle
{
    api::GUISkinSlot slot;
    int32_t padding[4];
    int32_t margin[4];
    // Counts along rows of three: 1 is upper centre (box, window), 4 is the middle of the
    // rectangle (button).
    int32_t alignment;
    bool wordWrap;
    int32_t clipping;
    // A 0 fixes no size on that axis: the horizontal slider is 12 high and free in width.
    float fixedWidth, fixedHeight;
    bool stretchWidth;
};

// Text colours of every state: light grey, white while hovered, pressed or focused.
constexpr float kNormalText[4] = { 0.9f, 0.9f, 0.9f, 1.0f };
constexpr float kBrightText[4] = { 1.0f, 1.0f, 1.0f, 1.0f };

using S = api::GUISkinSlot;
// Rows are matched by their slot, so their order is free. The vertical controls are the horizontal
// ones with the axes swapped, and the pairs should change together: both scrollbars are 15 thick
// with a thumb of 13, and the margin of 1 is on top for the horizontal one, on the left for the
// vertical.
const SkinStyle kSkinStyles[] = {
    { S::Box, { 4, 4, 4, 4 }, { 4, 4, 4, 4 }, 1, false, 0, 0, 0, true },
    { S::Button, { 6, 6, 3, 3 }, { 4, 4, 4, 4 }, 4, false, 0, 0, 0, true },
    { S::Toggle, { 15, 0, 3, 0 }, { 4, 4, 4, 4 }, 0, false, 0, 0, 0, true },
    { S::Label, { 2, 2, 3, 3 }, { 4, 4, 4, 4 }, 0, true, 0, 0, 0, true },
    { S::TextField, { 3, 3, 3, 3 }, { 4, 4, 4, 4 }, 0, false, 1, 0, 0, true },
    { S::TextArea, { 3, 3, 3, 3 }, { 4, 4, 4, 4 }, 0, true, 1, 0, 0, true },
    { S::Window, { 8, 8, 20, 8 }, { 0, 0, 0, 0 }, 1, false, 0, 0, 0, true },
    { S::HorizontalSlider, { 0, 0, 0, 0 }, { 4, 4, 4, 4 }, 0, false, 0, 0, 12, true },
    { S::HorizontalSliderThumb, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0, false, 0, 10, 12, false },
    { S::VerticalSlider, { 0, 0, 0, 0 }, { 4, 4, 4, 4 }, 0, false, 0, 12, 0, false },
    { S::VerticalSliderThumb, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0, false, 0, 12, 10, false },
    { S::HorizontalScrollbar, { 0, 0, 0, 0 }, { 4, 4, 1, 4 }, 0, false, 0, 0, 15, true },
    { S::HorizontalScrollbarThumb, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0, false, 0, 0, 13, false },
    { S::HorizontalScrollbarLeftButton, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0, false, 0, 0, 0, false },
    { S::HorizontalScrollbarRightButton, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0, false, 0, 0, 0, false },
    { S::VerticalScrollbar, { 0, 0, 0, 0 }, { 1, 4, 4, 4 }, 0, false, 0, 15, 0, false },
    { S::VerticalScrollbarThumb, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0, false, 0, 13, 0, false },
    { S::VerticalScrollbarUpButton, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0, false, 0, 0, 0, false },
    { S::VerticalScrollbarDownButton, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0, false, 0, 0, 0, false },
    { S::ScrollView, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0, false, 0, 0, 0, true },
};
// This compares counts only, so the rows must also name distinct slots.
static_assert(sizeof(kSkinStyles) / sizeof(kSkinStyles[0]) == api::kGUISkinSlotCount, "every slot is set");

// Values run left, right, top, bottom: { 4, 4, 1, 4 } gives a top of 1. The array reference
// accepts exactly four.
void SetOffset(api::RectOffset* offset, const int32_t (&values)[4])
{
    offset->set_left(values[0]);
    offset->set_right(values[1]);
    offset->set_top(values[2]);
    offset->set_bottom(values[3]);
}
} // namespace contentguiskin_detail

// The error pointer must not be null, as both failures write through it. A null font leaves the
// skin's font untouched. When the instance is missing, the behaviour already carries its new name
// and class.
bool FillContentGameSkin(MonoBehaviour& behaviour, Font* font, std::string* error)
{
    using namespace contentguiskin_detail;
    ScriptClass* klass = FindScriptingClassInAssemblies(kContentGUISkinScriptAssembly, kContentGUISkinScriptNamespace, kContentGUISkinScriptClass);
    if (klass == nullptr)
    {
        *error = "no script class GUISkin in the engine's assembly";
        return false;
    }
    behaviour.SetName(kContentGameSkinName);
    behaviour.SetScriptClass(klass);
    // The cast is unchecked and relies on the class bound just above; a null instance stays null
    // through it.
    auto* skin = static_cast<api::GUISkin*>(behaviour.GetInstance());
    if (skin == nullptr)
    {
        *error = "the built-in GUI skin has no script instance";
        return false;
    }
    if (font != nullptr)
        skin->m_Font = ScriptRef<api::Font>(static_cast<api::Font*>(GetOrCreateScriptingWrapper(font)));
    // The style table names the twenty styles; the custom styles are none.
    skin->m_CustomStyles = ScriptArrayNew(api::ScriptClassOf<api::GUIStyle>(), 0);
    skin->BuildStyleCache();
    const api::Color normal(kNormalText[0], kNormalText[1], kNormalText[2], kNormalText[3]);
    const api::Color bright(kBrightText[0], kBrightText[1], kBrightText[2], kBrightText[3]);
    for (const SkinStyle& s : kSkinStyles)
    {
        // The setters act on the style the skin refers to, so nothing is stored back afterwards.
        ScriptRef<api::GUIStyle> style = skin->GetSlot(s.slot);
        SetOffset(style->get_padding().Get(), s.padding);
        SetOffset(style->get_margin().Get(), s.margin);
        style->set_alignment(s.alignment);
        style->set_wordWrap(s.wordWrap);
        style->set_clipping(s.clipping);
        style->set_fixedWidth(s.fixedWidth);
        style->set_fixedHeight(s.fixedHeight);
        style->set_stretchWidth(s.stretchWidth);
        style->set_stretchHeight(false);
        // The eight states form two groups of four, each led by its resting state: 0 and 4 get the
        // grey, 1 to 3 and 5 to 7 the white.
        for (int32_t state = 0; state < 8; ++state)
            style->GetState(state)->set_textColor(state == 0 || state == 4 ? normal : bright);
    }
    return true;
}
