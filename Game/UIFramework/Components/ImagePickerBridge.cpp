/*
 * Lets the player choose a picture and puts it on a renderer as its main texture. The loader
 * subscribes to the bridge in Start and opens the picker through it in OnChoose. The answer
 * returns as a script message to the bridge, which passes the path or the error text to its
 * callback lists; the loader then reads the file in a coroutine. Where no native picker is
 * available, a fallback reports the failure by the same kind of message. The lists are replaced as
 * whole copies, so changing them and calling them may overlap.
 */
#include "Game/UIFramework/Components/ImagePickerBridge.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Web/WWW.h"

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

// ---- PickCallbackList ----------------------------------------------------------------------------
void PickCallbackList::Add(PickCallback callback)
{
    std::shared_ptr<const List> current = std::atomic_load(&m_List);
    // A published list is never changed: each pass copies it, adds to the copy and swaps the copy
    // in if the stored list is still the one copied. On failure the exchange loads the list now
    // stored into current, so the next pass starts from that and loses no other thread's change.
    for (;;)
    {
        auto next = std::make_shared<List>(*current);
        // Copied, not moved, because a failed exchange needs the callback again.
        next->push_back(callback);
        if (std::atomic_compare_exchange_weak(&m_List, &current, std::shared_ptr<const List>(std::move(next))))
            return;
    }
}

void PickCallbackList::Remove(const void* target, const void* method)
{
    std::shared_ptr<const List> current = std::atomic_load(&m_List);
    for (;;)
    {
        // Searches from the end, so of several equal entries the latest goes and only that one.
        // The search is repeated on each pass because the list may have changed in between.
        auto found = std::find_if(current->rbegin(), current->rend(), [&](const PickCallback& c) { return c.target == target && c.method == method; });
        if (found == current->rend())
            return;
        auto next = std::make_shared<List>(*current);
        // Turns the reverse position into a forward index: in a list of four with the match at
        // index 2, the distance to rend is 3, and less one that is 2.
        next->erase(next->begin() + (std::distance(found, current->rend()) - 1));
        if (std::atomic_compare_exchange_weak(&m_List, &current, std::shared_ptr<const List>(std::move(next))))
            return;
    }
}

bool PickCallbackList::Empty() const
{
    // The list is read without a null check, here and in the other methods, so m_List must point
    // to a list even when it has no callbacks.
    return std::atomic_load(&m_List)->empty();
}

size_t PickCallbackList::Count() const
{
    return std::atomic_load(&m_List)->size();
}

void PickCallbackList::Invoke(const std::string& text) const
{
    // Holding the snapshot keeps this list alive while callbacks add or remove entries. Such
    // changes count from the next call on, so a callback removed meanwhile may still run once.
    const std::shared_ptr<const List> snapshot = std::atomic_load(&m_List);
    for (const PickCallback& callback : *snapshot)
        if (callback.call)
            callback.call(text);
}

// ---- Pickers -------------------------------------------------------------------------------------
void NativeImagePicker::Show(const std::string& title, const std::string& outputName, int32_t maxSize)
{
    // The pointers are valid only as long as the caller's strings, so the native side has to copy
    // what it keeps past the call.
    m_Entry(title.c_str(), outputName.c_str(), maxSize);
}

void FallbackImagePicker::Show(const std::string&, const std::string&, int32_t)
{
    api::Debug::LogError(ScriptStringNew(lit::kPickerFallbackMessage).Get());
    ScriptRef<api::GameObject> bridge = api::GameObject::Find(ScriptStringNew(lit::kPickerBridgeObject).Get());
    // Without the bridge object nobody can be told, and the log line above is all that remains.
    if (!api::Object::op_Implicit(bridge.Get()))
        return;
    bridge->SendMessage(ScriptStringNew(lit::kPickerFailedMethod).Get(), ScriptStringNew(lit::kPickerFallbackMessage).Get());
}

std::unique_ptr<ImagePickerInterface> CreateImagePicker()
{
    auto entry = reinterpret_cast<NativeImagePicker::Entry>(const_cast<void*>(ScriptResolveInternalCall(lit::kPickerCall)));
    auto available = reinterpret_cast<int32_t (*)()>(const_cast<void*>(ScriptResolveInternalCall(lit::kPickerAvailableCall)));
    // Both calls must resolve before the second is made, and it must answer non-zero. Otherwise
    // the fallback is returned, so the result is never null.
    if (entry != nullptr && available != nullptr && available() != 0)
        return std::make_unique<NativeImagePicker>(entry);
    return std::make_unique<FallbackImagePicker>();
}

// ---- ImagePickerBridge ---------------------------------------------------------------------------
void ImagePickerBridge::Construct()
{
    // Registered as the script constructor, so the picker exists before Show, which uses it
    // unchecked.
    picker = CreateImagePicker();
}

void ImagePickerBridge::Show(const std::string& title, const std::string& outputName, int32_t maxSize)
{
    picker->Show(title, outputName, maxSize);
}

void ImagePickerBridge::OnPicked(ScriptString* path)
{
    // A null path reaches the callbacks as an empty string, not as a missing call.
    if (!picked.Empty())
        picked.Invoke(path != nullptr ? ScriptStringToUtf8(path) : std::string());
}

void ImagePickerBridge::OnFailed(ScriptString* message)
{
    if (!failed.Empty())
        failed.Invoke(message != nullptr ? ScriptStringToUtf8(message) : std::string());
}

