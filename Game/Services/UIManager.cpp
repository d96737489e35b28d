/*
 * Runs the shared interface: a loading overlay with a time-out, a message pop-up, panels opened by
 * id, and the player header. Start collects the panels, sorts them by layer and writes the version
 * line; OpenPanel and ClosePanel then find a panel by id and maintain the stack of open ones.
 * Message calls record their text and pass it to the pop-up, with messageCallback and
 * messageSerial tying a press to its own message. The header draws on the session and the player
 * registry, and a hidden avatar holder is the signal to fetch the picture again.
 */
#include "Game/Services/UIManager.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Components/OrientationSwitcher.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/UIFramework/CardsAndChips/AmountLabel.h"
#include "Game/UIFramework/Core/PopupPanel.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Web/WWW.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Game
{
// Registered as the script class's ".ctor". These members have no initializers in the class, so
// the overlay's count and the pop-up's state depend on this running before Update or any message
// call.
void UIManager::Construct()
{
    loadingShows = 0;
    popupOpen = false;
    screenCounter = 0;
    screenFlag = false;
    overlayElapsed = 0.0f;
    overlayTimeout = GameLiterals::Services::kOverlayTimeoutSeconds;
}

void UIManager::ShowLoading(bool withBackdrop, bool withIndicator)
{
    // A running total, not a nesting depth: HideLoading never lowers it, and a single HideLoading
    // ends any number of shows.
    ++loadingShows;
    // Each show grants a full time-out again. With a limit of 20 seconds, a show at 0 and another
    // at 15 keep the overlay until 35 unless something hides it first.
    overlayElapsed = 0.0f;
    if (withBackdrop && OrvexEngine::Object::op_Implicit(backdrop.Get()))
        backdrop->SetActive(true);
    if (!OrvexEngine::Object::op_Implicit(loadingOverlay.Get()))
        return;
    loadingOverlay->SetActive(true);
    // The child count is tested first because GetChild(0) needs a child to return. An overlay
    // without children simply shows with no indicator, whatever withIndicator says.
    ScriptRef<OrvexEngine::Transform> overlay = loadingOverlay->get_transform();
    if (overlay->get_childCount() > 0)
        overlay->GetChild(0)->get_gameObject()->SetActive(withIndicator);
}

// The backdrop stays as it is when withBackdrop is false, so a caller can drop the busy overlay
// while something else still needs the dimming.
void UIManager::HideLoading(bool withBackdrop)
{
    overlayElapsed = 0.0f;
    if (withBackdrop && OrvexEngine::Object::op_Implicit(backdrop.Get()))
        backdrop->SetActive(false);
    if (OrvexEngine::Object::op_Implicit(loadingOverlay.Get()))
        loadingOverlay->SetActive(false);
}

bool UIManager::IsLoadingShown() const
{
    return OrvexEngine::Object::op_Implicit(loadingOverlay.Get()) && loadingOverlay->get_activeSelf();
}

void UIManager::Update()
{
    // The count advances only while the overlay is active, so time spent hidden never adds to it.
    if (!IsLoadingShown())
        return;
    overlayElapsed += OrvexEngine::Time::get_deltaTime();
    if (overlayElapsed < overlayTimeout)
        return;
    // Stuck: nothing answered in time.
    HideLoading(true);
    // Shown after the overlay is hidden. Since hiding also makes the next Update return early, one
    // stuck wait gives one message, not one each frame.
    ShowMessage(Localization::Get(GameLiterals::Services::kOverlayTimeoutKey));
}

namespace
{
// The pop-up on the manager's pop-up object, or null.
ScriptRef<PopupPanel> PopupOf(const ScriptRef<OrvexEngine::GameObject>& popupObject)
{
    if (!OrvexEngine::Object::op_Implicit(popupObject.Get()))
        return nullptr;
    ScriptRef<PopupPanel> popup = popupObject->GetComponent<PopupPanel>();
    return OrvexEngine::Object::op_Implicit(popup.Get()) ? popup : nullptr;
}
} // namespace

// The plain form passes no callback and leaves messageCallback, titles and messageSerial
// untouched. The text and popupOpen are set even when there is no pop-up, so PopupText and
// IsPopupActive still answer for the message.
void UIManager::ShowMessage(const std::string& message)
{
    messages.push_back(message);
    popupText = message;
    popupOpen = true;
    if (ScriptRef<PopupPanel> popup = PopupOf(popupObject))
        popup->Show(nullptr, message, std::string(), 0, 0);
}

void UIManager::ShowMessageWithCallback(const std::string& message, std::function<bool()> callback)
{
    // Only messages gets an entry here, not titles. The two lists can therefore differ in length,
    // and an index in one need not match the same index in the other.
    messages.push_back(message);
    // Stored before ShowClosingMessage is called, because that method copies messageCallback into
    // the press handler; set afterwards, the press would run the previous message's callback.
    messageCallback = std::move(callback);
    ShowClosingMessage(std::string(), message);
}

namespace
{
void LogPanelError(const char* text, int32_t panelId)
{
    const std::string line = text + std::to_string(panelId);
    OrvexEngine::Debug::LogError(ScriptStringNew(line.c_str()).Get());
}

// Matches by pointer, not by panel id, so another panel with the same id stays on the stack. The
// order of the remaining entries is kept, and a panel that is not there changes nothing.
void Remove(std::vector<ScriptRef<UIPanel>>& stack, const UIPanel* panel)
{
    stack.erase(std::remove_if(stack.begin(), stack.end(), [panel](const ScriptRef<UIPanel>& held) { return held.Get() == panel; }), stack.end());
}
} // namespace

void UIManager::Start()
{
    // The panels of the manager's object and its active children; an inactive child's panel is
    // not the manager's until code registers it.
    ScriptRef<ScriptArray> found = GetComponentsInChildren<UIPanel>(false);
    // A null result counts as no panels; the version line is still written below.
    const size_t count = found ? ScriptArrayLength(found.Get()) : 0;
    for (size_t i = 0; i < count; ++i)
        RegisterPanel(found->At<UIPanel*>(i));
    // Must follow the registration loop, since it sorts what the list holds at that moment.
    // RegisterPanel itself does not sort, so a panel registered later stays at the end until
    // OrderPanels runs again.
    OrderPanels();
    WriteVersionText();
}

void UIManager::OrderPanels()
{
    // The sort is stable, so panels of equal layer keep their registration order. Panels A, B, C,
    // D with layers 2, 0, 1, 0 become B, D, C, A and take the indices 0 to 3. An entry whose
    // object is gone sorts as layer 0.
    std::stable_sort(panels.begin(), panels.end(), [](const ScriptRef<UIPanel>& a, const ScriptRef<UIPanel>& b) {
        const int32_t left = OrvexEngine::Object::op_Implicit(a.Get()) ? a->layer : 0;
        const int32_t right = OrvexEngine::Object::op_Implicit(b.Get()) ? b->layer : 0;
        return left < right;
    });
    // Indices are given in rising order, so that placing a later sibling does not push aside one
    // already placed. A missing panel is skipped, and its index is not handed to the next one.
    for (size_t i = 0; i < panels.size(); ++i)
        if (OrvexEngine::Object::op_Implicit(panels[i].Get()))
            panels[i]->get_transform()->SetSiblingIndex(int32_t(i));
}

namespace
{
// A label the scene lacks is passed over, which lets the header methods write their lines without
// testing each label themselves.
void SetHeaderLabel(const ScriptRef<OrvexEngine::UI::Text>& label, const std::string& text)
{
    if (OrvexEngine::Object::op_Implicit(label.Get()))
        label->set_text(ScriptStringNew(text.c_str()).Get());
}

} // namespace

void UIManager::WriteVersionText()
{
    // The session's configuration record gives the version and the build: without one the
    // getters raise the null-reference error.
    namespace L = GameLiterals::Services;
    const SessionManager* session = SessionManager::GetInstance();
    // The whole text is built before the label is touched, so an error raised by a getter leaves
    // the old text in place.
    SetHeaderLabel(versionText, Localization::Get(L::kVersionKey) + L::kVersionSeparator1 + session->GetAppVersion() + L::kVersionSeparator2 +
                              session->GetBuildNumber());
}

// Gives the plain line or a converted one, and tells the caller which through converted: it is
// cleared first and filled only when a conversion succeeded.
std::string UIManager::BalanceLine(double amount, const std::string& label, double rate, std::optional<double>& converted)
{
    namespace L = GameLiterals::Services;
    converted.reset();
    // A rate of 1 would repeat the same figure, so it takes the plain line, as the native label
    // does.
    if (label != L::kCurrencyLabelNative && rate != 1.0)
    {
        // The converted amount goes through its text form, so the line shows what it says. A rate
        // of 0 (no rate given) converts to no number at all: the plain line stays.
        double parsed = 0.0;
        // Finiteness is tested after narrowing to float, since a double beyond float's range would
        // turn infinite there. For amount 100 and rate 4 the quotient is 25; for rate 0 it is
        // infinite, or not a number when the amount is 0 too.
        if (NumberText::TryParseAmount(GameUtility::FormatAmount(amount / rate), parsed) && std::isfinite(float(parsed)))
        {
            const float value = float(parsed);
            // The narrowed value is returned rather than the parsed one, so the caller remembers
            // the very figure the line was written from.
            converted = double(value);
            // Labels other than the points one lead the line with their own text, then the
            // converted figure, then the original amount. The points forms below carry no label,
            // and drop the original amount when the converted figure is zero or negative.
            if (label != L::kCurrencyLabelPoints)
                return label + L::kBalanceSeparator1 + PlainNumberText(value) + L::kBalanceSeparator2 + GameUtility::FormatAmount(amount) +
                       L::kBalanceClosing3;
            if (value <= 0.0f)
                return std::string(L::kBalanceSeparator1) + PlainNumberText(value) + L::kBalanceClosing4;
            return std::string(L::kBalanceSeparator1) + PlainNumberText(value) + L::kBalanceSeparator5 + GameUtility::FormatAmount(amount) +
                   L::kBalanceClosing6;
        }
    }
    return GameUtility::FormatAmount(amount) + L::kBalanceSuffix7;
}

void UIManager::RefreshPlayerHeader()
{
    // A hidden holder is the sign of a header not yet drawn: its image is fetched again. Without
    // a session or a signed-in player the address is empty: that request fails and the image
    // keeps the picture it has.
    if (OrvexEngine::Object::op_Implicit(secondaryObject.Get()) && !secondaryObject->get_activeSelf())
    {
        std::string address = SessionManager::HasInstance() ? SessionManager::GetInstance()->GetAvatarUrl() : std::string();
        // The callback runs after this method has returned, so it carries its own reference to the
        // manager instead of a bare this.
        ScriptRef<UIManager> self(this);
        StartCoroutine(DownloadTexture(std::move(address), [self](OrvexEngine::Texture2D* texture) { self->SetAvatarTexture(texture); }));
    }
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    if (registry->HasLocalPlayer())
    {
        const LocalPlayerInfo* player = registry->GetLocalPlayer();
        SetHeaderLabel(nameText, player->Name);
        // The registry's amount is the source here, which is why ShowServerBalance stores its
        // figure there before writing the line.
        WriteBalanceLine(player->GetAmount());
    }
    if (OrvexEngine::Object::op_Implicit(secondaryObject.Get()))
        secondaryObject->SetActive(true);
}

void UIManager::WriteBalanceLine(double amount)
{
    std::string label;
    // These defaults make the line plain when there is no session: a rate of 1 skips the
    // conversion, whatever the label.
    double rate = 1.0;
    if (SessionManager::HasInstance())
    {
        label = SessionManager::GetInstance()->webText;
        rate = SessionManager::GetInstance()->webAmount;
    }
    std::optional<double> converted;
    const std::string line = BalanceLine(amount, label, rate, converted);
    // Holds the figure in the unit the line leads with: for amount 100 at rate 4 it is 25 after a
    // conversion and 100 otherwise. It is static, so it outlives this manager object.
    lastBalance = converted ? *converted : amount;
    SetHeaderLabel(balanceText, line);
}

void UIManager::ShowServerBalance(double balance)
{
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    if (!registry->HasLocalPlayer())
        return;
    // Stored in the registry as well as shown, so the next RefreshPlayerHeader does not bring back
    // the older amount.
    registry->GetLocalPlayer()->SetAmount(balance);
    // Only the balance line: a room that hid the avatar holder for its own caption keeps it
    // hidden, and the name has not changed.
    WriteBalanceLine(balance);
}

void UIManager::SetBoardSharedObjectActive(bool active)
{
    if (OrvexEngine::Object::op_Implicit(headerObject1.Get()))
        headerObject1->SetActive(active);
}

// Answers from the manager's stack, not from the panel's own state: a panel counts as open once
// OpenPanel has pushed it and until ClosePanel or CloseAllPanels takes it off.
bool UIManager::IsPanelOpen(int32_t panelId) const
{
    for (const ScriptRef<UIPanel>& held : openPanels)
        if (OrvexEngine::Object::op_Implicit(held.Get()) && held->panelId == panelId)
            return true;
    return false;
}

void UIManager::RegisterPanel(UIPanel* panel)
{
    if (panel == nullptr)
        return;
    // Duplicates are judged by pointer, so two different panels with the same id are both kept.
    // FindPanel then returns whichever stands first in the list, which OrderPanels may change.
    for (const ScriptRef<UIPanel>& held : panels)
        if (held.Get() == panel)
            return;
    panels.emplace_back(panel);
}

UIPanel* UIManager::FindPanel(int32_t panelId)
{
    for (const ScriptRef<UIPanel>& held : panels)
        if (OrvexEngine::Object::op_Implicit(held.Get()) && held->panelId == panelId)
            return held.Get();
    return nullptr;
}

void UIManager::OpenPanel(int32_t panelId, ScriptObject* argument)
{
    UIPanel* panel = FindPanel(panelId);
    if (panel == nullptr)
    {
        LogPanelError(GameLiterals::UIFramework::kManagerNoPanel, panelId);
        return;
    }
    // Keeps a reference across Open, which runs the panel's own code and could change the panels
    // list; the raw pointer from FindPanel holds nothing by itself.
    ScriptRef<UIPanel> held(panel);
    if (panel->Open(argument))
    {
        // Taking the panel off before pushing it keeps one entry per panel and moves a reopened
        // one to the top: opening B on the stack A, B, C gives A, C, B. When Open fails, the stack
        // stays as it was.
        Remove(openPanels, panel);
        openPanels.push_back(std::move(held));
    }
    else
        LogPanelError(GameLiterals::UIFramework::kManagerOpenFailed, panelId);
    // The opened panel's elements follow the orientation the screen is in.
    if (OrvexEngine::Object::op_Implicit(layoutAdapter.Get()) &&
        ScriptClassIsSubclassOf(layoutAdapter->m_Class, OrvexEngine::ScriptClassOf<OrientationSwitcher>(), false))
    {
        // The class test above is needed because the field is registered with the MonoBehaviour
        // type, so the scene could hold another behaviour in it.
        ScriptRef<OrientationSwitcher> adapter = layoutAdapter;
        // The old elements are released before collecting again, so that the set is rebuilt with
        // the newly opened panel's elements. The switcher's present mode is then applied to all of
        // it; the orientation itself does not change.
        adapter->ReleaseElements();
        adapter->CollectElements();
        adapter->ApplyToElements(adapter->layoutMode);
    }
}

void UIManager::ClosePanel(int32_t panelId, ScriptObject* argument)
{
    UIPanel* panel = FindPanel(panelId);
    if (panel == nullptr)
    {
        LogPanelError(GameLiterals::UIFramework::kManagerNoPanel, panelId);
        return;
    }
    ScriptRef<UIPanel> held(panel);
    // Close runs while the panel is still on the stack, so IsPanelOpen answers true for it during
    // its own closing code. The reference above keeps the panel for the removal that follows.
    panel->Close(argument);
    Remove(openPanels, panel);
    // The backdrop, not the header's avatar holder: closing a panel leaves the header as it is.
    if (OrvexEngine::Object::op_Implicit(backdrop.Get()))
        backdrop->SetActive(false);
}

void UIManager::ShowMessageWithTitle(const std::string& title, const std::string& message)
{
    // The two string parameters change places here. Both have the same type, so the compiler would
    // not notice a mix-up of title and message.
    ShowMessageWithTitleAndCallback(message, title, nullptr);
}

void UIManager::ShowMessageWithTitleAndCallback(const std::string& message, const std::string& title, std::function<bool()> callback)
{
    titles.push_back(title);
    messages.push_back(message);
    messageCallback = std::move(callback);
    ShowClosingMessage(title, message);
}

void UIManager::ShowMessageOfType(const std::string& message, const std::string& title, int32_t type, std::function<bool()> callback)
{
    titles.push_back(title);
    messages.push_back(message);
    messageCallback = std::move(callback);
    ShowClosingMessage(title, message, type);
}

void UIManager::ShowClosingMessage(const std::string& title, const std::string& message, int32_t type)
{
    // The pop-up queues up to three requests, so each press answers its own message: the press
    // runs the callback given with that message (a later message's callback never stands in for
    // it), and an answer of false keeps the pop-up with the callback for the next press; without
    // a callback the press closes it. messageCallback stays the newest message's, for CloseMessage.
    popupText = message;
    popupOpen = true;
    // The number is taken even without a pop-up, and the handler below keeps its own copy. With
    // message 1 still waiting and message 2 shown, a press on 1 finds 2 in messageSerial and
    // leaves the callback of 2 in place.
    const uint64_t serial = ++messageSerial;
    ScriptRef<PopupPanel> popup = PopupOf(popupObject);
    if (!popup)
        return;
    ScriptRef<UIManager> self(this);
    popup->Show(
        [self, serial, callback = messageCallback](int32_t) {
            // The pop-up may still hold this handler when the manager is gone. Answering true lets
            // it close without touching the manager's members.
            if (!OrvexEngine::Object::op_Implicit(self.Get()))
                return true;
            const bool answer = callback ? callback() : true;
            if (answer)
            {
                // Read after the callback has run, because the callback may itself show a message;
                // the serial has then moved on, and the new message's callback is not cleared.
                if (self->messageSerial == serial)
                    self->messageCallback = nullptr;
                self->popupOpen = false;
            }
            return answer;
        },
        message, title, type, 0);
}

bool UIManager::CloseMessage()
{
    // The callback is taken out and the state cleared before it runs, so a message the callback
    // opens keeps its own callback and stays marked as open. The explicit null is needed because a
    // moved-from function has no specified content.
    std::function<bool()> callback = std::move(messageCallback);
    messageCallback = nullptr;
    popupOpen = false;
    return callback ? callback() : false;
}

std::string UIManager::PopupText() const
{
    // The label comes first because popupText holds the newest message asked for, while the pop-up
    // may still be showing an earlier one from its queue. popupText answers when there is no
    // pop-up or no label.
    if (ScriptRef<PopupPanel> popup = PopupOf(popupObject))
        if (OrvexEngine::Object::op_Implicit(popup->MessageText.Get()))
            return ScriptStringToUtf8(popup->MessageText->get_text().Get());
    return popupText;
}

// Both copies are emptied: PopupText reads the label before popupText, so clearing the string
// alone would still report the old text. popupOpen is left as it is.
void UIManager::ClearPopupText()
{
    popupText.clear();
    if (ScriptRef<PopupPanel> popup = PopupOf(popupObject))
        if (OrvexEngine::Object::op_Implicit(popup->MessageText.Get()))
            popup->MessageText->set_text(ScriptStringNew("").Get());
}

void UIManager::CloseAllPanels()
{
    // Emptied before the closing loop, so code run by a panel's Close already sees no panel as
    // open.
    openPanels.clear();
    // A panel's close may register or drop panels: the list is copied first.
    const std::vector<ScriptRef<UIPanel>> registered = panels;
    // Goes through the registered panels rather than the open ones, so Close also reaches panels
    // that were never opened through the manager. The order is that of panels, by layer once Start
    // has sorted them.
    for (const ScriptRef<UIPanel>& panel : registered)
        if (OrvexEngine::Object::op_Implicit(panel.Get()))
            panel->Close(nullptr);
}

void UIManager::HideSecondaryObject(bool)
{
    // Hiding the holder also makes the next RefreshPlayerHeader fetch the avatar again.
    if (OrvexEngine::Object::op_Implicit(secondaryObject.Get()))
        secondaryObject->SetActive(false);
}

void UIManager::ShowPlayerHeader(bool shown)
{
    for (OrvexEngine::GameObject* part : { headerObject1.Get(), headerObject2.Get() })
        if (OrvexEngine::Object::op_Implicit(part))
            part->SetActive(shown);
    // Only hiding covers the avatar holder. Showing the header does not bring it back;
    // RefreshPlayerHeader does, after starting the picture's download.
    if (!shown)
        HideSecondaryObject(false);
}

void UIManager::ClosePopup()
{
    // Cleared whether or not there is a pop-up to close. messageCallback is neither run nor
    // dropped here, unlike in CloseMessage.
    popupOpen = false;
    // The pop-up hides its own root: its object stays active, so the next message shows.
    if (ScriptRef<PopupPanel> popup = PopupOf(popupObject))
        popup->Close();
}

void UIManager::SetAvatarTexture(OrvexEngine::Texture2D* texture)
{
    ApplyAvatarTexture(avatarImage.Get(), texture);
}

void UIManager::ApplyAvatarTexture(OrvexEngine::UI::RawImage* image, OrvexEngine::Texture* texture, AvatarUpright upright)
{
    if (!OrvexEngine::Object::op_Implicit(texture) || !OrvexEngine::Object::op_Implicit(image))
        return;
    // A waiting animation would keep turning the arrived picture: it stops, and the picture stands
    // upright. An image without one keeps the rotation its layout gave it, unless asked otherwise.
    ScriptRef<OrvexEngine::Animator> animator = image->GetComponent<OrvexEngine::Animator>();
    // True for the presence of an animator, not for its running: an image whose animator an
    // earlier arrival disabled is still set upright on the next one.
    const bool spinning = OrvexEngine::Object::op_Implicit(animator.Get());
    // Stopped before the rotation is reset, since a running animator could write its own rotation
    // over it on the next frame.
    if (spinning)
        animator->set_enabled(false);
    if (spinning || upright == AvatarUpright::Always)
        image->get_transform()->set_rotation(OrvexEngine::Quaternion::get_identity());
    image->set_texture(texture);
}

void UIManager::ShowHeaderAvatarOn(OrvexEngine::UI::RawImage* image) const
{
    if (!OrvexEngine::Object::op_Implicit(avatarImage.Get()) || !OrvexEngine::Object::op_Implicit(image))
        return;
    ScriptRef<OrvexEngine::Texture> texture = avatarImage->get_texture();
    if (!OrvexEngine::Object::op_Implicit(texture.Get()))
        return;
    ApplyAvatarTexture(image, texture.Get());
    // Copied separately because ApplyAvatarTexture leaves uvRect alone. Without it, a header
    // showing part of an atlas would appear on the other image with that image's own part.
    image->set_uvRect(avatarImage->get_uvRect());
}

ScriptCoroutine UIManager::DownloadTexture(std::string address, std::function<void(OrvexEngine::Texture2D*)> callback)
{
    // The game's one picture download.
    return GameUtility::DownloadTexture(std::move(address), [callback = std::move(callback)](OrvexEngine::Texture2D* texture) {
        if (callback)
            callback(texture);
    });
}

void UIManager::CaptureScreen(std::function<void(OrvexEngine::Texture2D*)> callback)
{
    StartCoroutine(CaptureRoutine(std::move(callback)));
}

ScriptCoroutine UIManager::CaptureRoutine(std::function<void(OrvexEngine::Texture2D*)> callback)
{
    // Holds the manager while the coroutine is suspended. The callback is taken by value for the
    // same reason: the coroutine keeps its own copy after CaptureScreen has returned.
    ScriptRef<OrvexEngine::MonoBehaviour> keep(this);
    // The pixels are read after the frame has been drawn; earlier, the capture could miss part of
    // it. The screen size is read after the wait too, so it belongs to the captured frame.
    co_yield NewWaitForEndOfFrame();
    namespace api = OrvexEngine;
    const int32_t width = api::Screen::get_width();
    const int32_t height = api::Screen::get_height();
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(width, height, api::RGB24, false);
    texture->ReadPixels(api::Rect(0.0f, 0.0f, float(width), float(height)), 0, 0);
    // ReadPixels fills the texture's memory on the CPU side; Apply uploads it, so that the texture
    // can be drawn.
    texture->Apply();
    if (callback)
        callback(texture.Get());
    else
        api::Object::Destroy(texture.Get()); // nobody to own it: a full-screen texture would leak
}

void UIManager::SpawnTouchEffect(OrvexEngine::Vector2 screenPosition)
{
    namespace api = OrvexEngine;
    if (ActiveSceneText() != GameLiterals::Network::kLobbySceneName)
        return;
    ScriptRef<api::Camera> camera = api::Camera::get_main();
    if (!api::Object::op_Implicit(camera.Get()))
        RaiseNullReferenceError();
    // With depth 0, an unrotated camera at z -10 gives a point at z -10, its own plane, where
    // nothing is drawn. Halving the value moves it to -5, in front of a camera looking towards z
    // 0.
    api::Vector3 point = camera->ScreenToWorldPoint(api::Vector3(screenPosition.x, screenPosition.y, 0.0f));
    point.z *= 0.5f;
    ScriptRef<api::GameObject> prefab = api::Resources::Load<api::GameObject>(ScriptStringNew(GameLiterals::Services::kTouchEffectResource).Get());
    if (!api::Object::op_Implicit(prefab.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::GameObject> effect = api::Object::Instantiate<api::GameObject>(prefab.Get(), point, api::Quaternion::get_identity());
    // Parented with its world position kept, so the effect stays where it was placed and then
    // follows the camera.
    effect->get_transform()->SetParent(camera->get_transform().Get(), true);
}

bool UIManager::IsExtremeAspect() const
{
    namespace api = OrvexEngine;
    // Answered before the camera is looked up, so the editor needs no main camera; elsewhere a
    // missing one raises the null-reference error.
    if (api::Application::get_isEditor())
        return true;
    ScriptRef<api::Camera> camera = api::Camera::get_main();
    if (!api::Object::op_Implicit(camera.Get()))
        RaiseNullReferenceError();
    const float aspect = camera->get_aspect();
    // Both limits are inclusive. With limits of 2 and 0.5, a 2400 by 1080 view has an aspect of
    // about 2.22 and counts, 1080 by 2400 gives 0.45 and counts, and 1920 by 1080 gives about 1.78
    // and does not.
    return aspect >= GameLiterals::Services::kExtremeAspectWide || aspect <= GameLiterals::Services::kExtremeAspectTall;
}

void UIManager::ForceLandscape()
{
    OrvexEngine::Screen::set_orientation(OrientationSwitcher::kScreenLandscapeLeft);
}

void UIManager::ClosePanelAfter(int32_t panelId, float delaySeconds)
{
    StartCoroutine(ClosePanelAfterRoutine(panelId, delaySeconds));
}

ScriptCoroutine UIManager::ClosePanelAfterRoutine(int32_t panelId, float delaySeconds)
{
    ScriptRef<OrvexEngine::MonoBehaviour> keep(this);
    co_yield NewWaitForSeconds(delaySeconds);
    // The id is looked up when the delay ends, not when it starts. The call acts on whatever panel
    // has that id by then, including one closed and reopened meanwhile, and logs an error if there
    // is none.
    ClosePanel(panelId, nullptr);
}

void RegisterUIManagerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "UIManager") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<UIManager>(image, "", "UIManager", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<UIManager, &UIManager::Construct>(klass, ".ctor");
    ScriptClass* gameObject = OrvexEngine::ScriptClassOf<OrvexEngine::GameObject>();
    // Each entry pairs a field name with a member's offset. The object members share one type, so
    // a name paired with the wrong member would still compile and put one object in another's
    // place.
    ScriptAddField(klass, "secondaryObject", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::secondaryObject));
    ScriptAddField(klass, "popupObject", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::popupObject));
    ScriptAddField(klass, "backdrop", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::backdrop));
    ScriptAddField(klass, "loadingOverlay", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::loadingOverlay));
    ScriptAddField(klass, "headerObject1", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::headerObject1));
    ScriptAddField(klass, "headerObject2", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::headerObject2));
    ScriptAddField(klass, "headerObject3", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::headerObject3));
    ScriptAddField(klass, "headerObject4", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::headerObject4));
    ScriptAddField(klass, "bannerObject", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::bannerObject));
    ScriptAddField(klass, "headerView", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::headerView));
    ScriptAddField(klass, "lobbyHiddenObjectA", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::lobbyHiddenObjectA));
    ScriptAddField(klass, "lobbyHiddenObjectB", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::lobbyHiddenObjectB));
    ScriptAddField(klass, "lobbyHiddenObjectC", ScriptTypeOf(gameObject), kScriptFieldPublic, ScriptFieldOffset(&UIManager::lobbyHiddenObjectC));
    // The label fields are added only when the Text class is available, as their type is built
    // from it; the avatar image below depends on RawImage in the same way.
    if (ScriptClass* text = OrvexEngine::ScriptClassOf<OrvexEngine::UI::Text>())
    {
        ScriptAddField(klass, "nameText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&UIManager::nameText));
        ScriptAddField(klass, "balanceText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&UIManager::balanceText));
        ScriptAddField(klass, "versionText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&UIManager::versionText));
        ScriptAddField(klass, "pingText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&UIManager::pingText));
    }
    if (ScriptClass* rawImage = OrvexEngine::ScriptClassOf<OrvexEngine::UI::RawImage>())
        ScriptAddField(klass, "avatarImage", ScriptTypeOf(rawImage), kScriptFieldPublic, ScriptFieldOffset(&UIManager::avatarImage));
    // Typed by its base: the switcher's class registers after the manager's.
    ScriptAddField(klass, "layoutAdapter", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>()), kScriptFieldPublic,
                   ScriptFieldOffset(&UIManager::layoutAdapter));
    // Start and Update are bound by name, as the engine calls them by message; the singleton's own
    // messages are added to the same class afterwards.
    ScriptAddVoidMethod<UIManager, &UIManager::Start>(klass, "Start");
    ScriptAddVoidMethod<UIManager, &UIManager::Update>(klass, "Update");
    AddPersistentSingletonMessages<UIManager>(klass);
}
} // namespace Game
