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
#include "UI/Graphics/MeshEffects.h"
#include "UI/Graphics/Text.h"

#include <cmath>

bool IsContentCanvasGraphicKind(SceneObjectDescription::Kind kind)
{
    return kind == SceneObjectDescription::kCanvasImage || kind == SceneObjectDescription::kCanvasText;
}

bool ParseContentCanvasGraphicKind(const std::string& word, SceneObjectDescription::Kind& kind)
{
    if (word == "image")
        kind = SceneObjectDescription::kCanvasImage;
    else if (word == "text")
        kind = SceneObjectDescription::kCanvasText;
    else
        return false;
    return true;
}

bool ParseContentCanvasGraphicProperty(SceneObjectDescription& object, const std::string& key, const std::string& value,
                                       bool (*parseColour)(const std::string&, ColorRGBA&))
{
    if (object.kind == SceneObjectDescription::kCanvasImage && key == "centre")
        return parseColour(value, object.centreColour);
    if (object.kind == SceneObjectDescription::kCanvasImage && key == "fill")
        return contenttext::ParseFloat(value, object.imageFill) && object.imageFill >= 0.0f && object.imageFill <= 1.0f;
    if (object.kind != SceneObjectDescription::kCanvasText)
        return false;
    if (key == "outline")
        return object.textOutline = parseColour(value, object.outlineColour);
    // The words of a line end at blanks, so a text has none; printable ASCII is its own UTF-16.
    if (key == "text" && !value.empty())
    {
        for (char c : value)
            if (c <= ' ' || c >= 127)
                return false;
        object.canvasText = value;
        return true;
    }
    if (key == "size")
    {
        float size = 0.0f;
        if (!contenttext::ParseFloat(value, size) || size < 1.0f || size > 500.0f || size != std::floor(size))
            return false;
        object.glyphSize = static_cast<int32_t>(size);
        return true;
    }
    return false;
}

std::string CheckContentCanvasGraphic(const SceneObjectDescription& object)
{
    if (!IsContentCanvasGraphicKind(object.kind))
        return std::string();
    const char* word = object.kind == SceneObjectDescription::kCanvasImage ? "an image" : "a text";
    if (object.canvasRect[2] <= 0.0f)
        return std::string(word) + " needs rect=<x>,<y>,<width>,<height>";
    if (object.kind == SceneObjectDescription::kCanvasText && (object.canvasText.empty() || object.glyphSize == 0))
        return "a text needs text=<characters> and size=<pixels>";
    return std::string();
}

std::string ContentCanvasGraphicScriptClass(SceneObjectDescription::Kind kind)
{
    if (kind == SceneObjectDescription::kCanvasImage)
        return "OrvexEngine.UI.Image";
    if (kind == SceneObjectDescription::kCanvasText)
        return "OrvexEngine.UI.Text";
    return std::string();
}

