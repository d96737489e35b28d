// BetAmountView, the bet entry panel several room scenes share (panel 9): the player adds
// amounts with buttons, confirms, repeats the last bet or clears, and the view sends the bet to
// the room. Its bet limits are chosen by the loaded scene's name; the first room's scene sends
// over the newer client while that room uses it. The last confirmed amount is shared by every
// such view (GlobalSettings::lastBetAmount) and is what the repeat offers, unless the scene's
// table keeps the player's last bet itself. Main thread.
#pragma once

#include "Game/UIFramework/Core/UIPanel.h"
#include "UI/Controls/Selectable.h"
#include "UI/Graphics/Text.h"

#include <optional>
#include <string>

namespace Game
{
struct RoomSettings;

struct BetAmountView : ViewBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> amountText;
    ScriptRef<OrvexEngine::GameObject> viewRoot;
    ScriptRef<OrvexEngine::UI::Selectable> firstControl; // focused in key-navigation mode
    double amount;
    // The bet the seat already has down this round, which the figure shows with the amount being
    // added (the amount alone is what the confirm sends). A table whose bets add up while its
    // betting is open sets it as the server takes a bet; 0 elsewhere.
    double standing;
    // What the repeat offers: the last amount any such view confirmed (null), or the last bet a
    // table keeps for the player itself (the banker table's, written by each bet the server takes
    // for her seat).
    const double* repeatSource;

    // The hooks: the selectables keep no navigation unless the game is key-driven; opening
    // starts from 0 added to the standing bet (and focuses the first control when key-driven);
    // closing hides the view and the loading overlay.
    void OnInit();
    void OnShow(ScriptObject* data);
    void OnHide(ScriptObject* data);
    void Update();

    void AddAmount(int32_t units);
    void Confirm();
    void RepeatLast();
    void Clear();
    // The close button: the click, and the view's panel closes through the UI manager (its close
    // hook hides the view); a view without a panel does nothing more.
    void Close();

    // Which limits a scene's bet is checked against: none (no check), or the room's settings
    // (nothing is sent while they have not arrived).
    enum class LimitCheck
    {
        None,
        RoomSettings,
    };
    static LimitCheck ConfirmLimits(const std::string& scene);
    static LimitCheck RepeatLimits(const std::string& scene);

private:
    // The figure: the standing bet and the amount added ("0" for none).
    void ShowAmount();
    // The limit check (a refused amount shows the limit message) and the first room's newer
    // bet; what is left to do after them.
    enum class Step
    {
        Stop,
        SentNewer,
        SendOlder,
    };
    Step CheckAndSendNewer(LimitCheck limits);
    // The bet to the room over the older client, with the side amount 0 in the fifth room's scene.
    void SendOlder();
};

void RegisterBetAmountViewClass();
} // namespace Game
