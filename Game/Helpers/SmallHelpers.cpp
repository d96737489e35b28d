/*
 * Holds several small, separate helpers: a text entry that sends what was typed as a message,
 * labels for hand categories, a host name lookup and a ping display. The ping display shares the
 * session's settings value with the rest of the program: ResolveServerHost may replace a name
 * there by its address, and the ping loop reads the value afresh each round. The script classes
 * have to be registered before scripts can reach the methods by name.
 */
#include "Game/Helpers/SmallHelpers.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/HandRankView.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/HelpersLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/SignIn/LoginScreen.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Text.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace Game
{
std::string TextEntryView::GetText() const
{
    return IsAlive(input.Get()) ? InputText(input) : std::string();
}

void TextEntryView::SetText(const std::string& text)
{
    if (IsAlive(input.Get()))
        SetInputText(input, text);
}

// Sends the typed text under an event name made of the prefix and a fixed suffix, or the suffix
// alone when there is no prefix. Empty text sends nothing.
void TextEntryView::Submit()
{
    const std::string text = GetText();
    if (text.empty())
        return;
    const std::string name = (eventPrefix ? ScriptStringToUtf8(eventPrefix.Get()) : std::string()) + GameLiterals::SmallHelpers::kSubmitEventSuffix;
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
    // The text travels as the single element of an object array. Detach leaves the string's
    // reference with the array slot instead of releasing it at the end of the statement.
    args->At<ScriptObject*>(0) = ScriptRef<ScriptObject>(ScriptStringNew(text.c_str()).Get()).Detach();
    Send(name.c_str(), args.Get());
    SetText("");
}

void TextEntryView::HideTarget()
{
    if (IsAlive(hideTarget.Get()))
        hideTarget->get_gameObject()->SetActive(false);
}

std::string HandCategoryText::LabelFor(int32_t category)
{
    if (category < 0 || category > 9)
        return std::string();
    return UpperCaseRoot(Localization::Get(HandRankView::NameKey(category)));
}

GameSelection& GameSelection::Instance()
{
    static GameSelection* instance = new GameSelection(); // kept for the run
    return *instance;
}

// Returns the first address found, IPv4 or IPv6, as text, and "" on any failure. The lookup blocks
// the calling thread until it is answered.
std::string ResolveHostAddress(const std::string& host)
{
    addrinfo hints{};
    // Asking for one socket type keeps getaddrinfo from listing the same address once per type;
    // the family stays open.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::string();
    char text[INET6_ADDRSTRLEN] = {};
    const void* address = nullptr;
    if (found->ai_family == AF_INET)
        address = &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    else if (found->ai_family == AF_INET6)
        address = &reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr;
    // The address points into the list, so it must be turned into text before the list is freed.
    const bool written = address != nullptr && ::inet_ntop(found->ai_family, address, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    return written ? std::string(text) : std::string();
}

void PingIndicator::ResolveServerHost()
{
    SessionManager* session = SessionManager::GetInstance();
    if (session->settingsValue.empty())
        return;
    // A host that does not resolve keeps its name (the ping then fails as it would).
    const std::string address = ResolveHostAddress(session->settingsValue);
    if (!address.empty())
        session->SetSettingsValue(address);
}

void PingIndicator::StartPinging()
{
    StartCoroutine(PingLoop());
}

void PingIndicator::HideAll()
{
    for (const auto& icon : signalIcons)
        if (IsAlive(icon.Get()))
            icon->get_gameObject()->SetActive(false);
}

// Each limit belongs to the slower band: 59 gives 0, 60 gives 1, 120 and 299 give 2, 300 gives 3.
int32_t PingIndicator::Band(int32_t milliseconds)
{
    return milliseconds < 60 ? 0 : milliseconds < 120 ? 1 : milliseconds < 300 ? 2 : 3;
}

void PingIndicator::ShowPing(int32_t milliseconds)
{
    namespace lit = GameLiterals::SmallHelpers;
    const int32_t band = Band(milliseconds);
    // The band is also the index of the one icon shown, so signalIcons needs at least four
    // entries, ordered from fastest to slowest.
    for (int32_t i = 0; i < 4; ++i)
        if (IsAlive(signalIcons[size_t(i)].Get()))
            signalIcons[size_t(i)]->get_gameObject()->SetActive(i == band);
    const char* prefix = band <= 1 ? lit::kPingPrefixGood : band == 2 ? lit::kPingPrefixFair : lit::kPingPrefixPoor;
    if (IsAlive(pingText.Get()))
        pingText->set_text(ScriptStringNew((prefix + std::to_string(milliseconds) + lit::kPingSuffix).c_str()).Get());
}

ScriptCoroutine PingIndicator::PingLoop()
{
    // The routine holds its own reference, so the object can still be asked whether it is alive
    // after each wait.
    ScriptRef<PingIndicator> self(this);
    while (IsAlive(self.Get()))
    {
        const std::string host = SessionManager::GetInstance()->settingsValue;
        if (host.empty())
            HideAll();
        else
        {
            ScriptRef<OrvexEngine::Ping> ping = OrvexEngine::Ping::New(ScriptStringNew(host.c_str()).Get());
            // Gives up one frame at a time until the ping is done; there is no time limit here.
            while (!ping->get_isDone())
                co_yield nullptr;
            // The time has to be read before the ping is destroyed.
            const int32_t time = ping->get_time();
            ping->DestroyPing();
            // A time below 1 is not shown, so the previous icon and text stay.
            if (time >= 1)
                ShowPing(time);
        }
        co_yield NewWaitForSeconds(1.0f);
    }
}

void RegisterSmallHelperClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // TextEntryView stands for both classes: once it is found, the whole registration is skipped,
    // which makes repeated calls harmless.
    if (ScriptClassFromName(image, "", "TextEntryView") != nullptr)
        return;
    ScriptClass* entry = api::RegisterScriptClassOf<TextEntryView>(image, "", "TextEntryView", MessagingBehaviourClass());
    ScriptAddVoidMethod<TextEntryView, &TextEntryView::Submit>(entry, "Submit");
    ScriptAddVoidMethod<TextEntryView, &TextEntryView::Close>(entry, "Close");
    ScriptClass* ping = api::RegisterScriptClassOf<PingIndicator>(image, "", "PingIndicator", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<PingIndicator, &PingIndicator::ResolveServerHost>(ping, "ResolveServerHost");
    ScriptAddVoidMethod<PingIndicator, &PingIndicator::StartPinging>(ping, "StartPinging");
}
} // namespace Game
