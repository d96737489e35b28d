// TableControllerA, the banker table of the older server (eight seats, two cards a seat, hand
// values 0 to 9; the banker seat pays and collects against every other seat) fed with JSON
// replies: a persistent singleton behaviour that, while the table scene is shown, turns each
// extension reply of the session's older client into changes of its seats, cards, chips and
// texts, and sends the local player's seat, option, reveal and chat requests. The server runs the
// game; the table changes only when its replies come. Main thread.
//
// Source files: TableControllerA.cpp (life cycle, the reply dispatch, the payload classes),
// TableControllerAHands.cpp (the table reset, seats, the course of a hand, bets and results),
// TableControllerAButtons.cpp (buttons, chat, media, the chip throw and the small callbacks).
// Names: docs/game-table-a.md.
#pragma once

#include "Game/Rooms/Shared/BetAmountView.h"
#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Tables/Shared/PotView.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LegacyUser;

namespace mediaplayer
{
struct MediaPlayer;
}

namespace Game
{
struct PlayerInfo;
struct RoomDialog;

// The name of a card number 0 to 27 (28: no card) as the card library's children are named; any
// other number is the argument failure (the enumeration has no such member).
std::string CardFaceName(int32_t card);

struct TableControllerA : PersistentSingleton<TableControllerA>
{
    // ---- Scene references ----
    std::vector<ScriptRef<SeatView>> seatViews; // index = the server's seat number - 1
    ScriptRef<mediaplayer::MediaPlayer> mediaPlayer;
    ScriptRef<OrvexEngine::UI::RawImage> mediaImage;
    ScriptRef<OrvexEngine::GameObject> mediaCover;
    ScriptRef<OrvexEngine::UI::Text> jackpotText;
    ScriptRef<OrvexEngine::UI::Text> infoCaptionText;
    ScriptRef<OrvexEngine::UI::Text> infoText;
    ScriptRef<OrvexEngine::UI::Text> resultText;
    ScriptRef<OrvexEngine::UI::Text> roomTitleText;
    ScriptRef<OrvexEngine::UI::Text> roundText;
    ScriptRef<OrvexEngine::UI::Text> countdownText;
    ScriptRef<OrvexEngine::UI::Text> playerNameText;
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    ScriptRef<OrvexEngine::UI::Text> mediaButtonLabel;
    ScriptRef<OrvexEngine::Component> mediaLoadingIcon;
    ScriptRef<OrvexEngine::Animator> slidePanelAnimator;
    ScriptRef<OrvexEngine::Animator> ownCardAnimator;
    ScriptRef<OrvexEngine::UI::Toggle> autoOption1Toggle;
    ScriptRef<OrvexEngine::UI::Toggle> autoOption2Toggle;
    ScriptRef<OrvexEngine::UI::Toggle> autoOption3Toggle;
    ScriptRef<OrvexEngine::UI::InputField> chatInput;
    ScriptRef<OrvexEngine::UI::InputField> desktopChatInput;
    ScriptRef<OrvexEngine::GameObject> ownCardPanel;
    ScriptRef<OrvexEngine::GameObject> seatedPanel;
    ScriptRef<OrvexEngine::GameObject> cardSprites; // children named by CardFaceName, each with an image
    ScriptRef<OrvexEngine::GameObject> chipSprites; // its first three children's images: the chip faces
    ScriptRef<OrvexEngine::GameObject> potArea;
    ScriptRef<OrvexEngine::GameObject> chipPrefab;
    ScriptRef<OrvexEngine::GameObject> winnerBanner;
    ScriptRef<OrvexEngine::GameObject> soundOnIcon;
    ScriptRef<OrvexEngine::GameObject> soundOffIcon;
    ScriptRef<OrvexEngine::GameObject> kindBadge;
    ScriptRef<OrvexEngine::UI::Image> ownCardImage;
    ScriptRef<BetPanel> roomCommandSender;
    // The betting panel's view (panel 9), which shows the bet she has down as it reopens.
    ScriptRef<BetAmountView> betEntry;
    ScriptRef<OrvexEngine::Component> dealEffect; // the deal animation's object
    ScriptRef<RoomDialog> tableDialog;
    ScriptRef<OrvexEngine::Sprite> ownCardSprite1;
    ScriptRef<OrvexEngine::Sprite> ownCardSprite2;

