#include "Game/Home/ExtensionReplies.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Home/LiveRoomBootstrap.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Home/TableJoinAnswer.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Literals/ViewerLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <memory>
#include <optional>

namespace Game
{
// Named, not anonymous: the jumbo batches put this file beside others with helpers of these names.
namespace extensionreplies_detail
{
namespace F = GameLiterals::FixedAccount;
namespace V = GameLiterals::Viewer;
namespace H = GameLiterals::Home;
namespace api = OrvexEngine;

// The service, or the script runtime's null-reference error when it cannot be had (no scene).
template<class T>
T* Required(T* service)
{
    if (service == nullptr)
        RaiseNullReferenceError();
    return service;
}

void Warn(const std::string& text)
{
    api::Debug::LogWarning(ScriptStringNew(text.c_str()).Get());
}

void Error(const std::string& text)
{
    api::Debug::LogError(ScriptStringNew(text.c_str()).Get());
}

void Info(const std::string& text)
{
    api::Debug::Log(ScriptStringNew(text.c_str()).Get());
}

// The text under the key; "" when the entry is absent. A value of another kind (a number where
// the command, status, message, room or balance text is read) raises the type error: the
// handler stops there rather than read it as a text it is not.
std::string TextEntry(const LegacyDataObject& data, const char* key)
{
    const LegacyValue value = data.Get(LegacyKey(std::string(key)));
    if (value.IsNull())
        return std::string();
    if (!value.Is<std::string>())
        RaiseInvalidCastError(GameLiterals::Server::kReplyEntryNotTextError);
    return value.As<std::string>();
}

void HandleJson(const ReplyReaderSettings& settings, const std::any& data)
{
    const auto* held = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&data);
    if (held == nullptr && data.has_value())
        RaiseInvalidCastError(GameLiterals::Server::kReplyNotJsonError);
    if (held == nullptr || !*held)
        return;
    const std::string& text = JsonValueToText(**held);
    const std::string command = GameUtility::ReadJsonCommand(text);
    Warn(V::kJsonCommandLog + command);
    if (settings.reader == ReplyReader::FixedAccount)
        Warn(text);
    if (command == H::kTableReadyReplyCommand)
    {
        Warn(text);
        NetworkEvents::GetInstance()->ReplyFlag = true;
    }
    else if (command == V::kNoticeCommand)
        Warn(text);
}

// The host of the table settings, for both readers: the viewer's server host (its configured one,
// else its default), the table server on port 9339 that the viewer signs in to. The fixed account
// signs in to a server of its own (port 4455), which is not the table's.
std::string TableHost()
{
    const std::optional<ViewerSettings> viewer = ViewerSettings::Load();
    return viewer ? viewer->host : std::string(V::kDefaultHost);
}

// The table settings the handlers play with: the viewer's and the fixed account's.
std::shared_ptr<RoomSettings> TableSettings(ReplyReader reader, const std::string& host)
{
    auto settings = std::make_shared<RoomSettings>();
    const bool fixed = reader == ReplyReader::FixedAccount;
    settings->Name = fixed ? F::kSettingsName : V::kSettingsName;
    settings->Number = 92;
    settings->FirstLow = fixed ? 500.0 : 2000.0;
    settings->FirstHigh = fixed ? 5000.0 : 20000.0;
    settings->SecondLow = fixed ? 1000.0 : 4000.0;
    settings->SecondHigh = fixed ? 100000.0 : 20000.0;
    settings->Count = 6;
    settings->Host = host;
    settings->Port = 9339;
    return settings;
}

void HandleTableJoin(ReplyReader reader, const LegacyDataObject& data)
{
    const bool fixed = reader == ReplyReader::FixedAccount;
    Info(fixed ? F::kTableJoinLog : V::kTableJoinLog);
    if (TextEntry(data, F::kStatusKey) != F::kStatusSuccess)
    {
        if (fixed)
            Required(UIManager::GetInstance())->HideLoading(true);
        Required(SessionManager::GetInstance())->GetClient().JoinRoom(LegacyKey(NetworkEvents::LobbyRoomName));
        return;
    }
    const LegacyValue players = data.Get(LegacyKey(std::string(F::kPlayersKey)));
    if (players.Is<LegacyDataObjectPtr>() && players.As<LegacyDataObjectPtr>() && players.As<LegacyDataObjectPtr>()->GetCount() >= kTablePlayerEntries)
        ReadTablePlayers(*players.As<LegacyDataObjectPtr>());
    // The room entry is a list (keys "0", "1", ...): its first two texts are the profile
    // values; an empty one keeps the value the session has.
    SessionManager* session = Required(SessionManager::GetInstance());
    const LegacyValue room = data.Get(LegacyKey(std::string(F::kRoomEntryKey)));
    if (room.Is<LegacyDataObjectPtr>() && room.As<LegacyDataObjectPtr>())
    {
        const LegacyDataObject& entry = *room.As<LegacyDataObjectPtr>();
        if (const std::string first = TextEntry(entry, "0"); !first.empty())
            session->SetProfileValue1(first);
        if (const std::string second = TextEntry(entry, "1"); !second.empty())
            session->SetProfileValue2(second);
    }
    NetworkEvents* events = NetworkEvents::GetInstance();
    events->Settings = TableSettings(reader, TableHost());
    events->SettingsFromLobby = false;
}

void HandleObject(const ReplyReaderSettings& settings, const LegacyDataObject& data)
{
    const bool fixed = settings.reader == ReplyReader::FixedAccount;
    const std::string command = TextEntry(data, GameLiterals::Server::kReplyCommandKey);
    if (fixed && command == GameLiterals::Server::kSignInSuccessCommand)
        Warn(F::kSignInConfirmedLog);
    Warn((fixed ? F::kReplyCommandLog : V::kObjectCommandLog) + command);
    if (TextEntry(data, F::kStatusKey) == F::kStatusError)
    {
        const std::string message = TextEntry(data, F::kMessageKey);
        Error(message);
        UIManager* ui = fixed ? Required(UIManager::GetInstance()) : nullptr;
        if (message.find(F::kErrorFragment1) != std::string::npos)
        {
            if (ui != nullptr)
                ui->ShowMessage(Localization::Get(F::kFragment1MessageKey));
            return;
        }
        if (message.find(F::kErrorFragment2) != std::string::npos)
        {
            if (ui != nullptr)
                ui->ShowMessage(Localization::Get(message));
            return;
        }
        if (ui != nullptr)
            ui->ShowMessageWithCallback(Localization::Get(message), [] { return true; });
    }
    if (command.empty())
        return;
    if (command == GameLiterals::Server::kSignInSuccessCommand)
    {
        // The sign-in flag the screens wait on. The session's own sign-in state is the
        // session's to set (once the room list after an accepted sign-in is in).
        Required(SessionManager::GetInstance())->commandFlag = true;
    }
    else if (command == H::kBalanceReplyCommand && !fixed)
    {
        LocalPlayerInfo* player = Required(Required(PlayerRegistry::GetInstance())->GetLocalPlayer());
        // An amount that is no number raises the format error and leaves the player as it was.
        player->SetAmount(ReplyNumber(data.Get(LegacyKey(std::string(H::kBalanceReplyAmountKey)))));
        player->amountUpdateText = TextEntry(data, V::kBalanceTextKey);
    }
    else if (command == H::kTableReadyReplyCommand)
        NetworkEvents::GetInstance()->ReplyFlag = true;
    else if (command == H::kTableJoinedReplyCommand)
        HandleTableJoin(settings.reader, data);
    else if (command == F::kReturnCommand)
    {
        if (fixed)
            Required(UIManager::GetInstance())->HideLoading(true);
        else if (NetworkEvents::GetInstance()->SelectedId != -1)
            SceneLoader::LoadScene(settings.returnScene);
    }
}
} // namespace extensionreplies_detail

void HandleExtensionReply(const ReplyReaderSettings& settings, const std::any& data, const std::string& format)
{
    namespace d = extensionreplies_detail;
    if (settings.reader == ReplyReader::FixedAccount)
        d::Warn(GameLiterals::FixedAccount::kReplyFormatLog + format);
    if (format == LegacyLiterals::kJsonFormat)
    {
        d::HandleJson(settings, data);
        return;
    }
    const auto* held = std::any_cast<LegacyDataObjectPtr>(&data);
    if (held == nullptr && data.has_value())
        RaiseInvalidCastError(GameLiterals::Server::kReplyNotObjectError);
    if (held != nullptr && *held)
        d::HandleObject(settings, **held);
}

} // namespace Game
