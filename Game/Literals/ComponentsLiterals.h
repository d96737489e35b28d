// The application flow's shared components: their object names, settings, texts and log lines.
// Compiled by the game and the game's web service stand-in, so the sides cannot drift. Header only;
// any thread.
#pragma once

#include <cstdint>

namespace GameLiterals
{
// ==== Game application flow: shared components ================================
namespace Components
{
// The covering panels' open and close commands (their buttons' texts in the scene).
inline constexpr const char kInfoPanelOpenCommand[] = "openInfo";
inline constexpr const char kInfoPanelCloseCommand[] = "closeInfo";
inline constexpr const char kDownloadListOpenCommand[] = "openList";
inline constexpr const char kDownloadListCloseCommand[] = "closeList";
// LanguageSelector's player preference: the chosen language's number (absent: 0).
inline constexpr const char kLanguageIndexKey[] = "LanguageIndex";
// OrientationSwitcher.Start's line; the saved orientation (1 portrait, 0 landscape) follows.
inline constexpr const char kOrientationStartLine[] = "OrientationSwitcher: saved orientation ";
// ClipboardService.Copy's line (the copied text is never logged).
inline constexpr const char kClipboardCopyLine[] = "ClipboardService: text copied";
// The shared web view's object and the separator between the streaming-assets folder and a page.
inline constexpr const char kSharedWebViewObjectName[] = "SharedWebView";
inline constexpr const char kPathSeparator[] = "/";
inline constexpr float kWebViewShowSeconds = 0.4f;
// TableTweenStarter.Run: a short punch of the scale, its start and end announced by message.
inline constexpr const char kTweenStartMessage[] = "OnTableTweenStart";
inline constexpr const char kTweenCompleteMessage[] = "OnTableTweenComplete";
inline constexpr float kTweenSeconds = 0.1f;
// Downloaded lists ('#' between rows, ',' between fields): a first field equal to the no-date
// marker is shown as it is; any other is a moment shown 10 hours later as a one-day range.
inline constexpr const char kNoDateMarker[] = "-";
inline constexpr const char kRangeSeparator[] = " ~ ";
inline constexpr const char kRangeSuffix[] = " (UTC+10)";
// InfoTabPanel: the four optional tabs (shown by switches 6, 3, 4 and 8), the fixed tab and its
// caption's key, the five link keys (3 to 5 are tab names) and their pages.
inline constexpr const char* kInfoOptionalTabs[4] = { "RulesTab", "EventsTab", "RanksTab", "HelpTab" };
inline constexpr int32_t kInfoOptionalSwitches[4] = { 6, 3, 4, 8 };
inline constexpr const char kInfoFixedTab[] = "AboutTab";
inline constexpr const char kInfoFixedKey[] = "info_about";
inline constexpr const char* kInfoLinkKeys[5] = { "RulesLink", "EventsLink", "RanksTab", "HelpTab", "AboutTab" };
inline constexpr const char* kInfoLinkPages[5] = { "http://127.0.0.1/pages/rules.html", "http://127.0.0.1/pages/events.html",
                                                   "http://127.0.0.1/pages/ranks.html", "http://127.0.0.1/pages/help.html",
                                                   "http://127.0.0.1/pages/about.html" };
// The downloaded list's path after the session's base (the home screen's schedule too).
inline constexpr const char kDownloadListPath[] = "schedule.txt";
// CountdownLabel: its repeated method and the label's text around the remaining seconds.
inline constexpr const char kCountdownTickMethod[] = "Tick";
inline constexpr const char kCountdownPrefix[] = "Starting in ";
inline constexpr const char kCountdownSuffix[] = " s";
// The text list asset's presets, in order.
inline constexpr const char* kTextListPresets[] = {
    "Hello!", "Good luck!", "Nice hand!", "Well played.", "Thanks!", "Hurry up, please.", "All in!",
    "I fold.", "Unlucky.", "Good game.", "See you at the table.", "One more round?", "Wow!", "Bye!",
};
// The embedded page: its address is the page path, the separator and the language code; its web
// view lives on an object of its own; the two lines logged with the screen size in points.
inline constexpr const char kEmbeddedPageLanguageSeparator[] = "?lang=";
inline constexpr const char kEmbeddedPageHostName[] = "EmbeddedPageHost";
inline constexpr const char kEmbeddedPageHeightLine[] = "EmbeddedPageView: screen height ";
inline constexpr const char kEmbeddedPageWidthLine[] = "EmbeddedPageView: screen width ";
inline constexpr const char kEmbeddedPageAddressLine[] = "EmbeddedPageView: page ";
} // namespace Components
} // namespace GameLiterals
