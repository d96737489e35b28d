// The sign-in screen's tests: the screen on a game object with its two fields, the game's web
// service on 127.0.0.1 (port 0) as the session's only web server with one account, the opened
// address the shell reports, the player preferences in a temporary folder, and what must never
// reach the log (the password, its digest in both letter cases, their escaped forms and the
// login credential).
#pragma once

#include "Game/Components/GameWebRequests.h"
#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Services/UIManager.h"
#include "Game/SignIn/LoginScreen.h"
#include "Game/SignIn/ProfileLoginScreen.h"
#include "Game/Testing/PreferencesFolder.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Plugins/CustomUrlScheme.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Requests.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "UI/Core/Dropdown.h"

#include <any>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace signintest
{
namespace S = GameLiterals::SignIn;

inline constexpr const char kUser[] = "ANN";
inline constexpr const char kPassword[] = "pa ss&word#1";
inline constexpr const char kCredential[] = "credential-00000001";

inline std::vector<std::string> MessageKeys()
{
    return { S::kCredentialsKey,  S::kSecondCodeKey,   S::kThirdCodeKey,     S::kGeneralCodeKey,
             S::kMarkedErrorKey,  S::kGeneralErrorKey, S::kRequestFailedKey };
}

inline std::string WebPanelFixtureText(const char* key) { return webpaneltest::WebPanelFixture::Text(key); }

// The poll's path after the request path for an ordinary account.
inline std::string FormatPollPath()
{
    std::string path = GameLiterals::Services::kPollPath;
    path.replace(path.find("{0}"), 3, GameLiterals::Services::kPollVariant1);
    return path;
}

// An extension reply's data object with the given texts.
inline LegacyDataObjectPtr ReplyObject(const std::vector<std::pair<std::string, std::string>>& texts)
{
    auto reply = std::make_shared<LegacyDataObject>();
    for (const auto& [key, value] : texts)
        reply->Put(LegacyKey(key), LegacyValue(value));
    return reply;
}

// The extension replies both screens' handlers are given, with the command they come with, and
// what the handler makes of them: the handler flag after it, or the failure it raises.
struct WatchedReplyCase
{
    const char* name;
    std::string command;
    std::any data;
    bool flagAfter;
    std::string raised; // the script exception's class, "" for none
};

inline std::vector<WatchedReplyCase> WatchedReplyCases()
{
    const std::string cmd = GameLiterals::Server::kReplyCommandKey;
    auto json = std::make_shared<LegacyJsonObject>();
    json->document.Parse(R"({"status":"ready"})");
    return {
        { "the watched command, ready", S::kWatchedCommand, ReplyObject({ { S::kWatchedStatusKey, S::kWatchedStatus } }), false, "" },
        { "the watched command, another status", S::kWatchedCommand, ReplyObject({ { S::kWatchedStatusKey, "busy" } }), true, "" },
        { "the watched command, no status", S::kWatchedCommand, ReplyObject({}), true, "" },
        { "another command whose data names the watched one", "other",
          ReplyObject({ { cmd, S::kWatchedCommand }, { S::kWatchedStatusKey, S::kWatchedStatus } }), true, "" },
        { "another command with JSON data", "other", json, true, "" },
        { "the watched command with JSON data", S::kWatchedCommand, json, true, "System.InvalidCastException" },
    };
}

struct SignInFixture : webpaneltest::WebPanelFixture
{
    gametest::PreferencesFolder preferences;
    InputManager input{ kMemDefault }; // the screen's escape key reads it every frame
    Object* savedInput = nullptr;
    Game::LoginScreen* screen = nullptr;
    bool savedPending = false;
    std::string savedWebText;

    // withScreen: a LoginScreen with its two fields (else the test adds its own screen).
    explicit SignInFixture(std::optional<std::string> openedUrl = std::nullopt, bool withScreen = true) : WebPanelFixture(MessageKeys())
    {
        input.ResetToDefaults();
        savedInput = GetGameManager(kInputManagerSlot);
        SetGameManager(kInputManagerSlot, &input);
        ResetOpenedUrlStore();
        if (openedUrl)
            QVCUstomUrlScheme().OpenUrlWithOptions(nullptr, openedUrl->c_str(), nullptr);
        RegisterClipboardInternalCalls();
        session->config->servers = { service->BaseUrl() };
        // The session outlives a test: what a sign-in stores starts empty in each, and what
        // later tests read of it is put back afterwards.
        savedPending = session->versionCheckPending;
        savedWebText = session->webText;
        session->sessionHeader.clear();
        session->versionCheckPending = true;
        session->SetLoginCredential("");
        session->SetAccountId("");
        session->SetAccountCode("");
        session->webText.clear();
        Game::ProfileLoginScreen::specialAccount = 0;
        Game::GlobalSettings::entryList.reset();
        service->AddAccount({ kUser, kPassword, 0, 0, {} });
        if (!withScreen)
            return;
        screen = scope.AddScript<Game::LoginScreen>(gametest::GameClass("LoginScreen"));
        screen->userNameField = Field("User");
        screen->passwordField = Field("Password");
        screen->loginButton = OrvexEngine::GameObject::New(ScriptStringNew("Login").Get())->AddComponent<OrvexEngine::UI::Button>();
        screen->languageList = OrvexEngine::GameObject::New(ScriptStringNew("Languages").Get())->AddComponent<OrvexEngine::UI::Dropdown>();
    }
    ~SignInFixture()
    {
        session->CancelInvoke();
        session->versionCheckPending = savedPending;
        session->webText = savedWebText;
        session->SetLoginCredential("");
        session->SetAccountId("");
        session->SetAccountCode("");
        Game::ProfileLoginScreen::specialAccount = 0;
        Game::GlobalSettings::entryList.reset();
        Game::GlobalSettings::signInStarted = false;
        Game::UIManager::GetInstance()->popupOpen = false;
        ResetOpenedUrlStore();
        SetGameManager(kInputManagerSlot, savedInput);
    }
    static ScriptRef<OrvexEngine::UI::InputField> Field(const char* name)
    {
        return OrvexEngine::GameObject::New(ScriptStringNew(name).Get())->AddComponent<OrvexEngine::UI::InputField>();
    }
    // The screen's start-up and the version check it starts; the texts again afterwards (the
    // start-up loads the game's own table).
    void Start()
    {
        scope.Frame(0.02);
        EXPECT_TRUE(RunUntil([&] { return !session->versionCheckPending; })) << "the version answer";
        std::vector<std::pair<std::string, std::string>> texts;
        for (const std::string& key : MessageKeys())
            texts.emplace_back(key, key == S::kGeneralCodeKey ? std::string("code {0}") : Text(key));
        SetTexts(texts);
    }
    // Some frames more, each after every answer under way was delivered: for what a routine
    // does after an answer the service has sent.
    void Settle()
    {
        webrequesttest::FramesSettled(15, [&] { scope.Frame(0.02); });
    }
    static std::string FieldText(const ScriptRef<OrvexEngine::UI::InputField>& field) { return gametest::Utf8(field->get_text().Get()); }
    void Type(const std::string& user, const std::string& password)
    {
        screen->userNameField->set_text(ScriptStringNew(user.c_str()).Get());
        screen->passwordField->set_text(ScriptStringNew(password.c_str()).Get());
    }
    // The password, its digest and the credential are in no log line, in no form.
    void ExpectNoSecretLogged() const
    {
        std::string upper = PasswordDigest(std::nullopt, kPassword);
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& secret : { std::string(kPassword), Game::EscapeForAddress(kPassword), PasswordDigest(std::nullopt, kPassword), upper,
                                           std::string(kCredential), std::string("pa+ss"), std::string("ss&word") })
            EXPECT_FALSE(Logged(secret)) << secret;
        for (const auto& entry : log.Entries())
            EXPECT_EQ(entry.message.find(session->GetUrl() + "account"), std::string::npos) << entry.message;
    }
    // An extension reply as the older client delivers it to the screens' handlers.
    void DeliverReply(const std::any& data, const char* format)
    {
        auto params = std::make_shared<LegacyParams>();
        (*params)[LegacyLiterals::Key::kData] = data;
        (*params)[LegacyLiterals::Key::kFormat] = std::string(format);
        session->GetClient().RaiseEvent(LegacyEvent(LegacyEventKind::ExtensionResponse, params));
        session->PumpEvents();
    }
    std::string AccountPath(const char* action) const
    {
        std::string path = S::kAccountPathFormat;
        path.replace(path.find("{0}"), 3, action);
        return Path(path);
    }
};
} // namespace signintest
