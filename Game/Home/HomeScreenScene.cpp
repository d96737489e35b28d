#include "Game/Home/HomeScreenScene.h"

#include "Game/Shared/StreamingPagesPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Carousel/GameCarousel.h"
#include "Game/Components/SmallComponents.h"
#include "Game/Components/TextRowList.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/AccountNoticeView.h"
#include "Game/Helpers/TextPic.h"
#include "Game/Home/AccountSettingsScene.h"
#include "Game/Home/HomeAvatarScene.h"
#include "Game/Home/HomeFormsScene.h"
#include "Game/Home/HomeScreen.h"
#include "Game/Home/NoticePanel.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Slider.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/Text.h"
#include "UI/Layout/LayoutGroup.h"

#include <string>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace H = GameLiterals::Home;

namespace
{
// The screen's own texts.
constexpr const char* kChooseGameKey = "home_choose_game";
constexpr const char* kPlayNowKey = "home_play_now";
constexpr const char* kPanelTitleKeys[10] = { "home_panel_about", "home_panel_account", "home_panel_schedule", "home_panel_4",    "home_panel_5",
                                              "home_panel_ranks", "home_panel_events",  "home_panel_mail",     "home_panel_help", "home_panel_menu" };
// The name each panel's close button passes (panel 10 closes through the menu's choice).
constexpr const char* kPanelCloseNames[10] = { "About", "Account", "Schedule", "Panel4", "Panel5", "Ranks", "Events", "MailClose", "Help", "Close" };
// The menu row: each button's key, icon and the panel name it opens.
constexpr const char* kMenuKeys[5] = { "home_account", "home_ranks", "home_events", "home_schedule", "home_help" };
constexpr const char* kMenuIcons[5] = { Kit::kIconUser, Kit::kIconTrophy, Kit::kIconCalendar, Kit::kIconClock, Kit::kIconHelp };
constexpr const char* kMenuOpenNames[5] = { "Account", "Ranks", "Events", "Schedule", "Help" };
// The menu panel's buttons to the about panel and into the game, and the latter's text.
constexpr const char* kMenuAboutButton = "AboutButton";
constexpr const char* kMenuEnterButton = "EnterGame";
constexpr const char* kEnterGameKey = "home_enter_game";
// The account notice's panel, its texts and the menu panel's button that opens it.
constexpr const char* kAccountNoticeName = "AccountNotice";
constexpr const char* kAccountNoticeOpenName = "NoticeButton";
constexpr const char* kAccountNoticeTitleKey = "account_notice_title";
constexpr const char* kAccountNoticeOpenKey = "account_notice_open";
constexpr const char* kAccountNoticeCloseKey = "account_notice_close";
constexpr const char* kAccountNoticeDismissKey = "account_notice_dismiss";

using Kit::Style;

// A button of a switch or a tab row: the kit's frame, its text on its first child (and, when asked,
// the selected text on a child of its own), placed in its row.
void RowButton(const char* name, api::GameObject* row, const std::string& key, float x, float width, bool selectedTextChild = false)
{
    ScriptRef<api::GameObject> button = Kit::Node(name, row, Kit::Centre(x, 0.0f, width, 34.0f));
    ScriptRef<ui::Image> frame = Kit::AddImage(button.Get(), Kit::kPlate);
    frame->set_raycastTarget(true);
    Kit::AddLabel(Kit::FillNode("Text", button.Get()).Get(), key, Style(14, Kit::kText, true));
    if (selectedTextChild)
    {
        ScriptRef<api::GameObject> selected = Kit::FillNode(H::kSelectedTabTextChild, button.Get());
        Kit::AddLabel(selected.Get(), key, Style(14, Kit::kGold, true));
        selected->SetActive(false);
    }
}

// A panel: a dimmed screen, the framed dialog with its title and close button, hidden.
ScriptRef<api::GameObject> HomePanel(int32_t number, api::GameObject* canvas, HomeScreen* screen)
{
    ScriptRef<api::GameObject> panel = Kit::FillNode(("Panel" + std::to_string(number)).c_str(), canvas);
    Kit::AddImage(panel.Get(), Kit::kDim)->set_raycastTarget(true);
    ScriptRef<api::GameObject> frame = Kit::Node("Frame", panel.Get(), Kit::Centre(0.0f, -10.0f, 520.0f, 330.0f));
    Kit::AddImage(frame.Get(), Kit::kPanel);
    Kit::AddLabel(Kit::Node("Title", frame.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -16.0f, 440.0f, 26.0f }).Get(), kPanelTitleKeys[number - 1],
                  Style(19, Kit::kGold, true));
    ScriptRef<ui::Button> close = Kit::AddIconButton(frame.Get(), "Close", Kit::Place{ 1.0f, 1.0f, -12.0f, -12.0f, 34.0f, 34.0f }, Kit::kIconClose);
    if (number == 10)
        Kit::OnClick(close.Get(), screen, "OnMenuChoice", H::kMenuClose);
    else
        Kit::OnClick(close.Get(), screen, "ClosePanel", kPanelCloseNames[number - 1]);
    panel->SetActive(false);
    return panel;
}

