// The interface layer: the UI manager's scene objects, made from the art kit on the start scene's
// two interface canvases and kept across scenes. The header (hidden by the sign-in screen, shown
// by the home screen): the bar with the player's name, the avatar holder (its raw image shows a
// default avatar until the downloaded one arrives) with the lobby's banner, the balance and the
// ping line. Over every screen: the version line, the dimming backdrop, the loading overlay (its
// first child the busy indicator, which turns while shown) and the game-wide pop-up.
#include "Content/Scripts/ContentGameScreens.h"

#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/OrientationSettingScene.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Core/PopupPanel.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Core/Logging.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace contentinterface_detail
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace kit = Game::Kit;

// Keys of the layer's own texts.
constexpr const char* kLoadingKey = "loading";

void StretchAcrossTop(api::GameObject* node, float height)
{
    ScriptRef<api::RectTransform> rect = node->GetComponent<api::RectTransform>();
    rect->set_anchorMin(api::Vector2(0.0f, 1.0f));
    rect->set_anchorMax(api::Vector2(1.0f, 1.0f));
    rect->set_pivot(api::Vector2(0.5f, 1.0f));
    rect->set_sizeDelta(api::Vector2(0.0f, height));
    rect->set_anchoredPosition(api::Vector2(0.0f, 0.0f));
}

void BuildHeader(Game::UIManager* manager, api::GameObject* canvas)
{
    ScriptRef<api::GameObject> bar = kit::Node("Header Bar", canvas, kit::Place{});
    StretchAcrossTop(bar.Get(), kContentHeaderHeight);
    kit::AddImage(bar.Get(), kit::kBar);
    kit::TextStyle name;
    name.size = 17;
    name.bold = true;
    name.alignment = 3;
    ScriptRef<api::GameObject> nameNode = kit::Node("Name", bar.Get(), kit::Place{ 0.0f, 1.0f, 70.0f, -7.0f, 220.0f, 22.0f });
    manager->nameText = kit::AddText(nameNode.Get(), "", name);
    manager->headerObject1 = bar;

    // The avatar: a default picture in a gold ring, replaced by the downloaded one.
    ScriptRef<api::GameObject> avatar = kit::Node("Avatar", canvas, kit::Place{ 0.0f, 1.0f, 10.0f, -4.0f, 50.0f, 50.0f });
    ScriptRef<api::GameObject> picture = kit::FillNode("Picture", avatar.Get(), 3.0f);
    picture->AddComponent<api::CanvasRenderer>();
    ScriptRef<ui::RawImage> image = picture->AddComponent<ui::RawImage>();
    image->set_raycastTarget(false);
    kit::ShowSprite(image.Get(), kit::LoadSprite(kit::AvatarPath(1)).Get());
    kit::AddImage(kit::FillNode("Ring", avatar.Get()).Get(), kit::kAvatarRing);
    manager->avatarImage = image;
    manager->secondaryObject = avatar;
    // The lobby's banner on the avatar's lower right: the header badge, a star on the gold badge.
    // Hidden until the lobby shows it; tables and signing out hide it again, and it goes with the
    // avatar wherever a screen hides that.
    ScriptRef<api::GameObject> banner = kit::Node("Banner", avatar.Get(), kit::Place{ 1.0f, 0.0f, 6.0f, -4.0f, 22.0f, 22.0f });
    ScriptRef<api::GameObject> badge = kit::FillNode(GameLiterals::Lobby::kHeaderBadge, banner.Get());
    kit::AddImage(badge.Get(), kit::kBadge, kit::kGold);
    kit::AddImage(kit::FillNode("Star", badge.Get(), 4.0f).Get(), kit::kIconStar, kit::kTextOnGold);
    banner->SetActive(false);
    manager->bannerObject = banner;

    ScriptRef<api::GameObject> balance = kit::Node("Balance", canvas, kit::Place{ 0.0f, 1.0f, kContentHeaderBalanceLeft, -kContentHeaderBalanceTop, 220.0f, kContentHeaderBalanceHeight });
    kit::AddImage(kit::Node("Coin", balance.Get(), kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 18.0f, 18.0f }).Get(), kit::kIconCoin);
    // The caption says what the figure is: the account's balance (a seat's figure is the chips
    // at its table, the buy-in panel's the buy-in).
    kit::TextStyle caption;
    caption.size = 13;
    caption.colour = kit::kTextMuted;
    caption.alignment = 3;
    kit::AddText(kit::Node("Caption", balance.Get(), kit::Place{ 0.0f, 0.5f, 24.0f, 0.0f, kContentHeaderBalanceCaptionWidth, 20.0f }).Get(),
                 GameLiterals::kHeaderBalanceCaption, caption);
    kit::TextStyle amount;
    amount.size = 14;
    amount.colour = kit::kGold;
    amount.alignment = 3;
    ScriptRef<api::GameObject> amountNode =
        kit::Node("Amount", balance.Get(), kit::Place{ 0.0f, 0.5f, 24.0f + kContentHeaderBalanceCaptionWidth, 0.0f, 190.0f - kContentHeaderBalanceCaptionWidth, 20.0f });
    manager->balanceText = kit::AddText(amountNode.Get(), "", amount);
    manager->headerObject2 = balance;

    kit::TextStyle ping;
    ping.size = 11;
    ping.colour = kit::kTextMuted;
    ping.alignment = 3;
    ScriptRef<api::GameObject> status = kit::Node("Status", canvas, kit::Place{ 0.0f, 1.0f, 300.0f, -20.0f, 90.0f, 16.0f });
    manager->pingText = kit::AddText(status.Get(), "", ping);
    manager->headerObject3 = status;
}

