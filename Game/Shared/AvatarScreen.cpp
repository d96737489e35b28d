/*
 * Runs the avatar panel's list of choices and its photo upload against the web service, with each
 * transfer a coroutine that yields until its request is done. OnShow turns the list text into
 * copies of a template; a confirm then sends either the copies whose toggle is on or the picked
 * photo, depending on photoChosen. Photos reach pickedTexture through the picker or from a file
 * path, and UploadPhoto needs it set before it starts. Both service requests end in Finish, and
 * the header's image changes only when the answer holds the expected marker.
 */
#include "Game/Shared/AvatarScreen.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/ImagePickerBridge.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Core/PercentEncoding.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Web/WWW.h"
#include "ScriptApi/Web/WebForm.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"

#include <algorithm>
#include <filesystem>

namespace Game
{
namespace avatarscreen_detail
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::AvatarScreenTexts;

void Log(const std::string& text) { api::Debug::Log(ScriptStringNew(text.c_str()).Get()); }
void LogError(const std::string& text) { api::Debug::LogError(ScriptStringNew(text.c_str()).Get()); }

void Click() { SoundController::GetInstance()->PlaySound(lit::kClickSound, false, 0.0f); }

std::string LocalName() { return PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName(); }

// The address up to the credential's query text; the credential is added only for sending.
std::string AddressStem(const std::string& path)
{
    // Name and session value are encoded because they land inside a path and a query: a name such
    // as "a?b&c" would otherwise end the path early and add a parameter of its own. The base and
    // the path go in unchanged, so callers pass a path already fit for an address. The result
    // stops right after the credential's query text, which lets RequestAddress append the value
    // and AddressForLog leave it out.
    SessionManager* session = SessionManager::GetInstance();
    return session->GetUrl() + path + PercentEncode(LocalName()) + lit::kQuerySession + PercentEncode(session->GetSetting(lit::kSessionSetting)) +
           lit::kQueryCredential;
}

// Null and empty error texts both come back as "", so callers test for success with empty() alone.
// They read it before disposing of the request.
std::string ErrorOf(api::WWW* request)
{
    ScriptRef<ScriptString> error = request->get_error();
    return error && error->m_Length > 0 ? ScriptStringToUtf8(error.Get()) : std::string();
}

// A missing body becomes "", so callers can search and log the answer without a null check.
std::string TextOf(api::WWW* request)
{
    ScriptRef<ScriptString> text = request->get_text();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

// A whole picture: the image may have shown a part of an atlas before.
void Show(api::UI::RawImage* image, api::Texture* texture)
{
    // A coroutine may finish after its image was destroyed, so a dead target is passed over
    // quietly instead of raising an error.
    if (!IsAlive(image))
        return;
    image->set_texture(texture);
    image->set_uvRect(api::Rect(0.0f, 0.0f, 1.0f, 1.0f));
}

// An error text as the log may hold it: the credential, raw or encoded, taken out.
std::string WithoutCredential(std::string text)
{
    const std::string& credential = SessionManager::GetInstance()->GetLoginCredential();
    // Without this return the loop below would never end: an empty search text matches at the
    // current position, and erasing zero characters moves nothing on.
    if (credential.empty())
        return text;
    // The encoded form goes first because it can contain the raw one. A credential "a%" is encoded
    // as "a%25"; erasing the raw form first would leave "25" behind. Each search resumes where the
    // last match was cut out, so repeated occurrences go too.
    for (const std::string& form : { PercentEncode(credential), credential })
        for (size_t at = text.find(form); at != std::string::npos; at = text.find(form, at))
            text.erase(at, form.size());
    return text;
}
// A finished avatar request: the overlay hidden, the request released; false after logging its
// error, else true with its answer (logged).
bool Finish(api::WWW* request, std::string& answer)
{
    // Hidden before the outcome is looked at, so a failed request does not leave the overlay
    // covering the screen.
    UIManager::GetInstance()->HideLoading(false);
    // Error and text are copied out before Dispose releases the request. The answer is filled on
    // failure as well, but both callers return without using it then.
    const std::string error = ErrorOf(request);
    answer = TextOf(request);
    request->Dispose();
    if (!error.empty())
    {
        LogError(WithoutCredential(error));
        return false;
    }
    Log(lit::kAnswerLog + answer);
    return true;
}
} // namespace avatarscreen_detail

std::string AvatarScreen::RequestAddress(const std::string& path)
{
    return avatarscreen_detail::AddressStem(path) + PercentEncode(SessionManager::GetInstance()->GetLoginCredential());
}

std::string AvatarScreen::AddressForLog(const std::string& path) { return avatarscreen_detail::AddressStem(path); }

std::string AvatarScreen::PhotoFileName(const std::string& playerName)
{
    namespace lit = GameLiterals::AvatarScreenTexts;
    std::string name;
    // Separators, colons, quotes and control characters are dropped, and so are dots until a first
    // character has been kept: "../../etc/passwd" becomes "etcpasswd", while "a.b" keeps its dot.
    // The cast matters where char is signed, since the bytes of a non-ASCII UTF-8 name would be
    // negative there, compare below 0x20 and be lost.
    for (const char c : playerName)
        if (c != '/' && c != '\\' && c != ':' && c != '"' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && !(name.empty() && c == '.'))
            name += c;
    // Dots alone would still climb: a name of only dots (or nothing) becomes the fallback.
    if (name.find_first_not_of('.') == std::string::npos)
        name = lit::kPhotoFallbackName;
    return name + lit::kPhotoSuffix;
}

std::string AvatarScreen::FolderChoices(const std::string& folder)
{
    std::error_code failed;
    std::vector<std::filesystem::path> pictures;
    // The error_code overloads report through failed instead of throwing, so a folder that cannot
    // be opened ends the loop before its first pass and gives an empty list. The extension is
    // compared exactly, so "1.PNG" is not taken.
    for (std::filesystem::directory_iterator entry(folder, failed), end; !failed && entry != end; entry.increment(failed))
        if (entry->is_regular_file(failed) && entry->path().extension() == ".png")
            pictures.push_back(entry->path());
    // Names of one length sort as numbers do ("2" before "10" once both are padded alike); the
    // folder's own order is the file system's.
    std::sort(pictures.begin(), pictures.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
        const std::string x = a.stem().string(), y = b.stem().string();
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    std::string list;
    for (const std::filesystem::path& picture : pictures)
    {
        // The list's own separators cannot be part of an id or an address.
        const std::string id = picture.stem().string(), address = PickedImageLoader::FileAddressOf(picture.string());
        if (id.find_first_of("#,") != std::string::npos || address.find_first_of("#,") != std::string::npos)
            continue;
        // The same "id,address#" form that OnShow splits, including the closing '#' that it
        // strips.
        list += id + "," + address + "#";
    }
    return list;
}

// Preview and old choices are handled before the parameter is looked at, so opening with null or
// blank text still shows the header's avatar above an empty list. The text must be a script
// string; the picture downloads go on after this method has returned.
void AvatarScreen::OnShow(ScriptObject* parameter)
{
    namespace d = avatarscreen_detail;
    namespace api = OrvexEngine;
    ViewBehaviour::OnShow(parameter);
    if (IsAlive(previewImage.Get()))
    {
        ScriptRef<api::UI::RawImage> header = UIManager::GetInstance()->avatarImage;
        // With no live header image the preview is cleared, so it does not keep a picture from an
        // earlier opening.
        previewImage->set_texture(IsAlive(header.Get()) ? header->get_texture().Get() : nullptr);
        // The header's picture may be a part of its texture (the content's avatars share an atlas).
        if (IsAlive(header.Get()))
            previewImage->set_uvRect(header->get_uvRect());
    }
    ResourceUtil::DestroyChildren(itemContainer.Get());
    if (parameter == nullptr)
        return;
    // The cast further down is unchecked, so the exact class is compared first and another object
    // type raises the engine's cast error.
    if (parameter->m_Class != ScriptGetCorlibClasses().string)
        RaiseInvalidCastError("Specified cast is not valid.");
    std::string list = TrimBlanks(ScriptStringToUtf8(static_cast<ScriptString*>(parameter)));
    if (list.empty())
        return;
    // The closing '#' ends the last entry and does not start another. Left in place, it could
    // yield an empty entry, which has no address and would raise the index error below.
    if (list.back() == '#')
        list.pop_back();
    const std::vector<std::string> entries = SplitFields(list, '#');
    // A screen without its template or container cannot list: the engine's null-reference error.
    if (!IsAlive(itemTemplate.Get()) || !IsAlive(itemContainer.Get()))
        RaiseNullReferenceError();
    // A columns value of zero would divide by zero in the placing below, so anything under one
    // counts as a single column.
    const int32_t across = std::max(1, columns);
    for (size_t index = 0; index < entries.size(); ++index)
    {
        const int32_t i = int32_t(index);
        const std::vector<std::string> parts = SplitFields(entries[index], ',');
        ScriptRef<api::GameObject> copy = ResourceUtil::InstantiateUnder(itemTemplate->get_transform().Get(), itemTemplate.Get());
        ScriptRef<AvatarItem> item = copy->GetComponent<AvatarItem>();
        if (!IsAlive(item.Get()))
            RaiseNullReferenceError();
        // Parent first, place second: with true the copy keeps its world position, which rewrites
        // its local one, so a local position set earlier would be lost.
        copy->get_transform()->SetParent(itemContainer->get_transform().Get(), true);
        item->avatarId = parts[0];
        const api::Vector3 origin = itemTemplate->get_transform()->get_localPosition();
        // The column is i % across and the row i / across, both measured from the template's own
        // place. With five columns, index 6 falls in column 1 of row 1: one column step right of
        // the template and one row step down.
        copy->get_transform()->set_localPosition(
            api::Vector3(origin.x + float(i % across) * d::lit::kColumnStep, origin.y - float(i / across) * d::lit::kRowStep, 0.0f));
        copy->set_name(ScriptStringNew(std::to_string(i + 1).c_str()).Get());
        // Checked after the copy has been made and given its id, so an entry without an address
        // stops the listing with its own copy and the earlier ones still in the container.
        if (parts.size() < 2)
            RaiseIndexOutOfRangeException("Index was outside the bounds of the array.");
        // The coroutine runs on the screen, not on the copy, so it can start before the copy is
        // made active.
        StartCoroutine(GameUtility::DownloadTextureToImage(parts[1], item->image));
        copy->SetActive(true);
    }
}

void AvatarScreen::SubscribePicker()
{
    if (!IsAlive(imagePicker.Get()))
        return;
    ScriptRef<AvatarScreen> self(this);
    // The owner and the class function's address form the key under which UnsubscribePicker
    // removes this callback, so the two places must use the same pair. The liveness test covers a
    // pick that arrives after the screen was destroyed, when no coroutine may be started on it.
    imagePicker->picked.Add(PickCallback{ this, reinterpret_cast<const void*>(&AvatarScreenClass), [self](const std::string& path) {
                                             if (IsAlive(self.Get()))
                                                 self->StartCoroutine(self->LoadPicked(path));
                                         } });
}

void AvatarScreen::UnsubscribePicker()
{
    if (IsAlive(imagePicker.Get()))
        imagePicker->picked.Remove(this, reinterpret_cast<const void*>(&AvatarScreenClass));
}

void AvatarScreen::OnPickPhotoClicked()
{
    namespace d = avatarscreen_detail;
    d::Click();
    // Set when the photo is asked for, not when it arrives, so the next confirm takes the photo
    // branch even if nothing was picked. The picture comes later, through the picked callback,
    // LoadPicked and OnImagePicked.
    photoChosen = true;
    if (IsAlive(imagePicker.Get()))
        imagePicker->Show(d::lit::kPickerTitle, d::lit::kPickerOutputName, d::lit::kPickerMaxSize);
}

void AvatarScreen::OnUploadPhotoClicked()
{
    avatarscreen_detail::Click();
    // UploadPhoto encodes pickedTexture without a null check, so both of its callers test it
    // first.
    if (pickedTexture)
        StartCoroutine(UploadPhoto());
}

void AvatarScreen::OnConfirmClicked()
{
    namespace api = OrvexEngine;
    avatarscreen_detail::Click();
    // The photo branch uses up the flag whether or not there was a picture to send. Ask for a
    // photo, pick none and confirm: nothing goes out, and the confirm after that sends the choice
    // from the list.
    if (photoChosen)
    {
        if (pickedTexture)
            StartCoroutine(UploadPhoto());
        photoChosen = false;
        return;
    }
    if (!IsAlive(itemContainer.Get()))
        return;
    ScriptRef<api::Transform> container = itemContainer->get_transform();
    // The loop does not stop at the first match: each child whose toggle is on starts a request of
    // its own, so sending a single choice depends on a single toggle being on.
    for (int32_t i = 0; i < container->get_childCount(); ++i)
    {
        ScriptRef<api::Transform> child = container->GetChild(i);
        ScriptRef<api::UI::Toggle> toggle = child->GetComponent<api::UI::Toggle>();
        if (!IsAlive(toggle.Get()) || !toggle->get_isOn())
            continue;
        ScriptRef<AvatarItem> item = child->GetComponent<AvatarItem>();
        if (!IsAlive(item.Get()))
            continue;
        // The texture is taken at the moment of the click. If its download has not finished, the
        // request still goes out with the id, and an accepted choice then shows whatever the image
        // held.
        StartCoroutine(SelectAvatar(IsAlive(item->image.Get()) ? item->image->get_texture() : ScriptRef<api::Texture>(), item->avatarId));
    }
}

void AvatarScreen::OnCloseClicked()
{
    avatarscreen_detail::Click();
    UIManager::GetInstance()->ClosePanel(kAvatarPanelId, nullptr);
}

void AvatarScreen::OnImagePicked(const std::string& path, OrvexEngine::Texture2D* texture)
{
    namespace d = avatarscreen_detail;
    d::Log(d::lit::kPickedLog + path);
    // A picture that failed to load changes nothing: the preview and the photo an upload would
    // send stay as they were.
    if (texture == nullptr)
        return;
    d::Show(previewImage.Get(), texture);
    pickedTexture = ScriptRef<OrvexEngine::Texture2D>(texture);
}

// The path is taken by value because the coroutine outlives the call that started it. A failed
// load still reaches OnImagePicked, with a null picture, so the picked path is logged either way.
ScriptCoroutine AvatarScreen::LoadPicked(std::string path)
{
    namespace api = OrvexEngine;
    ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(PickedImageLoader::FileAddressOf(path).c_str()).Get());
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    ScriptRef<api::Texture2D> texture;
    if (avatarscreen_detail::ErrorOf(request.Get()).empty())
        texture = request->get_texture();
    request->Dispose();
    OnImagePicked(path, texture.Get());
}

void AvatarScreen::LoadImage(const std::string& path) { StartCoroutine(LoadImageInto(path, previewImage)); }

// The loaded picture also becomes pickedTexture, the one an upload sends, whichever image it was
// shown in and even if that image has died meanwhile. A failed load leaves both alone.
ScriptCoroutine AvatarScreen::LoadImageInto(std::string path, ScriptRef<OrvexEngine::UI::RawImage> target)
{
    namespace d = avatarscreen_detail;
    namespace api = OrvexEngine;
    const std::string address = PickedImageLoader::FileAddressOf(path);
    ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(address.c_str()).Get());
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    ScriptRef<api::Texture2D> texture = d::ErrorOf(request.Get()).empty() ? request->get_texture() : ScriptRef<api::Texture2D>();
    request->Dispose();
    if (!texture)
    {
        d::LogError(d::lit::kLoadFailedLog + address);
        co_return;
    }
    d::Show(target.Get(), texture.Get());
    pickedTexture = texture;
}

