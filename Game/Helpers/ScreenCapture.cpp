// The screen capture, PNG upload and PNG file of GameUtility.
#include "Game/Helpers/GameUtility.h"

#include "Game/Helpers/GameUtilityLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Web/WWW.h"
#include "ScriptApi/Web/WebForm.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Game
{
namespace screencapture
{
namespace lit = GameLiterals::GameCapture;
namespace api = OrvexEngine;

void LogPlain(const std::string& text)
{
    api::Debug::Log(ScriptStringNew(text.c_str()).Get());
}

void LogError(const std::string& text)
{
    api::Debug::LogError(ScriptStringNew(text.c_str()).Get());
}

// A 100.7 by 50.2 rectangle at the origin reads "(x:0.00, y:0.00, width:100.70, height:50.20)";
// snprintf cuts a text that would not fit the buffer.
std::string RectText(float x, float y, float width, float height)
{
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", x, y, width, height);
    return buffer;
}

ScriptRef<ScriptArray> PngBytes(api::Texture2D* texture)
{
    return texture->EncodeToPNG();
}

// The capture step of a capture and upload: it reports the capture to the caller at once and
// starts the upload on the owner without waiting for it.
std::function<void(api::Texture2D*)> CaptureStep(ScriptRef<api::MonoBehaviour> owner, std::string name, std::string address,
                                                 std::function<void(bool)> callback)
{
    // Everything is captured by value because the step runs long after CaptureStep has returned.
    // The callback must be callable: it is called here without the check that UploadPngForm makes.
    return [owner, name, address, callback](api::Texture2D* texture) {
        if (texture == nullptr)
        {
            callback(false);
            return;
        }
        LogPlain(lit::kCaptureUploadOkLog);
        // This runs inside the try block of CaptureScreenRect. If the callback throws here, no
        // upload starts and the step is called again with a null texture, so the callback then
        // hears false as well.
        callback(true);
        // The upload gets a null callback, so its outcome reaches the log only. The new ScriptRef
        // keeps hold of the texture for the upload routine after the capture routine has ended.
        if (api::Object::op_Implicit(owner.Get()))
            owner->StartCoroutine(GameUtility::UploadPngForm(ScriptRef<api::Texture2D>(texture), name, address, nullptr));
    };
}
} // namespace screencapture

// The callback receives a bare pointer whose reference belongs to this routine; a callback that
// needs the picture later must take its own ScriptRef during the call.
ScriptCoroutine GameUtility::CaptureScreenRect(std::function<void(OrvexEngine::Texture2D*)> callback, float x, float y, float width, float height)
{
    namespace api = OrvexEngine;
    co_yield NewWaitForSeconds(1.0f);
    // The pixels are read from the screen, so the read has to come after the frame has been drawn.
    co_yield NewWaitForEndOfFrame();
    ScriptRef<api::Texture2D> texture;
    try
    {
        // The casts drop the fraction: 100.7 by 50.2 makes a 100 by 50 texture, and a width of 0.5
        // becomes 0, which ends in the handler below. ReadPixels still gets the rectangle uncut.
        texture = api::Texture2D::New(int32_t(width), int32_t(height), api::RGB24, false);
        screencapture::LogPlain(GameLiterals::GameCapture::kCaptureLog + screencapture::RectText(x, y, width, height));
        texture->ReadPixels(api::Rect(x, y, width, height), 0, 0);
        texture->Apply();
        callback(texture.Get());
    }
    catch (...)
    {
        // Whatever failed (a script error, one that carries no exception object, a C++ failure),
        // the callback's own handling of the picture included, the capture ends as no picture:
        // its text is logged and the caller hears none.
        screencapture::LogError(GameLiterals::GameCapture::kCaptureErrorLog + CurrentFailureMessage());
        callback(nullptr);
    }
}

// The parameters are taken by value since the routine outlives the call that creates it;
// references to a caller's temporaries would dangle after the first suspension.
ScriptCoroutine GameUtility::UploadPngForm(ScriptRef<OrvexEngine::Texture2D> texture, std::string name, std::string address,
                                           std::function<void(bool)> callback)
{
    namespace api = OrvexEngine;
    namespace lit = GameLiterals::GameCapture;
    // The picture is encoded before the first yield, so later changes to the texture do not affect
    // what is sent.
    ScriptRef<ScriptArray> png = screencapture::PngBytes(texture.Get());
    ScriptRef<api::WebForm> form = api::WebForm::New();
    screencapture::LogPlain(lit::kUploadStartLog + address);
    form->AddField(ScriptStringNew(lit::kUploadFrameField).Get(), ScriptStringNew(std::to_string(api::Time::get_frameCount()).c_str()).Get());
    form->AddBinary(ScriptStringNew(lit::kUploadImageField).Get(), png.Get(), ScriptStringNew((name + lit::kPngExtension).c_str()).Get(),
                    ScriptStringNew(lit::kPngMediaType).Get());
    ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(address.c_str()).Get(), form.Get());
    // The routine is suspended on the request here, and the error and text below are read only
    // after it resumes.
    co_yield ScriptRef<ScriptObject>(request.Get());
    ScriptRef<ScriptString> error = request->get_error();
    // A null error string and an empty one both mean success.
    if (!error || error->m_Length == 0)
    {
        if (callback)
            callback(true);
        ScriptRef<ScriptString> text = request->get_text();
        screencapture::LogPlain(lit::kUploadDoneLog + (text ? ScriptStringToUtf8(text.Get()) : std::string()));
    }
    else
    {
        screencapture::LogError(lit::kUploadErrorLog + ScriptStringToUtf8(error.Get()));
        if (callback)
            callback(false);
    }
    // The request is not released here: it goes with this routine's last reference to it.
}