// ---- PickedImageLoader ---------------------------------------------------------------------------
void PickedImageLoader::Start()
{
    if (!api::Object::op_Implicit(bridge.Get()))
        RaiseNullReferenceError();
    // Only the address of this byte matters, as the method half of the pair that Remove compares;
    // being static, it is the same for every loader.
    static const char kPickedMethod = 0; // the loader's one callback, known by its target
    // The callback holds its own reference, so the script object stays valid memory while it is in
    // the list. The check inside skips a loader the engine has already destroyed.
    ScriptRef<PickedImageLoader> self(this);
    bridge->picked.Add({ this, &kPickedMethod, [self](const std::string& path) {
                            if (api::Object::op_Implicit(self.Get()))
                                self->OnImagePicked(path);
                        } });
}

void PickedImageLoader::OnChoose()
{
    if (!api::Object::op_Implicit(bridge.Get()))
        RaiseNullReferenceError();
    bridge->Show(lit::kPickedImageTitle, lit::kPickedImageFileName, lit::kPickedImageMaxSize);
}

void PickedImageLoader::OnImagePicked(const std::string& path)
{
    StartCoroutine(Load(FileAddressOf(path), targetRenderer));
}

// Percent-encodes a path byte by byte, keeping slashes. A space becomes %20, and an é in UTF-8
// becomes %C3%A9. The percent sign, question mark and number sign are encoded too, or they would
// be read as an escape, a query or a fragment.
std::string PickedImageLoader::FileAddressOf(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = lit::kPickedImageScheme;
    // Unsigned on purpose: bytes above 127 could be negative as plain char, and the shift below
    // would then give a negative index.
    for (const unsigned char c : path)
    {
        if (c > 32 && c < 127 && c != '%' && c != '?' && c != '#')
            url += static_cast<char>(c);
        else
        {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

// Both parameters are taken by value because the coroutine outlives the call that started it, and
// the address passed in is a temporary.
ScriptCoroutine PickedImageLoader::Load(std::string url, ScriptRef<api::Renderer> renderer)
{
    ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(url.c_str()).Get());
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    // A failed read gives no texture (the engine's texture of a failed request is its
    // placeholder, which is no picture of the player's).
    ScriptRef<api::Texture2D> texture;
    if (ScriptRef<ScriptString> error = request->get_error(); !error || error->m_Length == 0)
        texture = request->get_texture();
    if (!texture)
        api::Debug::LogError(ScriptStringNew((std::string(lit::kPickedImageLoadFailed) + url).c_str()).Get());
    // Checked after the wait, as the renderer may have been destroyed while the file was loading.
    if (!api::Object::op_Implicit(renderer.Get()))
        RaiseNullReferenceError();
    // Also runs after a failed load: the null texture then replaces the picture shown before.
    renderer->get_material()->set_mainTexture(texture.Get());
}

// ---- ConstantRotator -----------------------------------------------------------------------------
void ConstantRotator::Update()
{
    // The three fields are rates per second, so the turn does not depend on the frame rate: 90 at
    // a frame of 0.02 seconds turns by 1.8, about the object's own axes.
    const float dt = api::Time::get_deltaTime();
    get_transform()->Rotate(api::Vector3{ x * dt, y * dt, z * dt }, api::Self);
}

void RegisterImagePickerClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A second call finds the first class and leaves, so nothing is registered twice.
    if (ScriptClassFromName(image, "", "ImagePickerBridge") != nullptr)
        return;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    ScriptClass* bridge = api::RegisterScriptClassOf<ImagePickerBridge>(image, "", "ImagePickerBridge", behaviour);
    ScriptAddVoidMethod<ImagePickerBridge, &ImagePickerBridge::Construct>(bridge, ".ctor");
    // Messages find their method by name, so these must be the names the pickers send; the
    // fallback uses the second one.
    api::AddScriptMethod<&ImagePickerBridge::OnPicked>(bridge, lit::kPickerPickedMethod);
    api::AddScriptMethod<&ImagePickerBridge::OnFailed>(bridge, lit::kPickerFailedMethod);

    ScriptClass* loader = api::RegisterScriptClassOf<PickedImageLoader>(image, "", "PickedImageLoader", behaviour);
    // The field's type is the bridge class, so that has to be registered before the loader.
    ScriptAddField(loader, "bridge", ScriptTypeOf(bridge), kScriptFieldPublic, ScriptFieldOffset(&PickedImageLoader::bridge));
    ScriptAddField(loader, "targetRenderer", ScriptTypeOf(api::ScriptClassOf<api::Renderer>()), kScriptFieldPublic,
                   ScriptFieldOffset(&PickedImageLoader::targetRenderer));
    ScriptAddVoidMethod<PickedImageLoader, &PickedImageLoader::Start>(loader, "Start");
    ScriptAddVoidMethod<PickedImageLoader, &PickedImageLoader::OnChoose>(loader, "OnChoose");

    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* rotator = api::RegisterScriptClassOf<ConstantRotator>(image, "", "ConstantRotator", behaviour);
    ScriptAddField(rotator, "x", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&ConstantRotator::x));
    ScriptAddField(rotator, "y", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&ConstantRotator::y));
    ScriptAddField(rotator, "z", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&ConstantRotator::z));
    ScriptAddVoidMethod<ConstantRotator, &ConstantRotator::Update>(rotator, "Update");
}
} // namespace Game
