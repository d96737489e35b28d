// Dropdown: a selectable that shows its current option (caption text and image) and, when
// clicked or submitted, opens a list of every option built from a template hierarchy under it.
// The list is a copy of the template with its own canvas sorted above everything (order 30000)
// and a full-screen invisible blocker just below it (order 29999) that closes the list when
// tapped. Choosing an item sets the value, tells the listeners and closes the list with a fade of
// 0.15 s; the list is destroyed 0.15 real seconds later. Main thread.
#pragma once

#include "UI/Controls/Controls.h"
#include "UI/Core/TweenRunner.h"
#include "UI/Graphics/Image.h"

namespace OrvexEngine::UI
{
struct Text;
struct Image;
struct Dropdown;

struct OptionData : ScriptObject
{
    ScriptRef<ScriptString> m_Text;
    ScriptRef<Sprite> m_Image;

    static ScriptRef<OptionData> New() { return New(nullptr, nullptr); }
    static ScriptRef<OptionData> New(ScriptString* text) { return New(text, nullptr); }
    static ScriptRef<OptionData> New(Sprite* image) { return New(nullptr, image); }
    static ScriptRef<OptionData> New(ScriptString* text, Sprite* image);

    ScriptRef<ScriptString> get_text() const { return m_Text; }
    void set_text(ScriptString* value) { m_Text = ScriptRef<ScriptString>(value); }
    ScriptRef<Sprite> get_image() const { return m_Image; }
    void set_image(Sprite* value) { m_Image = ScriptRef<Sprite>(value); }
};

struct OptionDataList : ScriptObject
{
    ScriptRef<ScriptList> m_Options; // List`1 of OptionData

    void Construct();
    static ScriptRef<OptionDataList> New();
    ScriptRef<ScriptList> get_options() const { return m_Options; }
    void set_options(ScriptList* value) { m_Options = ScriptRef<ScriptList>(value); }
};

// The behaviour set-up adds to the template's item: its text, image, rect and toggle.
struct DropdownItem : MonoBehaviour
{
    ScriptRef<Text> m_Text;
    ScriptRef<Image> m_Image;
    ScriptRef<RectTransform> m_RectTransform;
    ScriptRef<Toggle> m_Toggle;
    // Not stored: the dropdown whose open list holds this item.
    ScriptRef<Dropdown> m_Owner;

    ScriptRef<Text> get_text() const { return m_Text; }
    void set_text(Text* value) { m_Text = ScriptRef<Text>(value); }
    ScriptRef<Image> get_image() const { return m_Image; }
    void set_image(Image* value) { m_Image = ScriptRef<Image>(value); }
    ScriptRef<RectTransform> get_rectTransform() const { return m_RectTransform; }
    void set_rectTransform(RectTransform* value) { m_RectTransform = ScriptRef<RectTransform>(value); }
    ScriptRef<Toggle> get_toggle() const { return m_Toggle; }
    void set_toggle(Toggle* value) { m_Toggle = ScriptRef<Toggle>(value); }

    // IPointerEnterHandler: the item becomes the current selection.
    void OnPointerEnter(EventSystems::PointerEventData* eventData);
    // ICancelHandler: the dropdown on this object or above it closes.
    void OnCancel(EventSystems::BaseEventData*);
    // The listener of the item's toggle: whatever the new value, the owner chooses the item.
    void OnToggleValueChanged(bool isOn);
};

struct DropdownOps : SelectableOps
{
    ScriptRef<GameObject> (*CreateBlocker)(Dropdown* self, Canvas* rootCanvas);
    void (*DestroyBlocker)(Dropdown* self, GameObject* blocker);
    ScriptRef<GameObject> (*CreateDropdownList)(Dropdown* self, GameObject* templateObject);
    void (*DestroyDropdownList)(Dropdown* self, GameObject* dropdownList);
    ScriptRef<DropdownItem> (*CreateItem)(Dropdown* self, DropdownItem* itemTemplate);
    void (*DestroyItem)(Dropdown* self, DropdownItem* item);

    template<class T>
    static void Fill(DropdownOps& ops)
    {
        SelectableOps::Fill<T>(ops);
        ops.CreateBlocker = [](Dropdown* s, Canvas* c) { return static_cast<T*>(s)->CreateBlockerImpl(c); };
        ops.DestroyBlocker = [](Dropdown* s, GameObject* b) { static_cast<T*>(s)->DestroyBlockerImpl(b); };
        ops.CreateDropdownList = [](Dropdown* s, GameObject* t) { return static_cast<T*>(s)->CreateDropdownListImpl(t); };
        ops.DestroyDropdownList = [](Dropdown* s, GameObject* l) { static_cast<T*>(s)->DestroyDropdownListImpl(l); };
        ops.CreateItem = [](Dropdown* s, DropdownItem* i) { return static_cast<T*>(s)->CreateItemImpl(i); };
        ops.DestroyItem = [](Dropdown* s, DropdownItem* i) { static_cast<T*>(s)->DestroyItemImpl(i); };
    }
};

struct Dropdown : Selectable
{
    using Ops = DropdownOps;

