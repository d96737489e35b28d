/*
 * Builds the avatar screen as a tree of nodes under the account panel's frame and fills the view
 * component that runs it. The small builders in the inner namespace make the scaled grids, the
 * choice template and the text buttons; BuildHomeAvatarScreen puts them together. The view
 * receives references to the preview, the template, the container and the picker bridge, while the
 * buttons reach it by method name. The panel is registered last, when the view's fields are set.
 */
#include "Game/Home/HomeAvatarScene.h"

#include "Game/Home/HomeScreen.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/UIManager.h"
#include "Game/Shared/AvatarScreen.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/UIFramework/Components/ImagePickerBridge.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace homeavatarscene
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace A = GameLiterals::AvatarScreenTexts;
using Kit::Style;

// One choice as the listing copies it, in the grid's own units (the grid is drawn scaled, so a
// step of the listing's 300 across and 210 down lands a choice beside the last): a plate that
// turns gold while the choice is selected, and the picture.
constexpr float kChoiceSize[2] = { 280.0f, 200.0f };
// Inside the 280 by 200 plate this leaves 10 units above and below and 50 at each side, where the
// plate or the gold shows. At the grid's scale of 0.3 the picture is drawn 54 units square.
constexpr float kPictureSize = 180.0f;

// A one-unit node on the first choice's centre that carries the scale for what is put in it. A
// child at local (300, -210) is drawn 90 to the right and 63 down, so the columns centre on x -40,
// 50 and 140 of the frame.
ScriptRef<api::GameObject> Grid(api::GameObject* parent, const char* name)
{
    const float* at = kHomeAvatarFirstChoice;
    ScriptRef<api::GameObject> grid = Kit::Node(name, parent, Kit::Centre(at[0], at[1], 1.0f, 1.0f));
    grid->get_transform()->set_localScale(api::Vector3{ kHomeAvatarScale, kHomeAvatarScale, 1.0f });
    return grid;
}

// Makes the hidden choice that the listing copies. Child order matters, since later siblings draw
// on top: the plate lies on the choice itself, then the gold, then the picture.
ScriptRef<api::GameObject> ChoiceTemplate(api::GameObject* holder, ui::ToggleGroup* group)
{
    ScriptRef<api::GameObject> choice = Kit::Node("Choice", holder, Kit::Centre(0.0f, 0.0f, kChoiceSize[0], kChoiceSize[1]));
    ScriptRef<ui::Image> plate = Kit::AddImage(choice.Get(), Kit::kPlate);
    // The plate is what a tap hits; the picture over it has its own raycast switched off, so it
    // does not catch the tap instead.
    plate->set_raycastTarget(true);
    ScriptRef<ui::Image> selected = Kit::AddImage(Kit::FillNode("Selected", choice.Get()).Get(), Kit::kButtonGold);
    ScriptRef<ui::Toggle> toggle = choice->AddComponent<ui::Toggle>();
    toggle->set_targetGraphic(plate.Get());
    // A toggle shows this graphic only while it is on, which is how the gold follows the selection
    // without code of its own.
    toggle->graphic = ScriptRef<ui::Graphic>(selected.Get());
    toggle->set_group(group);
    toggle->set_isOn(false);
    ScriptRef<api::GameObject> pictureNode = Kit::Node("Picture", choice.Get(), Kit::Centre(0.0f, 0.0f, kPictureSize, kPictureSize));
    pictureNode->AddComponent<api::CanvasRenderer>();
    ScriptRef<ui::RawImage> picture = pictureNode->AddComponent<ui::RawImage>();
    picture->set_raycastTarget(false);
    ScriptRef<AvatarItem> item = choice->AddComponent<AvatarItem>();
    item->image = picture;
    // Inactive, so the template is not drawn as a choice itself.
    choice->SetActive(false);
    return choice;
}
// The method travels as text, which the compiler does not check: renaming a handler of the target
// means changing the name passed here too.
void Button(api::GameObject* parent, const char* name, const float (&at)[2], bool primary, const char* key, ScriptObject* target, const char* method)
{
    ScriptRef<ui::Button> button = Kit::AddButton(parent, name, Kit::Centre(at[0], at[1], 144.0f, 34.0f), primary ? Kit::kButtonGold : Kit::kButtonDark, key,
                                                  Style(13, primary ? Kit::kTextOnGold : Kit::kText, true));
    Kit::OnClick(button.Get(), target, method);
}
} // namespace homeavatarscene

