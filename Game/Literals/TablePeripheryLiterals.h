// The table periphery: scene behaviours, the settings panel, the web page view, list cells, chat
// and stickers. Compiled by the game only. Header only; any thread.
#pragma once

namespace GameLiterals
{
// ==== Table periphery: scene behaviours, settings, web page, list cells, chat and stickers ====
namespace TablePeriphery
{
// The saved screen orientation (1 portrait, 0 landscape) and the line logged when it applies.
inline constexpr const char kPrefOrientationPortrait[] = "OrientationPortrait";
inline constexpr const char kLogOrientationValue[] = "OrientationSetting: saved orientation ";
// The table settings panel's choice buttons (named by the choice) and its panel buttons.
inline constexpr const char kMusicChoiceOn[] = "MusicOn";
inline constexpr const char kMusicChoiceOff[] = "MusicOff";
inline constexpr const char kVibrateChoiceOn[] = "VibrateOn";
inline constexpr const char kVibrateChoiceOff[] = "VibrateOff";
inline constexpr const char kButtonOpenPanel[] = "OpenSettings";
inline constexpr const char kButtonClosePanel[] = "CloseSettings";
inline constexpr const char kButtonAskLeave[] = "AskLeave";
inline constexpr const char kButtonShowExtra[] = "ShowExtra";
inline constexpr const char kTextConfirmYes[] = "Yes";
inline constexpr const char kTextConfirmNo[] = "No";
inline constexpr const char kLogMusicOn[] = "TableSettingsPanel: music on ";
// The web page view's page in the streaming-assets folder, its web view's object and the notice
// shown when script is run with no page open.
inline constexpr const char kPageFileDefault[] = "tablepage.html";
inline constexpr const char kObjectWebView[] = "TablePageWebView";
inline constexpr const char kNoticeNoWebView[] = "No web page is open";
inline constexpr float kPageShowSeconds = 0.4f;
// The link panel's texts and the provider's page it opens.
inline constexpr const char kLinkTitle[] = "More games";
inline constexpr const char kLinkCaption[] = "Visit our site:";
inline constexpr const char kLinkAddress[] = "https://www.example.com/";
// The list cells' names: the prefix and the index; the palette handed on by index.
inline constexpr const char kCellNamePrefix[] = "Cell ";
inline constexpr float kValuePalette[3] = { 0.25f, 0.5f, 1.0f };
// The chat line's notification: the scene's prefix ("threecard.") followed by this gives the
// three-card table's chat event, ThreeCardTable::kEvtSendChat.
inline constexpr const char kEvtSuffixSubmit[] = "chat";
} // namespace TablePeriphery
} // namespace GameLiterals
