#include "Game/Home/HomeScreenScene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Components/SmallComponents.h"
#include "Game/Components/TextRowList.h"
#include "Game/GameScripts.h"
#include "Game/Home/HomeScreen.h"
#include "Game/Helpers/TextPic.h"
#include "Game/Home/NoticePanel.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Controls/Slider.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace H = GameLiterals::Home;

namespace
{
ScriptRef<api::GameObject> SceneObject(const std::string& name, api::GameObject* parent, bool active = true)
{
    ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew(name.c_str()).Get());
    go->get_transform()->SetParent(parent->get_transform().Get(), false);
    go->SetActive(active);
    return go;
}

// A canvas graphic on the object: its canvas renderer first, which every graphic's rebuild
// draws through (the object model adds none by itself).
template<class T>
ScriptRef<T> SceneGraphic(api::GameObject* go)
{
    if (!IsAlive(go->GetComponent<api::CanvasRenderer>().Get()))
        go->AddComponent<api::CanvasRenderer>();
    return go->AddComponent<T>();
}

ScriptRef<ui::Text> SceneLabel(const std::string& name, api::GameObject* parent)
{
    return SceneGraphic<ui::Text>(SceneObject(name, parent).Get());
}

// A button of a switch or a tab row: an Image, its text on its first child (and, when asked, the
// selected text on a child of its own).
void SceneButton(const char* name, api::GameObject* row, bool selectedTextChild = false)
{
    ScriptRef<api::GameObject> button = SceneObject(name, row);
    SceneGraphic<ui::Image>(button.Get());
    SceneLabel("Text", button.Get());
    if (selectedTextChild)
        SceneLabel(H::kSelectedTabTextChild, button.Get());
}

NoticePanel* SceneNoticePanel(api::GameObject* root)
{
    ScriptRef<api::GameObject> panelObject = SceneObject("NoticePanel", root);
    ScriptRef<NoticePanel> panel = panelObject->AddComponent<NoticePanel>();
    panel->panelRoot = panelObject->get_transform();
    panel->rowContainer = SceneObject("Rows", panelObject.Get())->get_transform();
    // The row template: three texts and a background; the pool copies it.
    ScriptRef<api::GameObject> row = SceneObject("NoticeRow", root, false);
    ScriptRef<NoticeRowView> view = row->AddComponent<NoticeRowView>();
    view->background = SceneGraphic<ui::Image>(row.Get());
    view->textA = SceneLabel("TextA", row.Get());
    view->textB = SceneLabel("TextB", row.Get());
    view->textC = SceneLabel("TextC", row.Get());
    panel->rowPrefab = row->get_transform();
    panel->poolName = kHomeNoticePoolName;
    if (GameKits::PoolRegistry::TryGet(kHomeNoticePoolName) == nullptr)
        GameKits::PoolRegistry::Create(SceneObject("NoticePool", root).Get(), kHomeNoticePoolName);
    ScriptRef<api::GameObject> boxObject = SceneObject("NoticeBox", panelObject.Get());
    ScriptRef<NoticeDetailBox> box = boxObject->AddComponent<NoticeDetailBox>();
    box->box = SceneObject("Frame", boxObject.Get(), false)->get_transform();
    box->blocker = SceneObject("Blocker", boxObject.Get(), false)->get_transform();
    ScriptRef<ui::Text> boxLabel = SceneLabel("Text", box->box->get_gameObject().Get());
    box->text = boxLabel->get_gameObject()->AddComponent<TextPic>();
    box->text->label = boxLabel;
    panel->notice = box;
    return panel.Get();
}
} // namespace

HomeScreen* BuildHomeScreen(api::GameObject* root)
{
    const bool wasActive = root->get_activeSelf();
    // The screen's fields are wired before its start-up runs.
    root->SetActive(false);
    ScriptRef<HomeScreen> screen = root->AddComponent<HomeScreen>();
    for (size_t i = 0; i < screen->panels.size(); ++i)
        screen->panels[i] = SceneObject("Panel" + std::to_string(i + 1), root, false);
    const char* tabs[5][3] = { { H::kTabK1, H::kTabK2, nullptr }, { H::kTabK3, H::kTabK4, H::kTabK5 }, { H::kTabT8, nullptr, nullptr },
                               { H::kTabT6, nullptr, nullptr },  { H::kTabT7, nullptr, nullptr } };
    for (size_t g = 0; g < screen->tabGroups.size(); ++g)
    {
        // Tab rows 1 and 2 sit in panels 2 and 9 and start at child 1.
        api::GameObject* parent = g == 0 ? screen->panels[1].Get() : g == 1 ? screen->panels[8].Get() : screen->panels[g == 2 ? 7 : g == 3 ? 5 : 6].Get();
        screen->tabGroups[g] = SceneObject("Tabs", parent);
        if (g < 2)
            SceneObject("Title", screen->tabGroups[g].Get());
        for (const char* tab : tabs[g])
            if (tab != nullptr)
                SceneButton(tab, screen->tabGroups[g].Get(), g == 0);
    }
    screen->contentA = SceneObject("ContentA", screen->panels[1].Get());
    screen->contentB = SceneObject("ContentB", screen->panels[8].Get());
    screen->contentC = SceneObject("ContentC", screen->panels[8].Get(), false);
    screen->extraPanel = SceneObject("ExtraPanel", root, false);
    screen->aboutLabel = SceneLabel("About", screen->panels[0].Get());
    screen->soundSwitch = SceneObject("SoundSwitch", root);
    SceneObject("Caption", screen->soundSwitch.Get());
    SceneButton(H::kSoundOnButton, screen->soundSwitch.Get());
    SceneButton(H::kSoundOffButton, screen->soundSwitch.Get());
    screen->optionSwitch = SceneObject("OptionSwitch", root);
    SceneObject("Caption", screen->optionSwitch.Get());
    SceneButton(H::kOptionOnButton, screen->optionSwitch.Get());
    SceneButton(H::kOptionOffButton, screen->optionSwitch.Get());
    screen->objectX = SceneObject("ObjectX", root);
    screen->objectY = SceneObject("ObjectY", root, false);
    screen->amountLabel = SceneLabel("Amount", root);
    screen->optionSlider = SceneObject("OptionSlider", root)->AddComponent<ui::Slider>();
    screen->musicSlider = SceneObject("MusicSlider", root)->AddComponent<ui::Slider>();
    screen->scheduleList = SceneObject("Schedule", screen->panels[2].Get(), false)->AddComponent<TextRowList>();
    ScriptRef<api::GameObject> badge = SceneObject("NoticeBadge", root);
    screen->noticeBadge = badge->AddComponent<ToggleImageButton>();
    screen->noticeBadge->image = SceneGraphic<ui::Image>(badge.Get());
    screen->noticeBadge->button = badge->AddComponent<ui::Button>();
    screen->noticePanel = ScriptRef<NoticePanel>(SceneNoticePanel(root));
    screen->refreshButton = SceneObject("Refresh", root)->AddComponent<ui::Button>();
    root->SetActive(wasActive);
    return screen.Get();
}

// Built at Start, not Awake: a loaded scene's behaviours wake while the scene's transforms are
// still being tied together, and objects parented under the root then would break that.
void HomeScreenScene::Start() { BuildHomeScreen(get_gameObject().Get()); }

void RegisterHomeScreenSceneClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "HomeScreenScene") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<HomeScreenScene>(image, "", "HomeScreenScene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<HomeScreenScene, &HomeScreenScene::Start>(klass, "Start");
}
} // namespace Game
