/*
 * Fills a picture panel from a script object that holds textures and keeps one of them enlarged.
 * Show picks the layout, turns the data into a plain list of pictures, then reuses the grid's
 * children or makes new ones to hold them. A thumbnail made there carries a callback to the view,
 * so a toggle switched on leads through OnToggled and OnClick to OnThumbnailClicked, which puts
 * that thumbnail's sprite into the preview. The script classes have to be registered before their
 * objects are made or tested for.
 */
#include "Game/UIFramework/Components/GalleryView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/ScreenAdapter.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Layout/LayoutGroup.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::UIFramework;

namespace
{
// Looked up by name at each call, in the image where RegisterGalleryViewClasses adds the class.
ScriptClass* PictureSetClass() { return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "PictureSet"); }

// The pictures of the data, in order: a picture set's list, or the capture history's textures.
std::vector<ScriptObject*> PicturesOf(ScriptObject* data)
{
    std::vector<ScriptObject*> pictures;
    // The class is tested before the cast because static_cast checks nothing at run time.
    if (ScriptClassIsSubclassOf(data->m_Class, PictureSetClass(), false))
    {
        const auto* set = static_cast<PictureSet*>(data);
        // A set without an array gives no pictures. Null items are copied too, so that Show can
        // stop at them.
        const size_t count = set->textures ? ScriptArrayLength(set->textures.Get()) : 0;
        for (size_t i = 0; i < count; ++i)
            pictures.push_back(set->textures->At<ScriptObject*>(i));
    }
    else if (ScriptClassIsSubclassOf(data->m_Class, api::ScriptClassOf<CaptureListArgument>(), false))
    {
        // A null list, as the New without arguments leaves it, gives no pictures; Show then hides
        // the preview and the thumbnails.
        if (const auto* captures = static_cast<CaptureListArgument*>(data)->captures)
            for (const ScriptRef<api::Texture2D>& capture : *captures)
                pictures.push_back(capture.Get());
    }
    else
        RaiseInvalidCastError(lit::kNotAPictureSet);
    return pictures;
}

// op_Implicit is false for a destroyed object as well as an unset one, so a part the scene lacks
// is skipped without an error.
void ShowGalleryPart(api::Component* component, bool active)
{
    if (api::Object::op_Implicit(component))
        component->get_gameObject()->SetActive(active);
}

void ShowGalleryPart(api::GameObject* object, bool active)
{
    if (api::Object::op_Implicit(object))
        object->SetActive(active);
}
} // namespace

// Keeps only the pointer: the list must outlive the argument, and its contents are read when Show
// runs, not here.
ScriptRef<CaptureListArgument> CaptureListArgument::New(const std::vector<ScriptRef<api::Texture2D>>* list)
{
    // The class must exist before an object of it can be made; once registered, the call returns
    // early.
    RegisterGalleryViewClasses();
    ScriptRef<CaptureListArgument> argument = api::NewScriptObject<CaptureListArgument>(api::ScriptClassOf<CaptureListArgument>());
    argument->captures = list;
    return argument;
}

ScriptRef<CaptureListArgument> CaptureListArgument::New() { return New(nullptr); }

// The caller fills the entries from index 0 up without gaps, since Show stops at the first one
// that is no texture.
ScriptRef<PictureSet> PictureSet::New(size_t count)
{
    ScriptRef<PictureSet> set = api::NewScriptObject<PictureSet>(PictureSetClass());
    set->textures = ScriptArrayNew(ScriptGetCorlibClasses().object, count);
    return set;
}

// The image is handed on untested, so a callback has to cope with null, as OnThumbnailClicked
// does.
void GalleryThumbnail::OnClick()
{
    // A callback may add another: the ones present at the click run.
    const std::vector<std::function<void(ui::Image*)>> callbacks = clicked;
    for (const auto& callback : callbacks)
        callback(image.Get());
}

void GalleryThumbnail::Awake()
{
    if (!api::Object::op_Implicit(toggle.Get()))
        return;
    // The method is found by name and parameter count, so this text must match the name OnToggled
    // is registered under.
    ScriptMethod* method = api::FindOwnMethod(api::ScriptClassOf<GalleryThumbnail>(), "OnToggled", 1);
    toggle->onValueChanged->AddListener(api::EventCallback<bool>::Create(this, method).Get());
}

void GalleryThumbnail::OnToggled(bool on)
{
    // In a toggle group, switching one on switches the other off and both report it. Without this
    // test the one going off would put its picture into the preview as well.
    if (on)
        OnClick();
}

void GalleryView::OnShow(ScriptObject* data) { Show(data); }