ScriptCoroutine AvatarScreen::LoadPhoto(std::string path)
{
    namespace d = avatarscreen_detail;
    namespace api = OrvexEngine;
    d::Log(path);
    ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(PickedImageLoader::FileAddressOf(path).c_str()).Get());
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const std::string error = d::ErrorOf(request.Get());
    if (!error.empty())
    {
        d::LogError(error);
        request->Dispose();
        co_return;
    }
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(d::lit::kPhotoWidth, d::lit::kPhotoHeight, api::TextureFormat(10), false);
    // The request decodes into the texture made above, so this has to come before Dispose.
    request->LoadImageIntoTexture(texture.Get());
    request->Dispose();
    d::Show(previewImage.Get(), texture.Get());
    // Turns the preview object a quarter turn about z and leaves the pixels alone, so an upload
    // sends the photo as it was loaded. The angle is absolute, so loading a second photo does not
    // add another turn.
    if (IsAlive(previewImage.Get()))
        previewImage->get_transform()->set_eulerAngles(api::Vector3(0.0f, 0.0f, -90.0f));
    pickedTexture = texture;
}

ScriptCoroutine AvatarScreen::SelectAvatar(ScriptRef<OrvexEngine::Texture> texture, std::string avatarId)
{
    namespace d = avatarscreen_detail;
    namespace api = OrvexEngine;
    ScriptRef<api::WebForm> form = api::WebForm::New();
    form->AddField(ScriptStringNew(d::lit::kAvatarField).Get(), ScriptStringNew(avatarId.c_str()).Get());
    // Two texts from one path: this one carries the credential and goes to the request, while the
    // log line gets AddressForLog's.
    const std::string address = RequestAddress(d::lit::kChoosePath);
    d::Log(d::lit::kChooseLog + AddressForLog(d::lit::kChoosePath));
    ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(address.c_str()).Get(), form.Get());
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    std::string answer;
    if (!d::Finish(request.Get(), answer))
        co_return;
    // A well-formed answer without the marker counts as a refusal: both images stay and no message
    // is shown.
    if (answer.find(d::lit::kChosenMarker) == std::string::npos)
        co_return;
    d::Show(previewImage.Get(), texture.Get());
    d::Show(UIManager::GetInstance()->avatarImage.Get(), texture.Get());
}

