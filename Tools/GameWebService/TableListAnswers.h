// The table lists of the game's web service: the list path answers, by the request's list kind,
// the plain records ('#' between records, ',' between fields) the service was given; a kind
// without a list answers an empty list. The signed-in form (a one-byte post) must carry the
// session header. The code form's answer beside them.
#pragma once

#include <map>
#include <string>

namespace gamewebservice
{
class GameWebService;

// The built-in lists: two tables of each table kind on the given game server.
std::map<std::string, std::string> DefaultTableLists(const std::string& host, int port);
void AddTableListAnswerPaths(GameWebService& service, std::map<std::string, std::string> listsByKind);
// The table browser's lists of the newer game server (the service's room host and newer room
// port): one table of each table kind, at seat count 6 with one player (the second kind's at
// other stakes, on the same table room, the one the local newer server keeps); no tables while
// the service has no newer room port. The lobby's answers include them.
std::string NewerTableRecord(const std::string& host, int port);
std::string NewerKind12TableRecord(const std::string& host, int port);
void AddNewerTableListPath(GameWebService& service);
// The code form's path (<request path>code/<second>/<first>): "0#<accepted text>#" for a
// signed-in post, "1#<refusal>#" without the session header.
void AddCodeFormAnswerPath(GameWebService& service);
// The account page's path request (a JSON post naming the player): {"path":"<reply>"}; the
// pages under the account bases answer a small page.
void AddAccountPageAnswerPaths(GameWebService& service, std::string reply);
} // namespace gamewebservice
