// The game helper behaviours: the chip flight's landing message, the text input overlay, small
// helpers, the prefab pool, the picker box, linked-text pictures, the particle restart, the
// controls scene and the code form. Compiled by the game and the game's web service stand-in, so
// the sides cannot drift. Header only; any thread.
#pragma once

namespace GameLiterals
{
// The text input overlay: its panel's name, the line when it is missing, a password's mask.
namespace InputOverlay
{
inline constexpr const char kOverlayPanelName[] = "InputOverlayPanel";
inline constexpr const char kOverlayPanelMissing[] = "TextInputOverlay: no panel named InputOverlayPanel.";
inline constexpr const char kMaskCharacter[] = "*";
} // namespace InputOverlay

// The code form: its two refusals, the address parts around its two values, its log line.
namespace CodeForm
{
inline constexpr const char kFormMissingFirst[] = "Please enter the code.";
inline constexpr const char kFormMissingSecond[] = "Please enter the account number.";
inline constexpr const char kFormPathPart1[] = "code/";
inline constexpr const char kFormPathPart2[] = "/";
inline constexpr const char kFormSendLog[] = "CodeSubmitForm: sending to ";
} // namespace CodeForm

// Small helpers: the text entry's event suffix and the ping indicator's texts.
namespace SmallHelpers
{
inline constexpr const char kSubmitEventSuffix[] = ".submit";
inline constexpr const char kPingPrefixGood[] = "<color=#7fe07f>";
inline constexpr const char kPingPrefixFair[] = "<color=#ffd24d>";
inline constexpr const char kPingPrefixPoor[] = "<color=#ff7a4d>";
inline constexpr const char kPingSuffix[] = " ms</color>";
} // namespace SmallHelpers

// The prefab instance pool's log texts.
namespace PrefabPool
{
inline constexpr const char kPoolDuplicateWarning[] = "PrefabInstancePool: a second pool replaces the first.";
inline constexpr const char kPoolMissingPrefix[] = "PrefabInstancePool: nothing preloaded for ";
inline constexpr const char kPoolUnloadMissingPrefix[] = "PrefabInstancePool: nothing to unload for ";
inline constexpr const char kPoolIdPrefix[] = " (id ";
inline constexpr const char kPoolMissingSuffix[] = ").";
} // namespace PrefabPool

// The chip stack flight's landing message, sent to the flight's object with the landed chip: the
// flight itself has no receiver (its chips stay where they landed until the stack hides); a
// component beside it may take it.
namespace ChipFlight
{
inline constexpr const char kChipArrivedMethod[] = "OnChipArrived";
} // namespace ChipFlight

// The particle restart's coroutine, started by its name.
namespace MotionBehaviours
{
inline constexpr const char kRestartCoroutineName[] = "Restart";
} // namespace MotionBehaviours

// The picker box's part names, the three paths whose presence means the parts were built before,
// its arrow glyph and row names, the refusal of an unknown item kind and the built-in font.
namespace PickerBoxTexts
{
inline constexpr const char kPickerButtonGroupName[] = "ButtonGroup";
inline constexpr const char kPickerMainButtonName[] = "MainButton";
inline constexpr const char kPickerArrowName[] = "Arrow";
inline constexpr const char kPickerImageName[] = "Image";
inline constexpr const char kPickerTextName[] = "Text";
inline constexpr const char kPickerOverlayName[] = "PickerOverlay";
inline constexpr const char kPickerScrollPanelName[] = "ScrollPanel";
inline constexpr const char kPickerItemsName[] = "Items";
inline constexpr const char kPickerScrollbarName[] = "Scrollbar";
inline constexpr const char kPickerSlidingAreaName[] = "SlidingArea";
inline constexpr const char kPickerHandleName[] = "Handle";
inline constexpr const char kPickerArrowText[] = "\xE2\x96\xBC";
inline constexpr const char kPickerItemNamePrefix[] = "Item";
inline constexpr const char kPickerBadItemMessage[] = "Picker items must be texts, sprites or picker items.";
inline constexpr const char kBuiltinFontName[] = "Arial.ttf";
inline constexpr const char kPickerCheckPathA[] = "ButtonGroup/MainButton/Image";
inline constexpr const char kPickerCheckPathB[] = "ButtonGroup/MainButton/Text";
inline constexpr const char kPickerCheckPathC[] = "ButtonGroup/Arrow";
} // namespace PickerBoxTexts

// The controls scene: its canvas, the picker's node and the picker's item captions.
namespace ControlsSceneTexts
{
inline constexpr const char kControlsCanvasName[] = "Controls Canvas";
inline constexpr const char kControlsPickerName[] = "Picker";
inline constexpr const char* const kControlsPickerItems[] = { "Hold'em", "Omaha", "Short deck", "Three card", "Banker", "Five card" };
} // namespace ControlsSceneTexts

// The linked text's inline pictures.
namespace TextPicTexts
{
inline constexpr const char kUnknownSpriteWarning[] = "TextPic: no picture named ";
inline constexpr const char kSpriteChildName[] = "Picture ";
// The controls scene's line of text with the kit's coin and star in it.
inline constexpr const char kControlsLineName[] = "Pictured Line";
inline constexpr const char kControlsLineText[] = "<sprite name=Coin size=32> 1,500 chips <sprite name=Star size=32>";
} // namespace TextPicTexts
} // namespace GameLiterals