ScriptRef<api::GameObject> PanelFrame(HomeScreen* screen, int32_t number)
{
    return screen->panels[size_t(number - 1)]->get_transform()->Find(ScriptStringNew("Frame").Get())->get_gameObject();
}

NoticePanel* SceneNoticePanel(api::GameObject* canvas, api::GameObject* root)
{
    ScriptRef<api::GameObject> panelObject = Kit::FillNode("NoticePanel", canvas);
    Kit::AddImage(panelObject.Get(), Kit::kDim)->set_raycastTarget(true);
    ScriptRef<NoticePanel> panel = panelObject->AddComponent<NoticePanel>();
    panel->panelRoot = panelObject->get_transform();
    ScriptRef<api::GameObject> frame = Kit::Node("Frame", panelObject.Get(), Kit::Centre(0.0f, -10.0f, 480.0f, 320.0f));
    Kit::AddImage(frame.Get(), Kit::kPanel);
    Kit::AddLabel(Kit::Node("Title", frame.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -16.0f, 400.0f, 26.0f }).Get(), "home_notices", Style(19, Kit::kGold, true));
    panel->closeButton = Kit::AddIconButton(frame.Get(), "Close", Kit::Place{ 1.0f, 1.0f, -12.0f, -12.0f, 34.0f, 34.0f }, Kit::kIconClose);
    ScriptRef<api::GameObject> rows = Kit::Node("Rows", frame.Get(), Kit::Centre(0.0f, -14.0f, 440.0f, 240.0f));
    ScriptRef<ui::VerticalLayoutGroup> column = rows->AddComponent<ui::VerticalLayoutGroup>();
    column->set_spacing(6.0f);
    column->set_childForceExpandHeight(false);
    column->set_childControlHeight(false);
    panel->rowContainer = rows->get_transform();
    // The row template: a background and three texts; the pool copies it.
    ScriptRef<api::GameObject> row = Kit::Node("NoticeRow", root, Kit::Centre(0.0f, 0.0f, 440.0f, 34.0f));
    row->SetActive(false);
    ScriptRef<NoticeRowView> view = row->AddComponent<NoticeRowView>();
    view->background = Kit::AddImage(row.Get(), Kit::kPlate);
    view->background->set_raycastTarget(true);
    // The row is its own control: a tap opens its notice and shows it read at once. Each row the
    // pool makes has its control wired to its own view (a copy keeps no added listener).
    row->AddComponent<ui::Button>()->set_targetGraphic(view->background.Get());
    view->textA = Kit::AddText(Kit::Node("TextA", row.Get(), Kit::Place{ 0.0f, 0.5f, 16.0f, 0.0f, 250.0f, 20.0f }).Get(), "", Style(14, Kit::kText, true, 3));
    view->textB = Kit::AddText(Kit::Node("TextB", row.Get(), Kit::Place{ 1.0f, 0.5f, -16.0f, 0.0f, 150.0f, 20.0f }).Get(), "", Style(12, Kit::kTextMuted, false, 5));
    view->textC = Kit::AddText(Kit::Node("TextC", row.Get(), Kit::Place{ 0.0f, 0.5f, 270.0f, 0.0f, 10.0f, 20.0f }).Get(), "", Style(12, Kit::kTextMuted, false, 3));
    panel->rowPrefab = row->get_transform();
    panel->poolName = kHomeNoticePoolName;
    if (GameKits::PoolRegistry::TryGet(kHomeNoticePoolName) == nullptr)
    {
        ScriptRef<api::GameObject> pool = Kit::Node("NoticePool", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
        GameKits::PoolRegistry::Create(pool.Get(), kHomeNoticePoolName)
            ->instantiateHooks.push_back([](api::Transform* prefab, api::Vector3 position, api::Quaternion rotation) {
                ScriptRef<api::Transform> made = api::Object::Instantiate<api::Transform>(prefab, position, rotation);
                if (!api::Object::op_Implicit(made.Get()))
                    return made;
                ScriptRef<ui::Button> tap = made->get_gameObject()->GetComponent<ui::Button>();
                ScriptRef<NoticeRowView> madeView = made->get_gameObject()->GetComponent<NoticeRowView>();
                if (IsAlive(tap.Get()) && IsAlive(madeView.Get()))
                    Kit::OnClick(tap.Get(), madeView.Get(), "ClickAndMarkRead");
                return made;
            });
    }
    // The detail box over the list.
    ScriptRef<api::GameObject> boxObject = Kit::FillNode("NoticeBox", panelObject.Get());
    ScriptRef<NoticeDetailBox> box = boxObject->AddComponent<NoticeDetailBox>();
    ScriptRef<api::GameObject> blocker = Kit::FillNode("Blocker", boxObject.Get());
    Kit::AddImage(blocker.Get(), Kit::kDim)->set_raycastTarget(true);
    blocker->SetActive(false);
    box->blocker = blocker->get_transform();
    ScriptRef<api::GameObject> detail = Kit::Node("Frame", boxObject.Get(), Kit::Centre(0.0f, -10.0f, 440.0f, 260.0f));
    Kit::AddImage(detail.Get(), Kit::kPanel);
    detail->SetActive(false);
    box->box = detail->get_transform();
    ScriptRef<ui::Text> boxLabel = Kit::AddText(Kit::FillNode("Text", detail.Get(), 26.0f).Get(), "", Style(14, Kit::kText, false, 0));
    boxLabel->set_horizontalOverflow(api::HorizontalWrapMode::Wrap);
    box->text = boxLabel->get_gameObject()->AddComponent<TextPic>();
    box->text->label = boxLabel;
    panel->notice = box;
    return panel.Get();
}

