// UIManager, the persistent service of the game's panels and overlays. Done here: the loading
// overlay's show and hide and the game-wide message, as the network layer uses them (the
// messages shown are kept for the screens and the tests; the overlay's state is its object's),
// and the interface tear-down the scene return uses (hiding the secondary object and the pop-up's
// object), and the panels: the UIPanels under it are collected at start (or registered by
// code), opened and closed by panel id, and the open ones kept on a stack, the latest on top.
// The overlay gives up after 20 seconds shown: it hides and the time-out message shows.
// The header: the local player's name and balance line (converted into the session's currency
// when it has one), the avatar holder (secondaryObject) whose image is downloaded while the holder
// is hidden, and the version line written at start. The panels are drawn in the order of their
// layers (sibling indices set at start); after each opening the layout switcher re-applies the
// current orientation to the new elements. Screen utilities: a capture of the screen, the touch
// effect in the lobby, the extreme-aspect test and the landscape request.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Math/Vector.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace OrvexEngine
{
struct Texture;
struct Texture2D;
namespace UI
{
struct Text;
struct RawImage;
} // namespace UI
} // namespace OrvexEngine

namespace Game
{
struct OrientationSwitcher;

struct UIManager : PersistentSingleton<UIManager>
{
    int32_t loadingShows; // every ShowLoading counts, for the screens' tests
    std::vector<std::string> messages;
    ScriptRef<OrvexEngine::GameObject> secondaryObject; // a scene value: the one more object it hides
    ScriptRef<OrvexEngine::GameObject> popupObject;     // a scene value: the game-wide pop-up's object
    // Scene values: the dimming layer shown with the overlay on request (hidden whenever a panel
    // closes), and the loading overlay, whose first child is the busy indicator.
    ScriptRef<OrvexEngine::GameObject> backdrop;
    ScriptRef<OrvexEngine::GameObject> loadingOverlay;
    std::vector<ScriptRef<UIPanel>> panels;             // in registration order
    std::vector<ScriptRef<UIPanel>> openPanels;         // the latest opened last
    // Scene values: the header's labels (any may be missing).
    ScriptRef<OrvexEngine::UI::Text> nameText;
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    ScriptRef<OrvexEngine::UI::Text> versionText;
    ScriptRef<OrvexEngine::UI::Text> pingText;       // written by the session's ping display
    ScriptRef<OrvexEngine::UI::RawImage> avatarImage; // receives the downloaded avatar
    ScriptRef<OrientationSwitcher> layoutAdapter;     // refreshed after every panel opening
    // Scene values: header parts that screens show or hide directly (the login screen hides the
    // first three; a record board may share the first: it hides while the board is open).
    ScriptRef<OrvexEngine::GameObject> headerObject1;
    ScriptRef<OrvexEngine::GameObject> headerObject2;
    ScriptRef<OrvexEngine::GameObject> headerObject3;
    ScriptRef<OrvexEngine::GameObject> headerObject4;
    // Scene values the lobby shows or hides (any may be missing: the lobby passes it over): the
    // banner with its header badge, the header view, and three objects hidden in the lobby.
    ScriptRef<OrvexEngine::GameObject> bannerObject;
    ScriptRef<OrvexEngine::GameObject> headerView;
    ScriptRef<OrvexEngine::GameObject> lobbyHiddenObjectA;
    ScriptRef<OrvexEngine::GameObject> lobbyHiddenObjectB;
    ScriptRef<OrvexEngine::GameObject> lobbyHiddenObjectC;
    // Kept for the room and lobby screens, which read and write them; screenFlag is set while a
    // record board or an account panel covers the lobby.
    int32_t screenCounter;
    bool screenFlag;
    // Set while a table's settings panel is open.
    bool settingsOpen;
    // The header part a record board shares, shown or hidden when it exists.
    void SetBoardSharedObjectActive(bool active);
    // The balance the header last showed (converted when the line was), across the run.
    static inline double lastBalance = 0.0;

