/*
 * Opening rebuilds the picture row from the captures in the argument, while hiding only switches
 * the root object off, so the row keeps its pictures until the next opening that brings an
 * argument. Closing goes through the UI manager by panel id instead of hiding the view directly.
 * The registration at the end describes the class, its fields and its methods to the script
 * runtime.
 */
#include "Game/Rooms/Room4/CaptureListView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/UIManager.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Graphics/Image.h"

namespace Game
{
namespace capturelistview
{
namespace api = OrvexEngine;

// False for null and also for an engine object that was destroyed while a reference to it
// remained, which a plain pointer test would miss.
bool Alive(api::Object* object) { return api::Object::op_Implicit(object); }
} // namespace capturelistview

void CaptureListView::OnShow(ScriptObject* data)
{
    namespace V = capturelistview;
    ViewBehaviour::OnShow(data);
    if (V::Alive(viewRoot.Get()))
        viewRoot->SetActive(true);
    // Leaves before the row is touched, so earlier pictures and the empty line stay as they were.
    if (data == nullptr)
        return;
    // The static_cast below checks nothing itself, so the class has to be tested first.
    if (!ScriptClassIsSubclassOf(data->m_Class, V::api::ScriptClassOf<CaptureListArgument>(), false))
        RaiseInvalidCastError("Specified cast is not valid.");
    const auto* argument = static_cast<const CaptureListArgument*>(data);
    int32_t shown = 0;
    if (V::Alive(pictureRow.Get()))
    {
        // The row is made anew: the history may have dropped and destroyed captures since.
        ResourceUtil::DestroyChildren(pictureRow->get_gameObject().Get());
        // 76 wide plus a gap of 6 gives 82, so pictures start at x = 0, 82, 164.
        const float step = kCapturePictureSize[0] + kCapturePictureGap;
        const size_t count = argument->captures != nullptr ? argument->captures->size() : 0;
        for (size_t i = 0; i < count; ++i)
        {
            V::api::Texture2D* texture = (*argument->captures)[i].Get();
            // A skipped capture does not advance shown, so it leaves no hole: with the second of
            // three destroyed, the third becomes Capture1 at x = 82.
            if (!V::Alive(texture))
                continue;
            ScriptRef<V::api::GameObject> node = Kit::Node(("Capture" + std::to_string(shown)).c_str(), pictureRow->get_gameObject().Get(),
                                                           Kit::Place{ 0.0f, 0.5f, float(shown) * step, 0.0f, kCapturePictureSize[0], kCapturePictureSize[1] });
            node->AddComponent<V::api::CanvasRenderer>();
            node->AddComponent<V::api::UI::RawImage>()->set_texture(texture);
            ++shown;
        }
    }
    // Counts pictures made, not captures listed, so a list of only destroyed captures also shows
    // the line.
    if (V::Alive(emptyLine.Get()))
        emptyLine->SetActive(shown == 0);
}

void CaptureListView::OnHide(ScriptObject* data)
{
    ViewBehaviour::OnHide(data);
    if (capturelistview::Alive(viewRoot.Get()))
        viewRoot->SetActive(false);
}

void CaptureListView::Close()
{
    ScriptRef<UIPanel> panel = get_gameObject()->GetComponent<UIPanel>();
    if (capturelistview::Alive(panel.Get()))
        UIManager::GetInstance()->ClosePanel(panel->panelId, nullptr);
}

void RegisterCaptureListViewClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call ends here, before the class and its fields could be added twice.
    if (ScriptClassFromName(image, "", "CaptureListView") != nullptr)
        return;
    ScriptClass* view = api::RegisterScriptClassOf<CaptureListView>(image, "", "CaptureListView", ViewBehaviourClass());
    ScriptClass* object = api::ScriptClassOf<api::GameObject>();
    ScriptAddField(view, "viewRoot", ScriptTypeOf(object), kScriptFieldPublic, ScriptFieldOffset(&CaptureListView::viewRoot));
    ScriptAddField(view, "pictureRow", ScriptTypeOf(api::ScriptClassOf<api::Transform>()), kScriptFieldPublic, ScriptFieldOffset(&CaptureListView::pictureRow));
    ScriptAddField(view, "emptyLine", ScriptTypeOf(object), kScriptFieldPublic, ScriptFieldOffset(&CaptureListView::emptyLine));
    api::AddScriptMethod<&CaptureListView::OnShow>(view, "OnShow", kScriptMethodVirtual);
    api::AddScriptMethod<&CaptureListView::OnHide>(view, "OnHide", kScriptMethodVirtual);
    ScriptAddVoidMethod<CaptureListView, &CaptureListView::Close>(view, "Close");
}
} // namespace Game