void GalleryView::Show(ScriptObject* data)
{
    // A square view counts as landscape: 1920 by 1080 gives about 1.78, 1080 by 1080 gives 1 and
    // 1080 by 1920 about 0.56.
    const bool landscape = ScreenAdapter::MainCameraAspect() >= 1.0f;
    ShowGalleryPart(landscapeLayout.Get(), landscape);
    ShowGalleryPart(portraitLayout.Get(), !landscape);
    // The grid object is required even for null data, whereas the two layouts and the grid
    // component may be missing.
    if (!api::Object::op_Implicit(thumbGrid.Get()))
        RaiseNullReferenceError();
    if (ScriptRef<ui::GridLayoutGroup> grid = thumbGrid->GetComponent<ui::GridLayoutGroup>())
        grid->set_cellSize(landscape ? api::Vector2(220.0f, 140.0f) : api::Vector2(194.0f, 320.0f));
    // Thumbnails and preview stay as they were; only the layout has been brought up to date.
    if (data == nullptr)
        return;
    const std::vector<ScriptObject*> pictures = PicturesOf(data);
    const size_t count = pictures.size();
    ScriptRef<api::Transform> gridTransform = thumbGrid->get_transform();
    if (count == 0)
    {
        ShowGalleryPart(preview.Get(), false);
        for (int32_t i = 0; i < gridTransform->get_childCount(); ++i)
            gridTransform->GetChild(i)->get_gameObject()->SetActive(false);
        return;
    }
    int32_t used = 0;
    // With one child and three pictures, child 0 is reused and two more are made. The child count
    // grows with each one made, so index i always meets its own child.
    for (size_t i = 0; i < count && i < size_t(kGalleryMaxPictures); ++i)
    {
        ScriptRef<api::GameObject> thumbObject;
        if (int32_t(i) < gridTransform->get_childCount())
            thumbObject = gridTransform->GetChild(int32_t(i))->get_gameObject();
        else
        {
            if (!api::Object::op_Implicit(thumbTemplate.Get()))
                RaiseNullReferenceError();
            thumbObject = ResourceUtil::InstantiateUnder(gridTransform.Get(), thumbTemplate->get_gameObject().Get());
            ScriptRef<GalleryThumbnail> made = thumbObject ? thumbObject->GetComponent<GalleryThumbnail>() : ScriptRef<GalleryThumbnail>();
            if (!api::Object::op_Implicit(made.Get()))
                RaiseNullReferenceError();
            // Only a thumbnail made here gets the callback; adding it to a reused child again
            // would run the click twice. The reference keeps the script object, and the test
            // inside covers a view destroyed meanwhile.
            ScriptRef<GalleryView> self(this);
            made->clicked.push_back([self](ui::Image* clicked) {
                if (api::Object::op_Implicit(self.Get()))
                    self->OnThumbnailClicked(clicked);
            });
            if (api::Object::op_Implicit(made->toggle.Get()))
                made->toggle->set_group(thumbGroup.Get());
        }
        ScriptObject* entry = pictures[i];
        // Ends the pictures at a null, foreign or destroyed entry. With four entries and a null at
        // index 2, used stays 2, so the children from 2 on are hidden below, including one just
        // made for that entry.
        if (entry == nullptr || !ScriptClassIsSubclassOf(entry->m_Class, api::ScriptClassOf<api::Texture2D>(), false) ||
            !api::Object::op_Implicit(static_cast<api::Texture2D*>(entry)))
            break;
        auto* texture = static_cast<api::Texture2D*>(entry);
        // The sprite covers the whole texture, with its pivot in the middle and 100 pixels to a
        // unit.
        ScriptRef<api::Sprite> sprite = api::Sprite::Create(texture, api::Rect(0.0f, 0.0f, float(texture->get_width()), float(texture->get_height())),
                                                            api::Vector2(0.5f, 0.5f), 100.0f);
        ScriptRef<GalleryThumbnail> thumbnail = thumbObject->GetComponent<GalleryThumbnail>();
        if (!api::Object::op_Implicit(thumbnail.Get()))
            RaiseNullReferenceError();
        if (api::Object::op_Implicit(thumbnail->image.Get()))
            thumbnail->image->set_sprite(sprite.Get());
        thumbObject->SetActive(true);
        ++used;
        if (i == 0)
        {
            // Set directly rather than left to the toggle below, because a toggle that is already
            // on reports no change.
            if (api::Object::op_Implicit(preview.Get()))
            {
                preview->set_sprite(sprite.Get());
                ShowGalleryPart(preview.Get(), true);
            }
            ScriptRef<GalleryThumbnail> first = gridTransform->GetChild(0)->get_gameObject()->GetComponent<GalleryThumbnail>();
            // Comes after the thumbnail's sprite is set: switching on can run the click callback
            // at once, and that reads the sprite from the image.
            if (api::Object::op_Implicit(first.Get()) && api::Object::op_Implicit(first->toggle.Get()))
                first->toggle->set_isOn(true);
        }
    }
    // With more pictures than thumbnails shown, the children past the fifth keep their state.
    if (count <= size_t(kGalleryMaxPictures))
        for (int32_t i = used; i < gridTransform->get_childCount(); ++i)
            gridTransform->GetChild(i)->get_gameObject()->SetActive(false);
}

