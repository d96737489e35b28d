/*
 * Builds screen pieces in code: each helper makes or takes a GameObject, adds the graphics and
 * controls it needs and returns the object or component for the screen to refine. Sprites,
 * textures and the bold font go through one loader, which turns a missing resource into null and a
 * warning, so building carries on with plain fallbacks. Node gives the kit's nodes their
 * rectangle, AddImage and AddText put graphics on them, and the buttons and fields are assembled
 * from those. Graphics start out ignoring the pointer, and controls switch their frame back on. A
 * screen prepares its canvas first, then adds nodes under it and wires events by method name.
 */
#include "Game/UIFramework/Kit/ArtKit.h"

#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/Services/Localization.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Core/CanvasScaler.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/Core/Button.h"
#include "UI/Core/DefaultControls.h"
#include "UI/Core/Dropdown.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "UI/Graphics/GraphicRaycaster.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <set>

namespace Game::Kit
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

namespace
{
// Each missing path is said once a run: a screen asks for the same sprite many times.
void WarnMissing(const std::string& what, const std::string& path)
{
    // Lives for the whole run and has no lock, which relies on loading from the main thread.
    static std::set<std::string> told;
    // insert gives false for a path already in the set. The path alone is the key, so one that is
    // missing first as a sprite and then as a texture is reported once, as a sprite.
    if (!told.insert(path).second)
        return;
    api::Debug::LogWarning(ScriptStringNew(("ArtKit: no " + what + " at the resource path " + path).c_str()).Get());
}

// Turns anything not alive into a plain null, so callers such as BoldFont and AddImage can test
// the reference itself without calling IsAlive.
template<class T>
ScriptRef<T> Load(const char* what, const std::string& path)
{
    ScriptRef<T> found = api::Resources::Load<T>(ScriptStringNew(path.c_str()).Get());
    if (!IsAlive(found.Get()))
    {
        WarnMissing(what, path);
        return nullptr;
    }
    return found;
}

api::Color ToColor(const Colour& c) { return api::Color(c.r, c.g, c.b, c.a); }

// The renderer goes on before the graphic that draws through it, and one already on the node is
// reused.
template<class T>
ScriptRef<T> AddGraphic(api::GameObject* node)
{
    if (!IsAlive(node->GetComponent<api::CanvasRenderer>().Get()))
        node->AddComponent<api::CanvasRenderer>();
    return node->AddComponent<T>();
}

// Replaces the selectable's whole navigation setting, so keyboard or gamepad moves do not travel
// from or to it by automatic links.
void NoNavigation(ui::Selectable* selectable)
{
    ui::Navigation none{};
    none.m_Mode = ui::Navigation::Mode::None;
    selectable->set_navigation(none);
}

void StyleText(ui::Text* text, const TextStyle& style)
{
    text->set_font(style.bold ? BoldFont().Get() : RegularFont().Get());
    text->set_fontSize(style.size);
    text->set_color(ToColor(style.colour));
    // A straight cast with no range check: TextStyle::alignment must hold a TextAnchor number,
    // such as 4 for middle centre.
    text->set_alignment(static_cast<api::TextAnchor>(style.alignment));
    // Text longer than its rectangle runs past the edges instead of being cut or wrapped. AddField
    // changes the horizontal setting afterwards, so it has to style first.
    text->set_horizontalOverflow(api::HorizontalWrapMode::Overflow);
    text->set_verticalOverflow(api::VerticalWrapMode::Overflow);
    // The screens write colour markup into their labels (the action words); markup that does not
    // nest (a name or a chat line typed with a stray tag) is drawn as typed.
    text->set_supportRichText(true);
    // A label lies over its button's frame; if it took the pointer it would stand between the
    // press and the frame.
    text->set_raycastTarget(false);
}

// The rectangle anchored, pivoted and sized at its place.
void PlaceRect(api::RectTransform* rect, const Place& place)
{
    // One point serves as both anchors and the pivot. With the anchors together, sizeDelta is the
    // real size, and x and y run from the parent's point to the same point of the rectangle:
    // anchor (0, 0.5) with x = 10 puts the left edge 10 to the right of the parent's left edge,
    // centred vertically.
    const api::Vector2 anchor(place.anchorX, place.anchorY);
    rect->set_anchorMin(anchor);
    rect->set_anchorMax(anchor);
    rect->set_pivot(anchor);
    rect->set_sizeDelta(api::Vector2(place.width, place.height));
    rect->set_anchoredPosition(api::Vector2(place.x, place.y));
}
} // namespace

