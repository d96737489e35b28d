/*
 * Shows a list of notices as pooled rows, opens the clicked one in a shaken box, and registers
 * both classes with the script runtime. Notices go from Open through Populate into the rows; a
 * click comes back through OnRowClicked, which formats the texts the row hands over, shows them
 * and marks the shared item read. Populate takes child i of the container as the row of item i and
 * keeps the pool's despawned state in step with which rows are hidden. The close button finds
 * Close by name, so the classes must be registered before a panel is enabled.
 */
#include "Game/Home/NoticePanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextPic.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/UIManager.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Text.h"
#include "Game/UIFramework/Core/Messaging.h"

namespace Game
{
namespace api = OrvexEngine;
namespace H = GameLiterals::Home;

namespace
{
// Turns a reference that must be set into a raw pointer, raising a null reference error when its
// object is missing or no longer alive, so callers can chain calls on the result.
template<class T>
T* NoticeNeed(const ScriptRef<T>& ref)
{
    if (!IsAlive(ref.Get()))
        RaiseNullReferenceError();
    return ref.Get();
}

// Replaces from left to right in place and goes on after the inserted text, so a replacement that
// holds the search text is not replaced again: "a" to "aa" turns "aba" into "aabaa".
void NoticeReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text is found at every position, so the loop below would never end.
    if (from.empty())
        return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The composite format's places {0}...{n} filled in one pass, so a filled-in text that holds
// "{1}" stays as it is.
std::string NoticeFormatPlaces(const std::string& format, const std::vector<std::string>& values)
{
    std::string result;
    for (size_t i = 0; i < format.size(); ++i)
    {
        // A place is exactly one digit between braces, and its number must have a value. With two
        // values "{1}" is filled, while "{2}" and "{10}" are copied as they stand.
        if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}' && format[i + 1] >= '0' && size_t(format[i + 1] - '0') < values.size())
        {
            result += values[size_t(format[i + 1] - '0')];
            // Skips the digit and the closing brace together with the loop's own step: a place at
            // 0 continues at 3.
            i += 2;
        }
        else
            result += format[i];
    }
    return result;
}

// Builds a new callback on each call, so removing a listener relies on an equal target and method,
// not on the same callback object.
ScriptRef<api::EventCallback<>> NoticeCloseListener(NoticePanel* self)
{
    return api::EventCallback<>::Create(self, api::FindOwnMethod(api::ScriptClassOf<NoticePanel>(), "Close", 0));
}
} // namespace

// ---- NoticeDetailBox ----------------------------------------------------------------------------

void NoticeDetailBox::Start()
{
    if (!IsAlive(text.Get()))
        return;
    // Remembers which text got the handler, so OnDestroy removes it from that one even if the text
    // field has been set to another since.
    m_Listened = text;
    ScriptRef<NoticeDetailBox> self(this);
    m_LinkToken = text->AddLinkClickHandler([self](const std::string& target) {
        if (IsAlive(self.Get()))
            self->OnLink(target);
    });
}

// Does nothing to the text when Start found none, or when the text was destroyed before the box.
void NoticeDetailBox::OnDestroy()
{
    if (IsAlive(m_Listened.Get()))
        m_Listened->RemoveLinkClickHandler(m_LinkToken);
    m_Listened = nullptr;
}

// Sets the message before anything is activated, so the box never appears with the previous
// notice's text.
void NoticeDetailBox::Show(const std::string& message)
{
    NoticeNeed(text)->SetText(message);
    NoticeNeed(blocker)->get_gameObject()->SetActive(true);
    api::Component* shown = NoticeNeed(box);
    shown->get_gameObject()->SetActive(true);
    // Strength 1 on every axis, ten swings a second, each turned by up to 90 degrees.
    GameKits::ShakeScale(shown->get_transform().Get(), 0.3f, api::Vector3(1.0f, 1.0f, 1.0f), 10, 90.0f);
}

void NoticeDetailBox::Hide()
{
    NoticeNeed(blocker)->get_gameObject()->SetActive(false);
    NoticeNeed(box)->get_gameObject()->SetActive(false);
}

void NoticeDetailBox::OnLink(const std::string& target)
{
    if (!target.empty())
        api::Application::OpenURL(ScriptStringNew(target.c_str()).Get());
}

// ---- NoticePanel --------------------------------------------------------------------------------

