/*
 * Answers the wallet's requests with fixed text records, a computed balance line, and accept or
 * refuse replies. Only the balance and transfer handlers consult the service's accounts, and none
 * of the handlers changes them. Literals that carry a query are cut at '?' before they are
 * registered as paths.
 */
#include "Tools/GameWebService/WalletAnswers.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Wallet/WalletLiterals.h"
#include "Tools/GameWebService/GameWebService.h"

#include <cstdio>
#include <vector>

namespace gamewebservice
{
namespace walletanswers
{
namespace W = Game::WalletLiterals;

constexpr const char kHistory[] = "2026-12-01 10:00,1,5000,2#2026-12-02 18:30,0,-1200,1#";
// Record 1 is no option; record 2 the service's notes; the options from record 3 on.
constexpr const char kOptions[] = "-,none,none#Notes,Transfers are checked within a day,support#Bank,Account 1234,REF-1#Card,Card ending 99,REF-2#";
constexpr const char kSummary[] = "Wallet#Summary#Pending 0#Player#Level 1#";

// The request's repeated field values, in order, decoded.
std::vector<std::string> Fields(const WebRequest& request)
{
    // The '&' put before both the query and the name makes a match start at a parameter's
    // beginning, the first one included. With a field name f, "option=Bank&f=a%26b&f=c" gives
    // "a&b" and "c": splitting comes before decoding, so an encoded '&' stays inside its value.
    std::vector<std::string> fields;
    const std::string marker = std::string("&") + W::kRequestFieldName + "=";
    const std::string query = "&" + request.query;
    for (size_t at = query.find(marker); at != std::string::npos; at = query.find(marker, at + 1))
    {
        const size_t from = at + marker.size();
        // For the last field find gives npos; the count is then huge and substr stops at the end
        // of the query.
        fields.push_back(PercentDecode(query.substr(from, query.find('&', from) - from), true));
    }
    return fields;
}
} // namespace walletanswers

void AddWalletAnswerPaths(GameWebService& service)
{
    namespace A = walletanswers;
    namespace W = Game::WalletLiterals;
    const std::string api = GameLiterals::Services::kWebRequestPath;
    auto pathOf = [](const char* path) { const std::string text = path; return text.substr(0, text.find('?')); };
    service.AddPath(api + W::kHistoryPath, [](const WebRequest&, ServiceState&) { return WebAnswer::Text(A::kHistory); });
    service.AddPath(api + W::kOptionsPath, [](const WebRequest&, ServiceState&) { return WebAnswer::Text(A::kOptions); });
    service.AddPath(api + W::kSummaryPath, [](const WebRequest&, ServiceState&) { return WebAnswer::Text(A::kSummary); });
    // "name,id,0,0,whole,balance": the wallet reads field 6. An unknown account answers one field.
    const size_t skip = api.size() + std::string(W::kBalancePath).size();
    // The account's name is whatever follows the registered prefix in the path.
    service.AddPathPrefix(api + W::kBalancePath, [skip](const WebRequest& request, ServiceState& state) {
        const Account* account = state.accounts.Find(request.path.substr(skip));
        if (account == nullptr)
            return WebAnswer::Text("0");
        const double balance = AccountBalance(state.options, *account);
        char amount[64];
        // Seventeen significant digits are enough to read the same double back.
        std::snprintf(amount, sizeof amount, "%.17g", balance);
        // The whole part is cut, not rounded: 2500.5 gives "2500" and then "2500.5".
        return WebAnswer::Text(account->name + "," + std::to_string(account->id) + ",0,0," + std::to_string(int64_t(balance)) + "," + amount);
    });
    service.AddPath(api + pathOf(W::kTransferPath), [](const WebRequest& request, ServiceState& state) {
        const std::map<std::string, std::string> values = request.QueryValues();
        const auto to = values.find("to");
        // The recipient alone decides the reply; the amount is not looked at and no balance moves.
        if (to == values.end() || state.accounts.Find(to->second) == nullptr)
            return WebAnswer::Text(W::kReplyFailA);
        return WebAnswer::Text(W::kReplyOkTransfer);
    });
    service.AddPath(api + pathOf(W::kRequestPathA), [](const WebRequest& request, ServiceState&) {
        const std::vector<std::string> fields = A::Fields(request);
        const std::map<std::string, std::string> values = request.QueryValues();
        const auto option = values.find("option");
        // Exactly three repeated fields and a non-empty option are required.
        if (fields.size() != 3 || option == values.end() || option->second.empty())
            return WebAnswer::Text(W::kReplyFailRequest);
        return WebAnswer::Text(W::kReplyOkRequest);
    });
}
} // namespace gamewebservice
