// The game screens' own web requests: a POST of one zero byte to an address under the session's
// base, carrying the session header, and what of such a request may reach the log. Addresses
// hold typed texts (passwords, account values), so a logged address is cut at the service base
// (SessionManager::GetUrl) and a logged error text has the address taken out wherever the
// platform put it. Main thread.
#pragma once

#include "ScriptApi/Web/WWW.h"

#include <string>

namespace Game
{
// Starts the POST (body: one zero byte; one header: the session header's name and value, sent
// only when the address is on the session's service host and the request carries the session:
// a sign-in, which makes the session, sends no header at all).
enum class GamePostSession
{
    kCarried,
    kNone,
};
ScriptRef<OrvexEngine::WWW> StartGamePost(const std::string& address, GamePostSession session = GamePostSession::kCarried);
// A typed text made safe for an address, as UTF-8 percent escapes ('&', '#', '=' and spaces too).
std::string EscapeForAddress(const std::string& text);
// The same for a part of an address's path: a space is "%20" there.
std::string EscapeForPath(const std::string& text);
// The address as a log line may hold it: the service base when the address lies under it
// (nothing of the path after it), otherwise the address up to its query.
std::string AddressForLog(const std::string& address);
// The error text without the address: the address as sent, decoded, and any address token that
// starts with the service base are replaced by AddressForLog's form.
std::string ErrorForLog(const std::string& error, const std::string& address);
// The finished request's error text and answer text ("" when missing).
std::string RequestError(OrvexEngine::WWW* request);
std::string RequestText(OrvexEngine::WWW* request);
} // namespace Game
