// TableControllerC, the older-client banker table: every player holds three cards and one seat
// (the banker's, BankerSeat) collects from and pays the others. A persistent singleton behaviour
// that receives the older client's extension replies (JSON text) while the table is shown and
// turns each into changes of its seats, cards, chips, count-downs and bet panel. Its payloads
// give 1-based seat numbers (index = number - 1). Main thread.
//
// Source files: TableControllerC.cpp (the reply handler and its payloads),
// TableControllerCInput.cpp (start-up, seats, the player's input, the requests, the chat lines
// and the round-over sequence).
#pragma once

#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LegacyUser;

namespace Game
{
struct RoomDialog;
struct AvatarDownload;
struct TableCDealEffect;

// A bet spot of the banker table: its chips' parent, its amount text and its number (-1 free).
struct TableCBetSpot : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> chipParent;
    ScriptRef<OrvexEngine::UI::Text> amountText;
    int32_t number = -1;
};

struct TableControllerC : PersistentSingleton<TableControllerC>
{
    std::vector<ScriptRef<SeatView>> seats;
    ScriptRef<OrvexEngine::UI::Text> tableNameText;
    ScriptRef<OrvexEngine::UI::Text> infoText;
    // The word before the information line's number ("Round"), shown once a round numbered it.
    ScriptRef<OrvexEngine::GameObject> infoCaption;
    ScriptRef<OrvexEngine::UI::Text> countdownText;
    ScriptRef<OrvexEngine::UI::Text> countdownMirrorText;
    ScriptRef<OrvexEngine::UI::Text> playerNameText;
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    // The own line's figure under the name: the own seat's chips, shown while the player sits.
    ScriptRef<OrvexEngine::UI::Text> ownChipsText;
    ScriptRef<BetPanel> roomCommandPanel;
    ScriptRef<OrvexEngine::UI::InputField> chatInput;
    ScriptRef<OrvexEngine::UI::InputField> chatInputAlt;
    ScriptRef<OrvexEngine::GameObject> ownCardBacksObject;
    ScriptRef<OrvexEngine::GameObject> cardLibrary;
    ScriptRef<OrvexEngine::GameObject> betSpotContainer;
    ScriptRef<OrvexEngine::GameObject> soundOnIcon;
    ScriptRef<OrvexEngine::GameObject> soundOffIcon;
    ScriptRef<OrvexEngine::GameObject> variantObject;
    ScriptRef<OrvexEngine::UI::Image> ownCardImage1;
    ScriptRef<OrvexEngine::UI::Image> ownCardImage2;
    ScriptRef<OrvexEngine::UI::Image> ownCardImage3;
    // The round's deal: shown and started when the bets are placed, hidden at the round's end.
    ScriptRef<TableCDealEffect> dealEffect;
    ScriptRef<RoomDialog> roomDialog;
    double potTotal = 0.0;
    bool effectsOn = false;
    bool musicOn = false;
    bool cardsRevealed = false;
    bool roundFlag = false;
    std::vector<ScriptRef<TableCBetSpot>> betSpots;
    int32_t mySeat = -1;
    std::map<int32_t, ScriptRef<ScriptObject>> roundObjects;

    // The banker's seat index (3).
    static inline int32_t BankerSeat = 3;

    // The own cards' display as the table opened (their backs), kept when the first own cards
    // replace it and given back at each new round, so that the last round's cards go with it.
    ScriptRef<OrvexEngine::Sprite> emptyOwnCards[3];
    bool emptyOwnCardsKept = false;

private:
    int32_t m_ReplyToken = 0;
    int32_t m_MessageToken = 0;
    bool m_Listening = false;

public:
    // ---- The reply handler (TableControllerC.cpp) ----
    // One extension reply: only the JSON format is the table's; data of another kind is the
    // invalid-cast error. The command is matched exactly; an unknown one does nothing.
    void OnExtensionResponse(const std::any& data, const std::string& format);
    // The handler of one command with the reply's JSON text.
    void HandleCommand(const std::string& command, const std::string& json);
    // The library's face of a card code (52: none), or null.
    OrvexEngine::GameObject* FindCardFace(int32_t code);
    // The seat's chips that their pools do not hold yet go back to the pool that spawned each.
    static void ClearChips(OrvexEngine::GameObject* parent);

    // ---- Start-up, input, requests and the round's end (TableControllerCInput.cpp) ----
    void Start();
    void OnDestroy();
    void AddServerListeners();
    void RemoveServerListeners();
    // The bet spots and the seats of the registered players, the room's name, the balance.
    void SetUpSeats();
    void Update();
    // The own line's figure follows the own seat's, after the frame's writes and counts.
    void LateUpdate();
    void SendChatFromKeyboard();
    // The remote control's select key on the selected object: its named action, or a seat tap.
    void ActivateSelected();
    // The action of an object's name; a name with the seat buttons' prefix and a whole number
    // is a tap on that seat.
    void ActivateNamed(const std::string& name);
    // Whether the keys down this frame activate the selection in remote-control mode: any key
    // but the arrows, Menu, Return and Escape (which move or leave the focus).
    static bool RemoteKeyActivates(const std::function<bool(int32_t)>& keyDown, bool anyKeyDown);
    void OnAvatarLoaded(const AvatarDownload& result);
    void OnSeatClicked(int32_t seatIndex);
    void ToggleSound();
    void SendChat();
    static void SendChatText(const std::string& text);
    // The chat field's end of edit: its line goes out through SendChatText when the edit ended
    // with the submit key; an edit ended by a loss of focus (the send button's tap among them)
    // sends nothing, so the line never goes out twice.
    void SubmitChatLine();
    void ToggleChatInput();
    // The platforms whose chat goes through the desktop chat line (the editor's and the Windows
    // player's).
    static bool OnDesktopPlatform();
    void RequestSeat();
    void RequestShowCards();
    void OnPublicMessage(const std::string& text, const std::shared_ptr<LegacyUser>& sender, int32_t roomId);
    void UpdateSeatBet(int32_t seatIndex, double bet, double stack);
    void RefreshSeatNames();
    ScriptCoroutine RoundOverSequence();
};

// The seat of the list at a payload's 1-based seat number; outside the list the index error.
SeatView* SeatAtNumber(const std::vector<ScriptRef<SeatView>>& seats, int32_t number);

void RegisterTableControllerCClass();
} // namespace Game
