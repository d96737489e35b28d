/*
 * Turns the image, text, rawimage and layout lines of a content description into canvas UI
 * objects. A line's word picks the kind, its key=value pairs are parsed into a
 * SceneObjectDescription, and a check then finds what is still lacking. From the filled
 * description come the script class names the object uses, a generated sprite for an image, and at
 * last the components on a GameObject. Nothing is kept between calls: the description carries all
 * the state, so parsing and checking have to come before building, which tests no ranges again.
 */
#include "Tools/ContentBuilder/ContentCanvasGraphics.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptApi/Core/ScriptText.h"
#include "Tools/ContentBuilder/ContentText.h"
#include "UI/EventSystem/UIClassRegistration.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/MeshEffects.h"
#include "UI/Graphics/Text.h"
#include "UI/Layout/LayoutGroup.h"

#include <cmath>

// The check below uses this to pass over objects of other kinds. A new graphic kind has to be
// added here, to the word parser, to the class names and to the branches of
// AddContentCanvasGraphic together.
bool IsContentCanvasGraphicKind(SceneObjectDescription::Kind kind)
{
    return kind == SceneObjectDescription::kCanvasImage || kind == SceneObjectDescription::kCanvasText ||
           kind == SceneObjectDescription::kCanvasRawImage || kind == SceneObjectDescription::kCanvasLayout;
}

// An unknown word returns false and leaves kind as the caller had it.
bool ParseContentCanvasGraphicKind(const std::string& word, SceneObjectDescription::Kind& kind)
{
    if (word == "image")
        kind = SceneObjectDescription::kCanvasImage;
    else if (word == "text")
        kind = SceneObjectDescription::kCanvasText;
    else if (word == "rawimage")
        kind = SceneObjectDescription::kCanvasRawImage;
    else if (word == "layout")
        kind = SceneObjectDescription::kCanvasLayout;
    else
        return false;
    return true;
}

// Raw images can carry a mask that cuts their children, and layouts stack theirs; images and texts
// are leaves.
bool ContentCanvasGraphicHoldsChildren(SceneObjectDescription::Kind kind)
{
    return kind == SceneObjectDescription::kCanvasRawImage || kind == SceneObjectDescription::kCanvasLayout;
}

// False means either that this kind does not take the key or that the value is refused; the caller
// cannot tell which from the result. Some branches parse straight into the object, so a number out
// of range may already be stored when false comes back, and the description should be used only
// after true.
bool ParseContentCanvasGraphicProperty(SceneObjectDescription& object, const std::string& key, const std::string& value,
                                       bool (*parseColour)(const std::string&, ColorRGBA&))
{
    if (object.kind == SceneObjectDescription::kCanvasRawImage && key == "mask")
    {
        // All three flags are written on each call, so a later mask replaces an earlier one and
        // the two mask kinds are never both set. "shown" gives a mask with its graphic, "hidden" a
        // mask without it, "rect" only the rect mask, and any other word clears all three and is
        // refused.
        object.showMaskGraphic = value == "shown";
        object.canvasRectMask = value == "rect";
        object.canvasMask = value == "shown" || value == "hidden";
        return object.canvasMask || object.canvasRectMask;
    }
    // Both bounds are written as conditions that must hold, so a NaN is refused too, as every
    // comparison with it is false.
    if (object.kind == SceneObjectDescription::kCanvasLayout && key == "spacing")
        return contenttext::ParseFloat(value, object.layoutSpacing) && object.layoutSpacing >= 0.0f && object.layoutSpacing <= 10000.0f;
    // Whole pixels: the group keeps its padding as integers.
    if (object.kind == SceneObjectDescription::kCanvasLayout && key == "padding")
        return contenttext::ParseFloat(value, object.layoutPadding) && object.layoutPadding >= 0.0f && object.layoutPadding <= 10000.0f &&
               object.layoutPadding == std::floor(object.layoutPadding);
    // The flag takes the parser's result, so a colour that does not parse also leaves the object
    // marked as having none.
    if (object.kind == SceneObjectDescription::kCanvasImage && key == "centre")
        return object.hasCentreColour = parseColour(value, object.centreColour);
    // Zero is a real fill, not a missing one: the builder treats any value from 0 up as a filled
    // image and a negative one as no fill asked for.
    if (object.kind == SceneObjectDescription::kCanvasImage && key == "fill")
        return contenttext::ParseFloat(value, object.imageFill) && object.imageFill >= 0.0f && object.imageFill <= 1.0f;
    // The keys from here on belong to texts alone.
    if (object.kind != SceneObjectDescription::kCanvasText)
        return false;
    if (key == "outline")
        return object.textOutline = parseColour(value, object.outlineColour);
    // The words of a line end at blanks, so a text has none; printable ASCII is its own UTF-16.
    if (key == "text" && !value.empty())
    {
        // The two tests cover both signednesses of char: a byte above 127 is negative where char
        // is signed and caught by the first, and large where it is unsigned and caught by the
        // second. An empty value skips this block and ends at the final false.
        for (char c : value)
            if (c <= ' ' || c >= 127)
                return false;
        object.canvasText = value;
        return true;
    }
    if (key == "size")
    {
        // Parsed into a local, so a refused size leaves glyphSize alone. 12 is stored as 12, while
        // 12.5 differs from its floor of 12 and is refused. The lower bound of 1 keeps 0 free to
        // mean that no size was given.
        float size = 0.0f;
        if (!contenttext::ParseFloat(value, size) || size < 1.0f || size > 500.0f || size != std::floor(size))
            return false;
        object.glyphSize = static_cast<int32_t>(size);
        return true;
    }
    return false;
}