// The tiles of the game kinds: a framed emblem over the kind's name, four to a row.
void BuildTiles(api::GameObject* canvas)
{
    Kit::AddLabel(Kit::Node("Choose", canvas, Kit::Centre(0.0f, 160.0f, 400.0f, 24.0f)).Get(), kChooseGameKey, Style(18, Kit::kGold, true));
    ScriptRef<api::GameObject> tiles = Kit::Node("Games", canvas, Kit::Centre(0.0f, 23.0f, 588.0f, 220.0f));
    for (int32_t kind = 0; kind < kHomeTileCount; ++kind)
    {
        const float x = -225.0f + float(kind % 4) * 150.0f, y = kind < 4 ? 57.0f : -57.0f;
        ScriptRef<api::GameObject> tile = Kit::Node(("Game" + std::to_string(kind)).c_str(), tiles.Get(), Kit::Centre(x, y, 138.0f, 104.0f));
        Kit::AddImage(tile.Get(), Kit::kTile);
        Kit::AddImage(Kit::Node("Emblem", tile.Get(), Kit::Centre(0.0f, 12.0f, 96.0f, 72.0f)).Get(), Kit::kGameKindEmblems[kind]);
        Kit::AddLabel(Kit::Node("Name", tile.Get(), Kit::Centre(0.0f, -34.0f, 130.0f, 18.0f)).Get(), kHomeGameKindKeys[kind], Style(14, Kit::kText, true));
    }
    // The kinds with table lists, either side of the play button: their lobby is the table
    // browser. Their emblems are the browser header's.
    for (int32_t i = 0; i < 2; ++i)
    {
        const int32_t kind = kHomeTableListKinds[i];
        ScriptRef<api::GameObject> tile =
            Kit::Node(("Game" + std::to_string(kind)).c_str(), tiles.Get(), Kit::Centre(i == 0 ? -kHomeTableListTileX : kHomeTableListTileX, kHomeTableListTileY - 23.0f, 170.0f, 46.0f));
        Kit::AddImage(tile.Get(), Kit::kTile);
        Kit::AddImage(Kit::Node("Emblem", tile.Get(), Kit::Centre(-60.0f, 0.0f, 40.0f, 30.0f)).Get(), Kit::kGameEmblems[1 + i]);
        Kit::AddLabel(Kit::Node("Name", tile.Get(), Kit::Centre(20.0f, 0.0f, 116.0f, 18.0f)).Get(), GameLiterals::TableBrowserTexts::kKindTitleKeys[i],
                      Style(13, Kit::kText, true));
    }
}

