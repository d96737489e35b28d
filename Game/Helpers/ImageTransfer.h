// ImageTransfer and ImageLoader: pictures between the game and web servers. ImageTransfer's
// coroutines download a picture into a texture, capture a rectangle of the screen, upload a texture
// as a PNG form post and capture-then-upload; they stand on GameUtility's download, capture and
// upload and differ where a caller must hear of a failure: a failed download calls back with none,
// a capture callback that raises is called again with none, and a capture-then-upload reports the
// upload's outcome. ImageLoader starts a download on a behaviour and puts the picture into an image
// component, showing a placeholder meanwhile and on failure. Main thread; a coroutine stops with the
// behaviour it runs on and then calls nothing.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <functional>
#include <string>

namespace OrvexEngine
{
struct Coroutine;
struct MonoBehaviour;
struct Sprite;
struct Texture;
struct Texture2D;
namespace UI
{
struct Image;
struct RawImage;
} // namespace UI
} // namespace OrvexEngine

namespace Game
{
struct ImageTransfer
{
    using TextureCallback = std::function<void(OrvexEngine::Texture2D*)>;
    using DoneCallback = std::function<void(bool)>;

    // A GET of the address; the callback (when set) gets a new texture of the downloaded picture,
    // or none when the request reported an error. Called once either way.
    static ScriptCoroutine LoadTexture(std::string address, TextureCallback callback);
    // After 1 s and the end of that frame, the rectangle (screen pixels, sizes truncated) as a new
    // RGB texture to the callback (when set). An error while capturing, or one the callback raises
    // with the texture, is logged and the callback then gets none.
    static ScriptCoroutine CaptureScreen(TextureCallback callback, float x, float y, float width, float height);
    // The texture as PNG in a form post (the frame count and the picture, named name + the PNG
    // extension); the callback (when set) hears whether the post reported no error.
    static ScriptCoroutine UploadPng(ScriptRef<OrvexEngine::Texture2D> texture, std::string name, std::string address, DoneCallback callback);
    // The capture on the owner; a captured texture is then uploaded on the owner (not waited for)
    // and the callback (when set) hears the upload's outcome; a failed capture gives false.
    static ScriptCoroutine CaptureAndUpload(ScriptRef<OrvexEngine::MonoBehaviour> owner, float x, float y, float width, float height,
                                            std::string name, std::string address, DoneCallback callback);
};

struct ImageLoader
{
    // Each starts the download on the owner and returns its handle; none when the owner is gone.
    static ScriptRef<OrvexEngine::Coroutine> LoadTexture(OrvexEngine::MonoBehaviour* owner, const std::string& address,
                                                         ImageTransfer::TextureCallback callback);
    // The raw image shows the placeholder (when both exist), then the downloaded texture, or the
    // placeholder again when the download gave none; a raw image destroyed meanwhile is left alone.
    static ScriptRef<OrvexEngine::Coroutine> LoadIntoRawImage(OrvexEngine::MonoBehaviour* owner, const std::string& address,
                                                              OrvexEngine::UI::RawImage* image, OrvexEngine::Texture* placeholder);
    // As LoadIntoRawImage for an image's sprite: a downloaded texture becomes a sprite of the whole
    // texture, pivot in its middle, 100 pixels per unit.
    static ScriptRef<OrvexEngine::Coroutine> LoadIntoImage(OrvexEngine::MonoBehaviour* owner, const std::string& address,
                                                           OrvexEngine::UI::Image* image, OrvexEngine::Sprite* placeholder);
};
} // namespace Game
