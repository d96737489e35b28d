/*
 * Builds the wallet panel in code as a tree of nodes and wires it to one WalletScreen component,
 * which does the work once the scene runs. The scene script's Start prepares the localisation and
 * the canvas, then calls BuildWalletPanel; small helpers there make the tabs, the pages, the
 * history list and the option drop-down. Controls reach the component by method name, and the
 * component reaches the controls through the fields filled here. The component's node stays
 * inactive until those fields are set, so the order of the build matters. The classes have to be
 * registered before a scene can use them.
 */
#include "Game/Wallet/WalletScreenScene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Wallet/WalletLiterals.h"
#include "Game/Wallet/WalletScreen.h"
#include "Game/Services/SessionManager.h"
#include "Game/Shared/DataTableRegistry.h"
#include "Game/UIFramework/Components/HistoryLists.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "UI/Core/DefaultControls.h"
#include "UI/Core/Dropdown.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"
#include "UI/Layout/LayoutGroup.h"

#include <string>

namespace Game
{
namespace walletscreenscene
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace W = WalletLiterals;

using Kit::Style;

// Binds a click to a WalletScreen method given as text, so the compiler does not notice when a
// method is renamed and its text here is not. A null argument selects the binding without a
// parameter, as for SubmitTransfer; OnButton and SelectTab get their text through the other one.
void OnClick(ui::Button* button, WalletScreen* wallet, const char* method, const char* argument = nullptr)
{
    if (argument != nullptr)
        Kit::OnClick(button, wallet, method, argument);
    else
        Kit::OnClick(button, wallet, method);
}

// Makes a hidden page. The pages share one position and size, so two active at once would overlap;
// WalletScreen decides which one shows.
ScriptRef<api::GameObject> Page(const char* name, api::GameObject* parent)
{
    ScriptRef<api::GameObject> page = Kit::Node(name, parent, Kit::Centre(0.0f, W::kPageY, W::kPageSize[0], W::kPageSize[1]));
    page->SetActive(false);
    return page;
}

// The tab bar: child 0 the bar's line (no tab), then one button per page, named after it.
ScriptRef<api::GameObject> TabBar(api::GameObject* panel, WalletScreen* wallet)
{
    // The width is three tabs plus the two gaps of 12 between them, hence the 24.
    ScriptRef<api::GameObject> bar = Kit::Node(W::kSceneTabBar, panel, Kit::Centre(0.0f, W::kTabBarY, W::kTabWidth * 3.0f + 24.0f, W::kTabHeight));
    // Has to be made before the buttons: WalletScreen counts tabs from child 1, so a button
    // created first would be passed over as child 0.
    Kit::AddImage(Kit::Node(W::kSceneTabLine, bar.Get(), Kit::Place{ 0.5f, 0.0f, 0.0f, -4.0f, W::kTabWidth * 3.0f + 24.0f, 3.0f }).Get(), Kit::kBar,
                  Kit::kGold);
    // The two arrays run in parallel: pages[i] is the button's node name and also the argument for
    // SelectTab, keys[i] only its label. A new tab needs an entry in both, a higher loop bound and
    // a wider bar.
    const char* pages[] = { W::kTabTransfer, W::kTabHistory, W::kTabRequest };
    const char* keys[] = { W::kPanelKeyTabTransfer, W::kPanelKeyTabHistory, W::kPanelKeyTabRequest };
    for (int i = 0; i < 3; ++i)
    {
        // The factor i - 1 gives -1, 0 and 1, so the middle tab sits at the bar's centre and its
        // neighbours one tab width plus 12 to either side.
        ScriptRef<ui::Button> tab = Kit::AddButton(bar.Get(), pages[i], Kit::Centre(float(i - 1) * (W::kTabWidth + 12.0f), 0.0f, W::kTabWidth, W::kTabHeight),
                                                   Kit::kButtonDark, keys[i], Style(14, Kit::kText, true));
        OnClick(tab.Get(), wallet, "SelectTab", pages[i]);
    }
    return bar;
}

// The history page: the list view over its rows (stacked by the container), and its row: a
// tile with the entry's text, status, amount and type.
ScriptRef<HistoryListView> HistoryPage(api::GameObject* panel, ui::Button* tab)
{
    // The list component sits on the page itself, while its rows go into a child node. The tab
    // passed in already calls SelectTab from TabBar; here it gains a second listener that fills
    // the list.
    ScriptRef<api::GameObject> page = Page(W::kSceneHistoryPage, panel);
    ScriptRef<HistoryListView> list = page->AddComponent<HistoryListView>();
    ScriptRef<api::GameObject> rows = Kit::FillNode(W::kSceneHistoryRows, page.Get(), 4.0f);
    ScriptRef<ui::VerticalLayoutGroup> stack = rows->AddComponent<ui::VerticalLayoutGroup>();
    stack->set_spacing(4.0f);
    // The layout group only stacks: with height control and forced expansion off, a row keeps the
    // height it was made with, and a short list is not stretched over the page.
    stack->set_childControlHeight(false);
    stack->set_childForceExpandHeight(false);
    list->rowContainer = rows->get_transform();
    // The template is a child of the page and not of the row container, so the layout group does
    // not count it as a row. Its width allows for the container's margin of 4 on both sides.
    ScriptRef<api::GameObject> prefab = Kit::Node(W::kSceneHistoryRow, page.Get(), Kit::Centre(0.0f, 0.0f, W::kPageSize[0] - 8.0f, W::kRowHeight));
    ScriptRef<HistoryRow> row = prefab->AddComponent<HistoryRow>();
    row->image = Kit::AddImage(prefab.Get(), Kit::kTile);
    row->texts = ScriptArrayNew(api::ScriptClassOf<ui::Text>(), 4);
    // Each start is the previous start plus its width plus a gap of 4: 8 + 188 + 4 = 200, 200 + 86
    // + 4 = 290, 290 + 106 + 4 = 400. Changing one width means moving the starts after it.
    const float cellX[4] = { 8.0f, 200.0f, 290.0f, 400.0f };
    const float cellWidth[4] = { 188.0f, 86.0f, 106.0f, 80.0f };
    for (size_t i = 0; i < 4; ++i)
    {
        ScriptRef<api::GameObject> cell = Kit::Node("Cell", prefab.Get(), Kit::Place{ 0.0f, 0.5f, cellX[i], 0.0f, cellWidth[i], W::kRowHeight });
        ScriptRef<ui::Text> text = Kit::AddText(cell.Get(), std::string(), Style(12, i == 2 ? Kit::kGold : Kit::kText, i == 2, i == 2 ? 5 : 3));
        // The slot is a raw pointer, so Detach passes the temporary's reference on to the array
        // instead of dropping it when the temporary ends.
        row->texts->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(text.Get()).Detach();
    }
    // The template stays hidden; it serves as the pattern for rows and is not an entry.
    prefab->SetActive(false);
    list->rowPrefab = prefab;
    // The rows are built when the page is shown.
    Kit::OnClick(tab, list.Get(), "BuildRows");
    return list;
}

// The option drop-down in the kit's look; a change applies the chosen option.
ScriptRef<ui::Dropdown> OptionList(api::GameObject* page, WalletScreen* wallet)
{
    ui::DefaultControls::Resources resources;
    resources.standard = Kit::LoadSprite(Kit::kField);
    resources.background = Kit::LoadSprite(Kit::kPanel);
    resources.dropdown = Kit::LoadSprite(Kit::kIconChevronDown);
    resources.checkmark = Kit::LoadSprite(Kit::kIconCheck);
    resources.mask = Kit::LoadSprite(Kit::kField);
    ScriptRef<api::GameObject> node = ui::DefaultControls::CreateDropdown(resources);
    node->set_name(ScriptStringNew(W::kSceneOptionList).Get());
    // Parented first, because the anchored position set below is relative to the parent's
    // rectangle.
    ui::DefaultControls::SetParentAndAlign(node.Get(), page);
    ScriptRef<api::RectTransform> rect = node->GetComponent<api::RectTransform>();
    rect->set_sizeDelta(api::Vector2(W::kFieldWidth, W::kFieldHeight));
    rect->set_anchoredPosition(api::Vector2(0.0f, 84.0f));
    // The true includes inactive children; the drop-down's item list is inactive until it opens,
    // and its texts would otherwise keep the default font and colour.
    ScriptRef<ScriptArray> texts = node->GetComponentsInChildren<ui::Text>(true);
    const api::Color dark(Kit::kTextDark.r, Kit::kTextDark.g, Kit::kTextDark.b, 1.0f);
    for (size_t i = 0; texts && i < ScriptArrayLength(texts.Get()); ++i)
    {
        ui::Text* text = texts->At<ui::Text*>(i);
        if (text == nullptr)
            continue; // a text without its managed object
        text->set_font(Kit::RegularFont().Get());
        text->set_fontSize(14);
        text->set_color(dark);
    }
    ScriptRef<ui::Dropdown> list = node->GetComponent<ui::Dropdown>();
    // The method is looked up by name and by a parameter count of 1, which matches the int32_t the
    // event passes. WalletScreen's class must therefore have been registered with that method
    // before the panel is built.
    list->get_onValueChanged()->AddListener(
        api::EventCallback<int32_t>::Create(wallet, api::FindOwnMethod(wallet->m_Class, W::kOptionChosenMethod, 1)).Get());
    return list;
}

// Makes an empty text as wide as a page, for WalletScreen to fill later.
ScriptRef<ui::Text> Line(api::GameObject* parent, const char* name, float y, int32_t size, Kit::Colour colour)
{
    ScriptRef<api::GameObject> node = Kit::Node(name, parent, Kit::Centre(0.0f, y, W::kPageSize[0], 22.0f));
    return Kit::AddText(node.Get(), std::string(), Style(size, colour, false));
}
} // namespace walletscreenscene