void NoticePanel::OnEnable()
{
    // A panel without a close button or detail box still works; only panelRoot is required, by
    // Open and Close.
    if (IsAlive(closeButton.Get()))
        closeButton->get_onClick()->AddListener(NoticeCloseListener(this).Get());
    // A box left open when the panel was last disabled does not come back with it.
    if (IsAlive(notice.Get()))
        notice->Hide();
}

void NoticePanel::OnDisable()
{
    // Pairs with the add in OnEnable. Without it each new enabling would add another listener, and
    // one click would run Close several times.
    if (IsAlive(closeButton.Get()))
        closeButton->get_onClick()->RemoveListener(NoticeCloseListener(this).Get());
}

// Fills the rows before the root is activated, so the old list is not seen first. With null items
// the panel still opens, on the rows it already had.
void NoticePanel::Open(const NoticeItems* items)
{
    UIManager::GetInstance()->HideSecondaryObject(true);
    Populate(items);
    NoticeNeed(panelRoot)->get_gameObject()->SetActive(true);
}

// Leaves the rows in the container, where the next Populate reuses them.
void NoticePanel::Close()
{
    UIManager::GetInstance()->RefreshPlayerHeader();
    NoticeNeed(panelRoot)->get_gameObject()->SetActive(false);
}

// Refills existing rows first, spawns the missing ones, then gives back the surplus. Going from
// five rows to three items refills 0 to 2 and despawns 3 and 4; six items after that refill 0 to
// 2, reclaim 3 and 4, and spawn 5.
void NoticePanel::Populate(const NoticeItems* items)
{
    if (items == nullptr || !IsAlive(rowContainer.Get()))
        return;
    api::Transform* container = rowContainer.Get();
    // Counted before any spawn, since spawned rows become children too; the split between reuse
    // and spawn and the trimming below both need the old count.
    const int32_t existing = container->get_childCount();
    for (size_t i = 0; i < items->size(); ++i)
    {
        const std::shared_ptr<NoticeItem>& item = (*items)[i];
        ScriptRef<api::Transform> row;
        if (int32_t(i) < existing)
        {
            row = container->GetChild(int32_t(i));
            // A row an earlier, shorter list gave back is taken back from the pool: left
            // despawned, the pool would hand it out again for a later row, and two notices
            // would share it.
            if (GameKits::SpawnPool* pool = GameKits::PoolRegistry::TryGet(poolName); pool != nullptr && pool->IsDespawned(row.Get()))
                pool->Reclaim(row.Get());
        }
        else
        {
            row = GameKits::PoolRegistry::Get(poolName)->Spawn(rowPrefab.Get(), container);
            row->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
            row->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
            row->set_localRotation(api::Quaternion::get_identity());
        }
        ScriptRef<NoticeRowView> view = row->get_gameObject()->GetComponent<NoticeRowView>();
        NoticeRowView* shown = NoticeNeed(view);
        shown->item = item;
        // Assigning replaces the handler of the row's earlier use, so a reused row still calls the
        // panel once per click.
        shown->onClick = [this](const NoticeClickArgs& args) { OnRowClicked(&args); };
        // A null entry yields an empty row instead of being skipped, which keeps row and item
        // indices equal.
        shown->SetTextA(item ? item->text1 : std::string());
        shown->SetTextB(item ? item->text2 : std::string());
        shown->value = item ? item->value : std::string();
        shown->SetTextC(item ? item->text3 : std::string());
        // Odd rows get an opaque colour, its byte parts scaled to 0..1 (55 / 255 is about 0.216);
        // even rows are fully transparent.
        shown->SetBackgroundColour(i % 2 == 1 ? api::Color(55.0f / 255.0f, 42.0f / 255.0f, 100.0f / 255.0f, 1.0f) : api::Color(0.0f, 0.0f, 0.0f, 0.0f));
        shown->SetReadColour(item && item->IsRead());
        row->get_gameObject()->SetActive(true);
    }
    // Also leaves when the counts are equal, so the pool is looked up only if there is a row to
    // give back.
    if (int32_t(items->size()) >= existing)
        return;
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(poolName);
    for (int32_t i = int32_t(items->size()); i < existing; ++i)
    {
        ScriptRef<api::Transform> row = container->GetChild(i);
        // Rows given back by an earlier, shorter list are still children here and must not be
        // despawned twice.
        if (!pool->IsDespawned(row.Get()))
            pool->Despawn(row.Get());
        row->get_gameObject()->SetActive(false);
    }
}

