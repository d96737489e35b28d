// LoginScreen: the first screen of the start scene. It finishes the application's start-up
// settings, starts the session's version check, loads the saved settings and the texts, fills
// the user name and password from the address that opened the application, offers the language
// choice, signs in by itself once the version answer is in and both fields are filled, and signs
// the player in over the account web service: the sign-in request, then the follow-up request,
// a panel, or the wait for the session poll's entries before the home scene.
//
// No log line holds the password, its digest, the login credential or an address past the
// service base (failed requests' error texts quote their address on some platforms).
// AutoSignIn and LoadScreenImage are started by name from outside. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace OrvexEngine
{
struct WWW;
struct Sprite;
namespace UI
{
struct InputField;
struct RawImage;
struct Button;
struct Dropdown;
} // namespace UI
} // namespace OrvexEngine

namespace Game
{
struct RequiredTextCheck;

struct LogoEntry
{
    int32_t gameKind = 0;
    ScriptRef<OrvexEngine::Sprite> sprite;
};

// The account request's query: names and values in their order (the version is a number).
using AccountQuery = std::vector<std::pair<std::string, std::string>>;

struct LoginScreen : OrvexEngine::MonoBehaviour
{
    // ---- Scene values ----
    std::vector<LogoEntry> logos;
    ScriptRef<OrvexEngine::Component> logoComponent;
    ScriptRef<OrvexEngine::UI::InputField> userNameField;
    ScriptRef<OrvexEngine::UI::InputField> passwordField;
    ScriptRef<OrvexEngine::UI::RawImage> screenImage;
    ScriptRef<OrvexEngine::UI::Button> loginButton;
    ScriptRef<OrvexEngine::Component> imagePanel; // its object carries the Animator
    ScriptRef<RequiredTextCheck> languageHeader;   // may be absent
    ScriptRef<OrvexEngine::UI::Dropdown> languageList;
    // ---- State ----
    bool specialAccount = false;
    bool handlerFlag = true;
    float lobbyWaitDeadline = 0.0f;

    void Start();
    void OnDestroy();
    void Update();

    static std::string GetOpenedUrl();
    void PrefillFromOpenedUrl();
    bool AreFieldsFilled() const;
    void OnUserNameEdited(ScriptString* text);
    void OnLoginClicked();
    void LoginWith(const std::string& userName, const std::string& password);
    void OnLanguageChosen(int32_t language);
    void AutoSignIn();
    void LoadScreenImage();
    // The older client's extension reply: its data and its command.
    void OnExtensionResponse(const std::any& data, const std::string& command);
    static bool IsCurrentGameKind(const LogoEntry& entry);

    // ---- The sign-in chain ----
    ScriptCoroutine SignIn(std::string userName, std::string password);
    ScriptCoroutine SendSignIn(std::string userName, std::string password);
    ScriptCoroutine FinishSignIn(std::string status, std::string userName, std::string password);
    // The password to send: its MD5 digest (32 lower-case hexadecimal digits) unless the game
    // kind sends it as typed or the account is a special one. Trimming is the caller's.
    std::string PreparePassword(const std::string& password) const;
    // The account request: the query escaped and appended in order, a POST of the body with the
    // headers when both are given, else a GET; the callback gets the finished request whatever
    // its outcome. No address, or no query: nothing. It logs nothing of the address.
    static ScriptCoroutine SendAccountRequest(std::string address, std::shared_ptr<const AccountQuery> query,
                                              std::shared_ptr<const std::string> body,
                                              std::shared_ptr<const std::map<std::string, std::string>> headers,
                                              std::function<void(OrvexEngine::WWW*)> callback);
    static void ShowServerMessage(int32_t code, const std::string& text, std::function<bool()> callback);

    void OnSignInAnswer(OrvexEngine::WWW* request, const std::string& address, const std::string& userName, const std::string& password);
    void OnFollowUpAnswer(OrvexEngine::WWW* request, const std::string& address);

    // The message callbacks.
    static bool Reload();
    static bool ResetAndReload();
    static bool SignOutAndReload();
    static bool StoreSignOut();

private:
    ScriptCoroutine AutoSignInRoutine();
    ScriptCoroutine ScreenImageRoutine();
    int32_t m_ReplyToken = 0;
    bool m_ReplyAttached = false;
    bool m_ListenersAdded = false;
};

// Whether the user name holds the special-account marker.
bool IsSpecialAccount(const std::string& userName);
// Whether the game kind sends the typed password instead of its digest.
bool SendsPlainPassword(int32_t gameKind);
// Whether the game kind's automatic sign-in leaves the user-name field as it is.
bool KeepsOwnUserName(int32_t gameKind);
// The text without white space at either end.
std::string TrimText(const std::string& text);
// The session's header map for an account request: the session header when it is set (always
// when asked).
std::map<std::string, std::string> AccountHeaders(bool always);

// ---- What both sign-in screens share ----
// The opened address's two values, when it holds the marker (a missing key gives none).
struct OpenedCredentials
{
    std::optional<std::string> userName;
    std::optional<std::string> password;
};
OpenedCredentials ReadOpenedCredentials(const std::string& address);
// The text in upper case by the platform's Unicode case mapping.
std::string UpperCaseText(const std::string& text);
// The logo of the current game kind on the logo component's image, or the logo's object hidden.
void ShowGameKindLogo(const std::vector<LogoEntry>& logos, OrvexEngine::Component* logoComponent);
// The header as the start scene shows it: header objects 1 to 3 hidden, the version line shown,
// the secondary object hidden.
void PrepareStartHeader();
// No active selectable under the behaviour's object navigates (the start scene is touched).
void TurnOffNavigationUnder(OrvexEngine::MonoBehaviour* behaviour);
// The standalone input module on the object named for it no longer activates without input
// (nothing when there is no such object or module).
void StopForcedInputModule();
// The start scene's input when the platform's input flag is off: the input module's forced
// activation off, then no navigation under the behaviour.
void PrepareTouchInput(OrvexEngine::MonoBehaviour* behaviour);
// Sets the language and saves its name in the language slot.
void ChooseLanguage(int32_t language);
// Milliseconds since 1970-01-01 on the local clock, in the general decimal form of a double.
std::string MillisecondsNowText();
// The text of an input field ("" for none); a missing field raises the null-reference error.
std::string InputText(const ScriptRef<OrvexEngine::UI::InputField>& field);
void SetInputText(const ScriptRef<OrvexEngine::UI::InputField>& field, const std::string& text);
// The saved user name (its default when none).
std::string SavedUserName();
// The command an extension reply answers: the text under the reply command key of its data
// object (or of its JSON object); "" when it carries none.
std::string ReplyCommandText(const std::any& data, const std::string& format);
// The watched reply's status text ("" when absent); data that is not the older client's data
// object raises the invalid-cast error.
std::string WatchedStatusText(const std::any& data);
// The image panel's Animator, when it has one, told to show the screen image.
void ShowImagePanel(OrvexEngine::GameObject* panel);

void RegisterLoginScreenClass();
} // namespace Game