    // ---- State ----
    double bankerTake = 0.0;
    bool soundOn = false;
    bool musicOn = false;
    bool mediaOn = true;
    std::vector<ScriptRef<PotView>> potViews; // one per child of potArea, in child order
    bool autoOptionSet = false;
    bool sendingAutoOption = false; // SendAutoOption under way: its own switch-offs send nothing
    int32_t localSeatIndex = -1;
    int32_t countdownSeconds = 0;
    bool slidePanelShown = false;
    bool showingFirstCard = true;
    bool mediaStartPending = false; // the stream's next frame is its start
    // The seats that take part in the hand (by seat index; the shared seat has no such flag).
    std::vector<bool> inHand;

    // The banker seat's index; nothing changes it.
    static inline int32_t bankerSeatIndex = 3;
    // The local player's last bet, which the betting panel offers again.
    static inline double LastBet = 0.0;
    // While false in this table's scene, a board card that flips in place stays face down.
    static inline bool BoardGate = false;
    // Put before a player's avatar path (the path is percent-encoded).
    static inline std::string AvatarBaseUrl;

    // ---- Life cycle ----
    void Awake();
    void Start();
    void OnDestroy();
    void RequestStandUp();
    // The stream's first frame after Play is its start.
    void OnMediaFrame();
    // The avatar of a server-given path (under AvatarBaseUrl) onto the seat.
    void DownloadAvatarFor(int32_t seatIndex, const std::string& path);
    // The address of a server-given avatar path; empty when it is no web address.
    static std::string AvatarAddressFor(const std::string& path);

    // One extension reply: only JSON replies are the table's; the command picks the handler.
    void OnExtensionResponse(const std::any& data, const std::string& format);
    void OnRoomMessage(const std::string& text, const std::shared_ptr<LegacyUser>& sender, int32_t roomId);
    // How many times the wrapped commands' map was built (once a run).
    static int32_t WrappedMapBuilds();

    // ---- Shared procedures (TableControllerAHands.cpp) ----
    static void ClearChips(OrvexEngine::GameObject* container);
    OrvexEngine::Sprite* CardPicture(int32_t card);
    void ShowHandValue(SeatView* seat, int32_t value, bool visible);
    void ResetTable();
    SeatView* SeatOf(int32_t seatIndex) const; // outside the seats: the index failure

    // ---- Seats ----
    void SitDown(int32_t seat, const std::string& name, double amount, const std::string& avatar);
    void StandUp(int32_t seat);
    void OnSeatRefused();

    // ---- A hand ----
    void OnCountdownStart(int32_t seconds);
    void OnCountdownEnd();
    void OnBetCountdown(int32_t seconds, bool mayOpenPanel);
    void OnNewRound(const std::vector<std::string>& names);
    void OnDealStart(const std::vector<double>& amounts, const std::vector<std::string>& names);
    void OnDealCards(const std::vector<int32_t>& values, const std::vector<int32_t>& cards1, const std::vector<int32_t>& cards2,
                     const std::vector<double>& amounts, const std::vector<std::string>& names);
    void OnShowCard(int32_t slot, int32_t card);
    void OnRevealCards(int32_t seat, int32_t card1, int32_t card2, int32_t value);
    void OnShowdown(const std::vector<int32_t>& values, const std::vector<int32_t>& cards1, const std::vector<int32_t>& cards2);
    void SendAutoOption();
    // The deal animation's start: every seat's cards and markers hidden, the effect shown.
    void PlayDealEffect();

