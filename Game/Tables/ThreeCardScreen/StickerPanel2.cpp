/*
 * Builds the sticker buttons once, pops the panel in and out, and turns a tap into a message with
 * the sticker's text. The first Show creates the sticker set and fills in the buttons; afterwards
 * the set's presence marks them as built, so entries added to stickers later get no button. Each
 * button's click event holds a StickerTap, which leads back to OnStickerTapped on the panel. The
 * tapped sticker is known only by its button's object name, so that name is data and must not be
 * changed. FindSeatVisual stands apart and needs neither the set nor the buttons.
 */
#include "Game/Tables/ThreeCardScreen/StickerPanel2.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"

namespace Game::ThreeCard
{
namespace stickerpanel2
{
namespace api = OrvexEngine;

// The per-button closure the click event calls: the created button and the panel with its set.
struct StickerTap : ScriptObject
{
    ScriptRef<api::GameObject> button;
    ScriptRef<StickerPanel> panel;

    // The closure can outlive the panel it points to, so the panel is tested before use. The
    // button is tested in OnStickerTapped.
    void Invoke()
    {
        if (!IsAlive(panel.Get()))
            RaiseNullReferenceError();
        panel->OnStickerTapped(button.Get());
    }
};

// The first call registers the class and later calls find it by name, so it can be called for
// every button.
ScriptClass* StickerTapClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "ThreeCard", "StickerTap"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<StickerTap>(image, "ThreeCard", "StickerTap", nullptr);
    ScriptAddField(klass, "button", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&StickerTap::button));
    ScriptAddVoidMethod<StickerTap, &StickerTap::Invoke>(klass, "Invoke");
    return klass;
}

// The raw pointer stays valid after the local references are gone, because the entry itself still
// holds the picture.
api::Texture2D* PictureOf(const StickerDefinition& entry)
{
    ScriptRef<ScriptObject> picture(entry.picture.Get());
    return CastOrNull<api::Texture2D>(picture).Get();
}
} // namespace stickerpanel2

void StickerPanel::Show()
{
    namespace api = OrvexEngine;
    if (!stickerSet)
    {
        stickerSet = AltStickerSetRecord::Default();
        FillButtons(*stickerSet);
    }
    get_gameObject()->SetActive(true);
    // Hide starts a tween towards scale zero, so full size is restored here and the tween is
    // killed on the next line. Left running, it would shrink the reopened panel.
    get_transform()->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    GameKits::KillTweensOf(get_transform().Get());
    GameKits::ShakeScale(get_transform().Get(), 0.3f, api::Vector3(1.0f, 1.0f, 1.0f), 10, 90.0f);
}

void StickerPanel::Hide()
{
    get_gameObject()->SetActive(false);
    GameKits::KillTweensOf(get_transform().Get());
    GameKits::TweenScale(get_transform().Get(), OrvexEngine::Vector3(0.0f, 0.0f, 0.0f), 0.3f);
}