void BuildMenu(api::GameObject* canvas, HomeScreen* screen)
{
    ScriptRef<ui::Button> play =
        Kit::AddButton(canvas, "Play", Kit::Centre(0.0f, -118.0f, 220.0f, 46.0f), Kit::kButtonGreen, kPlayNowKey, Style(18, Kit::kWhite, true), Kit::kIconPlay);
    Kit::OnClick(play.Get(), screen, "PlayCentredGame");
    ScriptRef<api::GameObject> row = Kit::Node("Menu", canvas, Kit::Centre(0.0f, -186.0f, 600.0f, 40.0f));
    for (int32_t i = 0; i < 5; ++i)
    {
        ScriptRef<ui::Button> button = Kit::AddButton(row.Get(), kMenuOpenNames[i], Kit::Centre(-240.0f + float(i) * 120.0f, 0.0f, 112.0f, 38.0f),
                                                      Kit::kButtonDark, kMenuKeys[i], Style(14, Kit::kText, true), kMenuIcons[i]);
        Kit::OnClick(button.Get(), screen, "OpenPanel", kMenuOpenNames[i]);
    }
}

// Over the header, from the right: leave, the menu, mail, the notice badge, and the wallet with
// its count-up and refresh button.
void BuildTop(api::GameObject* top, HomeScreen* screen)
{
    ScriptRef<ui::Button> exit = Kit::AddIconButton(top, "Exit", Kit::Place{ 1.0f, 1.0f, -10.0f, -10.0f, 38.0f, 38.0f }, Kit::kIconExit);
    Kit::OnClick(exit.Get(), screen, "ReturnToEntryScene");
    ScriptRef<ui::Button> menu = Kit::AddIconButton(top, "Settings", Kit::Place{ 1.0f, 1.0f, -54.0f, -10.0f, 38.0f, 38.0f }, Kit::kIconGear);
    Kit::OnClick(menu.Get(), screen, "OpenPanel", "Menu");
    ScriptRef<ui::Button> mail = Kit::AddIconButton(top, "Mail", Kit::Place{ 1.0f, 1.0f, -98.0f, -10.0f, 38.0f, 38.0f }, Kit::kIconMail);
    Kit::OnClick(mail.Get(), screen, "OpenPanel", "Mail");
    ScriptRef<ui::Button> bell = Kit::AddIconButton(top, "NoticeBadge", Kit::Place{ 1.0f, 1.0f, -142.0f, -10.0f, 38.0f, 38.0f }, Kit::kIconBell);
    ScriptRef<ToggleImageButton> badge = bell->get_gameObject()->AddComponent<ToggleImageButton>();
    badge->image = bell->get_transform()->Find(ScriptStringNew("Icon").Get())->GetComponent<ui::Image>();
    badge->button = bell;
    badge->spriteOn = Kit::LoadSprite(Kit::kIconBellDot);
    badge->spriteOff = Kit::LoadSprite(Kit::kIconBell);
    screen->noticeBadge = badge;

    ScriptRef<api::GameObject> wallet = Kit::Node("Wallet", top, Kit::Place{ 1.0f, 1.0f, -190.0f, -12.0f, 170.0f, 34.0f });
    Kit::AddImage(wallet.Get(), Kit::kPlate);
    Kit::AddImage(Kit::Node("Coin", wallet.Get(), Kit::Place{ 0.0f, 0.5f, 6.0f, 0.0f, 24.0f, 24.0f }).Get(), Kit::kIconCoin);
    screen->amountLabel = Kit::AddText(Kit::Node("Amount", wallet.Get(), Kit::Place{ 0.0f, 0.5f, 36.0f, 0.0f, 100.0f, 22.0f }).Get(), "", Style(16, Kit::kGold, true, 3));
    screen->refreshButton = Kit::AddIconButton(wallet.Get(), "Refresh", Kit::Place{ 1.0f, 0.5f, -3.0f, 0.0f, 28.0f, 28.0f }, Kit::kIconRefresh);
}

