#include "Game/Components/GameWebRequests.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Runtime/Core/PercentEncoding.h"
#include "ScriptApi/Core/StringDictionary.h"
#include "ScriptApi/Web/TextEncoding.h"

#include <cctype>
#include <string_view>

namespace Game
{
namespace api = OrvexEngine;
namespace L = GameLiterals::Services;

namespace
{
std::string WebTextOrEmpty(const ScriptString* text) { return text != nullptr ? ScriptStringToUtf8(text) : std::string(); }

// The session's base, or "" while there is no session configuration to build it from.
std::string SessionServiceBase()
{
    SessionManager* session = SessionManager::GetInstance();
    if (session == nullptr || !session->config)
        return std::string();
    return session->GetUrl();
}

std::string DecodedAddress(const std::string& text)
{
    return PercentDecode(text, true);
}

void ReplaceEveryOccurrence(std::string& text, const std::string& what, const std::string& with)
{
    if (what.empty() || what == with)
        return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}
} // namespace

// "scheme://host:port" of an address, lower-cased ("" when it names no host).
std::string AddressOrigin(const std::string& address)
{
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos)
        return std::string();
    const size_t end = address.find_first_of("/?#", scheme + 3);
    std::string origin = address.substr(0, end);
    for (char& c : origin)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return origin;
}

ScriptRef<api::WWW> StartGamePost(const std::string& address, GamePostSession carried)
{
    ScriptRef<api::StringDictionary> headers = api::StringDictionary::New();
    SessionManager* session = SessionManager::GetInstance();
    // The session header is the service's own credential: only the service's host gets it, not
    // a host a configured address format or an answer points elsewhere.
    const std::string origin = AddressOrigin(address);
    if (carried == GamePostSession::kCarried && !origin.empty() && origin == AddressOrigin(SessionServiceBase()))
        headers->set_Item(ScriptStringNew(L::kSessionHeaderName).Get(), ScriptStringNew(session->GetSessionHeader().c_str()).Get());
    const uint8_t zero = 0;
    ScriptRef<ScriptArray> body = api::NewByteArray(&zero, 1);
    return api::WWW::New(ScriptStringNew(address.c_str()).Get(), body.Get(), headers.Get());
}

std::string EscapeForAddress(const std::string& text)
{
    ScriptRef<ScriptString> escaped = api::WWW::EscapeUrl(ScriptStringNew(text.c_str()).Get());
    return WebTextOrEmpty(escaped.Get());
}

std::string EscapeForPath(const std::string& text)
{
    // The escape writes a space as '+', which a path keeps as a plus; '+' itself is escaped.
    std::string escaped = EscapeForAddress(text);
    std::string path;
    for (char c : escaped)
        path += c == '+' ? std::string("%20") : std::string(1, c);
    return path;
}

std::string AddressForLog(const std::string& address)
{
    const std::string base = SessionServiceBase();
    if (!base.empty() && address.compare(0, base.size(), base) == 0)
        return base;
    return address.substr(0, address.find('?'));
}

std::string ErrorForLog(const std::string& error, const std::string& address)
{
    std::string text = error;
    const std::string logged = AddressForLog(address);
    ReplaceEveryOccurrence(text, address, logged);
    ReplaceEveryOccurrence(text, DecodedAddress(address), logged);
    // Whatever form the platform gave the address, nothing after the base stays.
    const std::string base = SessionServiceBase();
    if (base.empty())
        return text;
    for (size_t at = text.find(base); at != std::string::npos; at = text.find(base, at + base.size()))
    {
        size_t end = at + base.size();
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && std::string_view("\"'()<>[]").find(text[end]) == std::string_view::npos)
            ++end;
        text.erase(at + base.size(), end - at - base.size());
    }
    return text;
}

std::string RequestError(api::WWW* request) { return request != nullptr ? WebTextOrEmpty(request->get_error().Get()) : std::string(); }

std::string RequestText(api::WWW* request) { return request != nullptr ? WebTextOrEmpty(request->get_text().Get()) : std::string(); }
} // namespace Game
