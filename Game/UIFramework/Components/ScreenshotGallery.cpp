/*
 * Turns screen captures into sprites and keeps them as children of container, with one of them
 * shown large in preview. Capture starts CaptureScreen, which records the new sprite in captures
 * and hands it to AddScreenshot; that puts it on a spawned or reused item and wires the item's
 * selection to SetPreview. The captures list decides ownership: ReleaseCapture destroys a sprite
 * only if it is found there, so it must be recorded before it is added. Show and Hide share one
 * fill tween through Fill, and OnDestroy ends that tween and releases what is left.
 */
#include "Game/UIFramework/Components/ScreenshotGallery.h"

#include "Game/Components/SmallComponents.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Input.h"

#include <algorithm>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

// ---- ScreenshotGallery --------------------------------------------------------------------------------

void ScreenshotGallery::Capture() { StartCoroutine(CaptureScreen()); }

ScriptCoroutine ScreenshotGallery::CaptureScreen()
{
    // ReadPixels copies what has been drawn, so the frame must be finished first. Nothing is
    // allocated before this wait, so a coroutine stopped here leaves nothing to release.
    co_yield NewWaitForEndOfFrame();
    const int32_t width = api::Screen::get_width();
    const int32_t height = api::Screen::get_height();
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(width, height, api::RGBA32, true);
    texture->ReadPixels(api::Rect(0.0f, 0.0f, float(width), float(height)), 0, 0);
    texture->Apply();
    ScriptRef<api::Sprite> sprite = api::Sprite::Create(texture.Get(), api::Rect(0.0f, 0.0f, float(width), float(height)), api::Vector2(0.5f, 0.5f), 100.0f);
    // Recorded before AddScreenshot runs, because its refusal paths call ReleaseCapture, which
    // ignores a sprite that is not in the list.
    captures.push_back(sprite);
    AddScreenshot(sprite.Get());
}

// Membership in captures is the ownership test: a null sprite, or one that came from elsewhere
// through AddScreenshot, is left untouched.
void ScreenshotGallery::ReleaseCapture(api::Sprite* sprite)
{
    const auto owned = std::find_if(captures.begin(), captures.end(), [&](const ScriptRef<api::Sprite>& s) { return s.Get() == sprite; });
    if (sprite == nullptr || owned == captures.end())
        return;
    captures.erase(owned);
    // The preview may be showing this very sprite, so it is cleared before the sprite is
    // destroyed.
    if (IsAlive(preview.Get()) && preview->get_sprite().Get() == sprite)
        preview->set_sprite(nullptr);
    if (IsAlive(sprite))
    {
        // The texture is reached through the sprite, so it is fetched before the sprite is
        // destroyed.
        ScriptRef<api::Texture2D> texture = sprite->get_texture();
        api::Object::Destroy(sprite);
        if (IsAlive(texture.Get()))
            api::Object::Destroy(texture.Get());
    }
}

// Moves the background's fill from its present amount to end. The earlier tween is killed first,
// or two tweens would write the same fillAmount and pull it in different directions.
void ScreenshotGallery::Fill(float end)
{
    if (fillTween)
        fillTween->Kill();
    // The tween can outlive the gallery or its image, so both callbacks hold a reference and test
    // that each is alive on every call.
    ScriptRef<ScreenshotGallery> self(this);
    auto get = [self] { return IsAlive(self.Get()) && IsAlive(self->panelImage.Get()) ? self->panelImage->get_fillAmount() : 0.0f; };
    auto set = [self](float amount) {
        if (IsAlive(self.Get()) && IsAlive(self->panelImage.Get()))
            self->panelImage->set_fillAmount(amount);
    };
    fillTween = GameKits::TweenFloat(get, set, end, kScreenshotFillSeconds);
    fillTween->SetTarget(this);
}

void ScreenshotGallery::Show()
{
    if (!IsAlive(panelImage.Get()))
        return;
    panelImage->get_gameObject()->SetActive(true);
    Fill(1.0f);
    ShowLatest();
}

// The panel's object goes inactive at once, while the tween still takes the amount down to 0. A
// Show within that time fills up again from the amount reached.
void ScreenshotGallery::Hide()
{
    if (!IsAlive(panelImage.Get()))
        return;
    // The preview is left as it is: the next show brings it up to date.
    panelImage->get_gameObject()->SetActive(false);
    Fill(0.0f);
}

void ScreenshotGallery::ShowLatest()
{
    if (!IsAlive(container.Get()) || !IsAlive(preview.Get()))
        return;
    if (container->get_childCount() == 0)
    {
        preview->set_sprite(nullptr);
        return;
    }
    // Child 0 supplies the picture. If it has no live SelectableImageItem, the preview keeps what
    // it had.
    ScriptRef<SelectableImageItem> item = container->GetChild(0)->get_gameObject()->GetComponent<SelectableImageItem>();
    if (IsAlive(item.Get()))
        preview->set_sprite(item->GetSprite());
}

GameKits::SpawnPool* ScreenshotGallery::GetPool() { return GameKits::PoolRegistry::Get(poolName ? ScriptStringToUtf8(poolName.Get()) : std::string()); }