std::string ContentCanvasGraphicEffectScriptClass(const SceneObjectDescription& object)
{
    return object.kind == SceneObjectDescription::kCanvasText && object.textOutline ? "OrvexEngine.UI.Outline" : std::string();
}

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
        Object::DestroyAndFree(texture);
        return nullptr;
    }
    std::vector<Color32> pixels(static_cast<size_t>(side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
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
    const float b = static_cast<float>(border);
    sprite->Initialize(texture, Rectf(0.0f, 0.0f, static_cast<float>(side), static_cast<float>(side)), Vector2f(0.5f, 0.5f), 0, 0u,
                       Vector4f(b, b, b, b), false, 100.0f, -1.0f, nullptr);
    out.push_back(sprite);
    return sprite;
}

bool AddContentCanvasGraphic(GameObject& go, const SceneObjectDescription& object, Sprite* sprite, Font* font, std::vector<Component*>& components,
                             std::string* error)
{
    namespace ui = OrvexEngine::UI;
    // Sized and placed as a quad line's rect: on its parent's centre, its pivot in its own centre.
    RectTransform& rect = static_cast<RectTransform&>(go.GetTransform());
    rect.SetSizeDelta(Vector2f(object.canvasRect[2], object.canvasRect[3]));
    rect.SetAnchoredPosition(Vector2f(object.canvasRect[0] + object.canvasRect[2] * 0.5f, object.canvasRect[1] + object.canvasRect[3] * 0.5f));
    // The graphic draws through the renderer, which the content has to carry first.
    components.push_back(AddComponent(go, UI::CanvasRenderer::GetTypeStatic()));
    const bool image = object.kind == SceneObjectDescription::kCanvasImage;
    const char* name = image ? "Image" : "Text";
    ScriptClass* klass = FindScriptingClassInAssemblies(OrvexEngine::EventSystems::kUIAssemblyName, "OrvexEngine.UI", name);
    if (klass == nullptr)
        return contenttext::Fail(error, std::string("no script class OrvexEngine.UI.") + name + " in " + OrvexEngine::EventSystems::kUIAssemblyName);
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(go, MonoBehaviour::GetTypeStatic()));
    components.push_back(behaviour);
    if (behaviour == nullptr)
        return true; // the caller names the object whose components could not be added
    behaviour->SetScriptClass(klass);
    ScriptObject* instance = behaviour->GetInstance();
    if (instance == nullptr)
        return contenttext::Fail(error, "cannot make the " + std::string(name) + " of " + object.name);
    // The stored fields, set as loading would set them (no setter marks anything dirty here).
    if (image)
    {
        ui::Image* graphic = static_cast<ui::Image*>(instance);
        if (sprite != nullptr)
            graphic->m_Sprite = ScriptRef<OrvexEngine::Sprite>(static_cast<OrvexEngine::Sprite*>(GetOrCreateScriptingWrapper(sprite)));
        graphic->m_Type = ui::Image::Type::Sliced;
        graphic->m_FillCenter = true;
        if (object.imageFill >= 0.0f)
        {
            // Swept clockwise from the bottom edge's middle, round the rect's centre.
            graphic->m_Type = ui::Image::Type::Filled;
            graphic->m_FillMethod = ui::Image::FillMethod::Radial360;
            graphic->m_FillOrigin = 0;
            graphic->m_FillClockwise = true;
            graphic->m_FillAmount = object.imageFill;
        }
        graphic->m_Color = OrvexEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
        return true;
    }
    ui::Text* text = static_cast<ui::Text*>(instance);
    if (text->m_FontData.Get() == nullptr)
        text->m_FontData = ui::FontData::get_defaultFontData();
    if (font != nullptr)
        text->m_FontData->m_Font = ScriptRef<OrvexEngine::Font>(static_cast<OrvexEngine::Font*>(GetOrCreateScriptingWrapper(font)));
    text->m_FontData->m_FontSize = object.glyphSize;
    text->m_FontData->m_Alignment = OrvexEngine::TextAnchor::MiddleCenter;
    text->m_Text = OrvexEngine::MakeString(object.canvasText.c_str());
    text->m_Color = OrvexEngine::Color(object.colour.r, object.colour.g, object.colour.b, object.colour.a);
    if (!object.textOutline)
        return true;
    // The outline runs after the text built its glyphs, as a mesh effect on the same object.
    ScriptClass* outlineClass = FindScriptingClassInAssemblies(OrvexEngine::EventSystems::kUIAssemblyName, "OrvexEngine.UI", "Outline");
    if (outlineClass == nullptr)
        return contenttext::Fail(error, std::string("no script class OrvexEngine.UI.Outline in ") + OrvexEngine::EventSystems::kUIAssemblyName);
    MonoBehaviour* effect = static_cast<MonoBehaviour*>(AddComponent(go, MonoBehaviour::GetTypeStatic()));
    components.push_back(effect);
    if (effect == nullptr)
        return true;
    effect->SetScriptClass(outlineClass);
    ui::Outline* outline = static_cast<ui::Outline*>(effect->GetInstance());
    if (outline == nullptr)
        return contenttext::Fail(error, "cannot make the Outline of " + object.name);
    const ColorRGBA& c = object.outlineColour;
    outline->m_EffectColor = OrvexEngine::Color(c.r, c.g, c.b, c.a);
    outline->m_EffectDistance = OrvexEngine::Vector2(kContentCanvasTextOutline, -kContentCanvasTextOutline);
    return true;
}
