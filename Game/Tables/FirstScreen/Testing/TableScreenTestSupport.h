// The first table screen built in code for its tests: a connection manager over a client that
// keeps every request it is handed (or, live, signed in to a local game server on 127.0.0.1 and
// in its first table room), the screen's context (hub, component holder, model and controller on
// one object) and the network view, awake and started.
#pragma once

#include "Game/Tables/Shared/TablePresenter.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/GameRequest.h"
#include "Game/Network/Testing/FakeClient.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/FirstScreen/TableNetView.h"
#include "Game/Tables/FirstScreen/TableSeatModel.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/GameObject.h"

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace tablescreentest
{
// A notification the screen's elements sent: its name and its boxed double arguments.
struct Notice
{
    std::string name;
    std::vector<double> amounts;
};
inline std::vector<Notice>& Notices()
{
    static std::vector<Notice> notices;
    return notices;
}

// Keeps every notification the hub delivers to it.
struct NoticeRecorder : Game::MessageReceiver
{
    void ReceiveMessage(ScriptString* name, ScriptObject*, ScriptArray* args)
    {
        Notice notice{ ScriptStringToUtf8(name), {} };
        for (size_t i = 0; args != nullptr && i < ScriptArrayLength(args); ++i)
            if (ScriptObject* value = args->At<ScriptObject*>(uint32_t(i)))
                notice.amounts.push_back(*static_cast<double*>(ScriptObjectUnbox(value)));
        Notices().push_back(notice);
    }
};

inline ScriptClass* NoticeRecorderClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "TableNoticeRecorder"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<NoticeRecorder>(image, "", "TableNoticeRecorder", Game::MessageReceiverClass());
    Game::AddMessageReceiverMembers<NoticeRecorder, &NoticeRecorder::ReceiveMessage>(klass);
    return klass;
}

// Keeps the requests and the room ids of the leave requests.
class RequestRecorder : public gametest::FakeClient
{
public:
    std::vector<std::shared_ptr<Game::GameRequest>> sent;
    std::vector<int32_t> leftRooms;

    void Send(const std::shared_ptr<Game::ClientRequest>& request) override
    {
        FakeClient::Send(request);
        sent.push_back(std::static_pointer_cast<Game::GameRequest>(request));
    }
    void LeaveRoom(int32_t roomId) override
    {
        FakeClient::LeaveRoom(roomId);
        leftRooms.push_back(roomId);
    }
    // The requests of that command, in send order.
    std::vector<std::shared_ptr<Game::GameRequest>> Of(const std::string& command) const
    {
        std::vector<std::shared_ptr<Game::GameRequest>> out;
        for (const auto& request : sent)
            if (request->Command == command)
                out.push_back(request);
        return out;
    }
};

// Scene loads recorded from before the screen is built until after its objects are gone (the
// view's tear-down leaves the table).
inline std::vector<std::string>& LoadedScenes() { return gametest::RequestedScenes(); }
using SceneLoadRecorder = gametest::SceneLoadsRecorded;

// The screens' connection as "dana": with livePort, signed in to the game server there and in its
// "Table 1" (signedIn says whether both came about within the bound); without, a manager over a
// client that keeps every request.
inline void OpenConnection(gametest::GameScope& scope, int32_t livePort, Game::ConnectionManager*& manager, RequestRecorder*& client, bool& signedIn)
{
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    manager = scope.AddScript<Game::ConnectionManager>(gametest::GameClass("ConnectionManager"));
    manager->SetConnectionKind(Game::kConnectionKindServerClient);
    if (livePort == 0)
    {
        auto recorder = std::make_unique<RequestRecorder>();
        client = recorder.get();
        manager->client = std::move(recorder);
        return;
    }
    Game::ConnectionManager* live = manager;
    live->StartCoroutine(live->ConnectAndLogin(Game::kConnectionKindServerClient, std::string("127.0.0.1"), livePort, std::string("Poker"), "dana", "pw",
                                               std::any()));
    signedIn = gametest::FramesUntil(scope, [&] { return !live->IsBusy(); }, 0.002) && live->IsLoggedIn();
    if (!signedIn)
        return;
    live->JoinRoom("Table 1");
    signedIn = gametest::FramesUntil(scope, [&] { return live->GetRoomId() >= 0; }, 0.002);
}

struct TableScreen
{
    SceneLoadRecorder sceneLoads;
    gametest::GameScope scope;
    Game::ConnectionManager* manager = nullptr;
    RequestRecorder* client = nullptr;
    Game::MessageHub* hub = nullptr;
    Game::TableSeatModel* model = nullptr;
    Game::TablePresenter* presenter = nullptr;
    Game::TableNetView* view = nullptr;
    ::GameObject* viewObject = nullptr;
    Game::UIManager* ui = nullptr;
    bool signedIn = false; // live: signed in and in the table room

    // livePort: the game server's port to sign in to as "dana"; 0 keeps the recording client.
    explicit TableScreen(bool start = true, int32_t livePort = 0)
    {
        ui = Game::UIManager::GetInstance();
        ui->messages.clear();
        ui->messageCallback = nullptr;
        ui->HideLoading(true);
        OpenConnection(scope, livePort, manager, client, signedIn);
        hub = scope.AddScript<Game::MessageHub>(Game::MessageHubClass());
        ScriptRef<OrvexEngine::GameObject> context = hub->get_gameObject();
        context->AddComponent<Game::LazyComponentsBehaviour>();
        model = context->AddComponent<Game::TableSeatModel>().Get();
        presenter = context->AddComponent<Game::TablePresenter>().Get();
        Notices().clear();
        NoticeRecorderClass();
        context->AddComponent<NoticeRecorder>();
        view = scope.AddScript<Game::TableNetView>(Game::TableNetViewClass(), false, &viewObject);
        if (start)
            Start();
    }
    // Frames with a little real time between them, for the network, until done or the bound.
    template<class Done>
    bool FramesUntil(Done done)
    {
        return gametest::FramesUntil(scope, done, 0.002);
    }
    void Start()
    {
        viewObject->SetActive(true);
        scope.Frame(0.02);
    }
    // Seats count records, the named players in the first seats.
    void Seats(int32_t count, std::vector<std::string> names = {})
    {
        presenter->SetSeatCount(count);
        for (size_t i = 0; i < names.size(); ++i)
            model->seats[i]->playerName = names[i];
    }
};
} // namespace tablescreentest