ScriptCoroutine AvatarScreen::UploadPhoto()
{
    namespace d = avatarscreen_detail;
    namespace api = OrvexEngine;
    // Held locally so that a photo picked while this one is under way cannot change which picture
    // the header gets when the answer comes.
    ScriptRef<api::Texture2D> picture = pickedTexture;
    ScriptRef<ScriptArray> png = picture->EncodeToPNG();
    ScriptRef<api::WebForm> form = api::WebForm::New();
    form->AddField(ScriptStringNew(d::lit::kFrameField).Get(), ScriptStringNew(std::to_string(api::Time::get_frameCount()).c_str()).Get());
    form->AddBinary(ScriptStringNew(d::lit::kPhotoField).Get(), png.Get(), ScriptStringNew(PhotoFileName(d::LocalName()).c_str()).Get(),
                    ScriptStringNew(d::lit::kPhotoMediaType).Get());
    const std::string address = RequestAddress(d::lit::kUploadPath);
    ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(address.c_str()).Get(), form.Get());
    d::Log(d::lit::kUploadLog + AddressForLog(d::lit::kUploadPath));
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    std::string answer;
    if (!d::Finish(request.Get(), answer))
        co_return;
    UIManager* ui = UIManager::GetInstance();
    // Refusal is tested first, so an answer holding both markers counts as refused. An answer with
    // neither is shown to the player as it stands.
    if (answer.find(d::lit::kUploadRefusedMarker) != std::string::npos)
        ui->ShowMessage(d::lit::kUploadRefusedMessage);
    else if (answer.find(d::lit::kUploadedMarker) != std::string::npos)
        d::Show(ui->avatarImage.Get(), picture.Get());
    else
        ui->ShowMessage(answer);
}