// Builds the whole wallet under parent and returns its component, which belongs to the scene's
// node tree and not to the caller. The open flag only decides whether the panel is visible at
// first; the component is activated either way. A session that already has a config keeps it.
WalletScreen* BuildWalletPanel(OrvexEngine::GameObject* parent, bool open)
{
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    namespace W = WalletLiterals;
    namespace S = walletscreenscene;
    // A scene opened on its own (no sign-in before it) has no service: the wallet's loads then
    // fail at once, as they do when the service cannot be reached.
    if (SessionManager* session = SessionManager::GetInstance(); session != nullptr && !session->config)
        session->config = std::make_shared<SessionConfig>();
    // The component gets a node of its own beside the panel, so closing the panel does not
    // deactivate the script or the coroutines running on it.
    ScriptRef<api::GameObject> holder = Kit::Node(W::kSceneWallet, parent, Kit::Centre(0.0f, 0.0f, 0.0f, 0.0f));
    // Inactive while the fields are being filled: the component's Start uses them and must not run
    // before the build is finished.
    holder->SetActive(false);
    ScriptRef<WalletScreen> wallet = holder->AddComponent<WalletScreen>();

    // A child of parent and not of the panel, so it stays on screen to reopen a closed panel.
    ScriptRef<ui::Button> opener = Kit::AddIconButton(parent, W::kButtonOpen, Kit::Place{ 0.0f, 1.0f, 12.0f, -12.0f, 48.0f, 48.0f }, Kit::kIconCoin);
    // The same constant names the node and is the text OnButton receives; the close and OK buttons
    // follow this pattern.
    S::OnClick(opener.Get(), wallet.Get(), "OnButton", W::kButtonOpen);

    ScriptRef<api::GameObject> panel = Kit::Node(W::kScenePanel, parent, Kit::Centre(0.0f, -8.0f, W::kPanelSize[0], W::kPanelSize[1]));
    Kit::AddImage(panel.Get(), Kit::kPanel);
    wallet->panelRoot = panel;
    Kit::AddLabel(Kit::Node("Title", panel.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -26.0f, 300.0f, 30.0f }).Get(), W::kPanelKeyTitle, S::Style(22, Kit::kGold, true));
    ScriptRef<ui::Button> close = Kit::AddIconButton(panel.Get(), W::kButtonClose, Kit::Place{ 1.0f, 1.0f, -28.0f, -28.0f, 36.0f, 36.0f }, Kit::kIconClose);
    S::OnClick(close.Get(), wallet.Get(), "OnButton", W::kButtonClose);

    // The balance on its plate, with the refresh of the summary beside it.
    ScriptRef<api::GameObject> plate = Kit::Node("Balance", panel.Get(), Kit::Centre(0.0f, W::kBalanceY, 220.0f, 36.0f));
    Kit::AddImage(plate.Get(), Kit::kPlate);
    Kit::AddImage(Kit::Node("Coin", plate.Get(), Kit::Place{ 0.0f, 0.5f, 20.0f, 0.0f, 24.0f, 24.0f }).Get(), Kit::kIconCoin);
    ScriptRef<api::GameObject> amount = Kit::FillNode("Amount", plate.Get(), 4.0f);
    // Moves only the left edge, from 4 to 40, to keep the number clear of the coin; the bottom
    // margin stays at 4.
    amount->GetComponent<api::RectTransform>()->set_offsetMin(api::Vector2(40.0f, 4.0f));
    wallet->balanceText = Kit::AddText(amount.Get(), "0", S::Style(18, Kit::kGold, true));
    ScriptRef<ui::Button> refresh = Kit::AddIconButton(panel.Get(), "Refresh", Kit::Centre(136.0f, W::kBalanceY, 32.0f, 32.0f), Kit::kIconRefresh);
    S::OnClick(refresh.Get(), wallet.Get(), "RefreshSummary");

    wallet->tabBar = S::TabBar(panel.Get(), wallet.Get());
    // The normal sprite is the frame TabBar gives its buttons, so a tab that is un-marked looks as
    // it did when built.
    wallet->tabSpriteNormal = Kit::LoadSprite(Kit::kButtonDark);
    wallet->tabSpriteSelected = Kit::LoadSprite(Kit::kButtonGold);

    // The transfer page: the recipient, the amount and the send button.
    ScriptRef<api::GameObject> transfer = S::Page(W::kTabTransfer, panel.Get());
    // Still hidden at this point; WalletScreen's Start shows the current page, which is this one
    // at first.
    wallet->transferPage = transfer;
    wallet->recipientInput = Kit::AddField(transfer.Get(), "Recipient", Kit::Centre(0.0f, 76.0f, W::kFieldWidth, W::kFieldHeight), W::kPanelKeyRecipient,
                                           Kit::kIconUser, false);
    wallet->amountInput = Kit::AddField(transfer.Get(), "Amount", Kit::Centre(0.0f, 24.0f, W::kFieldWidth, W::kFieldHeight), W::kPanelKeyAmount, Kit::kIconCoin,
                                        false);
    ScriptRef<ui::Button> send = Kit::AddButton(transfer.Get(), "Send", Kit::Centre(0.0f, -40.0f, 200.0f, 44.0f), Kit::kButtonGold, W::kPanelKeySend,
                                                S::Style(16, Kit::kTextOnGold, true));
    S::OnClick(send.Get(), wallet.Get(), "SubmitTransfer");
    wallet->buttonC = send;

    // Finds the tab by the node name TabBar gave it, so the tab bar must exist by now and the
    // history button must keep its page's name.
    ScriptRef<ui::Button> historyTab = wallet->tabBar->get_transform()->Find(ScriptStringNew(W::kTabHistory).Get())->GetComponent<ui::Button>();
    wallet->historyList = S::HistoryPage(panel.Get(), historyTab.Get());

    // The request page: the option, its detail and copy text, the amount and the three buttons.
    ScriptRef<api::GameObject> request = S::Page(W::kTabRequest, panel.Get());
    wallet->requestPage = request;
    wallet->optionDropdown = S::OptionList(request.Get(), wallet.Get());
    wallet->optionDetailText = S::Line(request.Get(), "Detail", 48.0f, 13, Kit::kText);
    wallet->optionCopyText = S::Line(request.Get(), "Copy", 26.0f, 13, Kit::kGold);
    wallet->requestAmountInput = Kit::AddField(request.Get(), "RequestAmount", Kit::Centre(0.0f, -12.0f, W::kFieldWidth, W::kFieldHeight), W::kPanelKeyAmount,
                                               Kit::kIconCoin, false);
    // One row per button; the last column is a pointer to the WalletScreen field that receives it,
    // which lets the loop fill three different fields. The x values place the buttons at -150, 0
    // and 150, and a width of 136 leaves 14 between neighbours.
    const struct
    {
        const char* name;
        const char* key;
        const char* method;
        float x;
        const char* frame;
        ScriptRef<ui::Selectable> WalletScreen::*button;
    } buttons[] = {
        { "Ask", W::kPanelKeyRequestSend, "SubmitRequest", 0.0f, Kit::kButtonGold, &WalletScreen::buttonA },
        { "Page", W::kPanelKeyOptionPage, "OpenOptionPage", -150.0f, Kit::kButtonDark, &WalletScreen::buttonB },
        { "CopyText", W::kPanelKeyCopy, "CopyOptionText", 150.0f, Kit::kButtonDark, &WalletScreen::buttonD },
    };
    for (const auto& b : buttons)
    {
        // The frame test compares addresses, not characters, so a row that wants the gold text
        // colour must use Kit::kButtonGold itself and not a literal with the same content.
        ScriptRef<ui::Button> button = Kit::AddButton(request.Get(), b.name, Kit::Centre(b.x, -68.0f, 136.0f, 40.0f), b.frame, b.key,
                                                      S::Style(14, b.frame == Kit::kButtonGold ? Kit::kTextOnGold : Kit::kText, true));
        S::OnClick(button.Get(), wallet.Get(), b.method);
        (wallet.Get()->*b.button) = button;
    }
    // Made with Page as well, so the notice covers the same area as the pages and starts hidden.
    ScriptRef<api::GameObject> notice = S::Page(W::kSceneNoData, panel.Get());
    Kit::AddLabel(notice.Get(), W::kPanelKeyNoData, S::Style(15, Kit::kTextMuted, false));
    wallet->noDataNotice = notice;
    wallet->extraPage = S::Page(W::kSceneExtraPage, panel.Get());
    // The fields do not run in letter order: from top to bottom the lines are B at 60, A at 30 and
    // C at 0.
    wallet->infoTextB = S::Line(wallet->extraPage.Get(), "InfoName", 60.0f, 16, Kit::kGold);
    wallet->infoTextA = S::Line(wallet->extraPage.Get(), "InfoText", 30.0f, 13, Kit::kText);
    wallet->infoTextC = S::Line(wallet->extraPage.Get(), "InfoMore", 0.0f, 13, Kit::kTextMuted);

    // The summary's three lines along the panel's foot.
    ScriptRef<api::GameObject> foot = Kit::Node("Summary", panel.Get(), Kit::Place{ 0.5f, 0.0f, 0.0f, 26.0f, W::kPanelSize[0] - 40.0f, 24.0f });
    ScriptRef<ui::HorizontalLayoutGroup> row = foot->AddComponent<ui::HorizontalLayoutGroup>();
    row->set_spacing(12.0f);
    // The layout group places children in the order they are created, so this list sets the order
    // from left to right: C, A, B. The centred position given to each node is overridden by the
    // group.
    for (ScriptRef<ui::Text> WalletScreen::*line : { &WalletScreen::summaryTextC, &WalletScreen::summaryTextA, &WalletScreen::summaryTextB })
        (wallet.Get()->*line) = Kit::AddText(Kit::Node("Line", foot.Get(), Kit::Centre(0.0f, 0.0f, 160.0f, 24.0f)).Get(), std::string(),
                                             S::Style(12, Kit::kTextMuted, false));

    // The success dialog over the pages: one text per operation and its OK button.
    ScriptRef<api::GameObject> dialog = Kit::Node(W::kSceneSuccess, panel.Get(), Kit::Centre(0.0f, -20.0f, 360.0f, 160.0f));
    // The dialog is made after the pages and is therefore drawn over them. It is left active here,
    // and WalletScreen's Start hides it.
    Kit::AddImage(dialog.Get(), Kit::kPanel);
    // Both texts take the same spot, so they are readable only one at a time; the child names tell
    // them apart.
    for (const auto& [child, key] : { std::pair<const char*, const char*>{ W::kSuccessChildA, W::kPanelKeyTransferDone }, { W::kSuccessChildB, W::kPanelKeyRequestDone } })
        Kit::AddLabel(Kit::Node(child, dialog.Get(), Kit::Centre(0.0f, 28.0f, 320.0f, 40.0f)).Get(), key, S::Style(16, Kit::kText, true));
    ScriptRef<ui::Button> ok = Kit::AddButton(dialog.Get(), W::kButtonDialogOk, Kit::Centre(0.0f, -40.0f, 140.0f, 40.0f), Kit::kButtonGold, W::kPanelKeyOk,
                                              S::Style(15, Kit::kTextOnGold, true));
    S::OnClick(ok.Get(), wallet.Get(), "OnButton", W::kButtonDialogOk);
    wallet->successDialog = dialog;

    // The parts the game kinds move or show: kind 8 hides the refresh and lowers the tab bar;
    // kinds 17, 21 and 24 show their notice in place of the panel.
    wallet->kindEightHidden = refresh->get_gameObject();
    wallet->kindEightObject = foot;
    // A sibling of the panel, so it can be shown while the panel is hidden.
    ScriptRef<api::GameObject> alternative = Kit::Node(W::kSceneAlternative, parent, Kit::Centre(0.0f, 0.0f, 360.0f, 120.0f));
    Kit::AddImage(alternative.Get(), Kit::kPanel);
    Kit::AddLabel(alternative.Get(), W::kPanelKeyAlternative, S::Style(15, Kit::kText, false));
    alternative->SetActive(false);
    wallet->altObjectA = alternative;
    // An empty node of zero size that gives the second alternative field an object to switch on
    // and off.
    wallet->altObjectB = Kit::Node("AlternativeDim", parent, Kit::Centre(0.0f, 0.0f, 0.0f, 0.0f));
    wallet->altObjectB->SetActive(false);

    panel->SetActive(open);
    // Comes last: activating the holder lets the component start, and by now its fields and the
    // panel's visibility are set.
    holder->SetActive(true);
    return wallet.Get();
}