void StickerPanel::FillButtons(const AltStickerSetRecord&)
{
    namespace api = OrvexEngine;
    namespace d = stickerpanel2;
    for (const StickerDefinition& entry : stickers)
    {
        // Skipped before the parent and prefab are tested, so a panel whose pictures are all
        // missing needs neither of them.
        if (!IsAlive(entry.picture.Get()))
            continue;
        api::Texture2D* texture = d::PictureOf(entry);
        if (!IsAlive(buttonParent.Get()) || !IsAlive(buttonPrefab.Get()))
            RaiseNullReferenceError();
        ScriptRef<api::GameObject> button = ResourceUtil::InstantiateUnder(buttonParent->get_transform().Get(), buttonPrefab->get_gameObject().Get());
        if (!IsAlive(button.Get()))
            RaiseNullReferenceError();
        ScriptRef<api::UI::Image> image = button->GetComponent<api::UI::Image>();
        if (!IsAlive(image.Get()))
            RaiseNullReferenceError();
        // The sprite covers the whole texture with its pivot in the centre: a 256 by 128 picture
        // gives the rectangle 0, 0, 256, 128.
        image->set_sprite(
            api::Sprite::Create(texture, api::Rect(0.0f, 0.0f, float(texture->get_width()), float(texture->get_height())), api::Vector2(0.5f, 0.5f), 100.0f)
                .Get());
        image->set_preserveAspect(true);
        // OnStickerTapped reads this name back to find the sticker's text. An entry without a name
        // passes null.
        button->set_name(entry.name ? ScriptStringNew(entry.name->c_str()).Get() : nullptr);
        // The copy takes over the template's active flag, so it is switched on in case the
        // template is kept hidden.
        button->SetActive(true);
        ScriptRef<api::UI::Button> control = button->GetComponent<api::UI::Button>();
        if (!IsAlive(control.Get()))
            RaiseNullReferenceError();
        ScriptClass* tapClass = d::StickerTapClass();
        // Every button gets its own closure; a shared one would report the last button for every
        // tap.
        ScriptRef<d::StickerTap> tap = api::NewScriptObject<d::StickerTap>(tapClass);
        tap->button = button;
        tap->panel = ScriptRef<StickerPanel>(this);
        // The method is found by name and parameter count, so both must match what StickerTapClass
        // registers.
        control->get_onClick()->AddListener(api::EventCallback<>::Create(tap.Get(), api::FindOwnMethod(tapClass, "Invoke", 0)).Get());
    }
}

void StickerPanel::OnStickerTapped(OrvexEngine::GameObject* button)
{
    if (!IsAlive(button))
        RaiseNullReferenceError();
    // The message leaves through a MessagingBehaviour on the button's own object, so the prefab
    // must carry one.
    ScriptRef<MessagingBehaviour> element = button->GetComponent<MessagingBehaviour>();
    if (!IsAlive(element.Get()))
        RaiseNullReferenceError();
    // Falls back to the default set, so a tap handled before any Show still has a text to send.
    const AltStickerSetRecord set = stickerSet ? *stickerSet : AltStickerSetRecord::Default();
    ScriptRef<ScriptString> name = button->get_name();
    const std::string text = set.StickerText(name ? ScriptStringToUtf8(name.Get()) : std::string());
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
    // Detach hands the string's reference over to the array slot. Without it the temporary would
    // release the string at the end of this statement.
    args->At<ScriptObject*>(0) = ScriptRef<ScriptObject>(ScriptStringNew(text.c_str()).Get()).Detach();
    element->Send(GameLiterals::ThreeCardTable::kEvtSendSticker, args.Get());
    Hide();
}

OrvexEngine::Object* StickerPanel::FindSeatVisual(const std::string& name) const
{
    for (const StickerDefinition& entry : stickers)
    {
        if (!entry.name)
            RaiseNullReferenceError();
        // With the entries "smile", one without a name, then "wink", looking for "smile" returns
        // at once while "wink" raises on the second entry. A match without a visual returns null,
        // which the caller cannot tell from no match.
        if (*entry.name == name)
            return entry.seatVisual.Get();
    }
    return nullptr;
}

ScriptClass* StickerPanelClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "ThreeCard", "StickerPanel"))
        return existing;
    // Registers the closure class along with the panel, before any button needs it.
    stickerpanel2::StickerTapClass();
    const ScriptType component = ScriptTypeOf(api::ScriptClassOf<api::Component>());
    ScriptClass* klass = api::RegisterScriptClassOf<StickerPanel>(image, "ThreeCard", "StickerPanel", MessagingBehaviourClass());
    ScriptAddField(klass, "buttonParent", component, kScriptFieldPublic, ScriptFieldOffset(&StickerPanel::buttonParent));
    ScriptAddField(klass, "buttonPrefab", component, kScriptFieldPublic, ScriptFieldOffset(&StickerPanel::buttonPrefab));
    ScriptAddVoidMethod<StickerPanel, &StickerPanel::Show>(klass, "Show");
    ScriptAddVoidMethod<StickerPanel, &StickerPanel::Hide>(klass, "Hide");
    return klass;
}
} // namespace Game::ThreeCard