// Numbers go in unpadded and unchecked: suit 4, rank 13 gives "Art/Cards/Card_4_13". A number
// outside the deck just names a path that fails to load.
std::string CardPath(int32_t suit, int32_t rank) { return std::string(kCardsFolder) + "/Card_" + std::to_string(suit) + "_" + std::to_string(rank); }
std::string ChipPath(int32_t value) { return "Art/Chips/Chip" + std::to_string(value); }
std::string AvatarPath(int32_t number) { return "Art/Avatars/Avatar" + std::to_string(number); }

ScriptRef<api::Sprite> LoadSprite(const std::string& path) { return Load<api::Sprite>("sprite", path); }
ScriptRef<api::Texture2D> LoadTexture(const std::string& path) { return Load<api::Texture2D>("texture", path); }

ScriptRef<api::Font> RegularFont() { return api::Resources::GetBuiltinResource<api::Font>(ScriptStringNew("Arial.ttf").Get()); }

// Falls back on every call while the bold font is missing, though the warning comes only the first
// time.
ScriptRef<api::Font> BoldFont()
{
    ScriptRef<api::Font> bold = Load<api::Font>("font", kBoldFont);
    return bold ? bold : RegularFont();
}

ScriptRef<CardSet> AddCardSet(api::GameObject* holder)
{
    ScriptRef<CardSet> set = holder->AddComponent<CardSet>();
    ScriptRef<ScriptArray> entries = ScriptArrayNew(CardEntryClass(), 52);
    for (int32_t suit = 1; suit <= 4; ++suit)
        for (int32_t rank = 1; rank <= 13; ++rank)
        {
            // A face that fails to load still gets its entry, with a null sprite, so the other
            // cards keep their places.
            ScriptRef<CardEntry> entry = CardEntry::New(suit, rank, LoadSprite(CardPath(suit, rank)).Get());
            // Suit 1, rank 1 lands at 13 + 1 - 14 = 0 and suit 4, rank 13 at 52 + 13 - 14 = 51,
            // which fills the 52 slots without gaps. Detach gives up the local reference, so the
            // entry is not released when this pass of the loop ends.
            entries->At<ScriptObject*>(size_t(suit * 13 + rank - 14)) = entry.Detach();
        }
    set->entries = entries;
    // The back is written through defaultEntry just below, so a set that does not have one yet
    // must be constructed first.
    if (!set->defaultEntry)
        set->Construct();
    set->defaultEntry->sprite = LoadSprite(kCardBack);
    return set;
}

// Calls `name` once per card, suit by suit and rank by rank, so the children stand in that order.
// All lie stacked at the holder's centre at the card size.
void AddCardFaces(api::GameObject* holder, const std::function<std::string(int32_t suit, int32_t rank)>& name)
{
    for (int32_t suit = 1; suit <= 4; ++suit)
        for (int32_t rank = 1; rank <= 13; ++rank)
        {
            // The string returned by `name` is a temporary that lives until this statement ends,
            // so its c_str() is valid only for the Node call.
            ScriptRef<api::GameObject> face = Node(name(suit, rank).c_str(), holder, Centre(0, 0, kCardSize[0], kCardSize[1]));
            AddImage(face.Get(), CardPath(suit, rank));
        }
}