    // ---- Money and results ----
    void OnBetPlaced(int32_t seat, const std::vector<double>& bets);
    // The bet the local seat has down this round, which the betting panel's figure shows.
    void SetStandingBet(double bet);
    void OnFixedBet(const std::string& name);
    void OnBankerPays(int32_t seat, double amount);
    void OnBankerCollects(int32_t seat, double amount);
    void OnPotToWinners(const std::vector<int32_t>& seats);
    void OnWinnerBanner(const std::vector<std::string>& names, const std::vector<double>& amounts);
    void OnBalances(const std::vector<std::string>& amounts);
    void OnJackpot(const std::string& amount);
    void OnRoundNumber(int32_t round);
    void OnLeaveTable();
    void OnServerMessage();

    // ---- Buttons (TableControllerAButtons.cpp) ----
    void OnTableButton();
    // The button of a control name: its action, a seat, or nothing (the name is logged first).
    void OnTableButtonNamed(const std::string& name);
    void OnSeatClicked(int32_t seatIndex);
    void ToggleSlidePanel();
    void ToggleSound();
    void FlipOwnCard();
    void RequestRevealCards();
    void SendChat();
    void SubmitDesktopChat();
    void ToggleDesktopChat();
    // The desktop player and the editor use the desktop chat line (platform codes 2 and 0).
    static bool UsesDesktopChat();
    static void SendChatText(const std::string& text);
    void ToggleMedia();
    void OnMediaStarted();
    void CountdownTick();
    void ResendAutoOption();
    // Registered for the scene's event bindings that name it; it does nothing.
    void EmptyHandler() {}

    // ---- Chips and callbacks ----
    ScriptCoroutine ThrowChips(ScriptRef<OrvexEngine::Transform> parent, float x, float y, float z);
    void DespawnChip(OrvexEngine::GameObject* chip);
    PlayerInfo* UpdateSeatAmounts(int32_t seatIndex, double bet, double stack);
    void RefreshSeatNames();
    void OnAvatarLoaded(int32_t seatIndex, OrvexEngine::Texture* texture);
    void OnBannerFade(OrvexEngine::UI::Graphic* winnerText, float alpha);

private:
    int32_t m_ReplyToken = 0;
    int32_t m_MessageToken = 0;
    bool m_Listening = false;
    // Components a deal reply writes into (16 card images, 8 hand value texts), found once and
    // kept while they are alive: a component never moves to another object, so the same object
    // answers with it until it goes. Looked up by the object (a table has a few dozen).
    struct KeptImage
    {
        ScriptRef<OrvexEngine::GameObject> owner;
        ScriptRef<OrvexEngine::UI::Image> image;
    };
    struct KeptChildText
    {
        ScriptRef<OrvexEngine::GameObject> owner;
        ScriptRef<OrvexEngine::Transform> child; // the owner's first child when the text was found
        ScriptRef<OrvexEngine::UI::Text> text;
    };
    struct KeptFace
    {
        ScriptRef<OrvexEngine::Transform> face;
        ScriptRef<OrvexEngine::GameObject> object; // the face's
        ScriptRef<OrvexEngine::UI::Image> image;
    };
    struct KeptTransform
    {
        ScriptRef<OrvexEngine::GameObject> owner;
        ScriptRef<OrvexEngine::Transform> transform;
    };
    // The image on a card object; null when it has none.
    OrvexEngine::UI::Image* CardImage(OrvexEngine::GameObject* card);
    // A card picture onto a card object: its image takes the sprite.
    void PutPicture(OrvexEngine::GameObject* card, OrvexEngine::Sprite* picture);
    // The text on a node's first child (the hand value); a node without one is the
    // null-reference failure.
    OrvexEngine::UI::Text* FirstChildTextOf(OrvexEngine::GameObject* node);
    // The card library's child found for each card number (28 the no-card face) with its image,
    // kept while it is still the library's child of that name: a deal reply asks for 16 pictures.
    std::vector<KeptFace> m_CardFaces;
    KeptTransform m_CardLibrary;
    std::vector<KeptImage> m_CardImages;
    std::vector<KeptChildText> m_ChildTexts;
};

void RegisterTableControllerAClasses();
} // namespace Game
