// LobbyController: the lobby scene's one behaviour, the screen on which the player picks a game
// kind's room list, a category, filters and a room, and from which a table is entered. This file
// holds its references (wired by the scene), its own state and the class-wide state other screens
// read (the game kind, the category, the room mode). Start subscribes to the older client's
// extension replies and signed-out event, fills the title, header, jackpot and filter texts, marks
// the current category's tab and joins the lobby room; OnDestroy removes the two handlers again.
//
// Game kinds choose one of seven room lists (ListOfKind); every per-list reference is an array of
// seven. Main thread (the older client's events arrive from the session's pump).
#pragma once

#include "Game/Literals/LobbyLiterals.h"
#include "Game/Network/TableDirectories.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <any>
#include <functional>
#include <memory>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace OrvexEngine
{
struct Sprite;
struct Transform;
struct CanvasGroup;
namespace UI
{
struct Text;
struct Image;
struct Button;
struct Toggle;
struct InputField;
} // namespace UI
} // namespace OrvexEngine

namespace Game
{
class WebDownload;
}
class LegacyDataObject;
namespace Game
{

// The lobby's title for one game kind: a localisation key and a sprite.
struct LobbyTitleEntry
{
    int32_t kind = 0;
    std::string textKey;
    ScriptRef<OrvexEngine::Sprite> sprite;
};

struct LobbyController : OrvexEngine::MonoBehaviour
{
    static constexpr int32_t kListCount = 7;
    template<class T>
    using PerList = std::array<ScriptRef<T>, kListCount>;

    // ---- Class-wide state (outlives the scene) ----
    static inline bool searchOpen = true;
    static inline std::string currentCategory = GameLiterals::Lobby::kFilterAllA;
    static inline bool alternateStatusMode = false;
    static inline bool useSecondListPath = false;
    // The game kind whose rooms the lobby shows (the enumeration's number; its member names are
    // in docs/game-lobby.md).
    static inline int32_t currentGameKind = 0;
    // Makes a game kind current for the lobby and for the table browser (GameSelection).
    static void ChooseGameKind(int32_t kind);
    // The scene a game kind's lobby is: the table browser for the kinds with table lists (11 and
    // 12), the lobby for every other.
    static const char* LobbySceneOfKind(int32_t kind);
    // The room mode the rooms' screens read (LobbyRoomMode).
    static inline int32_t RoomMode = 0;
    // The room list of a game kind: 0 and 8 list 0, 1 list 1, 2 and 3 list 2, 4 list 3, 5 list 4,
    // 6 list 5, 7 list 6; -1 for any other kind.
    static int32_t ListOfKind(int32_t kind);
    // The popup callback that reloads the lobby scene (hides the loading overlay, answers true).
    static bool ReloadLobby();