// An empty result means nothing is missing, which is also the answer for kinds that are not canvas
// graphics. Run it once all of a line's properties are parsed, since it looks for values still
// unset.
std::string CheckContentCanvasGraphic(const SceneObjectDescription& object)
{
    if (!IsContentCanvasGraphicKind(object.kind))
        return std::string();
    const char* word = object.kind == SceneObjectDescription::kCanvasImage      ? "an image"
                       : object.kind == SceneObjectDescription::kCanvasText     ? "a text"
                       : object.kind == SceneObjectDescription::kCanvasRawImage ? "a raw image"
                                                                                : "a layout";
    if (object.canvasRect[2] <= 0.0f)
        return std::string(word) + " needs rect=<x>,<y>,<width>,<height>";
    if (object.kind == SceneObjectDescription::kCanvasText && (object.canvasText.empty() || object.glyphSize == 0))
        return "a text needs text=<characters> and size=<pixels>";
    return std::string();
}

// These names have to agree with the classes AddContentCanvasGraphic attaches, which it spells
// without the namespace. Other kinds give an empty string.
std::string ContentCanvasGraphicScriptClass(SceneObjectDescription::Kind kind)
{
    if (kind == SceneObjectDescription::kCanvasImage)
        return "OrvexEngine.UI.Image";
    if (kind == SceneObjectDescription::kCanvasText)
        return "OrvexEngine.UI.Text";
    if (kind == SceneObjectDescription::kCanvasRawImage)
        return "OrvexEngine.UI.RawImage";
    if (kind == SceneObjectDescription::kCanvasLayout)
        return "OrvexEngine.UI.VerticalLayoutGroup";
    return std::string();
}

// The second behaviour on the same object, if it has one. One name is enough because a text has
// only its outline and the parser never sets both mask flags.
std::string ContentCanvasGraphicCompanionScriptClass(const SceneObjectDescription& object)
{
    if (object.kind == SceneObjectDescription::kCanvasText && object.textOutline)
        return "OrvexEngine.UI.Outline";
    if (object.kind == SceneObjectDescription::kCanvasRawImage && object.canvasMask)
        return "OrvexEngine.UI.Mask";
    if (object.kind == SceneObjectDescription::kCanvasRawImage && object.canvasRectMask)
        return "OrvexEngine.UI.RectMask2D";
    return std::string();
}

