// ProfileLoginScreen: the second start scene's sign-in screen. The same start-up as LoginScreen
// in its own order, its controls bound in the scene, the opened address's values taken only when
// both are there, and the sign-in through AccountWebFlow (whose profile request the lobby sends
// again later). The class-wide special-account flag is both chains' (1 or 0). Main thread.
#pragma once

#include "Game/SignIn/LoginScreen.h"

namespace OrvexEngine
{
struct Behaviour;
struct Texture2D;
} // namespace OrvexEngine

namespace Game
{
struct ProfileLoginScreen : OrvexEngine::MonoBehaviour
{
    // ---- Scene values ----
    ScriptRef<OrvexEngine::UI::InputField> userNameField;
    ScriptRef<OrvexEngine::UI::InputField> passwordField;
    ScriptRef<OrvexEngine::UI::InputField> thirdField; // read by the login click, not used
    ScriptRef<OrvexEngine::UI::RawImage> screenImage;
    ScriptRef<OrvexEngine::GameObject> imagePanel; // carries the Animator
    ScriptRef<OrvexEngine::Behaviour> shownBehaviour; // enabled with the image and after the automatic sign-in
    ScriptRef<RequiredTextCheck> languageHeader; // refreshed after every language choice
    bool handlerFlag = true;
    std::vector<LogoEntry> logos;
    ScriptRef<OrvexEngine::Component> logoComponent;
    // Class-wide: the special account, as the last sign-in found it.
    static inline int32_t specialAccount = 0;

    void Start();
    void OnDestroy();
    void Update();
    bool HasUserName() const;
    void OnUserNameEdited();
    void OnLoginClicked();
    void OnLanguageChosen(int32_t language);
    // Sets and saves the language and rewrites the version line.
    static void ApplyLanguage(int32_t language);
    void AutoSignIn();
    void LoadScreenImage();
    void ShowScreenImage(OrvexEngine::Texture2D* texture);
    // The older client's extension reply: its data and its command.
    void OnExtensionResponse(const std::any& data, const std::string& command);
    // Two operations with nothing to do: no code binds them.
    void ReservedAction1();
    void ReservedAction2();
    ScriptCoroutine CreateAccountWebFlow(std::string userName, std::string password);

private:
    ScriptCoroutine AutoSignInRoutine();
    ScriptCoroutine ImageRoutine();
    int32_t m_ReplyToken = 0;
    bool m_ReplyAttached = false;
};

void RegisterProfileLoginScreenClass();
} // namespace Game
