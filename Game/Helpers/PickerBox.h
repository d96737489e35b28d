// PickerBox, a canvas selection control that builds its whole object tree in code: a main button
// showing the selected item (picture and caption) with an arrow, and, once opened, a full-screen
// transparent overlay over the canvas holding a scrolling list of the items with a vertical
// scrollbar. Screens add the items (PickerItem), choose the selection, subscribe to the two
// selection events and, after resizing the control, call UpdateLayout. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace OrvexEngine
{
struct RectTransform;
struct Sprite;
namespace UI
{
struct Navigation;
}
} // namespace OrvexEngine

namespace Game
{
// One item of a picker; setting a shown value tells the control (OnUpdate) to refresh.
struct PickerItem
{
    std::string Caption;
    ScriptRef<OrvexEngine::Sprite> Image;
    bool IsDisabled = false;
    std::vector<std::function<void()>> OnSelect;
    std::function<void()> OnUpdate; // set by the control

    static std::shared_ptr<PickerItem> Create(std::string caption, OrvexEngine::Sprite* image = nullptr, bool disabled = false,
                                              std::function<void()> onSelect = nullptr);
    static std::shared_ptr<PickerItem> Create(OrvexEngine::Sprite* image, bool disabled = false, std::function<void()> onSelect = nullptr);
    static std::shared_ptr<PickerItem> Create(std::string caption, std::function<void()> onSelect);
    static std::shared_ptr<PickerItem> Create(std::string caption, OrvexEngine::Sprite* image, std::function<void()> onSelect);

    const std::string& get_Caption() const { return Caption; }
    OrvexEngine::Sprite* get_Image() const { return Image.Get(); }
    bool get_IsDisabled() const { return IsDisabled; }
    void set_Caption(std::string value);
    void set_Image(OrvexEngine::Sprite* value);
    void set_IsDisabled(bool value);
    // Every select callback, in the order they were added.
    void RunOnSelect();

private:
    void Updated();
};

struct PickerBox : OrvexEngine::MonoBehaviour
{
    // An element AddItems takes: a caption, a picture, an item, or another object (refused).
    using ItemSource = std::variant<std::string, ScriptRef<OrvexEngine::Sprite>, std::shared_ptr<PickerItem>, ScriptRef<ScriptObject>>;

    ScriptRef<OrvexEngine::Sprite> ButtonSprite;    // main button, rows, scrollbar handle
    ScriptRef<OrvexEngine::Sprite> ScrollbarSprite; // scrollbar background
    std::vector<std::function<void(int32_t)>> SelectionChanged; // a click chose a different item
    std::vector<std::function<void(int32_t)>> ItemSelected;     // every selection made by a click
    bool m_Interactable;
    int32_t m_ItemsToDisplay;
    bool m_HideFirstItem;
    int32_t m_SelectedIndex;
    std::vector<std::shared_ptr<PickerItem>> m_Items;
    ScriptRef<OrvexEngine::GameObject> Overlay;
    ScriptRef<OrvexEngine::GameObject> ScrollPanel;
    OrvexEngine::Vector2 LastScreenSize;
    int32_t ScrollOffset;
    float ScrollbarWidth;
    ScriptRef<OrvexEngine::Transform> m_CanvasTransform;
    ScriptRef<OrvexEngine::RectTransform> m_OwnRect;
    ScriptRef<OrvexEngine::RectTransform> m_ButtonGroupRect;
    ScriptRef<OrvexEngine::RectTransform> m_MainButtonRect;
    ScriptRef<OrvexEngine::RectTransform> m_MainImageRect;
    ScriptRef<OrvexEngine::RectTransform> m_MainTextRect;
    ScriptRef<OrvexEngine::RectTransform> m_ArrowRect;
    ScriptRef<OrvexEngine::RectTransform> m_ScrollPanelRect;
    ScriptRef<OrvexEngine::RectTransform> m_ItemsRect;
    ScriptRef<OrvexEngine::RectTransform> m_ScrollbarRect;
    ScriptRef<OrvexEngine::RectTransform> m_SlidingAreaRect;
    ScriptRef<OrvexEngine::RectTransform> m_HandleRect;
    std::vector<ScriptRef<OrvexEngine::GameObject>> RowObjects; // the rows the last Redraw made, in order