// Can be called again for the same canvas: the raycaster and the scaler are added only where
// absent, and a scaler already there keeps its settings.
ScriptRef<api::GameObject> PrepareCanvas(const char* name, bool fitToLayout)
{
    ScriptRef<api::GameObject> canvas = api::GameObject::Find(ScriptStringNew(name).Get());
    if (!IsAlive(canvas.Get()))
        return nullptr;
    if (!IsAlive(canvas->GetComponent<ui::GraphicRaycaster>().Get()))
        canvas->AddComponent<ui::GraphicRaycaster>();
    // The screens are laid out for 640 x 480 points: a window of any other size scales them to
    // fit it whole (the larger side gains room), and 640 x 480 draws them point for point.
    if (fitToLayout && !IsAlive(canvas->GetComponent<ui::CanvasScaler>().Get()))
    {
        ScriptRef<ui::CanvasScaler> scaler = canvas->AddComponent<ui::CanvasScaler>();
        scaler->set_uiScaleMode(ui::CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->set_referenceResolution(api::Vector2(kLayoutWidth, kLayoutHeight));
        // Expand takes the smaller of the two ratios. A 1280 x 720 window gives 2 across and 1.5
        // down, so the scale is 1.5 and the canvas is about 853 x 480 points: the full height fits
        // and the width gains room.
        scaler->set_screenMatchMode(ui::CanvasScaler::ScreenMatchMode::Expand);
    }
    // One event system serves every canvas of the scene.
    if (api::Object::CompareObjects(api::EventSystems::EventSystem::get_current().Get(), nullptr))
    {
        ScriptRef<api::GameObject> events = api::GameObject::New(ScriptStringNew("EventSystem").Get());
        events->AddComponent<api::EventSystems::EventSystem>();
        events->AddComponent<api::EventSystems::StandaloneInputModule>();
    }
    return canvas;
}

ScriptRef<api::GameObject> Node(const char* name, api::GameObject* parent, const Place& place)
{
    // Naming RectTransform at creation makes the object start with it in place of a plain
    // Transform, which the placing below depends on.
    ScriptRef<ScriptArray> types = ScriptArrayNew(ScriptGetCorlibClasses().type, 1);
    types->At<ScriptObject*>(0) = ScriptClassGetTypeObject(api::ScriptClassOf<api::RectTransform>());
    ScriptRef<api::GameObject> node = api::GameObject::New(ScriptStringNew(name).Get(), types.Get());
    ScriptRef<api::RectTransform> rect = node->GetComponent<api::RectTransform>();
    if (parent != nullptr)
    {
        // False keeps the local values instead of preserving the world position, so the parent's
        // scale applies to the child. The layer is copied because parenting does not change it.
        // With a null parent the node stays at the scene's root on its default layer.
        rect->SetParent(parent->get_transform().Get(), false);
        node->set_layer(parent->get_layer());
    }
    // Placed after parenting, since anchors are fractions of the parent's rectangle.
    PlaceRect(rect.Get(), place);
    return node;
}

ScriptRef<api::GameObject> FillNode(const char* name, api::GameObject* parent, float inset)
{
    // The default place is only a start: the anchors, pivot and offsets below replace all of it.
    ScriptRef<api::GameObject> node = Node(name, parent, Place{});
    ScriptRef<api::RectTransform> rect = node->GetComponent<api::RectTransform>();
    rect->set_anchorMin(api::Vector2(0.0f, 0.0f));
    rect->set_anchorMax(api::Vector2(1.0f, 1.0f));
    rect->set_pivot(api::Vector2(0.5f, 0.5f));
    // Offsets are measured from the anchors, so they are set after them. An inset of 4 in a 100 x
    // 40 parent leaves 92 x 32; the upper right offset is negative because it points inwards.
    rect->set_offsetMin(api::Vector2(inset, inset));
    rect->set_offsetMax(api::Vector2(-inset, -inset));
    return node;
}

// Sets the local rotation outright rather than adding to it: 90 given twice still leaves 90.
void SetRotation(api::GameObject* node, float degrees) { node->get_transform()->set_localEulerAngles(api::Vector3(0.0f, 0.0f, degrees)); }

// The image is added even when the sprite is missing; it then has a null sprite and the tint, and
// callers still get a component to work with.
ScriptRef<ui::Image> AddImage(api::GameObject* node, const std::string& path, Colour tint)
{
    ScriptRef<ui::Image> image = AddGraphic<ui::Image>(node);
    ScriptRef<api::Sprite> sprite = LoadSprite(path);
    image->set_sprite(sprite.Get());
    if (sprite)
    {
        // One non-zero side is enough to slice. A sprite without a border keeps the image's
        // default type and stretches as a whole.
        const api::Vector4 border = sprite->get_border();
        if (border.x > 0.0f || border.y > 0.0f || border.z > 0.0f || border.w > 0.0f)
            image->set_type(ui::Image::Type::Sliced);
    }
    image->set_color(ToColor(tint));
    // Pictures are decoration by default. FramedButton and AddField turn this back on for their
    // frames.
    image->set_raycastTarget(false);
    return image;
}

// With a dead sprite or texture it returns before touching the image, which goes on showing what
// it had.
void ShowSprite(ui::RawImage* image, api::Sprite* sprite)
{
    if (!IsAlive(sprite))
        return;
    ScriptRef<api::Texture2D> texture = sprite->get_texture();
    if (!IsAlive(texture.Get()))
        return;
    const api::Rect rect = sprite->get_textureRect();
    const float width = float(texture->get_width()), height = float(texture->get_height());
    image->set_texture(texture.Get());
    // Pixels become fractions of the texture: a sprite at (64, 0) of 64 x 128 in a 256 x 128
    // texture gives the uv rect (0.25, 0, 0.25, 1).
    image->set_uvRect(api::Rect(rect.get_x() / width, rect.get_y() / height, rect.get_width() / width, rect.get_height() / height));
}

ScriptRef<ui::Text> AddLabel(api::GameObject* node, const std::string& key, const TextStyle& style)
{
    // The text is looked up in the current language here, so it is right at once; the key stored
    // below serves later changes.
    ScriptRef<ui::Text> text = AddText(node, Localization::Get(key), style);
    ScriptRef<LocalizedText> localized = node->AddComponent<LocalizedText>();
    localized->Key = ScriptStringNew(key.c_str());
    return text;
}

ScriptRef<ui::Text> AddText(api::GameObject* node, const std::string& value, const TextStyle& style)
{
    ScriptRef<ui::Text> text = AddGraphic<ui::Text>(node);
    StyleText(text.Get(), style);
    text->set_text(ScriptStringNew(value.c_str()).Get());
    return text;
}

namespace
{
// A node with the frame as its button's graphic, out of navigation.
ScriptRef<ui::Button> FramedButton(api::GameObject* parent, const char* name, const Place& place, const std::string& framePath)
{
    ScriptRef<api::GameObject> node = Node(name, parent, place);
    ScriptRef<ui::Image> frame = AddImage(node.Get(), framePath);
    // AddImage has just switched this off; without it the frame would not catch the pointer and
    // the button could not be clicked.
    frame->set_raycastTarget(true);
    ScriptRef<ui::Button> button = node->AddComponent<ui::Button>();
    // The graphic the button tints for its hovered, pressed and disabled states.
    button->set_targetGraphic(frame.Get());
    NoNavigation(button.Get());
    return button;
}
} // namespace

ScriptRef<ui::Button> AddButton(api::GameObject* parent, const char* name, const Place& place, const std::string& framePath, const std::string& key,
                                const TextStyle& style, const std::string& iconPath)
{
    ScriptRef<ui::Button> button = FramedButton(parent, name, place, framePath);
    ScriptRef<api::GameObject> node = button->get_gameObject();
    // For a height of 40 the icon is 20 wide and starts at 16, so the label begins at 16 + 20 = 36
    // and its text is centred in what remains, not in the whole button.
    const float iconSize = place.height * 0.5f;
    ScriptRef<api::GameObject> label = FillNode("Label", node.Get());
    if (!iconPath.empty())
    {
        ScriptRef<api::GameObject> icon = Node("Icon", node.Get(), Place{ 0.0f, 0.5f, place.height * 0.4f, 0.0f, iconSize, iconSize });
        // The tint multiplies the picture, so a white icon takes exactly the label's colour.
        AddImage(icon.Get(), iconPath, style.colour);
        label->GetComponent<api::RectTransform>()->set_offsetMin(api::Vector2(place.height * 0.4f + iconSize, 0.0f));
    }
    // Without a key the "Label" node remains but carries no text.
    if (!key.empty())
        AddLabel(label.Get(), key, style);
    return button;
}

ScriptRef<ui::Button> AddImageButton(api::GameObject* parent, const char* name, const Place& place, const std::string& imagePath)
{
    return FramedButton(parent, name, place, imagePath);
}

ScriptRef<ui::Button> AddIconButton(api::GameObject* parent, const char* name, const Place& place, const std::string& iconPath)
{
    ScriptRef<ui::Button> button = FramedButton(parent, name, place, kRound);
    // Width and height are scaled separately, so the icon is square only if the button is: 40 x 40
    // gives 22 x 22.
    ScriptRef<api::GameObject> icon = Node("Icon", button->get_gameObject().Get(), Centre(0.0f, 0.0f, place.width * 0.55f, place.height * 0.55f));
    AddImage(icon.Get(), iconPath, kText);
    return button;
}

ScriptRef<ui::InputField> AddField(api::GameObject* parent, const char* name, const Place& place, const std::string& placeholderKey, const std::string& iconPath,
                                   bool password)
{
    ScriptRef<api::GameObject> node = Node(name, parent, place);
    ScriptRef<ui::Image> frame = AddImage(node.Get(), kField);
    frame->set_raycastTarget(true);
    // The text's left edge, moved right if there is an icon. At a height of 40 the icon covers 10
    // to 30 and the text starts at 18 + 20 = 38, a gap of 8.
    float left = 12.0f;
    if (!iconPath.empty())
    {
        const float iconSize = place.height * 0.5f;
        ScriptRef<api::GameObject> icon = Node("Icon", node.Get(), Place{ 0.0f, 0.5f, 10.0f, 0.0f, iconSize, iconSize });
        AddImage(icon.Get(), iconPath, kPlaceholder);
        left = 18.0f + iconSize;
    }
    TextStyle typed;
    // The cast drops the fraction: a height of 40 gives 16.8, so size 16.
    typed.size = int32_t(place.height * 0.42f);
    typed.colour = kTextDark;
    typed.alignment = 3;
    TextStyle hint = typed;
    hint.colour = kPlaceholder;
    ScriptRef<api::GameObject> placeholder = FillNode("Placeholder", node.Get());
    ScriptRef<api::GameObject> textNode = FillNode("Text", node.Get());
    // Both nodes get the same rectangle, so the hint stands exactly where the typed text will
    // appear.
    for (api::GameObject* inner : { placeholder.Get(), textNode.Get() })
    {
        ScriptRef<api::RectTransform> rect = inner->GetComponent<api::RectTransform>();
        rect->set_offsetMin(api::Vector2(left, 2.0f));
        rect->set_offsetMax(api::Vector2(-12.0f, -2.0f));
    }
    ScriptRef<ui::Text> hintText = AddLabel(placeholder.Get(), placeholderKey, hint);
    ScriptRef<ui::Text> text = AddText(textNode.Get(), "", typed);
    // Undoes the overflow set by StyleText, so long input does not run out past the field's frame.
    text->set_horizontalOverflow(api::HorizontalWrapMode::Wrap);
    ScriptRef<ui::InputField> field = node->AddComponent<ui::InputField>();
    // The field works on parts built above: it writes what is typed into the text component and
    // shows the placeholder while it is empty.
    field->set_targetGraphic(frame.Get());
    field->set_textComponent(text.Get());
    field->set_placeholder(hintText.Get());
    if (password)
        field->set_contentType(ui::InputField::ContentType::Password);
    NoNavigation(field.Get());
    return field;
}

ScriptRef<ui::Dropdown> AddDropdown(api::GameObject* parent, const char* name, const Place& place, const TextStyle& style)
{
    // These sprites are handed to the engine's own drop-down builder, which makes the whole object
    // tree; the lines after it only rename, place and restyle the result.
    ui::DefaultControls::Resources resources;
    resources.standard = LoadSprite(kField);
    resources.background = LoadSprite(kPanel);
    resources.dropdown = LoadSprite(kIconChevronDown);
    resources.checkmark = LoadSprite(kIconCheck);
    resources.mask = LoadSprite(kField);
    ScriptRef<api::GameObject> node = ui::DefaultControls::CreateDropdown(resources);
    node->set_name(ScriptStringNew(name).Get());
    ui::DefaultControls::SetParentAndAlign(node.Get(), parent);
    ScriptRef<api::RectTransform> rect = node->GetComponent<api::RectTransform>();
    // Comes after SetParentAndAlign so that the caller's place has the last word on position and
    // size.
    PlaceRect(rect.Get(), place);
    // True includes inactive children, which is how the texts of the hidden list template get the
    // style as well as the caption.
    ScriptRef<ScriptArray> texts = node->GetComponentsInChildren<ui::Text>(true);
    for (size_t i = 0; texts && i < ScriptArrayLength(texts.Get()); ++i)
        if (ui::Text* text = texts->At<ui::Text*>(i)) // a null slot: a text without its managed object
            StyleText(text, style);
    // The arrow in the caption's colour, so it shows on the field as the caption does.
    node->get_transform()->Find(ScriptStringNew("Arrow").Get())->GetComponent<ui::Image>()->set_color(ToColor(style.colour));
    // The default control comes with sample options; a screen's list holds only its own.
    ScriptRef<ui::Dropdown> list = node->GetComponent<ui::Dropdown>();
    list->ClearOptions();
    NoNavigation(list.Get());
    return list;
}

void OnClick(ui::Button* button, ScriptObject* target, const char* method)
{
    // The method is looked up by name on the target's class with a parameter count of 0, so the
    // name must match a method without parameters. Listeners add up: wiring the same button twice
    // calls it twice.
    button->get_onClick()->AddListener(api::EventCallback<>::Create(target, api::FindOwnMethod(target->m_Class, method, 0)).Get());
}

void OnClick(ui::Button* button, ScriptObject* target, const char* method, const std::string& argument)
{
    OnChange(button->get_onClick().Get(), target, method, argument);
}

void OnChange(api::OrvexEventBase* event, ScriptObject* target, const char* method)
{
    // Works on the event's base type, so it also takes events that carry a value; the empty type
    // list makes a call without arguments, and the value is not passed on.
    event->AddCall(api::CallbackCall::New(api::events_detail::CallbackCallClassFor({}), target, api::FindOwnMethod(target->m_Class, method, 0)).Get());
}

// The argument is fixed when the handler is wired, not read when the event fires. Several buttons
// can therefore share one method, each with its own text.
void OnChange(api::OrvexEventBase* event, ScriptObject* target, const char* method, const std::string& argument)
{
    ScriptClass* text = ScriptGetCorlibClasses().string;
    // Looks for a method with one parameter, so a name can have both a plain and a text version,
    // and the overload of OnChange used decides between them.
    ScriptRef<api::BoundArgumentCall> call =
        api::BoundArgumentCall::New(text, target, api::FindOwnMethod(target->m_Class, method, 1), ScriptStringNew(argument.c_str()).Get());
    event->AddCall(call.Get());
}
} // namespace Game::Kit
