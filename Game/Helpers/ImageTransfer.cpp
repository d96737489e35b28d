// The picture transfers over GameUtility's download, capture and upload, and the image loader.
#include "Game/Helpers/ImageTransfer.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/GameUtilityLiterals.h"
#include "Game/Network/GameErrors.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"

#include <memory>
#include <utility>

namespace Game
{
namespace imagetransfer
{
namespace api = OrvexEngine;

// False for a null pointer and also for an object already destroyed while a reference still holds
// it, which a plain null check would let through.
bool Alive(const api::Object* object)
{
    return api::Object::op_Implicit(object);
}

// Inside a catch: the caught failure's message after the capture's error line, whatever was
// thrown.
void LogCaughtFailure()
{
    api::Debug::LogError(ScriptStringNew((GameLiterals::GameCapture::kCaptureErrorLog + CurrentFailureMessage()).c_str()).Get());
}

// Wraps a routine as an object that a coroutine can yield; the yielding coroutine goes on only
// when the nested one has finished.
ScriptRef<ScriptObject> Nested(ScriptCoroutine routine)
{
    return ScriptRef<ScriptObject>(std::move(routine).ToEnumerator().Get());
}
} // namespace imagetransfer

ScriptCoroutine ImageTransfer::LoadTexture(std::string address, TextureCallback callback)
{
    // GameUtility's download delivers only a picture; whether it did tells a failure apart.
    auto delivered = std::make_shared<bool>(false);
    // The flag is shared because the lambda is handed on to the download, while this coroutine
    // reads the flag afterwards. It is set before the callback runs, so a picture counts as
    // delivered whatever the callback does with it. The callback is copied, not moved, as it is
    // needed again below.
    TextureCallback deliver = [delivered, callback](OrvexEngine::Texture2D* texture) {
        *delivered = true;
        if (callback)
            callback(texture);
    };
    co_yield imagetransfer::Nested(GameUtility::DownloadTexture(std::move(address), std::move(deliver)));
    // Reached only when the download has ended. The flag keeps the calls to one: a delivered
    // picture has already been reported, and only a failed download still has to be.
    if (!*delivered && callback)
        callback(nullptr);
}

ScriptCoroutine ImageTransfer::CaptureScreen(TextureCallback callback, float x, float y, float width, float height)
{
    TextureCallback guarded = [callback = std::move(callback)](OrvexEngine::Texture2D* texture) {
        if (!callback)
            return;
        // A failed capture is passed on without a log line here, because the capture has already
        // written its own; another would report the same failure twice.
        if (texture == nullptr)
        {
            callback(nullptr);
            return;
        }
        try
        {
            callback(texture);
        }
        catch (...)
        {
            imagetransfer::LogCaughtFailure();
            // This second call runs outside the try, so a callback has to accept none without
            // raising.
            callback(nullptr);
        }
    };
    co_yield imagetransfer::Nested(GameUtility::CaptureScreenRect(std::move(guarded), x, y, width, height));
}

ScriptCoroutine ImageTransfer::UploadPng(ScriptRef<OrvexEngine::Texture2D> texture, std::string name, std::string address, DoneCallback callback)
{
    // Not a coroutine itself: it hands back GameUtility's routine, which the caller starts or
    // yields.
    return GameUtility::UploadPngForm(std::move(texture), std::move(name), std::move(address), std::move(callback));
}

ScriptCoroutine ImageTransfer::CaptureAndUpload(ScriptRef<OrvexEngine::MonoBehaviour> owner, float x, float y, float width, float height,
                                                std::string name, std::string address, DoneCallback callback)
{
    // With the owner gone there is nothing to run on, and the callback is not called at all, not
    // even with false.
    if (!imagetransfer::Alive(owner.Get()))
        co_return;
    // Everything is captured by value, since the lambda runs after the capture's wait. If starting
    // the upload raises, CaptureScreen's guard logs it and calls this again with none, so the
    // callback then hears false.
    TextureCallback captured = [owner, name, address, callback](OrvexEngine::Texture2D* texture) {
        if (texture == nullptr)
        {
            if (callback)
                callback(false);
            return;
        }
        // Checked again because the owner may have gone during the capture. The upload is started
        // as a coroutine of its own, since a plain callback cannot wait, and its reference keeps
        // the texture until the picture is sent.
        if (imagetransfer::Alive(owner.Get()))
            owner->StartCoroutine(UploadPng(ScriptRef<OrvexEngine::Texture2D>(texture), name, address, callback));
    };
    ScriptRef<OrvexEngine::Coroutine> capture = owner->StartCoroutine(CaptureScreen(std::move(captured), x, y, width, height));
    // Waits for the capture only; the upload may still be running when this coroutine ends.
    co_yield ScriptRef<ScriptObject>(capture.Get());
}

ScriptRef<OrvexEngine::Coroutine> ImageLoader::LoadTexture(OrvexEngine::MonoBehaviour* owner, const std::string& address,
                                                           ImageTransfer::TextureCallback callback)
{
    if (!imagetransfer::Alive(owner))
        return {};
    return owner->StartCoroutine(ImageTransfer::LoadTexture(address, std::move(callback)));
}

ScriptRef<OrvexEngine::Coroutine> ImageLoader::LoadIntoRawImage(OrvexEngine::MonoBehaviour* owner, const std::string& address,
                                                                OrvexEngine::UI::RawImage* image, OrvexEngine::Texture* placeholder)
{
    // Done before LoadTexture looks at the owner, so the placeholder shows even when no download
    // can start.
    if (imagetransfer::Alive(image) && imagetransfer::Alive(placeholder))
        image->set_texture(placeholder);
    // The references keep the script objects valid for the callback but do not stop the image from
    // being destroyed, hence the check inside.
    ScriptRef<OrvexEngine::UI::RawImage> target(image);
    ScriptRef<OrvexEngine::Texture> fallback(placeholder);
    return LoadTexture(owner, address, [target, fallback](OrvexEngine::Texture2D* texture) {
        // Without a placeholder, a failed download sets the image's texture to none.
        if (imagetransfer::Alive(target.Get()))
            target->set_texture(texture != nullptr ? static_cast<OrvexEngine::Texture*>(texture) : fallback.Get());
    });
}

ScriptRef<OrvexEngine::Coroutine> ImageLoader::LoadIntoImage(OrvexEngine::MonoBehaviour* owner, const std::string& address,
                                                             OrvexEngine::UI::Image* image, OrvexEngine::Sprite* placeholder)
{
    namespace api = OrvexEngine;
    if (imagetransfer::Alive(image) && imagetransfer::Alive(placeholder))
        image->set_sprite(placeholder);
    ScriptRef<api::UI::Image> target(image);
    ScriptRef<api::Sprite> fallback(placeholder);
    return LoadTexture(owner, address, [target, fallback](api::Texture2D* texture) {
        if (!imagetransfer::Alive(target.Get()))
            return;
        if (texture == nullptr)
        {
            target->set_sprite(fallback.Get());
            return;
        }
        // The rectangle covers the whole texture in pixels. At 100 pixels per unit a picture of
        // 200 by 100 makes a sprite of 2 by 1 units.
        const api::Rect whole(0.0f, 0.0f, float(texture->get_width()), float(texture->get_height()));
        target->set_sprite(api::Sprite::Create(texture, whole, api::Vector2(0.5f, 0.5f), 100.0f).Get());
    });
}
} // namespace Game
