/*
 * Answers the web request form and the avatar screen with short '#'-separated text whose first
 * field is 0 for accepted and 1 for refused. Each handler checks one thing about the request and
 * otherwise returns text settled at registration, except the form's submission, which repeats the
 * submitted choice.
 */
#include "Tools/GameWebService/TableViewsAnswers.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Tools/GameWebService/GameWebService.h"

namespace gamewebservice
{
void AddWebRequestFormAnswerPaths(GameWebService& service, std::string optionsAnswer)
{
    namespace S = GameLiterals::SharedScreens;
    const std::string api = GameLiterals::Services::kWebRequestPath;
    service.AddPath(api + S::kFormOptionsPath, [optionsAnswer](const WebRequest& request, ServiceState&) {
        if (request.Header(GameLiterals::Services::kSessionHeaderName).empty())
            return WebAnswer::Text("1#Please sign in again.#");
        return WebAnswer::Text(optionsAnswer);
    });
    // Cuts the literal at its '?', so "a/b?c=" registers as "a/b"; without a '?' find gives npos
    // and the whole literal stays.
    const std::string submit = std::string(S::kFormQueryChoice).substr(0, std::string(S::kFormQueryChoice).find('?'));
    service.AddPath(api + submit, [](const WebRequest& request, ServiceState&) {
        if (request.Header(GameLiterals::Services::kSessionHeaderName).empty())
            return WebAnswer::Text("1#Please sign in again.#");
        return WebAnswer::Text("0#Request for " + request.Value("choice") + " received.#");
    });
}

void AddAvatarAnswerPaths(GameWebService& service, std::string chooseAnswer, std::string uploadAnswer)
{
    namespace A = GameLiterals::AvatarScreenTexts;
    const std::string api = GameLiterals::Services::kWebRequestPath;
    // The empty default stands for the accepted marker, so the record is completed once here and
    // not per request.
    const std::string chosen = chooseAnswer.empty() ? std::string("0#") + A::kChosenMarker + "#" : chooseAnswer;
    const std::string uploaded = uploadAnswer.empty() ? std::string("0#") + A::kUploadedMarker + "#" : uploadAnswer;
    service.AddPathPrefix(api + A::kChoosePath, [chosen](const WebRequest& request, ServiceState&) {
        if (request.Value(A::kAvatarField).empty())
            return WebAnswer::Text("1#No avatar chosen.#");
        return WebAnswer::Text(chosen);
    });
    service.AddPathPrefix(api + A::kUploadPath, [uploaded](const WebRequest& request, ServiceState&) {
        // Searched for anywhere in the header, because a multipart type is followed by its
        // boundary parameter.
        if (request.Header("Content-Type").find("multipart/form-data") == std::string::npos)
            return WebAnswer::Text(std::string("1#") + A::kUploadRefusedMarker + "#");
        return WebAnswer::Text(uploaded);
    });
}
} // namespace gamewebservice