    // ---- References wired by the scene ----
    std::vector<LobbyTitleEntry> titleEntries;
    ScriptRef<OrvexEngine::UI::Image> titleImage; // a Text below it takes the title text
    ScriptRef<OrvexEngine::UI::Text> lobbyTitleText;
    ScriptRef<OrvexEngine::Transform> nameMatchObject; // its first child holds a Text
    ScriptRef<OrvexEngine::UI::Text> jackpotText;
    ScriptRef<OrvexEngine::UI::Button> refreshButton;
    PerList<OrvexEngine::Transform> listContents; // the parents of each list's rows
    PerList<OrvexEngine::GameObject> rowPrefabs;
    PerList<OrvexEngine::GameObject> listHeaders; // exactly one shown
    ScriptRef<OrvexEngine::GameObject> categoryTabs; // one child per category, named after it
    ScriptRef<OrvexEngine::UI::Image> selectedTabImage;
    ScriptRef<OrvexEngine::UI::Image> normalTabImage;
    ScriptRef<OrvexEngine::UI::Image> selectedFilterImage;
    ScriptRef<OrvexEngine::UI::Image> normalFilterImage;
    ScriptRef<OrvexEngine::UI::Image> openStatusImage;
    ScriptRef<OrvexEngine::UI::Image> fullStatusImage;
    PerList<OrvexEngine::UI::Toggle> hideFullToggles;
    ScriptRef<OrvexEngine::UI::Toggle> hideEmptyToggle;
    // Filter tab groups: children are the filter buttons, named after their values. Group F has
    // entries 0, 2, 5 and 6, group G entries 0, 1, 2 and 4.
    PerList<OrvexEngine::GameObject> filterGroupA;
    ScriptRef<OrvexEngine::GameObject> filterGroupB;
    ScriptRef<OrvexEngine::GameObject> filterGroupC;
    ScriptRef<OrvexEngine::GameObject> filterGroupD;
    ScriptRef<OrvexEngine::GameObject> filterGroupE;
    PerList<OrvexEngine::GameObject> filterGroupF;
    PerList<OrvexEngine::GameObject> filterGroupG;
    // Search bar per list.
    PerList<OrvexEngine::GameObject> closedSearchViews;
    PerList<OrvexEngine::GameObject> openSearchObjects;
    PerList<OrvexEngine::GameObject> closedSearchObjects;
    PerList<OrvexEngine::GameObject> openSearchButtons;
    PerList<OrvexEngine::GameObject> closeSearchButtons;
    PerList<OrvexEngine::CanvasGroup> searchPanels;
    ScriptRef<OrvexEngine::UI::InputField> searchInput;
    ScriptRef<OrvexEngine::GameObject> searchAccessory;
    // The custom-rooms view and its creation form.
    ScriptRef<OrvexEngine::GameObject> customRoomsView;
    ScriptRef<OrvexEngine::GameObject> customRoomsObject;
    ScriptRef<OrvexEngine::UI::Button> customRoomsButton;
    ScriptRef<OrvexEngine::UI::InputField> customSearchInput;
    ScriptRef<OrvexEngine::GameObject> createRoomForm;
    ScriptRef<OrvexEngine::UI::InputField> createNameInput;
    ScriptRef<OrvexEngine::UI::InputField> createCodeInput;

    // ---- Own state ----
    std::string filterValueA = GameLiterals::Lobby::kFilterAllA;
    std::string filterValueB = GameLiterals::Lobby::kFilterAllB;
    std::string filterValueC = GameLiterals::Lobby::kFilterAllC;
    std::string filterValueD = GameLiterals::Lobby::kKey6;
    std::string filterValueE = GameLiterals::Lobby::kCustomModeCreate;
    // Also the seat count of a room record made for a room being entered.
    std::string filterValueF = GameLiterals::Lobby::kKey6;
    std::string filterValueG = GameLiterals::Lobby::kFilterAllC;
    std::string pendingRoomText;
    // Values of a details reply kept for the jackpot reply that completes the entry.
    double pendingValueA = 0.0, pendingValueB = 0.0, pendingValueC = 0.0, pendingValueD = 0.0;
    double pendingValueE = 0.0, pendingValueF = 0.0, pendingValueG = 0.0;
    double pendingAmountA = 0.0, pendingAmountB = 0.0;
    std::string amountTextA;
    std::string amountTextB;
    std::string amountTextC;
    std::string amountTextD;
    bool clearFirstList = false;
    std::shared_ptr<WebDownload> roomListRequest; // the list request in flight
    std::array<bool, 6> sortDescending{ true, true, true, true, true, true };

    // ---- Engine messages and wired events ----
    void Start();
    void OnDestroy();
    void Unsubscribe();
    void OnRefreshClicked();
    void AnimateJackpot();
    // The older client's extension replies: data objects and JSON text; another format is
    // ignored, a reply of another type than its format's fails.
    void OnExtensionResponse(const std::any& data, const std::string& format);
    void OnDataObjectReply(const LegacyDataObject& reply);
    // A JSON reply's text (game kinds 1 to 7; others ignore it): the kind's room list, the
    // details and players of the room being joined, the jackpot that completes a kind 1 to 3
    // entry, the balance update.
    void OnJsonReply(const std::string& text);
    void StoreJsonRoomList(const std::string& text);
    // The rooms of a kind's JSON list into its emptied table (kinds 1 to 7).
    static void StoreJsonRooms(int32_t kind, const std::string& text);
    void StoreRoomDetails(const std::string& text);
    void EnterWithJackpot(const std::string& text);
    void ApplyJsonBalance(const std::string& text);
    // The kind-8 room list of a lobby-list reply into list 0, then built.
    void StoreKind8Rooms(const LegacyDataObject& reply);
    // A kind-0 room being joined: its players into the registry, its settings text kept.
    void StoreRoomPlayers(const LegacyDataObject& reply);
    void OnSignedOut();
    void LocalizeFilterLabels();

