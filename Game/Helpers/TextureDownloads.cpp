// The game's picture downloads (GameUtility): one routine under three receivers.
#include "Game/Helpers/GameUtility.h"

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Web/WWW.h"
#include "UI/Graphics/Image.h"

namespace Game
{
namespace texturedownloads
{
// Waits for one web request and hands its texture to the receiver, then disposes the request and
// unloads unused assets. The three GameUtility methods below differ only in the receiver they pass
// in: the caller's callback itself, one that sets an image, or one that pairs the texture with an
// index. Both parameters are taken by value because they must live in the coroutine's frame across
// the yield.
ScriptCoroutine Download(std::string url, std::function<void(OrvexEngine::Texture2D*)> deliver)
{
    ScriptRef<OrvexEngine::WWW> request = OrvexEngine::WWW::New(ScriptStringNew(url.c_str()).Get());
    co_yield ScriptRef<ScriptObject>(request.Get());
    ScriptRef<ScriptString> error = request->get_error();
    // A null or empty error counts as success. On any other the receiver is not called, so the
    // caller gets no sign of the failure.
    if (!error || error->m_Length == 0)
    {
        ScriptRef<OrvexEngine::Texture2D> texture = request->get_texture();
        deliver(texture.Get());
    }
    // Released on success and failure alike; the unload then finds what the request held.
    request->Dispose();
    OrvexEngine::Resources::UnloadUnusedAssets();
}
} // namespace texturedownloads

ScriptCoroutine GameUtility::DownloadTexture(std::string url, std::function<void(OrvexEngine::Texture2D*)> callback)
{
    return texturedownloads::Download(std::move(url), std::move(callback));
}

ScriptCoroutine GameUtility::DownloadTextureToImage(std::string url, ScriptRef<OrvexEngine::UI::RawImage> image)
{
    return texturedownloads::Download(std::move(url), [image](OrvexEngine::Texture2D* texture) {
        // The image can be destroyed while the download runs, so it is tested on delivery.
        if (OrvexEngine::Object::op_Implicit(image.Get()))
            image->set_texture(texture);
    });
}

ScriptCoroutine GameUtility::DownloadIndexedTexture(std::string url, int32_t index, std::function<void(const IndexedTexture&)> callback)
{
    return texturedownloads::Download(std::move(url), [index, callback = std::move(callback)](OrvexEngine::Texture2D* texture) {
        IndexedTexture delivered;
        delivered.index = index;
        delivered.texture = ScriptRef<OrvexEngine::Texture2D>(texture);
        callback(delivered);
    });
}
} // namespace Game
