/*
 * Builds and runs a small window over the game canvas that opens one of two web page screens and
 * reports how the page load went. Both open methods follow the same path: Close clears whatever
 * was open, Show raises the window with a loading text, the screen starts its page, and Watch
 * hooks the view so that its result replaces the loading text. The two screens share one root
 * object, one title, one status line and one result line, so one screen is open at a time.
 * BuildStreamingPagesPanel creates the objects and ties the buttons to the open and close methods
 * by name, which is why the class has to be registered first.
 */
#include "Game/Shared/StreamingPagesPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Shared/WebPageTestScreen.h"
#include "Game/Tables/OlderClient/WebPageView.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/WebView/Plugin/WebViewPlugin.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace streamingpagespanel_detail
{
namespace lit = GameLiterals;

// Writes a label if it still exists; a missing or destroyed one is skipped, so callers need no
// check of their own.
void Put(OrvexEngine::UI::Text* label, const std::string& text)
{
    if (IsAlive(label))
        label->set_text(ScriptStringNew(text.c_str()).Get());
}

// A null script string becomes an empty one, so a screen with no page file set still gives a
// usable status line.
std::string Utf8(const ScriptString* text) { return text != nullptr ? ScriptStringToUtf8(text) : std::string(); }
} // namespace streamingpagespanel_detail

// A success gives the prefix followed by the file name. A failure gives the file name, the joining
// text and the error, with a stock text in place of an empty error so that the line does not end
// in nothing.
std::string StreamingPagesPanel::LoadStatus(const std::string& pageFile, bool success, const std::string& error)
{
    namespace lit = GameLiterals;
    if (success)
        return lit::kPageLoadedPrefix + pageFile;
    return pageFile + lit::kPageNotLoadedJoin + (error.empty() ? std::string(lit::kPageNoErrorText) : error);
}

void StreamingPagesPanel::Show(const char* title)
{
    namespace d = streamingpagespanel_detail;
    // Close hides this same root, so an open method has to call Show after Close, not before it.
    if (IsAlive(panelRoot.Get()))
        panelRoot->SetActive(true);
    d::Put(titleText.Get(), title);
    // Stays on the line until the listener added by Watch overwrites it.
    d::Put(statusText.Get(), GameLiterals::kPageLoadingText);
}

// Adds a listener to the view that turns the load result into the status line. It has to run after
// the screen has opened its page, since the view is read from the screen, and after Show, whose
// loading text would otherwise replace a result.
void StreamingPagesPanel::Watch(webviewplugin::WebViewObject* view, const std::string& pageFile)
{
    // With no live view there is nothing to listen to, and the status line keeps the loading text.
    if (!IsAlive(view))
        return;
    // The load ends later, when this call has long returned, so the listener holds its own
    // reference and its own copy of the file name. The reference does not prove that the panel
    // still exists in the scene, hence the second check inside.
    ScriptRef<StreamingPagesPanel> self(this);
    view->loadComplete.push_back([self, pageFile](bool success, const std::string& error) {
        if (IsAlive(self.Get()))
            streamingpagespanel_detail::Put(self->statusText.Get(), LoadStatus(pageFile, success, error));
    });
}

void StreamingPagesPanel::OpenTestScreen()
{
    namespace d = streamingpagespanel_detail;
    // Checked before Close, so a missing test screen leaves the page that is open now untouched.
    if (!IsAlive(testScreen.Get()))
        return;
    // Takes down the other screen, or an earlier opening of this one, before the shared window is
    // raised again.
    Close();
    Show(GameLiterals::kWebPageTestTitle);
    testScreen->get_gameObject()->SetActive(true);
    // The screen opens its page at its start; a second opening (a later Start is none) opens it
    // again here, and the engine's own Start then finds the view held.
    testScreen->Start();
    // The view is fetched after Start because Start is what opens the page.
    Watch(testScreen->webView.Get(), d::Utf8(testScreen->pageFile.Get()));
}

void StreamingPagesPanel::OpenLocalPage()
{
    namespace d = streamingpagespanel_detail;
    // As in OpenTestScreen, a missing screen ends the call before anything that is open gets
    // closed.
    if (!IsAlive(pageView.Get()))
        return;
    Close();
    Show(GameLiterals::kLocalPageTitle);
    pageView->get_gameObject()->SetActive(true);
    // Unlike the test screen, this one opens its page through an explicit call, made once its
    // object is active.
    pageView->Open();
    Watch(pageView->webView.Get(), d::Utf8(pageView->pageFile.Get()));
}

// Runs both from the window's button and at the start of each open method. Each part is checked
// separately, so calling it with nothing open, or with one screen missing, does no more than hide
// what is there.
void StreamingPagesPanel::Close()
{
    if (IsAlive(testScreen.Get()))
    {
        // Hands the test screen the same kind of message a page sends, with the close action as
        // its path, so its own handler does the closing. This comes before the object is hidden.
        if (IsAlive(testScreen->webView.Get()))
        {
            PageMessage close;
            close.path = GameLiterals::SharedScreens::kActionClose;
            testScreen->OnPageMessage(testScreen->webView.Get(), close);
        }
        testScreen->get_gameObject()->SetActive(false);
    }
    if (IsAlive(pageView.Get()))
    {
        // The view's close request: the page view forgets it and the view hides itself.
        if (IsAlive(pageView->webView.Get()))
            pageView->webView->RequestClose();
        pageView->get_gameObject()->SetActive(false);
    }
    if (IsAlive(panelRoot.Get()))
        panelRoot->SetActive(false);
}