    void Construct();

    bool get_Interactable() const { return m_Interactable; }
    void set_Interactable(bool value);
    int32_t get_ItemsToDisplay() const { return m_ItemsToDisplay; }
    void set_ItemsToDisplay(int32_t value);
    bool get_HideFirstItem() const { return m_HideFirstItem; }
    void set_HideFirstItem(bool value);
    int32_t get_SelectedIndex() const { return m_SelectedIndex; }
    // Ignored when negative, unchanged or past the items.
    void set_SelectedIndex(int32_t value);
    const std::vector<std::shared_ptr<PickerItem>>& get_Items() const { return m_Items; }
    void set_Items(std::vector<std::shared_ptr<PickerItem>> value);
    // Appends the converted elements; an element of another kind refuses the whole call with
    // the argument error and leaves the items as they were.
    void AddItems(const std::vector<ItemSource>& sources);
    void ClearItems();
    void SetItemNavigation(const OrvexEngine::UI::Navigation& navigation, int32_t index);
    void OnItemClicked(int32_t index);
    void SelectAndNotify(int32_t index);
    // Re-fits the parts after the control was resized.
    void UpdateLayout();
    // Puts the list under the overlay, keeping its place on screen.
    void ReparentPanel();
    void TogglePanel(bool directClick);

    // The cached parts: the stored one while it exists, otherwise found again by name.
    OrvexEngine::Transform* get_CanvasTransform();
    OrvexEngine::RectTransform* get_OwnRect();
    OrvexEngine::RectTransform* get_ButtonGroupRect();
    OrvexEngine::RectTransform* get_MainButtonRect();
    OrvexEngine::RectTransform* get_MainImageRect();
    OrvexEngine::RectTransform* get_MainTextRect();
    OrvexEngine::RectTransform* get_ArrowRect();
    OrvexEngine::RectTransform* get_ScrollPanelRect();
    OrvexEngine::RectTransform* get_ItemsRect();
    OrvexEngine::RectTransform* get_ScrollbarRect();
    OrvexEngine::RectTransform* get_SlidingAreaRect();
    OrvexEngine::RectTransform* get_HandleRect();
    void set_CanvasTransform(OrvexEngine::Transform* value);
    void set_OwnRect(OrvexEngine::RectTransform* value);
    void set_ButtonGroupRect(OrvexEngine::RectTransform* value);
    void set_MainButtonRect(OrvexEngine::RectTransform* value);
    void set_MainImageRect(OrvexEngine::RectTransform* value);
    void set_MainTextRect(OrvexEngine::RectTransform* value);
    void set_ArrowRect(OrvexEngine::RectTransform* value);
    void set_ScrollPanelRect(OrvexEngine::RectTransform* value);
    void set_ItemsRect(OrvexEngine::RectTransform* value);
    void set_ScrollbarRect(OrvexEngine::RectTransform* value);
    void set_SlidingAreaRect(OrvexEngine::RectTransform* value);
    void set_HandleRect(OrvexEngine::RectTransform* value);

    // Derived sizes.
    int32_t HiddenCount() const { return m_HideFirstItem ? 1 : 0; }
    int32_t RowCount() const;
    float BarWidth() const;

    // Engine messages.
    void Awake();
    void Update();
    void OnDestroy();
    // The main button's and the overlay's click.
    void OnToggleClicked() { TogglePanel(false); }

    void Init();
    void BuildParts();
    void Redraw();
    void RefreshSelection();
    void ScrollToSelection();
    void FitScrollHandle();
    void CheckScreenSize();
    void ApplyItemTextOffsets();
    void SetTextOffset(OrvexEngine::RectTransform* row, bool hasImage);
};

// The behaviour on each list row: its click selects the row's item.
struct PickerRow : OrvexEngine::MonoBehaviour
{
    ScriptRef<PickerBox> box;
    int32_t index;
    void OnClicked();
};

ScriptClass* PickerBoxClass();
void RegisterPickerBoxClass();
} // namespace Game