void BuildPopup(Game::UIManager* manager, api::GameObject* canvas)
{
    ScriptRef<api::GameObject> holder = kit::FillNode("Popup", canvas);
    ScriptRef<Game::PopupPanel> popup = holder->AddComponent<Game::PopupPanel>();
    ScriptRef<api::GameObject> root = kit::FillNode("Root", holder.Get());
    ScriptRef<ui::Image> dim = kit::AddImage(root.Get(), kit::kDim);
    dim->set_raycastTarget(true);
    ScriptRef<api::GameObject> panel = kit::Node("Panel", root.Get(), kit::Centre(0.0f, 0.0f, 480.0f, 200.0f));
    kit::AddImage(panel.Get(), kit::kPanel);
    kit::TextStyle title;
    title.size = 19;
    title.bold = true;
    title.colour = kit::kGold;
    kit::TextStyle message;
    message.size = 15;
    ScriptRef<ui::Text> titleText = kit::AddText(kit::Node("Title", panel.Get(), kit::Place{ 0.5f, 1.0f, 0.0f, -18.0f, 440.0f, 26.0f }).Get(), "", title);
    ScriptRef<ui::Text> messageText = kit::AddText(kit::Node("Message", panel.Get(), kit::Centre(0.0f, 14.0f, 430.0f, 80.0f)).Get(), "", message);
    messageText->set_horizontalOverflow(api::HorizontalWrapMode::Wrap);
    kit::TextStyle label;
    label.size = 16;
    label.bold = true;
    label.colour = kit::kTextOnGold;
    for (int i = 1; i <= 3; ++i)
    {
        const std::string name = std::string(GameLiterals::UIFramework::kPopupButtonPrefix) + std::to_string(i);
        ScriptRef<ui::Button> button = kit::AddButton(root.Get(), name.c_str(), kit::Centre(0.0f, -60.0f, 150.0f, 40.0f), kit::kButtonGold, "", label);
        // The pop-up's labels are written by the pop-up itself (its codes' texts).
        ScriptRef<api::Transform> labelNode = button->get_transform()->Find(ScriptStringNew(GameLiterals::UIFramework::kPopupButtonLabel).Get());
        kit::AddText(labelNode->get_gameObject().Get(), "", label);
        kit::OnClick(button.Get(), popup.Get(), "OnButton", name);
    }
    popup->Root = root;
    popup->TitleText = titleText;
    popup->MessageText = messageText;
    // A lone button in the middle; two 260 apart round it; three 200 apart.
    popup->Anchor1 = api::Vector3(0.0f, -60.0f, 0.0f);
    popup->Anchor2 = api::Vector3(-130.0f, -60.0f, 0.0f);
    popup->Anchor3 = api::Vector3(-200.0f, -60.0f, 0.0f);
    // Hidden from the first frame (the pop-up's start hides it too).
    root->SetActive(false);
    manager->popupObject = holder;
}