    // ---- Room list builders ----
    // Each turns its list's room table into rows in the table's order: a room without a row (a
    // child named after its key) gets one from the list's prefab, a room with one has it
    // updated. Rows are never removed or reordered here.
    void BuildRoomList0();
    void BuildRoomList1();
    void BuildRoomList2();
    void BuildRoomList3();
    void BuildRoomList4();
    void BuildRoomList5();
    void BuildRoomList6();
    // The builder of a game kind's list (kinds without a list: none).
    void BuildListOfKind(int32_t kind);
    // ---- Room list loading ----
    // Makes the category current, marks its tab and (kinds 0 to 7) requests its list; the
    // current category again does nothing.
    void SelectCategory(const std::string& category);
    // Empties the kind's table and rows and starts the list's request (cancelling the running
    // one); onLoaded gets the finished request.
    void RequestRoomList(std::function<void(WebDownload&)> onLoaded);
    // A finished list request: messages for a failure or an empty list, else the records into
    // the kind's table, the list built and sorted by players.
    void OnRoomListLoaded(WebDownload& request);
    // The list's address for the current kind, category and view.
    static std::string RoomListAddress();
    // The name a game kind carries in an address.
    static std::string GameKindName(int32_t kind);
    // The records of a list reply into the kind's table (kinds without a list skip them); a
    // malformed record raises the format failure there, the records before it stay stored.
    static void StoreRoomList(int32_t kind, const std::string& text);

    // Rooms of list 3 as text rows ("," fields: 1 the id, 4 the seats ";"-separated, 6 the
    // name, 8 the extra value, 10 and 11 the amounts, 12 the seat count), on the login flow's
    // server, into list 3's table; then the list is built and sorted by players. A malformed
    // row ends it there (the rows before stay stored).
    static void StoreTextRoomRows(const std::vector<std::string>& rows);
    void OnTextRoomRowsLoaded(const std::vector<std::string>& rows);

    // ---- Refill and sorting ----
    // Rewrite the rows of a list in the order of its (re-ordered) room table, row r showing
    // entry r, with the hide filters applied, then restripe the list. No row is made.
    void FillRoomRows0(TableDirectory0::MapType& rooms, OrvexEngine::Transform* container);
    void FillRoomRows1(TableDirectory1::MapType& rooms, OrvexEngine::Transform* container);
    void FillRoomRows2(TableDirectory2::MapType& rooms, OrvexEngine::Transform* container);
    void FillRoomRows3(TableDirectory4::MapType& rooms, OrvexEngine::Transform* container);
    void FillRoomRows4(TableDirectory5::MapType& rooms, OrvexEngine::Transform* container);
    void FillRoomRows5(TableDirectory6::MapType& rooms, OrvexEngine::Transform* container);
    void FillRoomRows6(TableDirectory7::MapType& rooms, OrvexEngine::Transform* container);
    // The active rows alternate white and the stripe colour, the first white.
    static void RestripeRows(OrvexEngine::Transform* container);
    // The sort controls: order the current kind's table by the key (SortById: list 0's two
    // tables whatever the kind), refill its rows, then turn the key's direction around.
    void SortById();
    void SortByName();
    void SortByAmountA();
    void SortByAmountB();
    void SortByAmountC();
    void SortByPlayers();

    // ---- Filter tab groups ----
    // Each selects a value in its group: the group's tabs get the normal look, the tab named by
    // the value (trimmed) the selected one. The value already selected does nothing; A, F and G
    // do nothing for a kind whose list has no such group. E then applies the view's mode.
    void SelectFilterA(const std::string& value);
    void SelectFilterB(const std::string& value);
    void SelectFilterC(const std::string& value);
    void SelectFilterD(const std::string& value);
    void SelectFilterE(const std::string& value);
    void SelectFilterF(const std::string& value);
    void SelectFilterG(const std::string& value);