// Puts the sprite on an item. With maxItems 3, the first three calls spawn items; the fourth finds
// n = 3, takes child 2 and moves it to index 0.
void ScreenshotGallery::AddScreenshot(api::Sprite* sprite)
{
    if (!IsAlive(container.Get()) || maxItems <= 0)
    {
        // Nothing shows the capture: it would stay allocated for good.
        ReleaseCapture(sprite);
        return;
    }
    // Every child of container counts towards the limit, so it should hold nothing but thumbnails.
    const int32_t n = container->get_childCount();
    ScriptRef<api::Transform> item;
    if (n < maxItems)
        item = GetPool()->Spawn(itemPrefab.Get(), container.Get());
    else
    {
        // maxItems is at least 1 here and n is not below it, so n - 1 is a valid index.
        item = container->GetChild(n - 1);
        item->SetAsFirstSibling();
    }
    ScriptRef<SelectableImageItem> shown = IsAlive(item.Get()) ? item->get_gameObject()->GetComponent<SelectableImageItem>() : ScriptRef<SelectableImageItem>();
    if (!IsAlive(shown.Get()))
    {
        ReleaseCapture(sprite);
        return;
    }
    // A reused item's old capture is shown nowhere else once it is replaced.
    if (api::Sprite* old = shown->GetSprite(); old != nullptr && old != sprite)
        ReleaseCapture(old);
    shown->SetSprite(sprite);
    shown->SetToggleGroup(selectionGroup.Get());
    ScriptRef<ScreenshotGallery> self(this);
    // Assignment replaces the callback of a reused item, so it reports to the gallery once per
    // selection.
    shown->onSelected = [self](api::Sprite* chosen) {
        if (IsAlive(self.Get()))
            self->SetPreview(chosen);
    };
    item->SetParent(container.Get(), true);
    // Comes after SetParent, which keeps the world transform and may therefore alter the local
    // scale.
    item->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    // An item spawned from an inactive prefab would otherwise stay hidden.
    item->get_gameObject()->SetActive(true);
}

void ScreenshotGallery::SetPreview(api::Sprite* sprite)
{
    if (IsAlive(preview.Get()))
        preview->set_sprite(sprite);
}

void ScreenshotGallery::OnDestroy()
{
    if (fillTween)
        fillTween->Kill();
    fillTween = nullptr;
    // ReleaseCapture erases from captures, which would invalidate the iteration, so the loop walks
    // a copy.
    const std::vector<ScriptRef<api::Sprite>> left = captures;
    for (const ScriptRef<api::Sprite>& sprite : left)
        ReleaseCapture(sprite.Get());
}

void RegisterScreenshotGalleryClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The class itself marks the work as done, so repeated calls add no second set of fields and
    // methods.
    if (ScriptClassFromName(image, "", "ScreenshotGallery") != nullptr)
        return;
    const uint32_t pub = kScriptFieldPublic;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();

    ScriptClass* gallery = api::RegisterScriptClassOf<ScreenshotGallery>(image, "", "ScreenshotGallery", behaviour);
    ScriptAddField(gallery, "panelImage", ScriptTypeOf(api::ScriptClassOf<ui::Image>()), pub, ScriptFieldOffset(&ScreenshotGallery::panelImage));
    ScriptAddField(gallery, "container", ScriptTypeOf(api::ScriptClassOf<api::Transform>()), pub, ScriptFieldOffset(&ScreenshotGallery::container));
    ScriptAddField(gallery, "preview", ScriptTypeOf(api::ScriptClassOf<ui::Image>()), pub, ScriptFieldOffset(&ScreenshotGallery::preview));
    ScriptAddField(gallery, "maxItems", ScriptTypeOf(c.int32), pub, ScriptFieldOffset(&ScreenshotGallery::maxItems));
    ScriptAddField(gallery, "selectionGroup", ScriptTypeOf(api::ScriptClassOf<ui::ToggleGroup>()), pub, ScriptFieldOffset(&ScreenshotGallery::selectionGroup));
    ScriptAddField(gallery, "poolName", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&ScreenshotGallery::poolName));
    ScriptAddField(gallery, "itemPrefab", ScriptTypeOf(api::ScriptClassOf<api::Transform>()), pub, ScriptFieldOffset(&ScreenshotGallery::itemPrefab));
    ScriptAddVoidMethod<ScreenshotGallery, &ScreenshotGallery::Capture>(gallery, "Capture");
    ScriptAddVoidMethod<ScreenshotGallery, &ScreenshotGallery::Show>(gallery, "Show");
    ScriptAddVoidMethod<ScreenshotGallery, &ScreenshotGallery::Hide>(gallery, "Hide");
    ScriptAddVoidMethod<ScreenshotGallery, &ScreenshotGallery::ShowLatest>(gallery, "ShowLatest");
    ScriptAddVoidMethod<ScreenshotGallery, &ScreenshotGallery::OnDestroy>(gallery, "OnDestroy");
    api::AddScriptMethod<&ScreenshotGallery::AddScreenshot>(gallery, "AddScreenshot");
    api::AddScriptMethod<&ScreenshotGallery::SetPreview>(gallery, "SetPreview");
}
} // namespace Game