ScriptClass* AvatarItemClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Asking again returns the class already registered, so repeated calls do not add the type or
    // its field twice.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "AvatarItem"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<AvatarItem>(image, "", "AvatarItem", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "image", ScriptTypeOf(api::ScriptClassOf<api::UI::RawImage>()), kScriptFieldPublic, ScriptFieldOffset(&AvatarItem::image));
    return klass;
}

ScriptClass* AvatarScreenClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "AvatarScreen"))
        return existing;
    // Registering the screen registers its item type as well, which OnShow and OnConfirmClicked
    // look up on the copies.
    AvatarItemClass();
    ScriptClass* klass = api::RegisterScriptClassOf<AvatarScreen>(image, "", "AvatarScreen", ViewBehaviourClass());
    // Each field's script name is tied to its C++ member by offset, so renaming the member alone
    // leaves the name the script side uses unchanged.
    ScriptAddField(klass, "itemTemplate", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&AvatarScreen::itemTemplate));
    ScriptAddField(klass, "itemContainer", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&AvatarScreen::itemContainer));
    ScriptAddField(klass, "previewImage", ScriptTypeOf(api::ScriptClassOf<api::UI::RawImage>()), kScriptFieldPublic, ScriptFieldOffset(&AvatarScreen::previewImage));
    ScriptAddField(klass, "columns", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&AvatarScreen::columns));
    // Added as virtual because it takes the place of the base view's hook, which it calls first;
    // the methods below take no arguments and are added as plain void ones.
    api::AddScriptMethod<&AvatarScreen::OnShow>(klass, "OnShow", kScriptMethodVirtual);
    ScriptAddVoidMethod<AvatarScreen, &AvatarScreen::OnEnable>(klass, "OnEnable");
    ScriptAddVoidMethod<AvatarScreen, &AvatarScreen::OnDisable>(klass, "OnDisable");
    ScriptAddVoidMethod<AvatarScreen, &AvatarScreen::OnPickPhotoClicked>(klass, "OnPickPhotoClicked");
    ScriptAddVoidMethod<AvatarScreen, &AvatarScreen::OnUploadPhotoClicked>(klass, "OnUploadPhotoClicked");
    ScriptAddVoidMethod<AvatarScreen, &AvatarScreen::OnConfirmClicked>(klass, "OnConfirmClicked");
    ScriptAddVoidMethod<AvatarScreen, &AvatarScreen::OnCloseClicked>(klass, "OnCloseClicked");
    return klass;
}
} // namespace Game
