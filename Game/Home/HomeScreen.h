// HomeScreen: the home scene's screen on the older-client road, for a player signed in over the
// account web flow. It shows the player header, a carousel of game items, the balance with its
// refresh button and count-up, the notice badge and panel, two two-button switches (sound and
// option 4), two slider switches and ten panels, five of them with a row of tabs. While it exists
// it listens to the older client's extension replies (balance, server list, amount levels, the
// sign-in reply) and its signed-out event, and refreshes on two timed repeats. EnterGame is the
// road into the game: connect when needed, sign in with the account values, the keep-alive, the
// lobby scene.
//
// The web downloads post one zero byte with the session header; the balance address carries the
// saved user name escaped, and no log line carries an address past the service base, a password
// or the login credential. Main thread (the older client's events come from the session's pump).
#pragma once

#include "Game/Components/OptionGroups.h"
#include "Game/Home/Notices.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <any>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace OrvexEngine
{
struct Sprite;
struct WWW;
namespace UI
{
struct Text;
struct Slider;
struct Button;
} // namespace UI
} // namespace OrvexEngine

namespace Game
{
struct TextRowList;
struct ToggleImageButton;
struct NoticePanel;


struct HomeScreen : OrvexEngine::MonoBehaviour
{
    // ---- Panels and tabs ----
    std::array<ScriptRef<OrvexEngine::GameObject>, 10> panels;    // stored: panel 1 ... panel 10
    std::array<ScriptRef<OrvexEngine::GameObject>, 5> tabGroups;  // stored: tab group k is tab mode k - 1
    ScriptRef<OrvexEngine::GameObject> contentA;                  // stored
    ScriptRef<OrvexEngine::GameObject> contentB;                  // stored
    ScriptRef<OrvexEngine::GameObject> contentC;                  // stored
    ScriptRef<OrvexEngine::GameObject> extraPanel;                // stored
    ScriptRef<OrvexEngine::UI::Text> aboutLabel;                  // stored
    std::array<ScriptRef<OrvexEngine::Sprite>, 6> tabSprites;     // stored: selected, normal of pairs 1-3
    // ---- Switches, header, carousel ----
    ScriptRef<OrvexEngine::GameObject> soundSwitch;  // stored: child 0 is no button
    ScriptRef<OrvexEngine::GameObject> optionSwitch; // stored: child 0 is no button
    ScriptRef<OrvexEngine::GameObject> objectX;      // stored
    ScriptRef<OrvexEngine::GameObject> objectY;      // stored
    ScriptRef<OrvexEngine::UI::Text> amountLabel;    // stored
    ScriptRef<OrvexEngine::UI::Slider> optionSlider; // stored
    ScriptRef<OrvexEngine::UI::Slider> musicSlider;  // stored
    ScriptRef<TextRowList> scheduleList;             // stored
    bool effectsOn = false;
    bool musicOn = false;
    bool option4 = false;
    ScriptRef<OrvexEngine::Sprite> switchSelectedSprite; // stored
    ScriptRef<OrvexEngine::Sprite> switchNormalSprite;   // stored
    ScriptRef<ToggleImageButton> noticeBadge;            // stored
    ScriptRef<NoticePanel> noticePanel;                  // stored
    ScriptRef<OrvexEngine::UI::Button> refreshButton;    // stored
    int32_t unreadState = 0;
    std::shared_ptr<NoticeList> notices; // none before the first download
    // EnterGame's state: 0 created, 1 waiting for the connection, 2 for the sign-in reply, -1 done.
    int32_t enterState = 0;

    // ---- Class-wide ----
    static inline int32_t tabMode = 0;
    static OptionValue& SelectedTab();
    static OptionValue& SoundChoice();
    static OptionValue& OptionChoice();

    // ---- Start-up, teardown, switches, carousel ----
    void Start();
    void OnDestroy();
    void OnSoundChoice(const std::string& name);
    void OnOptionChoice(const std::string& name);
    void OnOptionSlider();
    void OnMusicSlider();
    void FlipOptionSlider();
    void FlipMusicSlider();
    void ReturnToEntryScene();
    void OnSignedOut();
    void OpenVersionPanel();
    // The play button: every item of the game carousel within reach of the centre launches.
    void PlayCentredGame();
    // The arrow buttons: every active item of the carousel moves by steps slots' height.
    void ScrollGames(int32_t direction);

    // ---- Replies and downloads ----
    void OnExtensionResponse(const std::any& data, const std::string& format);
    void OnRefreshClicked();
    void Refresh();
    ScriptCoroutine LoadBalance();
    ScriptCoroutine LoadNotices();
    ScriptCoroutine LoadSchedule();
    void UpdateNoticeBadge();
    void ShowNotices();
    void ShowSchedule();
    // The amount label counts up from its number to the session's webNumber in 0.5 s.
    void CountUp();

    // ---- Entering the game ----
    ScriptCoroutine EnterGame();
    // The menu's enter button: runs EnterGame as the screen's coroutine, unless one still waits.
    void StartEnterGame();

    // ---- Panels and tabs ----
    void OpenPanel(const OptionValue& name);
    void ClosePanel(const OptionValue& name);
    void OpenSidePanel();
    void CloseSidePanel();
    void CloseSidePanelQuiet();
    void OpenExtraPanel();
    void OnMenuChoice(const OptionValue& name);
    void SelectTab(const OptionValue& name);
    void ShowTabContent(const OptionValue& name);
    static void OpenSharedPanel();

    // The balance download's address: the normal or special path and the user name, escaped.
    static std::string BalanceAddress(const std::string& userName, bool specialAccount);

private:
    void ApplySwitchChoice(OrvexEngine::GameObject* row, OptionValue& choice, const std::string& name);
    void ShowSwitch(OrvexEngine::GameObject* row, OptionValue& choice, bool on, const char* onName, const char* offName);
    OrvexEngine::GameObject* Panel(int32_t number) const;
    int32_t m_ReplyToken = 0;
    int32_t m_SignedOutToken = 0;
    bool m_Subscribed = false;
};

void RegisterHomeScreenClass();
} // namespace Game
