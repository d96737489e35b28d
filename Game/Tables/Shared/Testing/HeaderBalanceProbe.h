// The header's balance line as a table test sees it: the UI manager gets a balance label for the
// probe's life, and the local player (a blank one is marked present when the test has none) starts
// from a figure no server sends, so a test can tell that a table's balance answer reached the
// header. Everything it changed is given back at its end.
#pragma once

#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"
#include "UI/Graphics/Text.h"

#include <optional>
#include <string>

namespace tabletest
{
struct HeaderBalanceProbe
{
    static constexpr double kSignInFigure = 10000.0;

    Game::PlayerRegistry* registry = Game::PlayerRegistry::GetInstance();
    Game::UIManager* ui = Game::UIManager::GetInstance();
    bool savedHas = registry->hasLocalPlayer;
    double savedAmount = registry->GetLocalPlayer()->GetAmount();
    ScriptRef<OrvexEngine::UI::Text> savedLabel = ui->balanceText;

    explicit HeaderBalanceProbe(scriptapitest::ApiScope& scope)
    {
        // A text on an inactive object of its own: no canvas is needed to hold its string.
        ScriptRef<OrvexEngine::GameObject> holder = scope.MakeObject("HeaderBalance");
        holder->SetActive(false);
        ui->balanceText = holder->AddComponent<OrvexEngine::UI::Text>();
        registry->hasLocalPlayer = true;
        registry->GetLocalPlayer()->SetAmount(kSignInFigure);
        ui->WriteBalanceLine(kSignInFigure);
    }
    ~HeaderBalanceProbe()
    {
        ui->balanceText = savedLabel;
        registry->hasLocalPlayer = savedHas;
        registry->GetLocalPlayer()->SetAmount(savedAmount);
    }
    HeaderBalanceProbe(const HeaderBalanceProbe&) = delete;
    HeaderBalanceProbe& operator=(const HeaderBalanceProbe&) = delete;

    std::string Shown() const { return scriptapitest::Utf8(ui->balanceText->get_text().Get()); }
    // The line the header writes for the amount in the session's currency.
    static std::string LineFor(double amount)
    {
        std::string label;
        double rate = 1.0;
        if (Game::SessionManager::HasInstance())
        {
            label = Game::SessionManager::GetInstance()->webText;
            rate = Game::SessionManager::GetInstance()->webAmount;
        }
        std::optional<double> converted;
        return Game::UIManager::BalanceLine(amount, label, rate, converted);
    }
};
} // namespace tabletest