StreamingPagesPanel* BuildStreamingPagesPanel(OrvexEngine::GameObject* canvas, OrvexEngine::GameObject* menuFrame)
{
    namespace api = OrvexEngine;
    namespace Kit = Game::Kit;
    namespace lit = GameLiterals;
    // AddComponent below needs the script class to exist.
    RegisterStreamingPagesPanelClass();
    ScriptRef<api::GameObject> node = Kit::FillNode(lit::kStreamingPagesPanelName, canvas);
    ScriptRef<StreamingPagesPanel> panel = node->AddComponent<StreamingPagesPanel>();
    // The panel component sits on the outer node while the visible parts hang under this inner
    // one. Hiding the inner object therefore leaves the component's own object active.
    ScriptRef<api::GameObject> root = Kit::FillNode("Root", node.Get());
    const float* w = kWebPageWindow;
    ScriptRef<api::GameObject> window = Kit::Node("Window", root.Get(), Kit::Centre(w[0], w[1], w[2], w[3]));
    // The window's background catches clicks, so they do not fall through to what lies beneath it.
    Kit::AddImage(window.Get(), Kit::kPanel)->set_raycastTarget(true);
    panel->titleText = Kit::AddText(Kit::Node("Title", window.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -14.0f, 420.0f, 24.0f }).Get(), "", Kit::Style(17, Kit::kGold, true));
    panel->statusText = Kit::AddText(Kit::Node("Status", window.Get(), Kit::Centre(0.0f, 28.0f, 420.0f, 20.0f)).Get(), "", Kit::Style(14, Kit::kText, false));
    // A single line handed to both screens below; each writes its own answers to it.
    ScriptRef<api::UI::Text> result = Kit::AddText(Kit::Node("Result", window.Get(), Kit::Centre(0.0f, 0.0f, 420.0f, 20.0f)).Get(), "", Kit::Style(14, Kit::kGold, true));
    const float* c = kWebPageCloseButton;
    ScriptRef<api::UI::Button> close = Kit::AddButton(window.Get(), "Close", Kit::Centre(c[0], c[1], c[2], c[3]), Kit::kButtonDark, lit::kWebPageCloseKey,
                                                      Kit::Style(14, Kit::kText, true));
    // The handler is given by name and has to match a method name added in
    // RegisterStreamingPagesPanelClass.
    Kit::OnClick(close.Get(), panel.Get(), "Close");
    // The two screens, each on an object of its own that stays hidden until it is opened (the
    // test screen opens its page at its start). The page's result and the view's answers show
    // on one line.
    ScriptRef<api::GameObject> testHolder = Kit::Node("WebPageTestScreen", root.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    // Hidden before the component is added, so that the screen does not start, and open its page,
    // while the panel is still being built.
    testHolder->SetActive(false);
    panel->testScreen = testHolder->AddComponent<WebPageTestScreen>();
    panel->testScreen->resultText = result;
    ScriptRef<api::GameObject> viewHolder = Kit::Node("WebPageView", root.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    viewHolder->SetActive(false);
    panel->pageView = viewHolder->AddComponent<WebPageView>();
    panel->pageView->statusText = result;
    panel->panelRoot = root;
    root->SetActive(false);

    // These three arrays and kWebPageMenuButtons are read with the same index. Entry 0 is the test
    // screen at x -182 and entry 1 the local page at x 182, so a new button needs an entry in each
    // of them and a higher loop bound.
    const char* names[2] = { lit::kWebPageTestButton, lit::kLocalPageButton };
    const char* keys[2] = { lit::kWebPageTestKey, lit::kLocalPageKey };
    const char* methods[2] = { "OpenTestScreen", "OpenLocalPage" };
    for (int i = 0; i < 2; ++i)
    {
        const float* b = kWebPageMenuButtons[i];
        ScriptRef<api::UI::Button> open =
            Kit::AddButton(menuFrame, names[i], Kit::Centre(b[0], b[1], b[2], b[3]), Kit::kPlate, keys[i], Kit::Style(13, Kit::kText, true));
        Kit::OnClick(open.Get(), panel.Get(), methods[i]);
    }
    return panel.Get();
}

void RegisterStreamingPagesPanelClass()
{
    namespace api = OrvexEngine;
    // Its fields name both screens' classes.
    WebPageTestScreenClass();
    RegisterWebPageViewClass();
    // A class that is already registered ends the call here, so it can be made repeatedly without
    // adding fields or methods twice.
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "StreamingPagesPanel") != nullptr)
        return;
    const uint32_t pub = kScriptFieldPublic;
    ScriptClass* klass = api::RegisterScriptClassOf<StreamingPagesPanel>(image, "", "StreamingPagesPanel", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "panelRoot", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), pub, ScriptFieldOffset(&StreamingPagesPanel::panelRoot));
    ScriptAddField(klass, "testScreen", ScriptTypeOf(api::ScriptClassOf<WebPageTestScreen>()), pub, ScriptFieldOffset(&StreamingPagesPanel::testScreen));
    ScriptAddField(klass, "pageView", ScriptTypeOf(api::ScriptClassOf<WebPageView>()), pub, ScriptFieldOffset(&StreamingPagesPanel::pageView));
    ScriptAddField(klass, "titleText", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), pub, ScriptFieldOffset(&StreamingPagesPanel::titleText));
    ScriptAddField(klass, "statusText", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), pub, ScriptFieldOffset(&StreamingPagesPanel::statusText));
    // The buttons find these methods by name, so a rename here has to be repeated in
    // BuildStreamingPagesPanel.
    ScriptAddVoidMethod<StreamingPagesPanel, &StreamingPagesPanel::OpenTestScreen>(klass, "OpenTestScreen");
    ScriptAddVoidMethod<StreamingPagesPanel, &StreamingPagesPanel::OpenLocalPage>(klass, "OpenLocalPage");
    ScriptAddVoidMethod<StreamingPagesPanel, &StreamingPagesPanel::Close>(klass, "Close");
}
} // namespace Game