// Makes the sprite an image is drawn with, a square texture with a frame in the object's colour
// round a centre in the centre colour. Both objects are appended to out, texture first, and the
// returned pointer is that same last entry, not another object. Null comes back for other kinds
// and when the texture cannot be set up, and out is then unchanged.
Sprite* MakeContentCanvasImageSprite(const SceneObjectDescription& object, std::vector<Object*>& out)
{
    if (object.kind != SceneObjectDescription::kCanvasImage)
        return nullptr;
    const int side = kContentCanvasImageTexels, border = kContentCanvasImageBorder;
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->ResetToDefaults();
    texture->SetName(object.name.c_str());
    if (!texture->InitTexture(side, side, kTexFormatRGBA32, 0))
    {
        // The texture is not in out yet, so it has to be freed here or nothing would hold it.
        Object::DestroyAndFree(texture);
        return nullptr;
    }
    std::vector<Color32> pixels(static_cast<size_t>(side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // With a side of 8 and a border of 2, say, columns and rows 0, 1, 6 and 7 are frame,
            // leaving a centre of 4 x 4 texels.
            const bool frame = x < border || y < border || x >= side - border || y >= side - border;
            pixels[static_cast<size_t>(y * side + x)] = ToColor32(frame ? object.colour : object.centreColour);
        }
    texture->SetPixels32(0, pixels.data(), pixels.size());
    // Point sampling keeps the frame's edge sharp wherever the slices stretch the centre.
    texture->GetSettingsForWrite().m_FilterMode = 0;
    texture->GetSettingsForWrite().m_WrapMode = 1;
    out.push_back(texture);
    Sprite* sprite = Object::Produce<Sprite>();
    sprite->ResetToDefaults();
    sprite->SetName(object.name.c_str());
    // The sprite's border is the same width as the painted frame, so the slices are cut exactly
    // where the colour changes. With different widths, part of the frame would stretch with the
    // centre.
    const float b = static_cast<float>(border);
    sprite->Initialize(texture, Rectf(0.0f, 0.0f, static_cast<float>(side), static_cast<float>(side)), Vector2f(0.5f, 0.5f), 0, 0u,
                       Vector4f(b, b, b, b), false, 100.0f, -1.0f, nullptr);
    out.push_back(sprite);
    return sprite;
}

namespace contentcanvasgraphics_detail
{
// Adds the canvas UI library's behaviour of the class to the object (appended to components)
// and hands back its instance. False with the reason when the class is missing or its instance
// cannot be made; true with a null instance when the object refused the component (the caller
// names the object whose components could not be added).
bool AddLibraryBehaviour(GameObject& go, const char* className, const std::string& objectName, std::vector<Component*>& components,
                         ScriptObject*& instance, std::string* error)
{
    // Callers reuse one variable for the graphic and then its companion, so it is cleared first;
    // otherwise the earlier behaviour could be taken for the new one and cast to the wrong class.
    instance = nullptr;
    // Looked up before anything is added, so a missing class leaves the object and the list as
    // they were.
    ScriptClass* klass = FindScriptingClassInAssemblies(OrvexEngine::EventSystems::kUIAssemblyName, "OrvexEngine.UI", className);
    if (klass == nullptr)
        return contenttext::Fail(error, std::string("no script class OrvexEngine.UI.") + className + " in " + OrvexEngine::EventSystems::kUIAssemblyName);
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(go, MonoBehaviour::GetTypeStatic()));
    // Pushed even when null: the null entry in the list is what tells the caller that a component
    // was refused, as the result is still true.
    components.push_back(behaviour);
    if (behaviour == nullptr)
        return true;
    // The class has to be set before the instance is asked for, since it decides what is made.
    behaviour->SetScriptClass(klass);
    instance = behaviour->GetInstance();
    if (instance == nullptr)
        return contenttext::Fail(error, std::string("cannot make the ") + className + " of " + objectName);
    return true;
}
} // namespace contentcanvasgraphics_detail