// Reuses the sprite Show made for the thumbnail, so no texture is needed here.
void GalleryView::OnThumbnailClicked(ui::Image* clicked)
{
    if (api::Object::op_Implicit(preview.Get()) && api::Object::op_Implicit(clicked))
        preview->set_sprite(clicked->get_sprite().Get());
}

void GalleryView::Close()
{
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    // Closes by panel id, not by this object.
    UIManager::GetInstance()->ClosePanel(lit::kGalleryPanelId, nullptr);
}

void GalleryView::Start() { UIManager::GetInstance()->HideLoading(true); }

void RegisterGalleryViewClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // GalleryView is the last class registered below, so finding it means the others are there
    // too.
    if (ScriptClassFromName(image, "", "GalleryView") != nullptr)
        return;
    const uint32_t pub = kScriptFieldPublic;
    ScriptClass* objects = ScriptArrayClassOf(ScriptGetCorlibClasses().object);
    // The captures pointer gets no script field, as it points to a C++ vector; the same holds for
    // the thumbnail's clicked callbacks.
    api::RegisterScriptClassOf<CaptureListArgument>(image, "", "CaptureListArgument", nullptr);
    ScriptClass* set = api::RegisterScriptClassOf<PictureSet>(image, "", "PictureSet", nullptr);
    ScriptAddField(set, "textures", ScriptTypeOf(objects), pub, ScriptFieldOffset(&PictureSet::textures));

    ScriptClass* thumb = api::RegisterScriptClassOf<GalleryThumbnail>(image, "", "GalleryThumbnail", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(thumb, "image", ScriptTypeOf(api::ScriptClassOf<ui::Image>()), pub, ScriptFieldOffset(&GalleryThumbnail::image));
    ScriptAddField(thumb, "toggle", ScriptTypeOf(api::ScriptClassOf<ui::Toggle>()), pub, ScriptFieldOffset(&GalleryThumbnail::toggle));
    ScriptAddVoidMethod<GalleryThumbnail, &GalleryThumbnail::OnClick>(thumb, "OnClick");
    ScriptAddVoidMethod<GalleryThumbnail, &GalleryThumbnail::Awake>(thumb, "Awake");
    // Awake looks this method up by name, so it has to be registered although the toggle's event
    // is its caller.
    api::AddScriptMethod<&GalleryThumbnail::OnToggled>(thumb, "OnToggled");

    ScriptClass* view = api::RegisterScriptClassOf<GalleryView>(image, "", "GalleryView", ViewBehaviourClass());
    ScriptClass* component = api::ScriptClassOf<api::Component>();
    ScriptAddField(view, "landscapeLayout", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), pub, ScriptFieldOffset(&GalleryView::landscapeLayout));
    ScriptAddField(view, "portraitLayout", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), pub, ScriptFieldOffset(&GalleryView::portraitLayout));
    ScriptAddField(view, "thumbTemplate", ScriptTypeOf(component), pub, ScriptFieldOffset(&GalleryView::thumbTemplate));
    ScriptAddField(view, "preview", ScriptTypeOf(api::ScriptClassOf<ui::Image>()), pub, ScriptFieldOffset(&GalleryView::preview));
    ScriptAddField(view, "thumbGrid", ScriptTypeOf(component), pub, ScriptFieldOffset(&GalleryView::thumbGrid));
    ScriptAddField(view, "thumbGroup", ScriptTypeOf(api::ScriptClassOf<ui::ToggleGroup>()), pub, ScriptFieldOffset(&GalleryView::thumbGroup));
    // Virtual, so that a call made through the base view class reaches this OnShow.
    api::AddScriptMethod<&GalleryView::OnShow>(view, "OnShow", kScriptMethodVirtual);
    api::AddScriptMethod<&GalleryView::Show>(view, "Show");
    api::AddScriptMethod<&GalleryView::OnThumbnailClicked>(view, "OnThumbnailClicked");
    ScriptAddVoidMethod<GalleryView, &GalleryView::Close>(view, "Close");
    ScriptAddVoidMethod<GalleryView, &GalleryView::Start>(view, "Start");
}
} // namespace Game
