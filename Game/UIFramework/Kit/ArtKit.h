// The game's art kit as screens use it: the resource paths of its sprites (the content builder
// makes them from Content/Art/Kit.txt), its fonts and colours, the deck as a CardSet, and the
// building blocks the screens are laid out with (placed nodes, sliced images, localised labels,
// buttons and text fields in the kit's look). docs/game-art-kit.md shows a screen built from it.
// Main thread.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Vector.h"

#include <cstdint>
#include <functional>
#include <string>

namespace OrvexEngine
{
struct Font;
struct OrvexEventBase;
struct Sprite;
struct Texture2D;
namespace UI
{
struct Button;
struct Dropdown;
struct Image;
struct InputField;
struct RawImage;
struct Text;
} // namespace UI
} // namespace OrvexEngine

namespace Game
{
struct CardSet;

namespace Kit
{
// ---- Names -------------------------------------------------------------------------------------
// The deck: a face per card under the card records' suit (1 Clubs ... 4 Spades) and rank (1 Two
// ... 13 Ace) numbers, "Art/Cards/Card_<suit>_<rank>", and the back; 72 x 100 pixels each.
inline constexpr char kCardsFolder[] = "Art/Cards";
inline constexpr char kCardBack[] = "Art/Cards/Back";
inline constexpr float kCardSize[2] = { 72.0f, 100.0f };
std::string CardPath(int32_t suit, int32_t rank);

// 9-slice frames.
inline constexpr char kButtonGold[] = "Art/Frames/ButtonGold";   // the main action
inline constexpr char kButtonGreen[] = "Art/Frames/ButtonGreen"; // play
inline constexpr char kButtonDark[] = "Art/Frames/ButtonDark";   // everything else
inline constexpr char kPanel[] = "Art/Frames/Panel";
inline constexpr char kField[] = "Art/Frames/Field";
inline constexpr char kTile[] = "Art/Frames/Tile";
inline constexpr char kBar[] = "Art/Frames/Bar";     // the header bar
inline constexpr char kPlate[] = "Art/Frames/Plate"; // pills for names and amounts
inline constexpr char kBadge[] = "Art/Frames/Badge";
inline constexpr char kRound[] = "Art/Frames/Round"; // round icon buttons
inline constexpr char kDim[] = "Art/Frames/Dim";     // the dimming layer
inline constexpr char kCardSpot[] = "Art/Frames/CardSpot"; // an empty card's place on the felt

// Icons, 48 x 48, white (tinted by their image's colour) but the coin and the busy indicator.
inline constexpr char kIconBack[] = "Art/Icons/Back";
inline constexpr char kIconBell[] = "Art/Icons/Bell";
inline constexpr char kIconBellDot[] = "Art/Icons/BellDot"; // the bell with a red dot: notices waiting
inline constexpr char kIconCalendar[] = "Art/Icons/Calendar";
inline constexpr char kIconCards[] = "Art/Icons/Cards";
inline constexpr char kIconChat[] = "Art/Icons/Chat";
inline constexpr char kIconCheck[] = "Art/Icons/Check";
inline constexpr char kIconChevronDown[] = "Art/Icons/ChevronDown";
inline constexpr char kIconClock[] = "Art/Icons/Clock";
inline constexpr char kIconClose[] = "Art/Icons/Close";
inline constexpr char kIconCoin[] = "Art/Icons/Coin";
inline constexpr char kIconExit[] = "Art/Icons/Exit";
inline constexpr char kIconGear[] = "Art/Icons/Gear";
inline constexpr char kIconGlobe[] = "Art/Icons/Globe";
inline constexpr char kIconHelp[] = "Art/Icons/Help";
inline constexpr char kIconInfo[] = "Art/Icons/Info";
inline constexpr char kIconLock[] = "Art/Icons/Lock";
inline constexpr char kIconMail[] = "Art/Icons/Mail";
inline constexpr char kIconMenu[] = "Art/Icons/Menu";
inline constexpr char kIconPlay[] = "Art/Icons/Play";
inline constexpr char kIconPlus[] = "Art/Icons/Plus";
inline constexpr char kIconRefresh[] = "Art/Icons/Refresh";
inline constexpr char kIconSearch[] = "Art/Icons/Search";
// Signal strength, one to four bars lit (the ping indicator's bands, worst to best).
inline constexpr char kIconSignal1[] = "Art/Icons/Signal1";
inline constexpr char kIconSignal2[] = "Art/Icons/Signal2";
inline constexpr char kIconSignal3[] = "Art/Icons/Signal3";
inline constexpr char kIconSignal4[] = "Art/Icons/Signal4";
inline constexpr char kIconSoundOff[] = "Art/Icons/SoundOff";
inline constexpr char kIconSoundOn[] = "Art/Icons/SoundOn";
inline constexpr char kIconSpinner[] = "Art/Icons/Spinner";
inline constexpr char kIconStar[] = "Art/Icons/Star";
inline constexpr char kIconTrophy[] = "Art/Icons/Trophy";
inline constexpr char kIconUser[] = "Art/Icons/User";

// Chips, 48 x 48, one per value; "Art/Chips/Chip<value>".
inline constexpr int32_t kChipValues[7] = { 1, 5, 25, 100, 500, 1000, 5000 };
std::string ChipPath(int32_t value);

// Default avatars, 96 x 96 round pictures ("Art/Avatars/Avatar<n>", n from 1), and their ring.
inline constexpr int32_t kAvatarCount = 6;
std::string AvatarPath(int32_t number);
inline constexpr char kAvatarRing[] = "Art/Avatars/Ring";

// The games' emblems (96 x 72): the banker game's, hold'em's, Omaha's, stud's, three card's, then
// sit & go's, the tournaments' and the private tables'.
inline constexpr const char* kGameEmblems[8] = { "Art/Games/Banker", "Art/Games/Holdem", "Art/Games/Omaha",      "Art/Games/Stud",
                                                 "Art/Games/ThreeCard", "Art/Games/SitGo", "Art/Games/Tournament", "Art/Games/Private" };
// The emblem a game kind's home tile and lobby title show, by kind 0 ... 7: the game of the table
// its lobby leads to (kind 0's hold'em tables, kind 2's banker table; kind 4's card rooms under
// the three cards).
inline constexpr const char* kGameKindEmblems[8] = { kGameEmblems[1], kGameEmblems[1], kGameEmblems[0], kGameEmblems[3],
                                                     kGameEmblems[4], kGameEmblems[5], kGameEmblems[6], kGameEmblems[7] };

inline constexpr char kEmblem[] = "Art/Logo/Emblem";
// Whole pictures with a texture of their own (a raw image may show the texture).
inline constexpr char kBackground[] = "Art/Backgrounds/Main"; // 640 x 480
inline constexpr char kTableFelt[] = "Art/Table/Felt";        // 600 x 320, the oval table with its rim
// The green cloth inside the felt picture's rim (its wood and padded edge): a rounded rect inset
// kTableClothInset on each side of the kTableFeltSize picture, its ends half circles of
// kTableClothRadius. What a table puts on the felt lies on the cloth, not on the rim.
inline constexpr float kTableFeltSize[2] = { 600.0f, 320.0f };
inline constexpr float kTableClothInset = 26.0f;
inline constexpr float kTableClothRadius = 130.0f;
// Whether the box (left, low, right, high) lies on the cloth of the felt drawn over the box
// (feltLeft, feltLow, feltRight, feltHigh), both in one space (either way up), the felt's picture
// drawn at any size.
constexpr bool OnTableCloth(float left, float low, float right, float high, float feltLeft, float feltLow, float feltRight, float feltHigh)
{
    const float scale = (feltRight - feltLeft) / kTableFeltSize[0];
    const float inset = kTableClothInset * scale, radius = kTableClothRadius * scale;
    const float clothLeft = feltLeft + inset, clothRight = feltRight - inset;
    const float clothLow = (feltLow < feltHigh ? feltLow : feltHigh) + inset, clothHigh = (feltLow < feltHigh ? feltHigh : feltLow) - inset;
    const float boxLow = low < high ? low : high, boxHigh = low < high ? high : low;
    if (left < clothLeft || right > clothRight || boxLow < clothLow || boxHigh > clothHigh)
        return false;
    // Past the straight middle each corner of the box lies within the end's half circle.
    const float middle = (clothLow + clothHigh) / 2.0f;
    const float ends[2] = { clothLeft + radius, clothRight - radius };
    for (float x : { left, right })
        for (float y : { boxLow, boxHigh })
        {
            const float centre = x < ends[0] ? ends[0] : (x > ends[1] ? ends[1] : x);
            const float dx = x - centre, dy = y - middle;
            if (x != centre && dx * dx + dy * dy > radius * radius)
                return false;
        }
    return true;
}

// The built-in font's bold weight (the regular weight is the built-in "Arial.ttf").
inline constexpr char kBoldFont[] = "Fonts/Bold";

// ---- Colours -----------------------------------------------------------------------------------
struct Colour
{
    float r, g, b, a;
};
inline constexpr Colour kWhite{ 1.0f, 1.0f, 1.0f, 1.0f };
inline constexpr Colour kGold{ 0.937f, 0.788f, 0.384f, 1.0f };      // titles, amounts
inline constexpr Colour kText{ 0.933f, 0.945f, 0.969f, 1.0f };      // on dark
inline constexpr Colour kTextMuted{ 0.604f, 0.651f, 0.745f, 1.0f }; // captions on dark
inline constexpr Colour kTextDark{ 0.114f, 0.137f, 0.188f, 1.0f };  // on light fields
inline constexpr Colour kTextOnGold{ 0.298f, 0.188f, 0.031f, 1.0f };
inline constexpr Colour kPlaceholder{ 0.45f, 0.49f, 0.57f, 1.0f };

// ---- Loading -----------------------------------------------------------------------------------
// The kit's sprite at the path; null (one warning line per path for the run) when the content has
// none, so a screen without the kit still builds.
ScriptRef<OrvexEngine::Sprite> LoadSprite(const std::string& path);
ScriptRef<OrvexEngine::Texture2D> LoadTexture(const std::string& path);
ScriptRef<OrvexEngine::Font> RegularFont();
// The bold weight; the regular font when the content has none.
ScriptRef<OrvexEngine::Font> BoldFont();

// ---- The deck ----------------------------------------------------------------------------------
// A CardSet on the holder whose 52 entries are the deck's faces (in the set's order, suit x 13 +
// rank - 14) and whose default entry shows the back.
ScriptRef<CardSet> AddCardSet(OrvexEngine::GameObject* holder);
// For a table that names its card pictures its own way: a child of the holder per card, named by
// `name`, carrying an image of the same face sprite (one deck of 52 for every table).
void AddCardFaces(OrvexEngine::GameObject* holder, const std::function<std::string(int32_t suit, int32_t rank)>& name);

// ---- Canvases ----------------------------------------------------------------------------------
// The scene's canvas of that name (a content line makes it: code cannot choose a canvas's mode),
// given its graphic raycaster, with an event system and its standalone input module in the scene
// (the first caller makes them), and (for a screen laid out in the game's 640 x 480 points) a
// canvas scaler that fits that layout to the window whole (1 at 640 x 480); null when there is
// no such object. The engine's test stages keep their own pixels (fitToLayout false).
ScriptRef<OrvexEngine::GameObject> PrepareCanvas(const char* name, bool fitToLayout = true);
// The size in points the screens are laid out for.
inline constexpr float kLayoutWidth = 640.0f, kLayoutHeight = 480.0f;

// ---- Placing -----------------------------------------------------------------------------------
// A rect in canvas pixels: its anchor and pivot at (anchorX, anchorY) of the parent (0, 0 the
// lower left, 1, 1 the upper right), offset by (x, y), of width x height.
struct Place
{
    float anchorX = 0.5f, anchorY = 0.5f;
    float x = 0.0f, y = 0.0f;
    float width = 100.0f, height = 100.0f;
};
inline Place Centre(float x, float y, float width, float height) { return Place{ 0.5f, 0.5f, x, y, width, height }; }
// A new node (a rect transform) under the parent, placed.
ScriptRef<OrvexEngine::GameObject> Node(const char* name, OrvexEngine::GameObject* parent, const Place& place);
// A new node stretched over its parent, inset by that many pixels on every side.
ScriptRef<OrvexEngine::GameObject> FillNode(const char* name, OrvexEngine::GameObject* parent, float inset = 0.0f);
void SetRotation(OrvexEngine::GameObject* node, float degrees);

// ---- Graphics ----------------------------------------------------------------------------------
// The kit's picture on the node (its canvas renderer added first), sliced when the sprite has a
// 9-slice border, in the tint.
ScriptRef<OrvexEngine::UI::Image> AddImage(OrvexEngine::GameObject* node, const std::string& path, Colour tint = kWhite);
// A raw image of a sprite's pixels: the sprite's texture, its rect as the uv rect.
void ShowSprite(OrvexEngine::UI::RawImage* image, OrvexEngine::Sprite* sprite);

struct TextStyle
{
    int32_t size = 16;
    Colour colour = kText;
    bool bold = false;
    int32_t alignment = 4; // the text anchor: 3 middle left, 4 middle centre, 5 middle right
};
// The style of that size, colour, weight and anchor.
inline TextStyle Style(int32_t size, Colour colour, bool bold, int32_t alignment = 4)
{
    TextStyle style;
    style.size = size;
    style.colour = colour;
    style.bold = bold;
    style.alignment = alignment;
    return style;
}
// A text of the localisation key (a LocalizedText keeps it, so a language change rewrites it).
ScriptRef<OrvexEngine::UI::Text> AddLabel(OrvexEngine::GameObject* node, const std::string& key, const TextStyle& style);
// A text that is no key (a name, an amount).
ScriptRef<OrvexEngine::UI::Text> AddText(OrvexEngine::GameObject* node, const std::string& text, const TextStyle& style);

// A button: the frame, a label child "Label" of the key in the style, and an icon child "Icon"
// left of it when iconPath is given. Presses darken it; it takes no part in navigation.
ScriptRef<OrvexEngine::UI::Button> AddButton(OrvexEngine::GameObject* parent, const char* name, const Place& place, const std::string& framePath,
                                             const std::string& key, const TextStyle& style, const std::string& iconPath = std::string());
// A round button carrying only an icon.
ScriptRef<OrvexEngine::UI::Button> AddIconButton(OrvexEngine::GameObject* parent, const char* name, const Place& place, const std::string& iconPath);
// A button that is its picture (a card): the image is the button's graphic, with no frame or icon
// over it, so a sprite set on the image later is all the button shows.
ScriptRef<OrvexEngine::UI::Button> AddImageButton(OrvexEngine::GameObject* parent, const char* name, const Place& place, const std::string& imagePath);
// A text field: the field frame, an icon at its left when given, the typed text and the
// placeholder of the key (password fields show asterisks).
ScriptRef<OrvexEngine::UI::InputField> AddField(OrvexEngine::GameObject* parent, const char* name, const Place& place, const std::string& placeholderKey,
                                                const std::string& iconPath, bool password);
// A drop-down list in the kit's look: the field frame with the caption in the style and the
// kit's arrow; its list opens below it on the panel frame. It holds no options until the screen
// adds its own.
ScriptRef<OrvexEngine::UI::Dropdown> AddDropdown(OrvexEngine::GameObject* parent, const char* name, const Place& place, const TextStyle& style);
// Clicks call the target's script method by name, with the text as its one argument when given.
void OnClick(OrvexEngine::UI::Button* button, ScriptObject* target, const char* method);
void OnClick(OrvexEngine::UI::Button* button, ScriptObject* target, const char* method, const std::string& argument);
// Each call of the event calls target's method without arguments (a slider's or a field's
// handler then reads its control), or with the text as its one argument when given (whatever
// the event carries).
void OnChange(OrvexEngine::OrvexEventBase* event, ScriptObject* target, const char* method);
void OnChange(OrvexEngine::OrvexEventBase* event, ScriptObject* target, const char* method, const std::string& argument);
} // namespace Kit
} // namespace Game
