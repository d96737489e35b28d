// AvatarScreen: the view of the avatar panel (panel 6). Opened with a list of ready-made avatars
// ("id,picture address" entries between '#'), it lays them out as choices (columns across, rows
// down) and downloads each picture; the player confirms a choice, or picks a photo from the
// library and uploads it. The web service's answer decides whether the new picture replaces the
// header's avatar. The player's name and the session values go into the request addresses
// percent-encoded, the photo's file name is the name without path characters, and no log line
// holds the login credential. Main thread.
#pragma once

#include "Game/UIFramework/Core/UIPanel.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Rendering/Texture.h"

#include <string>

namespace OrvexEngine
{
struct Texture2D;
namespace UI
{
struct RawImage;
}
} // namespace OrvexEngine

namespace Game
{
struct ImagePickerBridge;

inline constexpr int32_t kAvatarPanelId = 6;

struct AvatarItem : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::RawImage> image;
    std::string avatarId;
};

struct AvatarScreen : ViewBehaviour
{
    // ---- Fields, in declaration order (the scene sets the references) ----
    ScriptRef<OrvexEngine::GameObject> itemTemplate;
    ScriptRef<OrvexEngine::GameObject> itemContainer;
    ScriptRef<OrvexEngine::UI::RawImage> previewImage;
    ScriptRef<ImagePickerBridge> imagePicker;
    ScriptRef<OrvexEngine::Texture2D> pickedTexture;
    int32_t columns = 5;
    bool photoChosen = false;

    // The panel's opening hook: lists the choices of the parameter (a text, or nothing).
    void OnShow(ScriptObject* parameter);
    // Engine messages: enabling listens to the picker, disabling stops.
    void OnEnable() { SubscribePicker(); }
    void OnDisable() { UnsubscribePicker(); }
    void SubscribePicker();
    void UnsubscribePicker();

    // ---- Buttons (each plays the click first) ----
    void OnPickPhotoClicked();
    void OnUploadPhotoClicked();
    void OnConfirmClicked();
    void OnCloseClicked();

    // The picker's result: the picked file's path and its picture (null when it did not load).
    void OnImagePicked(const std::string& path, OrvexEngine::Texture2D* texture);
    void LoadImage(const std::string& path);
    ScriptCoroutine LoadImageInto(std::string path, ScriptRef<OrvexEngine::UI::RawImage> target);
    ScriptCoroutine LoadPhoto(std::string path);
    ScriptCoroutine SelectAvatar(ScriptRef<OrvexEngine::Texture> texture, std::string avatarId);
    ScriptCoroutine UploadPhoto();

    // The address of an avatar request: the service's base, the path, then the player's name,
    // the session value and the credential, each percent-encoded after its query text.
    static std::string RequestAddress(const std::string& path);
    // The same without the credential, for the log.
    static std::string AddressForLog(const std::string& path);
    // The photo's file name: the player's name without path characters, then the suffix.
    static std::string PhotoFileName(const std::string& playerName);
    // The avatar list of the pictures a folder holds: each PNG file's name without ".png" as the
    // choice's id and its file address as the picture, in the order of the names. "" for a
    // folder that holds none or does not exist.
    static std::string FolderChoices(const std::string& folder);

private:
    // The picker's path, loaded into a picture for OnImagePicked.
    ScriptCoroutine LoadPicked(std::string path);
};

ScriptClass* AvatarItemClass();
ScriptClass* AvatarScreenClass();
} // namespace Game