// Sets up the scene in a fixed order: localisation, canvas, background, then the wallet with its
// panel already open.
void WalletScreenScene::Start()
{
    namespace api = OrvexEngine;
    // The labels read the localisation table as they start.
    DataTableRegistry::EnsureLocalization();
    ScriptRef<api::GameObject> canvas = Kit::PrepareCanvas(WalletLiterals::kSceneCanvas);
    // Without a prepared canvas the panel is built under this script's own object.
    api::GameObject* parent = canvas ? canvas.Get() : get_gameObject().Get();
    // Added before the wallet so that it is drawn behind it.
    Kit::AddImage(Kit::FillNode("Background", parent).Get(), Kit::kBackground);
    BuildWalletPanel(parent, true);
}

// Can be called repeatedly: once the scene class is found in the image, the call returns and
// registers nothing a second time.
void RegisterWalletScreenSceneClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "WalletScreenScene") != nullptr)
        return;
    // The wallet's class is registered along with the scene's, since Start adds a WalletScreen
    // component and looks up a method on its class.
    RegisterWalletScreenClass();
    ScriptClass* klass = api::RegisterScriptClassOf<WalletScreenScene>(image, "", "WalletScreenScene", api::ScriptClassOf<api::MonoBehaviour>());
    // Makes Start known to the script runtime by name, so that it can be called on the component
    // like any script's Start.
    ScriptAddVoidMethod<WalletScreenScene, &WalletScreenScene::Start>(klass, "Start");
}
} // namespace Game