// Needs the account panel to be built first, with its "Frame" child, because the result of the
// lookup is used at once.
void BuildHomeAvatarScreen(HomeScreen* screen)
{
    namespace d = homeavatarscene;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    // Index 1 is the panel that HomeScreen::Panel counts as 2, since that method numbers from 1.
    ScriptRef<api::GameObject> frame = screen->panels[1]->get_transform()->Find(ScriptStringNew("Frame").Get())->get_gameObject();
    tablescenekit::DialogParts parts;
    parts.node = Kit::FillNode("AvatarPanel", frame.Get());
    parts.panel = parts.node->AddComponent<UIPanel>();
    parts.root = Kit::FillNode("Root", parts.node.Get());
    // The root doubles as the window: this screen lies inside the account panel and has no framed
    // window of its own.
    parts.window = parts.root;
    ScriptRef<AvatarScreen> view = parts.root->AddComponent<AvatarScreen>();

    const float* preview = kHomeAvatarPreview;
    ScriptRef<api::GameObject> previewNode = Kit::Node("Preview", parts.root.Get(), Kit::Centre(preview[0], preview[1], 96.0f, 96.0f));
    previewNode->AddComponent<api::CanvasRenderer>();
    view->previewImage = previewNode->AddComponent<ui::RawImage>();
    view->previewImage->set_raycastTarget(false);
    // At 104 units against the picture's 96, the ring reaches 4 units past each side; added after
    // the picture, it is drawn over the edge.
    Kit::AddImage(Kit::Node("Ring", parts.root.Get(), Kit::Centre(preview[0], preview[1], 104.0f, 104.0f)).Get(), Kit::kAvatarRing);
    Kit::AddLabel(Kit::Node("PreviewCaption", parts.root.Get(), Kit::Centre(preview[0], preview[1] - 66.0f, 140.0f, 20.0f)).Get(), "home_avatar_current",
                  Style(13, Kit::kTextMuted, false));

    // The listing clears the container and copies the template beside it, at the same place
    // and scale, so a copy's local position is the container's.
    ScriptRef<api::GameObject> choices = d::Grid(parts.root.Get(), "Choices");
    // The group sits on the container, outside the template, so all copies refer to this one
    // group. With switching off disallowed, a second tap on the selected choice leaves it
    // selected.
    ScriptRef<ui::ToggleGroup> group = choices->AddComponent<ui::ToggleGroup>();
    group->set_allowSwitchOff(false);
    // A separate parent keeps the template out of "Choices", where the listing's clearing would
    // remove it along with the old copies.
    ScriptRef<api::GameObject> templates = d::Grid(parts.root.Get(), "Templates");
    view->itemTemplate = d::ChoiceTemplate(templates.Get(), group.Get());
    view->itemContainer = choices;
    view->columns = kHomeAvatarColumns;

    // The photo picker answers the bridge by its object's name, while the screen shows.
    view->imagePicker = Kit::Node(GameLiterals::UIFramework::kPickerBridgeObject, parts.root.Get(), Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f))->AddComponent<ImagePickerBridge>();
    d::Button(parts.root.Get(), "PickPhoto", kHomeAvatarPickPhoto, false, "home_avatar_pick_photo", view.Get(), "OnPickPhotoClicked");
    d::Button(parts.root.Get(), "UploadPhoto", kHomeAvatarUploadPhoto, false, "home_avatar_upload_photo", view.Get(), "OnUploadPhotoClicked");
    d::Button(parts.root.Get(), "Confirm", kHomeAvatarConfirm, true, "home_avatar_confirm", view.Get(), "OnConfirmClicked");
    const float* close = kHomeAvatarClose;
    Kit::OnClick(Kit::AddIconButton(parts.root.Get(), "Close", Kit::Centre(close[0], close[1], kHomeAvatarCloseSize, kHomeAvatarCloseSize), Kit::kIconClose).Get(),
                 view.Get(), "OnCloseClicked");
    tablescenekit::RegisterDialogPanel(parts, kAvatarPanelId, view.Get());
}
} // namespace Game
