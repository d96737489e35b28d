// The game's picture downloads (GameUtility): one routine under three receivers, which turns
// away an address no request could reach before it makes one.
#include "Game/Helpers/GameUtility.h"

#include "Game/Helpers/GameUtilityLiterals.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Web/WWW.h"
#include "UI/Graphics/Image.h"

#include <algorithm>
#include <cctype>

namespace Game
{
namespace texturedownloads
{
bool IsControl(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// The address as the log shows it: without its query (a session value may ride there) and
// with control characters made visible.
std::string AddressForLog(const std::string& url)
{
    std::string shown = url.substr(0, url.find('?'));
    for (char& c : shown)
        if (IsControl(c))
            c = '?';
    return shown;
}

ScriptCoroutine Download(std::string url, std::function<void(OrvexEngine::Texture2D*)> deliver, GameUtility::DownloadFailed failed)
{
    // A request of such an address reaches no server, yet it stayed open until frames released
    // it and whatever waited on its end waited with it: it fails here, before the first yield.
    if (std::optional<std::string> problem = GameUtility::PictureAddressProblem(url))
    {
        OrvexEngine::Debug::LogWarning(ScriptStringNew(problem->c_str()).Get());
        if (failed)
            failed(*problem);
        co_return;
    }
    ScriptRef<OrvexEngine::WWW> request = OrvexEngine::WWW::New(ScriptStringNew(url.c_str()).Get());
    co_yield ScriptRef<ScriptObject>(request.Get());
    ScriptRef<ScriptString> error = request->get_error();
    if (!error || error->m_Length == 0)
    {
        ScriptRef<OrvexEngine::Texture2D> texture = request->get_texture();
        deliver(texture.Get());
    }
    else if (failed)
        failed(ScriptStringToUtf8(error.Get()));
    // Released on success and failure alike; the unload then finds what the request held.
    request->Dispose();
    OrvexEngine::Resources::UnloadUnusedAssets();
}
} // namespace texturedownloads

std::optional<std::string> GameUtility::PictureAddressProblem(const std::string& url)
{
    namespace lit = GameLiterals::GameCapture;
    if (url.find_first_not_of(" \t\r\n") == std::string::npos)
        return std::string(lit::kDownloadNoAddress);
    // A scheme (a letter, then letters, digits, "+", "-" or "."), "://" and something after it.
    const size_t separator = url.find("://");
    bool schemeFits = separator != std::string::npos && separator > 0 && std::isalpha(static_cast<unsigned char>(url[0]));
    for (size_t i = 1; schemeFits && i < separator; ++i)
        schemeFits = std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' || url[i] == '.';
    const bool fits = schemeFits && separator + 3 < url.size() && std::none_of(url.begin(), url.end(), texturedownloads::IsControl);
    if (!fits)
        return lit::kDownloadMalformedAddress + std::string("\"") + texturedownloads::AddressForLog(url) + "\"";
    return std::nullopt;
}

ScriptCoroutine GameUtility::DownloadTexture(std::string url, std::function<void(OrvexEngine::Texture2D*)> callback, DownloadFailed failed)
{
    return texturedownloads::Download(std::move(url), std::move(callback), std::move(failed));
}

ScriptCoroutine GameUtility::DownloadTextureToImage(std::string url, ScriptRef<OrvexEngine::UI::RawImage> image)
{
    return texturedownloads::Download(std::move(url), [image](OrvexEngine::Texture2D* texture) {
        if (OrvexEngine::Object::op_Implicit(image.Get()))
            image->set_texture(texture);
    }, {});
}

ScriptCoroutine GameUtility::DownloadIndexedTexture(std::string url, int32_t index, std::function<void(const IndexedTexture&)> callback)
{
    return texturedownloads::Download(std::move(url), [index, callback = std::move(callback)](OrvexEngine::Texture2D* texture) {
        IndexedTexture delivered;
        delivered.index = index;
        delivered.texture = ScriptRef<OrvexEngine::Texture2D>(texture);
        callback(delivered);
    }, {});
}
} // namespace Game
