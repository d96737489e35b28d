/*
 * Turns the sticker list into tappable clones of a template, and a tap back into a message. The
 * clone's object name carries the data between the two: BuildGrid writes the entry's name there,
 * and OnClicked reads it back and hands it to SendSticker on the panel above it. The optional
 * sticker set doubles as the "grid built" flag, so gridParent, itemTemplate and the sticker list
 * must be filled in before the first Show.
 */
#include "Game/Tables/Shared/StickerPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"

namespace Game
{
namespace stickerpanel
{
namespace api = OrvexEngine;

void Shake(api::Transform* transform)
{
    // A shrink begun by Hide may still be running; left alive, it would pull the scale to zero
    // while the shake plays.
    GameKits::KillTweensOf(transform);
    GameKits::ShakeScale(transform, 0.3f, api::Vector3(1.0f, 1.0f, 1.0f), 10, 90.0f);
}
} // namespace stickerpanel

std::string StickerPanel::StickerId(const std::string& name) const
{
    // Before the first opening the default set is used without being stored, so asking for an id
    // doesn't make Show skip building the grid.
    return (stickerSet ? *stickerSet : StickerSetRecord::Default()).StickerText(name);
}

void StickerPanel::Show()
{
    // Runs on the first opening only; stickers added to the list later get no button.
    if (!stickerSet)
    {
        stickerSet = StickerSetRecord::Default();
        BuildGrid();
    }
    get_gameObject()->SetActive(true);
    // Hide tweens the scale to zero, so a reopened panel has to be put back to full size before it
    // shakes.
    get_transform()->set_localScale(OrvexEngine::Vector3(1.0f, 1.0f, 1.0f));
    stickerpanel::Shake(get_transform().Get());
}

void StickerPanel::Hide()
{
    get_gameObject()->SetActive(false);
    GameKits::KillTweensOf(get_transform().Get());
    GameKits::TweenScale(get_transform().Get(), OrvexEngine::Vector3(0.0f, 0.0f, 0.0f), 0.3f);
}

void StickerPanel::BuildGrid()
{
    namespace api = OrvexEngine;
    if (!IsAlive(itemTemplate.Get()) || !IsAlive(gridParent.Get()))
        RaiseNullReferenceError();
    for (const StickerEntry& entry : stickers)
    {
        api::Texture2D* texture = entry.texture.Get();
        // Without a live texture there is nothing to draw, so the entry gets no button, though
        // FindPicture can still return its picture.
        if (!IsAlive(texture))
            continue;
        ScriptRef<api::GameObject> item = ResourceUtil::InstantiateUnder(gridParent->get_transform().Get(), itemTemplate->get_gameObject().Get());
        if (!item)
            RaiseNullReferenceError();
        if (ScriptRef<api::UI::Image> image = item->GetComponent<api::UI::Image>())
        {
            // The rect spans the whole texture, so a 4 by 4 one gives (0, 0, 4, 4), with the pivot
            // at its centre.
            image->set_sprite(api::Sprite::Create(texture, api::Rect(0.0f, 0.0f, float(texture->get_width()), float(texture->get_height())),
                                                  api::Vector2(0.5f, 0.5f), 100.0f)
                                  .Get());
            image->set_preserveAspect(true);
        }
        item->set_name(ScriptStringNew(entry.name.c_str()).Get());
        // A clone takes over the template's active state, and the template may be kept switched
        // off.
        item->SetActive(true);
        ScriptRef<StickerButton> button = item->GetComponent<StickerButton>();
        if (!button)
            button = item->AddComponent<StickerButton>();
        if (ScriptRef<api::UI::Button> control = item->GetComponent<api::UI::Button>())
            control->get_onClick()->AddListener(
                api::EventCallback<>::Create(button.Get(), api::FindOwnMethod(StickerButtonClass(), "OnClicked", 0)).Get());
    }
}

OrvexEngine::Object* StickerPanel::FindPicture(const std::string& name) const
{
    for (const StickerEntry& entry : stickers)
    {
        // An unnamed entry raises even when another name is sought, unless a match comes before
        // it.
        if (entry.name.empty())
            RaiseNullReferenceError();
        if (entry.name == name)
            return entry.picture.Get();
    }
    return nullptr;
}

void StickerPanel::SendSticker(MessagingBehaviour& button, const std::string& name)
{
    const std::string id = StickerId(name);
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
    args->At<ScriptObject*>(0) = ScriptRef<ScriptObject>(ScriptStringNew(id.c_str()).Get()).Detach();
    // The message goes out from the tapped button, with the id as its single argument.
    button.Send(GameLiterals::TablePresenterTexts::kTableEventSendSticker, args.Get());
    Hide();
}

void StickerButton::OnClicked()
{
    // The search goes up the hierarchy, so gridParent must sit beneath the panel.
    ScriptRef<StickerPanel> panel = GetComponentInParent<StickerPanel>();
    if (!panel)
        RaiseNullReferenceError();
    panel->SendSticker(*this, ScriptStringToUtf8(get_gameObject()->get_name().Get()));
}

ScriptClass* StickerButtonClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeat call returns the class already registered, so callers needn't keep track of who
    // came first.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "StickerButton"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<StickerButton>(image, "", "StickerButton", MessagingBehaviourClass());
    ScriptAddVoidMethod<StickerButton, &StickerButton::OnClicked>(klass, "OnClicked");
    return klass;
}

ScriptClass* StickerPanelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "StickerPanel"))
        return existing;
    // BuildGrid adds StickerButton components at run time, so that class is registered along with
    // the panel's.
    StickerButtonClass();
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<StickerPanel>(image, "", "StickerPanel", MessagingBehaviourClass());
    ScriptAddField(klass, "gridParent", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::Component>()), kScriptFieldPublic,
                   ScriptFieldOffset(&StickerPanel::gridParent));
    ScriptAddField(klass, "itemTemplate", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::Component>()), kScriptFieldPublic,
                   ScriptFieldOffset(&StickerPanel::itemTemplate));
    return klass;
}
} // namespace Game