    struct DropdownEvent : OrvexEvent<int32_t>
    {
        static ScriptRef<DropdownEvent> New();
    };

    // Stored.
    ScriptRef<RectTransform> m_Template;
    ScriptRef<Text> m_CaptionText;
    ScriptRef<Image> m_CaptionImage;
    ScriptRef<Text> m_ItemText;
    ScriptRef<Image> m_ItemImage;
    int32_t m_Value;
    ScriptRef<OptionDataList> m_Options;
    ScriptRef<DropdownEvent> m_OnValueChanged;
    // Not stored.
    ScriptRef<GameObject> m_Dropdown; // the open list
    ScriptRef<GameObject> m_Blocker;
    ScriptRef<ScriptList> m_Items; // List`1 of DropdownItem, in option order
    TweenRunner<FloatTween> m_AlphaTweenRunner;
    bool validTemplate;

    void Construct();

    ScriptRef<RectTransform> get_template() const { return m_Template; }
    void set_template(RectTransform* value);
    ScriptRef<Text> get_captionText() const { return m_CaptionText; }
    void set_captionText(Text* value);
    ScriptRef<Image> get_captionImage() const { return m_CaptionImage; }
    void set_captionImage(Image* value);
    ScriptRef<Text> get_itemText() const { return m_ItemText; }
    void set_itemText(Text* value);
    ScriptRef<Image> get_itemImage() const { return m_ItemImage; }
    void set_itemImage(Image* value);
    ScriptRef<ScriptList> get_options() const { return m_Options->m_Options; }
    void set_options(ScriptList* value);
    ScriptRef<DropdownEvent> get_onValueChanged() const { return m_OnValueChanged; }
    void set_onValueChanged(DropdownEvent* value) { m_OnValueChanged = ScriptRef<DropdownEvent>(value); }
    int32_t get_value() const { return m_Value; }
    // While playing, the current value or a dropdown without options changes nothing; otherwise
    // the value is clamped to the options, shown and told to the listeners.
    void set_value(int32_t value);

    // Each appends and shows the current value again.
    void AddOptions(ScriptList* options);     // of OptionData
    void AddOptionTexts(ScriptList* options); // of String
    void AddOptionImages(ScriptList* options); // of Sprite
    void ClearOptions();
    void RefreshShownValue();

    // IPointerClickHandler, ISubmitHandler, ICancelHandler.
    void OnPointerClick(EventSystems::PointerEventData*) { Show(); }
    void OnSubmit(EventSystems::BaseEventData*) { Show(); }
    void OnCancel(EventSystems::BaseEventData*) { Hide(); }
    void Show();
    void Hide();

    // The hooks a subclass may replace, dispatched through the class's table.
    ScriptRef<GameObject> CreateBlocker(Canvas* rootCanvas) { return GetOpsAs<Ops>().CreateBlocker(this, rootCanvas); }
    void DestroyBlocker(GameObject* blocker) { GetOpsAs<Ops>().DestroyBlocker(this, blocker); }
    ScriptRef<GameObject> CreateDropdownList(GameObject* templateObject) { return GetOpsAs<Ops>().CreateDropdownList(this, templateObject); }
    void DestroyDropdownList(GameObject* dropdownList) { GetOpsAs<Ops>().DestroyDropdownList(this, dropdownList); }
    ScriptRef<DropdownItem> CreateItem(DropdownItem* itemTemplate) { return GetOpsAs<Ops>().CreateItem(this, itemTemplate); }
    void DestroyItem(DropdownItem* item) { GetOpsAs<Ops>().DestroyItem(this, item); }
    ScriptRef<GameObject> CreateBlockerImpl(Canvas* rootCanvas);
    void DestroyBlockerImpl(GameObject* blocker) { Object::Destroy(blocker); }
    ScriptRef<GameObject> CreateDropdownListImpl(GameObject* templateObject);
    void DestroyDropdownListImpl(GameObject* dropdownList) { Object::Destroy(dropdownList); }
    ScriptRef<DropdownItem> CreateItemImpl(DropdownItem* itemTemplate);
    void DestroyItemImpl(DropdownItem*) {}

    // The choice of an item of the open list (by its place among the list's items).
    void OnSelectItem(Toggle* toggle);
    // The list's canvas group alpha, while a list is open.
    void SetAlpha(float alpha);

    // Behaviour messages.
    void Awake();

    static ScriptRef<OptionData> get_noOptionData();

private:
    void SetupTemplate();
    ScriptRef<DropdownItem> AddItem(OptionData* data, bool selected, DropdownItem* itemTemplate, ScriptList* items);
    void AlphaFadeList(float duration, float alpha);
    void AlphaFadeList(float duration, float start, float end);
    ScriptCoroutine DelayedDestroyDropdownList(float delay);
};

void RegisterDropdownClasses();
} // namespace OrvexEngine::UI