void BuildOverlay(Game::UIManager* manager, api::GameObject* canvas)
{
    kit::TextStyle version;
    version.size = 11;
    version.colour = kit::kTextMuted;
    version.alignment = 5;
    manager->versionText = kit::AddText(kit::Node("Version", canvas, kit::Place{ 1.0f, 0.0f, -10.0f, 6.0f, 240.0f, 16.0f }).Get(), "", version);

    ScriptRef<api::GameObject> backdrop = kit::FillNode("Backdrop", canvas);
    kit::AddImage(backdrop.Get(), kit::kDim)->set_raycastTarget(true);
    backdrop->SetActive(false);
    manager->backdrop = backdrop;

    // The overlay takes the touches while it shows; its first child is the busy indicator.
    ScriptRef<api::GameObject> loading = kit::FillNode("Loading", canvas);
    kit::AddImage(loading.Get(), kit::kDim, kit::Colour{ 1.0f, 1.0f, 1.0f, 0.0f })->set_raycastTarget(true);
    ScriptRef<api::GameObject> busy = kit::Node("Busy", loading.Get(), kit::Centre(0.0f, 0.0f, 160.0f, 96.0f));
    ScriptRef<api::GameObject> spinner = kit::Node("Spinner", busy.Get(), kit::Centre(0.0f, 14.0f, 52.0f, 52.0f));
    kit::AddImage(spinner.Get(), kit::kIconSpinner);
    kit::TextStyle wait;
    wait.size = 13;
    wait.colour = kit::kTextMuted;
    kit::AddLabel(kit::Node("Label", busy.Get(), kit::Centre(0.0f, -30.0f, 160.0f, 18.0f)).Get(), kLoadingKey, wait);
    GameKits::TweenRotate(spinner->get_transform().Get(), api::Vector3(0.0f, 0.0f, -360.0f), 1.0f, GameKits::RotateMode::Beyond360)
        ->SetEase(GameKits::TweenEase::Linear)
        .SetLoops(-1)
        .SetTarget(spinner.Get());
    loading->SetActive(false);
    manager->loadingOverlay = loading;

    BuildPopup(manager, canvas);
}
} // namespace contentinterface_detail

Game::UIManager* BuildContentInterfaceLayer()
{
    using namespace contentinterface_detail;
    ScriptRef<api::GameObject> header = kit::PrepareCanvas(kContentInterfaceCanvasName);
    ScriptRef<api::GameObject> overlay = kit::PrepareCanvas(kContentInterfaceOverlayCanvasName);
    if (!header || !overlay)
    {
        ErrorString("The interface layer: the scene has no canvases named Interface and Interface Overlay");
        return nullptr;
    }
    if (ScriptRef<Game::UIManager> existing = header->GetComponent<Game::UIManager>(); Game::IsAlive(existing.Get()))
        return existing.Get();
    api::Object::DontDestroyOnLoad(header.Get());
    api::Object::DontDestroyOnLoad(overlay.Get());
    ScriptRef<Game::UIManager> manager = header->AddComponent<Game::UIManager>();
    BuildHeader(manager.Get(), header.Get());
    BuildOverlay(manager.Get(), overlay.Get());
    // The overlay follows the window's shape (the screen orientation setting on its scaler), and the
    // layout switcher beside it is the manager's layout adapter.
    Game::PlaceOrientationSetting(overlay.Get());
    Game::PlaceLayoutSwitcher(overlay.Get());
    return manager.Get();
}
