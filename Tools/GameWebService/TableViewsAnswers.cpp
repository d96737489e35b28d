#include "Tools/GameWebService/TableViewsAnswers.h"

#include "Game/Literals/GameLiterals.h"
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
    const std::string submit = std::string(S::kFormQueryChoice).substr(0, std::string(S::kFormQueryChoice).find('?'));
    service.AddPath(api + submit, [](const WebRequest& request, ServiceState&) {
        if (request.Header(GameLiterals::Services::kSessionHeaderName).empty())
            return WebAnswer::Text("1#Please sign in again.#");
        return WebAnswer::Text("0#Request for " + request.Value("choice") + " received.#");
    });
}
} // namespace gamewebservice