    // ---- Search bar and row filters ----
    // Open or close the current list's search bar (the open bar is the lobby-wide searchOpen).
    void OpenSearch();
    void CloseSearch();
    // Show or hide the rows of full rooms by the list's toggle; show the rows of rooms that are
    // not full whose names hold the upper-cased search text. Lists 0 to 4; both restripe.
    void ApplyHideFullRooms();
    void ApplyRoomSearch();

    // ---- Custom rooms (list 0) ----
    void OpenCustomRooms();
    // The view's mode: the room list with its search, or the creation form.
    void ShowCustomRoomsMode(const std::string& mode);
    // Checks the form (a name of at least 3 characters, a code of at least 4) before the
    // creation request.
    void OnCreateRoomClicked();
    ScriptCoroutine CreateRoomRoutine();

    // ---- Quick join, the server switch and the table entry ----
    // Asks the web service for a fitting table and joins it, on this server or after moving.
    ScriptCoroutine QuickJoinRoutine();
    // Once the kind's table room is joined (kinds 1 to 7 wait for it), the two table-entry
    // requests.
    static ScriptCoroutine EnterTableRoutine();
    // Moves the connection to the room's server (address: host and port texts), signs in, joins
    // the lobby room there, then the room: by name (kinds 1 to 7) or by id (kind 0). An address
    // that names no usable server (no host, a port that is not 1 to 65535) changes nothing of
    // the connection: the failure is logged and shown.
    ScriptCoroutine JoinOnServerRoutine(std::vector<std::string> address, std::string roomName);
    ScriptCoroutine JoinOnServerRoutine0(std::string roomIdText, std::vector<std::string> address);
    // Loads the record of one kind-0 room into list 0's table.
    ScriptCoroutine FetchRoomDetailsRoutine(int32_t roomId);
    static bool AcceptPopup();
    // The name a room is joined by: the room-name rules of the kind, on the same server or after
    // a switch (an empty name where the capital rule applies is the argument failure).
    static std::string JoinRoomName(int32_t kind, const std::string& name, bool afterSwitch);
    // The quick-join address, every value escaped.
    std::string QuickJoinAddress() const;

    // ---- Leaving, signing out and small entry points ----
    // Back to the sign-in scene: the older client signs out when connected, the newer one is
    // disconnected, and the scene changes 0.7 s (scaled) later through the loading scene.
    void LeaveLobby();
    // Signs out of the older server and switches to the sign-in scene at once.
    void SignOut();
    void OnQuickJoinClicked();
    ScriptCoroutine LeaveLobbyRoutine();
    // Shows the loading overlay for that many scaled seconds, then hides it.
    static ScriptCoroutine ShowLoadingForRoutine(float seconds);
    static void LogMessage(const std::string& message);
    static void ClearPendingEntry();
    // The scene's login flow answers its chat-line and balance-update kinds with the network
    // layer's reply types while the lobby shows (a scene without a login flow: the null-reference
    // failure); Unregister takes both names out again.
    static void RegisterLoginHandlers();
    static void UnregisterLoginHandlers();
    static bool IsCurrentKind(const LobbyTitleEntry& entry);
    void OnRoomListReply(WebDownload& reply) { OnRoomListLoaded(reply); }

    // An amount as the rows show it: below 1000 its plain text, then the localised thousands or
    // millions format.
    static std::string RowAmountText(double value);

    // ---- Coroutines ----
    ScriptCoroutine RefreshAccountInfo();
    // Asks both sources for the current kind in one go: its room list (over the web service,
    // or the older server for kinds without one), the balance and jackpot values, and for kind
    // 0 the lobby status with the session's keep-alive.
    ScriptCoroutine RefreshLobbyRoutine();

private:
    int32_t m_ReplyToken = 0;
    int32_t m_SignedOutToken = 0;
    bool m_Subscribed = false;
};

void RegisterLobbyControllerClass();
} // namespace Game