// Expects a graphic kind whose properties passed the parser and the check, on an object whose
// transform is already a RectTransform, as the cast below does not test it. Components are
// appended in the order they are added: renderer, graphic, then outline or mask. True can still
// come with a null entry in components.
bool AddContentCanvasGraphic(GameObject& go, const SceneObjectDescription& object, Sprite* sprite, Font* font, std::vector<Component*>& components,
                             std::string* error)
{
    using namespace contentcanvasgraphics_detail;
    namespace ui = OrvexEngine::UI;
    // Sized and placed as a quad line's rect: on its parent's centre, its pivot in its own centre.
    RectTransform& rect = static_cast<RectTransform&>(go.GetTransform());
    rect.SetSizeDelta(Vector2f(object.canvasRect[2], object.canvasRect[3]));
    // The description gives the lower left corner, the transform wants the centre. A rect of
    // 10,5,40,20 gets the size 40 x 20 and the position 10 + 20, 5 + 10, that is 30,15.
    rect.SetAnchoredPosition(Vector2f(object.canvasRect[0] + object.canvasRect[2] * 0.5f, object.canvasRect[1] + object.canvasRect[3] * 0.5f));
    ScriptObject* instance = nullptr;
    // A layout draws nothing itself, so it returns before the renderer is added.
    if (object.kind == SceneObjectDescription::kCanvasLayout)
    {
        if (!AddLibraryBehaviour(go, "VerticalLayoutGroup", object.name, components, instance, error))
            return false;
        if (instance == nullptr)
            return true;
        // The children's widths are the group's to set and fill its inner width; their heights
        // stay their own, stacked from the top without stretching.
        ui::VerticalLayoutGroup* group = static_cast<ui::VerticalLayoutGroup*>(instance);
        group->m_ChildControlWidth = true;
        group->m_ChildForceExpandWidth = true;
        group->m_ChildControlHeight = false;
        group->m_ChildForceExpandHeight = false;
        group->m_ChildAlignment = OrvexEngine::TextAnchor::UpperLeft;
        group->m_Spacing = object.layoutSpacing;
        // The cast loses nothing, as the parser takes only whole paddings; the one value serves
        // all four sides.
        const int32_t padding = static_cast<int32_t>(object.layoutPadding);
        group->m_Padding = OrvexEngine::RectOffset::New(padding, padding, padding, padding);
        return true;
    }
    // The graphic draws through the renderer, which the content has to carry first.
    components.push_back(AddComponent(go, UI::CanvasRenderer::GetTypeStatic()));
    // Any kind that is not an image or a text is named RawImage here, so a new kind needs its own
    // case before this point.
    const char* name = object.kind == SceneObjectDescription::kCanvasImage  ? "Image"
                       : object.kind == SceneObjectDescription::kCanvasText ? "Text"
                                                                            : "RawImage";
    if (!AddLibraryBehaviour(go, name, object.name, components, instance, error))
        return false;
    if (instance == nullptr)
        return true;
    // The stored fields, set as loading would set them (no setter marks anything dirty here).
    if (object.kind == SceneObjectDescription::kCanvasImage)
    {
        ui::Image* graphic = static_cast<ui::Image*>(instance);
        if (sprite != nullptr)
            graphic->m_Sprite = ScriptRef<OrvexEngine::Sprite>(static_cast<OrvexEngine::Sprite*>(GetOrCreateScriptingWrapper(sprite)));
        graphic->m_Type = ui::Image::Type::Sliced;
        graphic->m_FillCenter = true;
        // Replaces the sliced type set above. A fill of 0.25 shows the lower left quarter, and 0
        // also comes this way and shows nothing.
        if (object.imageFill >= 0.0f)
        {
            // Swept clockwise from the bottom edge's middle, round the rect's centre.
            graphic->m_Type = ui::Image::Type::Filled;
            graphic->m_FillMethod = ui::Image::FillMethod::Radial360;
            graphic->m_FillOrigin = 0;
            graphic->m_FillClockwise = true;
            graphic->m_FillAmount = object.imageFill;
        }
        // White, because the sprite's texels already hold the frame and centre colours and a tint
        // would multiply them again.
        graphic->m_Color = OrvexEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
        return true;
    }
    const ColorRGBA& colour = object.colour;
    if (object.kind == SceneObjectDescription::kCanvasRawImage)
    {
        // No texture: the raw image shows white, tinted by its colour.
        static_cast<ui::RawImage*>(instance)->m_Color = OrvexEngine::Color(colour.r, colour.g, colour.b, colour.a);
        // The rect mask clips the graphics under it to its rect, its own graphic drawn as it is.
        if (object.canvasRectMask)
            return AddLibraryBehaviour(go, "RectMask2D", object.name, components, instance, error);
        if (!object.canvasMask)
            return true;
        // The mask cuts the children to where its graphic draws, showing that graphic or not.
        if (!AddLibraryBehaviour(go, "Mask", object.name, components, instance, error))
            return false;
        // The instance is now the mask's, no longer the raw image's; it is null if the object
        // refused the component.
        if (instance != nullptr)
            static_cast<ui::Mask*>(instance)->m_ShowMaskGraphic = object.showMaskGraphic;
        return true;
    }
    // Only a text gets this far, the other kinds having returned above, which is what makes the
    // cast valid.
    ui::Text* text = static_cast<ui::Text*>(instance);
    // The font, size and alignment below are written through this data, so it has to exist first.
    if (text->m_FontData.Get() == nullptr)
        text->m_FontData = ui::FontData::get_defaultFontData();
    // Without a font the data keeps the one it has.
    if (font != nullptr)
        text->m_FontData->m_Font = ScriptRef<OrvexEngine::Font>(static_cast<OrvexEngine::Font*>(GetOrCreateScriptingWrapper(font)));
    text->m_FontData->m_FontSize = object.glyphSize;
    text->m_FontData->m_Alignment = OrvexEngine::TextAnchor::MiddleCenter;
    text->m_Text = OrvexEngine::MakeString(object.canvasText.c_str());
    text->m_Color = OrvexEngine::Color(colour.r, colour.g, colour.b, colour.a);
    if (!object.textOutline)
        return true;
    // The outline runs after the text built its glyphs, as a mesh effect on the same object.
    if (!AddLibraryBehaviour(go, "Outline", object.name, components, instance, error))
        return false;
    if (instance == nullptr)
        return true;
    ui::Outline* outline = static_cast<ui::Outline*>(instance);
    const ColorRGBA& c = object.outlineColour;
    outline->m_EffectColor = OrvexEngine::Color(c.r, c.g, c.b, c.a);
    // Offset to the right and, by the negative y, downwards by the same amount.
    outline->m_EffectDistance = OrvexEngine::Vector2(kContentCanvasTextOutline, -kContentCanvasTextOutline);
    return true;
}