// Ends when the capture has ended, not the upload, which runs as a separate routine on the same
// owner. Whoever waits for this routine therefore knows nothing yet about the upload. The owner
// must not be null, as it is used at once.
ScriptCoroutine GameUtility::CaptureAndUploadPng(ScriptRef<OrvexEngine::MonoBehaviour> owner, std::string name, std::string address,
                                                 std::function<void(bool)> callback, float x, float y, float width, float height)
{
    namespace api = OrvexEngine;
    screencapture::LogPlain(GameLiterals::GameCapture::kCaptureUploadStartLog);
    std::function<void(api::Texture2D*)> captured = screencapture::CaptureStep(owner, name, address, callback);
    ScriptRef<api::Coroutine> capture = owner->StartCoroutine(CaptureScreenRect(captured, x, y, width, height));
    co_yield ScriptRef<ScriptObject>(capture.Get());
}

void GameUtility::SavePngToDataFolder(OrvexEngine::Texture2D* texture, const std::string& name)
{
    namespace lit = GameLiterals::GameCapture;
    const std::string path = ScriptStringToUtf8(OrvexEngine::Application::get_persistentDataPath().Get()) + GameLiterals::GameUtility::kPathSeparator
                             + name + lit::kPngExtension;
    // Encoding comes before the file is opened, so a failure while encoding leaves an earlier file
    // of that name untouched.
    ScriptRef<ScriptArray> png = screencapture::PngBytes(texture);
    // Mode "wb" empties an existing file, so a shorter picture leaves no tail of a longer one.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const size_t size = png ? ScriptArrayLength(png.Get()) : 0;
    bool written = file != nullptr && (size == 0 || std::fwrite(png->Elements(), 1, size, file) == size);
    // The error number is kept before fclose, which may change errno.
    int error = errno;
    // Buffered bytes may reach the disk only in fclose, so its failure counts as a failed write
    // too. The file is closed whether or not fwrite succeeded, and an earlier write error keeps
    // its own number.
    if (file != nullptr && std::fclose(file) != 0 && written)
        written = false, error = errno;
    if (!written)
        RaiseInvalidOperationError("Could not write " + path + ": " + std::strerror(error));
    screencapture::LogPlain(lit::kPngSavedLog + path);
}
} // namespace Game