std::string NoticePanel::FormatNotice(const NoticeClickArgs& args)
{
    // The list order is the place number: {0} first label, {1} textC, {2} second label, {3} textB,
    // {4} value. textA is not shown.
    std::string text = NoticeFormatPlaces(H::kNoticeFormat, { Localization::Get(H::kNoticeLabelKey1), args.textC, Localization::Get(H::kNoticeLabelKey2),
                                                        args.textB, args.value });
    // Both replacements run on the filled text, so they also reach marks inside the notice's own
    // value.
    NoticeReplaceAll(text, H::kNoticeStrip, std::string());
    NoticeReplaceAll(text, H::kNoticeLine, H::kNoticeLineReplacement);
    return text;
}

void NoticePanel::OnRowClicked(const NoticeClickArgs* args)
{
    if (args == nullptr)
        return;
    const std::string text = FormatNotice(*args);
    if (!text.empty() && IsAlive(notice.Get()))
        notice->Show(text);
    // Runs even when no text was shown. The item is shared with the list, so the list sees the
    // change; a row filled from a null entry has no item.
    if (args->item)
        args->item->MarkRead();
}

void RegisterNoticePanelClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A second call finds the class and leaves, so nothing is registered twice.
    if (ScriptClassFromName(image, "", "NoticePanel") != nullptr)
        return;
    const ScriptType componentType = ScriptTypeOf(api::ScriptClassOf<api::Component>());
    // Registered before the panel, whose notice field needs this class for its type.
    ScriptClass* box = api::RegisterScriptClassOf<NoticeDetailBox>(image, "", "NoticeDetailBox", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(box, "box", componentType, kScriptFieldPublic, ScriptFieldOffset(&NoticeDetailBox::box));
    ScriptAddField(box, "text", ScriptTypeOf(TextPicClass()), kScriptFieldPublic, ScriptFieldOffset(&NoticeDetailBox::text));
    ScriptAddVoidMethod<NoticeDetailBox, &NoticeDetailBox::Start>(box, "Start");
    ScriptAddVoidMethod<NoticeDetailBox, &NoticeDetailBox::OnDestroy>(box, "OnDestroy");
    ScriptAddField(box, "blocker", componentType, kScriptFieldPublic, ScriptFieldOffset(&NoticeDetailBox::blocker));
    ScriptAddVoidMethod<NoticeDetailBox, &NoticeDetailBox::Hide>(box, "Hide");
    // OnLink takes a string, so it gets its own adapter: a null script string becomes an empty
    // target, which opens nothing.
    ScriptAddMethod(box, "OnLink", { ScriptTypeOf(ScriptGetCorlibClasses().string) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                    [](void* target, void** args) {
                        const ScriptString* link = static_cast<ScriptString*>(args[0]);
                        static_cast<NoticeDetailBox*>(target)->OnLink(link != nullptr ? ScriptStringToUtf8(link) : std::string());
                        return ScriptRef<ScriptObject>();
                    });

    ScriptClass* panel = api::RegisterScriptClassOf<NoticePanel>(image, "", "NoticePanel", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(panel, "closeButton", ScriptTypeOf(api::ScriptClassOf<api::UI::Button>()), kScriptFieldPublic, ScriptFieldOffset(&NoticePanel::closeButton));
    ScriptAddField(panel, "panelRoot", componentType, kScriptFieldPublic, ScriptFieldOffset(&NoticePanel::panelRoot));
    const ScriptType transformType = ScriptTypeOf(api::ScriptClassOf<api::Transform>());
    ScriptAddField(panel, "rowContainer", transformType, kScriptFieldPublic, ScriptFieldOffset(&NoticePanel::rowContainer));
    ScriptAddField(panel, "rowPrefab", transformType, kScriptFieldPublic, ScriptFieldOffset(&NoticePanel::rowPrefab));
    ScriptAddField(panel, "notice", ScriptTypeOf(api::ScriptClassOf<NoticeDetailBox>()), kScriptFieldPublic, ScriptFieldOffset(&NoticePanel::notice));
    ScriptAddVoidMethod<NoticePanel, &NoticePanel::OnEnable>(panel, "OnEnable");
    ScriptAddVoidMethod<NoticePanel, &NoticePanel::OnDisable>(panel, "OnDisable");
    // NoticeCloseListener looks this method up by this name and with no parameters; renaming it
    // here breaks the close button.
    ScriptAddVoidMethod<NoticePanel, &NoticePanel::Close>(panel, "Close");
}
} // namespace Game