    void Construct();
    // withBackdrop: the backdrop too; withIndicator: the overlay's first child shown (hidden
    // otherwise). Both restart the overlay's time-out count; a missing object is passed over.
    void ShowLoading(bool first, bool second);
    void HideLoading(bool first);
    float overlayElapsed;
    float overlayTimeout;
    // Each frame: counts while the overlay shows; at the time-out it hides with the message.
    void Update();
    // Whether the loading overlay shows: it exists and is active itself (its own flag, whatever
    // its parents'). Without an overlay object nothing shows, whatever was asked.
    bool IsLoadingShown() const;
    // Kept in messages, and shown by the pop-up on popupObject when it has one (no callback,
    // no title, type 0).
    void ShowMessage(const std::string& message);
    // The same with a callback that closing the message runs (as the titled form below keeps it).
    void ShowMessageWithCallback(const std::string& message, std::function<bool()> callback);
    // Engine start: registers every active UIPanel under the manager's object (the inactive ones
    // are left out), orders them by layer (each panel's sibling index its place, so higher layers
    // draw on top) and writes the version line.
    void Start();
    // The registered panels sorted by layer, each given its place as sibling index.
    void OrderPanels();
    // The version line: the localised version label, the application version and the build
    // number. Without the session's configuration it is left as it is.
    void WriteVersionText();
    // The header from the local player: while the avatar holder is hidden, the avatar's
    // download starts (SetAvatarTexture gets it), also of an empty address (no session or no
    // player yet), whose request fails; then name and balance line, then the avatar holder is
    // shown (also without a local player).
    void RefreshPlayerHeader();
    // A balance the game server answered at a table: the local player's amount becomes it and
    // the header's balance line is rewritten (the rest of the header stays as it is), so that
    // the header shows the server's figure, not the one the web service gave at sign-in. Without
    // a local player nothing changes.
    void ShowServerBalance(double balance);
    // The balance line for the amount into balanceText (lastBalance remembers its figure).
    void WriteBalanceLine(double amount);
    // A downloaded avatar onto avatarImage: the image's animator (when it has one) stops, its
    // rotation is reset, and it shows the texture. A missing texture changes nothing.
    void SetAvatarTexture(OrvexEngine::Texture2D* texture);
    // The same arrival on any image (the table's seats use it too). The image keeps its part of
    // the texture (uvRect): a seat laid out for a part of an atlas shows that part. A seat whose
    // picture must stand upright whatever turned it asks for AvatarUpright::Always.
    enum class AvatarUpright
    {
        WhereSpinning,
        Always
    };
    static void ApplyAvatarTexture(OrvexEngine::UI::RawImage* image, OrvexEngine::Texture* texture, AvatarUpright upright = AvatarUpright::WhereSpinning);
    // The header's avatar as it shows onto another image (a seat taking the local player's
    // picture): its texture and the part of it the header shows, the content's atlas part or a
    // chosen picture whole. Nothing without a header avatar or a texture on it.
    void ShowHeaderAvatarOn(OrvexEngine::UI::RawImage* image) const;
    // The game's one picture download, a coroutine for the behaviour that starts it (it stops
    // with its owner): a GET of the address; the callback gets the picture when the request
    // reported no error, and is not called at all after a failed one.
    static ScriptCoroutine DownloadTexture(std::string address, std::function<void(OrvexEngine::Texture2D*)> callback);
    // At the end of the frame, the whole screen into a new RGB texture (no mipmaps), handed to
    // the callback when there is one; the callback's owner owns the texture (without a callback
    // it is destroyed again).
    void CaptureScreen(std::function<void(OrvexEngine::Texture2D*)> callback);
    // A tap at the screen position: in the lobby scene only, the touch effect appears there (half
    // the depth of the camera's point) under the main camera.
    void SpawnTouchEffect(OrvexEngine::Vector2 screenPosition);
    // The main camera at least twice as wide as high or as high as wide, or the editor.
    bool IsExtremeAspect() const;
    void ForceLandscape();
    // Closes the panel (argument none) after the delay in scaled seconds.
    void ClosePanelAfter(int32_t panelId, float delaySeconds);
    // The balance line for an amount, the session's currency label and its rate; converted is
    // set to the amount in that currency when the line shows it.
    static std::string BalanceLine(double amount, const std::string& label, double rate, std::optional<double>& converted);
    // Whether a panel of that id is on the open panels.
    bool IsPanelOpen(int32_t panelId) const;
    const std::vector<ScriptRef<UIPanel>>& GetPanels() const { return panels; }
    // Registers a panel once (a panel already registered keeps its place).
    void RegisterPanel(UIPanel* panel);
    // The registered panel with that id, or null.
    UIPanel* FindPanel(int32_t panelId);
    // Opens the panel with that id; when it opened, it moves to the top of the open panels.
    // An unknown id or a panel that did not open is logged as one error line.
    void OpenPanel(int32_t panelId, ScriptObject* argument);
    // Closes the panel with that id and takes it off the open panels; also hides the backdrop
    // when it exists. An unknown id is logged as one error line.
    void ClosePanel(int32_t panelId, ScriptObject* argument);
    // The game-wide message with a title (kept in titles beside messages, and shown by the pop-up
    // on popupObject when it has one); the callback form keeps the callback that closing the
    // message runs (CloseMessage, or a press of the pop-up's button).
    std::vector<std::string> titles;
    std::function<bool()> messageCallback;
    void ShowMessageWithTitle(const std::string& title, const std::string& message);
    // The message first, then its title (ShowMessageWithTitle takes the title first).
    void ShowMessageWithTitleAndCallback(const std::string& message, const std::string& title, std::function<bool()> callback);
    // The message in the pop-up's look of that type (0 the plain one), with its callback.
    void ShowMessageOfType(const std::string& message, const std::string& title, int32_t type, std::function<bool()> callback);
    // Closes the shown message: runs and drops its callback (its answer, or false without one).
    bool CloseMessage();
    // Shows the message in the pop-up on popupObject (when it has one); its press runs the
    // message's own callback (messageCallback as the message was shown).
    void ShowClosingMessage(const std::string& title, const std::string& message, int32_t type = 0);
    // Counts the messages shown, so that a press clears messageCallback only when it was its own.
    uint64_t messageSerial = 0;
    // Empties the open panels, then closes every live registered panel in registration order.
    void CloseAllPanels();
    // Deactivates the secondary object when it exists (the flag is the caller's; kept for the
    // screens that pass it).
    void HideSecondaryObject(bool flag);
    // The player header across the top (the bar with the name and the balance): screens with
    // their own top bar hide it (and the avatar on it); the home screen and the lobby show it.
    void ShowPlayerHeader(bool shown);
    // Closes the game-wide pop-up: its object is deactivated.
    void ClosePopup();
    // The message the pop-up shows (its label's text when it has one), and whether a message is
    // open (shown and not yet closed).
    std::string popupText;
    bool popupOpen;
    std::string PopupText() const;
    bool IsPopupActive() const { return popupOpen; }
    void ClearPopupText();

private:
    ScriptCoroutine ClosePanelAfterRoutine(int32_t panelId, float delaySeconds);
    ScriptCoroutine CaptureRoutine(std::function<void(OrvexEngine::Texture2D*)> callback);
};

void RegisterUIManagerClass();
} // namespace Game