// The switches of the menu panel: a caption, then the on and off buttons.
void BuildSwitch(ScriptRef<api::GameObject>& slot, const char* name, api::GameObject* frame, float y, const char* captionKey, const char* onName, const char* offName)
{
    slot = Kit::Node(name, frame, Kit::Centre(0.0f, y, 420.0f, 36.0f));
    Kit::AddLabel(Kit::Node("Caption", slot.Get(), Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, 160.0f, 20.0f }).Get(), captionKey, Style(15, Kit::kText, false, 3));
    RowButton(onName, slot.Get(), "home_switch_on", 70.0f, 100.0f);
    RowButton(offName, slot.Get(), "home_switch_off", 170.0f, 100.0f);
}

// The account notice (UI panel 14): the notice text in a masked scroll view, the close button and
// the one that keeps the notice closed for this account. The menu panel's notice button opens it
// through the screen's version-panel check, so a dismissed notice stays closed.
void BuildAccountNotice(api::GameObject* canvas, HomeScreen* screen)
{
    namespace N = GameLiterals::AccountNotice;
    const tablescenekit::DialogParts parts = tablescenekit::DialogPanel(canvas, kAccountNoticeName, 420.0f, 250.0f);
    ScriptRef<AccountNoticeView> view = parts.root->AddComponent<AccountNoticeView>();
    Kit::AddLabel(Kit::Node("Title", parts.window.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -14.0f, 360.0f, 24.0f }).Get(), kAccountNoticeTitleKey,
                  Style(17, Kit::kGold, true));
    ScriptRef<api::GameObject> scroll = Kit::Node("Scroll", parts.window.Get(), Kit::Centre(0.0f, 12.0f, 372.0f, 120.0f));
    Kit::AddImage(scroll.Get(), Kit::kField);
    ScriptRef<ui::ScrollRect> scrollRect = scroll->AddComponent<ui::ScrollRect>();
    scrollRect->set_horizontal(false);
    scroll->AddComponent<ui::Mask>();
    // The show hook sets the content on the scroll view and shows it.
    ScriptRef<api::GameObject> content = Kit::FillNode("Content", scroll.Get(), 8.0f);
    ScriptRef<ui::Text> label = Kit::AddText(content.Get(), "", Style(14, Kit::kTextDark, false, 0));
    label->set_horizontalOverflow(api::HorizontalWrapMode::Wrap);
    content->SetActive(false);
    view->scrollView = scrollRect;
    view->content = ScriptRef<api::RectTransform>(static_cast<api::RectTransform*>(content->get_transform().Get()));
    view->label = label;
    ScriptRef<ui::Button> close = Kit::AddButton(parts.window.Get(), "Close", Kit::Centre(-96.0f, -88.0f, 160.0f, 36.0f), Kit::kButtonDark, kAccountNoticeCloseKey,
                                                 Style(14, Kit::kText, true));
    Kit::OnClick(close.Get(), view.Get(), "Close");
    ScriptRef<ui::Button> dismiss = Kit::AddButton(parts.window.Get(), "Dismiss", Kit::Centre(96.0f, -88.0f, 160.0f, 36.0f), Kit::kButtonGold,
                                                   kAccountNoticeDismissKey, Style(14, Kit::kTextOnGold, true));
    Kit::OnClick(dismiss.Get(), view.Get(), "Dismiss");
    tablescenekit::RegisterDialogPanel(parts, N::kNoticePanelId, view.Get());

    ScriptRef<ui::Button> open = Kit::AddButton(PanelFrame(screen, 10).Get(), kAccountNoticeOpenName, Kit::Centre(0.0f, -38.0f, 220.0f, 30.0f), Kit::kPlate,
                                                kAccountNoticeOpenKey, Style(14, Kit::kText, true));
    Kit::OnClick(open.Get(), screen, "OpenVersionPanel");
}
} // namespace

HomeScreen* BuildHomeScreen(api::GameObject* root, api::GameObject* canvas, api::GameObject* top)
{
    const bool wasActive = root->get_activeSelf();
    // The screen's fields are wired before its start-up runs.
    root->SetActive(false);
    ScriptRef<HomeScreen> screen = root->AddComponent<HomeScreen>();
    Kit::AddImage(Kit::FillNode("Background", canvas).Get(), Kit::kBackground);
    BuildTiles(canvas);
    BuildMenu(canvas, screen.Get());
    BuildTop(top, screen.Get());

    // Panel 1 is made last: the menu opens it, so it lies over the menu panel.
    for (size_t i = 1; i < screen->panels.size(); ++i)
        screen->panels[i] = HomePanel(int32_t(i + 1), canvas, screen.Get());
    screen->panels[0] = HomePanel(1, canvas, screen.Get());
    const char* tabs[5][3] = { { H::kTabK1, H::kTabK2, nullptr }, { H::kTabK3, H::kTabK4, H::kTabK5 }, { H::kTabT8, nullptr, nullptr },
                               { H::kTabT6, nullptr, nullptr },  { H::kTabT7, nullptr, nullptr } };
    for (size_t g = 0; g < screen->tabGroups.size(); ++g)
    {
        // Tab rows 1 and 2 sit in panels 2 and 9 and start at child 1.
        const int32_t panel = g == 0 ? 2 : g == 1 ? 9 : g == 2 ? 8 : g == 3 ? 6 : 7;
        screen->tabGroups[g] = Kit::Node("Tabs", PanelFrame(screen.Get(), panel).Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -52.0f, 460.0f, 34.0f });
        if (g < 2)
            Kit::Node("Title", screen->tabGroups[g].Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
        int32_t count = 0;
        while (count < 3 && tabs[g][count] != nullptr)
            ++count;
        // Each tab passes its name to the screen's tab selection.
        for (int32_t t = 0; t < count; ++t)
        {
            RowButton(tabs[g][t], screen->tabGroups[g].Get(), std::string("home_tab_") + tabs[g][t], (float(t) - float(count - 1) * 0.5f) * 146.0f, 138.0f, g == 0);
            ScriptRef<api::Transform> tab = screen->tabGroups[g]->get_transform()->Find(ScriptStringNew(tabs[g][t]).Get());
            Kit::OnClick(tab->get_gameObject()->AddComponent<ui::Button>().Get(), screen.Get(), "SelectTab", tabs[g][t]);
        }
    }
    for (int32_t pair = 0; pair < 3; ++pair)
    {
        screen->tabSprites[size_t(pair * 2)] = Kit::LoadSprite(Kit::kButtonDark);
        screen->tabSprites[size_t(pair * 2 + 1)] = Kit::LoadSprite(Kit::kPlate);
    }
    screen->contentA = Kit::Node("ContentA", PanelFrame(screen.Get(), 2).Get(), Kit::Centre(0.0f, -30.0f, 460.0f, 200.0f));
    screen->contentB = Kit::Node("ContentB", PanelFrame(screen.Get(), 9).Get(), Kit::Centre(0.0f, -30.0f, 460.0f, 200.0f));
    screen->contentC = Kit::Node("ContentC", PanelFrame(screen.Get(), 9).Get(), Kit::Centre(0.0f, -30.0f, 460.0f, 200.0f));
    screen->contentC->SetActive(false);
    screen->extraPanel = Kit::Node("ExtraPanel", canvas, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    screen->extraPanel->SetActive(false);
    ScriptRef<ui::Text> about = Kit::AddLabel(Kit::Node("About", PanelFrame(screen.Get(), 1).Get(), Kit::Centre(0.0f, -10.0f, 440.0f, 200.0f)).Get(),
                                              GameLiterals::Components::kInfoFixedKey, Style(15, Kit::kText, false, 1));
    about->set_horizontalOverflow(api::HorizontalWrapMode::Wrap);
    screen->aboutLabel = about;

    // The menu panel: the two switches and the way out.
    ScriptRef<api::GameObject> menu = PanelFrame(screen.Get(), 10);
    BuildSwitch(screen->soundSwitch, "SoundSwitch", menu.Get(), 60.0f, "home_switch_sound", H::kSoundOnButton, H::kSoundOffButton);
    BuildSwitch(screen->optionSwitch, "OptionSwitch", menu.Get(), 12.0f, "home_switch_option", H::kOptionOnButton, H::kOptionOffButton);
    screen->switchSelectedSprite = Kit::LoadSprite(Kit::kButtonGold);
    screen->switchNormalSprite = Kit::LoadSprite(Kit::kPlate);
    for (const char* name : { H::kSoundOnButton, H::kSoundOffButton })
        Kit::OnClick(screen->soundSwitch->get_transform()->Find(ScriptStringNew(name).Get())->get_gameObject()->AddComponent<ui::Button>().Get(), screen.Get(),
                     "OnSoundChoice", name);
    for (const char* name : { H::kOptionOnButton, H::kOptionOffButton })
        Kit::OnClick(screen->optionSwitch->get_transform()->Find(ScriptStringNew(name).Get())->get_gameObject()->AddComponent<ui::Button>().Get(), screen.Get(),
                     "OnOptionChoice", name);
    // Over the switches: the about panel, and the way into the game with the account signed in.
    Kit::OnClick(Kit::AddButton(menu.Get(), kMenuAboutButton, Kit::Centre(-120.0f, 104.0f, 200.0f, 30.0f), Kit::kPlate, kPanelTitleKeys[0],
                                Style(14, Kit::kText, true))
                     .Get(),
                 screen.Get(), "OpenPanel", H::kOpenNames[0]);
    Kit::OnClick(Kit::AddButton(menu.Get(), kMenuEnterButton, Kit::Centre(120.0f, 104.0f, 200.0f, 30.0f), Kit::kButtonGreen, kEnterGameKey,
                                Style(14, Kit::kWhite, true))
                     .Get(),
                 screen.Get(), "StartEnterGame");
    ScriptRef<ui::Button> leave = Kit::AddButton(menu.Get(), H::kMenuEntry, Kit::Centre(0.0f, -90.0f, 220.0f, 44.0f), Kit::kButtonGold, "home_sign_out",
                                                 Style(16, Kit::kTextOnGold, true), Kit::kIconExit);
    Kit::OnClick(leave.Get(), screen.Get(), "OnMenuChoice", H::kMenuEntry);

    screen->objectX = Kit::Node("ObjectX", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    screen->objectY = Kit::Node("ObjectY", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    screen->objectY->SetActive(false);
    // The slider switches and the schedule list have no place on this screen yet: kept hidden.
    ScriptRef<api::GameObject> parts = Kit::Node("Parts", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    parts->SetActive(false);
    screen->optionSlider = Kit::Node("OptionSlider", parts.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f))->AddComponent<ui::Slider>();
    screen->musicSlider = Kit::Node("MusicSlider", parts.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f))->AddComponent<ui::Slider>();
    screen->scheduleList = Kit::Node("Schedule", PanelFrame(screen.Get(), 3).Get(), Kit::Centre(0.0f, -20.0f, 460.0f, 220.0f))->AddComponent<TextRowList>();
    screen->noticePanel = ScriptRef<NoticePanel>(SceneNoticePanel(canvas, root));
    root->SetActive(wasActive);
    return screen.Get();
}

// Built at Start, not Awake: a loaded scene's behaviours wake while the scene's transforms are
// still being tied together, and objects parented under the root then would break that.
void HomeScreenScene::Start()
{
    ScriptRef<api::GameObject> canvas = Kit::PrepareCanvas(kHomeCanvasName);
    ScriptRef<api::GameObject> top = Kit::PrepareCanvas(kHomeTopCanvasName);
    api::GameObject* self = get_gameObject().Get();
    screen = BuildHomeScreen(self, canvas ? canvas.Get() : self, top ? top.Get() : canvas ? canvas.Get() : self);
    // The games' wheel the play button launches from, laid out from the scene's main camera (a
    // screen built without one has no wheel).
    if (IsAlive(api::Camera::get_main().Get()))
        BuildGameCarousel(self);
    // The header the sign-in screen hid (the bar with the name, the balance), and the sign-in's
    // loading overlay taken down, as the scene's own start bindings do.
    if (UIManager::HasInstance())
    {
        UIManager* manager = UIManager::GetInstance();
        manager->ShowPlayerHeader(true);
        manager->HideLoading(true);
        if (screen != nullptr)
        {
            BuildAccountNotice(canvas ? canvas.Get() : self, screen);
            BuildHomeForms(canvas ? canvas.Get() : self, screen);
            BuildHomeAvatarScreen(screen);
            BuildAccountSettingsPanel(canvas ? canvas.Get() : self, screen);
            // The menu's way to the two streaming-assets screens (the tester's corner).
            BuildStreamingPagesPanel(canvas ? canvas.Get() : self, PanelFrame(screen, 10).Get());
        }
    }
}

void HomeScreenScene::Update()
{
    if (refreshed || refreshAfter <= 0.0f || screen == nullptr || api::Time::get_timeSinceLevelLoad() < refreshAfter)
        return;
    refreshed = true;
    screen->OnRefreshClicked();
}

void RegisterHomeScreenSceneClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "HomeScreenScene") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<HomeScreenScene>(image, "", "HomeScreenScene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "refreshAfter", ScriptTypeOf(ScriptGetCorlibClasses().single), kScriptFieldPublic, GameKits::ScriptFieldOffset(&HomeScreenScene::refreshAfter));
    ScriptAddVoidMethod<HomeScreenScene, &HomeScreenScene::Start>(klass, "Start");
    ScriptAddVoidMethod<HomeScreenScene, &HomeScreenScene::Update>(klass, "Update");
}
} // namespace Game
