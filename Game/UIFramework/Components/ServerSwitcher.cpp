/*
 * Moves the player to another server when a SwitchRequest is raised on the SwitchRequestSource
 * beside it. Start finds the connection manager and the source and subscribes to both;
 * OnSwitchRequested checks the object and starts the Switch coroutine, which connects, logs in,
 * sends the request's number and waits for the answer. The coroutine and the network handlers meet
 * in two flags: Switch sets pending, OnExtensionResponse clears it and fills succeeded, and the
 * coroutine polls them once a frame. Separately, a successful login starts a repeating keep-alive
 * that ends when the connection is lost or the switcher is destroyed.
 */
#include "Game/UIFramework/Components/ServerSwitcher.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/GameRequest.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ServerClient/Data/TypedObject.h"

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

namespace
{
// The four handlers' keys (target: the switcher; method: one of these).
struct SwitcherKeys
{
    // Only the addresses of these members matter; their values are never read. Members of one
    // object have distinct addresses, so each handler gets a key of its own.
    char extension, lost, login, roomJoin;
};
// One shared instance, so that subscribing and unsubscribing use the same addresses.
const SwitcherKeys kKeys{};

// Puts each value in place of its numbered mark: "{0}:{1}" with "a" and "7" gives "a:7". Only the
// first occurrence of a mark is replaced, and a value without a mark is skipped.
std::string Fill(std::string format, std::initializer_list<std::string> values)
{
    int index = 0;
    for (const std::string& value : values)
    {
        const std::string mark = "{" + std::to_string(index++) + "}";
        if (const auto at = format.find(mark); at != std::string::npos)
            format.replace(at, mark.size(), value);
    }
    return format;
}

void LogText(void (*log)(ScriptObject*), const std::string& text)
{
    // The new string is a temporary that lives until the end of this statement, so the log
    // function may use the raw pointer during the call.
    log(ScriptStringNew(text.c_str()).Get());
}

std::string TextOf(const ScriptRef<ScriptString>& text)
{
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

ScriptClass* ClassNamed(const char* name)
{
    // Registration comes first, so a lookup works whatever ran before; once the classes exist,
    // this call returns early.
    RegisterServerSwitcherClasses();
    return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", name);
}
} // namespace

// ---- Requests and their source -------------------------------------------------------------------
ScriptClass* SwitchRequestClass()
{
    return ClassNamed("SwitchRequest");
}

// Builds a request together with its target. The switcher reads the number and the target; text
// and second just get plain starting values.
ScriptRef<SwitchRequest> SwitchRequest::New(int32_t number, const std::string& host, int32_t port, int32_t kind)
{
    ScriptRef<SwitchRequest> request = api::NewScriptObject<SwitchRequest>(SwitchRequestClass());
    request->number = number;
    request->text = ScriptStringNew("");
    request->second = 0;
    ScriptRef<SwitchTarget> target = api::NewScriptObject<SwitchTarget>(ClassNamed("SwitchTarget"));
    target->host = ScriptStringNew(host.c_str());
    target->port = port;
    target->kind = kind;
    request->target = target;
    return request;
}

void SwitchRequestSource::Construct()
{
    // Created at construction, so the event exists before Start adds a listener or Raise invokes
    // it.
    requested = SwitchRequestedEvent::New();
}

// Accepts any script object. The type is checked by the listener, OnSwitchRequested, which reports
// an object that is not a request.
void SwitchRequestSource::Raise(ScriptObject* request)
{
    requested->Invoke(request);
}

// ---- ServerSwitcher --------------------------------------------------------------------------------
void ServerSwitcher::Construct()
{
    ConnectedBehaviour::Construct();
    pending = false;
    succeeded = false;
}

bool ServerSwitcher::Debugging() const
{
    // Gives false without a live manager, so Fail can ask without a check of its own.
    return ManagerAlive() && Manager->IsDebug();
}

void ServerSwitcher::Start()
{
    // The kind that OnSwitchRequested compares with the target's; requests for another kind are
    // ignored.
    ExpectedKind = kConnectionKindServerClient;
    ScriptClass* managerClass = ClassNamed("ConnectionManager");
    ScriptRef<api::Object> found = api::Object::FindObjectOfType(ScriptClassGetTypeObject(managerClass));
    SetManager(static_cast<ConnectionManager*>(found.Get()));
    if (!ManagerAlive())
    {
        LogText(&api::Debug::LogWarning, Fill(lit::kSwitchNoManagerFormat, { "ServerSwitcher", "ConnectionManager" }));
        set_enabled(false);
    }
    else if (get_enabled())
        Subscribe(*Manager.Get()); // the enable message ran before the manager was found: nothing listened yet
    source = GetComponent<SwitchRequestSource>();
    if (!api::Object::op_Implicit(source.Get()))
    {
        LogText(&api::Debug::LogError, lit::kSwitchNoSource);
        return;
    }
    // Found by name and parameter count, so both must match what RegisterServerSwitcherClasses
    // adds for this method.
    ScriptMethod* method = api::FindOwnMethod(ClassNamed("ServerSwitcher"), "OnSwitchRequested", 1);
    source->requested->AddListener(api::EventCallback<ScriptObject*>::Create(this, method).Get());
}

void ServerSwitcher::OnDestroy()
{
    // Ends a switch that is still waiting, so it does not resume on a destroyed switcher.
    StopAllCoroutines();
    CancelInvoke(ScriptStringNew("SendKeepAlive").Get());
    // The source may be destroyed before the switcher, so it is tested first. Removal builds a new
    // callback with the same target and method, which is what identifies the listener.
    if (api::Object::op_Implicit(source.Get()) && source->requested)
        source->requested->RemoveListener(api::EventCallback<ScriptObject*>::Create(this, api::FindOwnMethod(ClassNamed("ServerSwitcher"), "OnSwitchRequested", 1)).Get());
    // Comes last and runs the unsubscription, after which no network handler holds a pointer to
    // this object.
    ConnectedBehaviour::OnDestroy();
}

void ServerSwitcher::SubscribeHook(ConnectedBehaviour& self, ConnectionManager& m)
{
    auto* switcher = static_cast<ServerSwitcher*>(&self);
    ServerSwitcher* me = switcher; // removed again by Unsubscribe, which the base runs before the switcher goes
    // Each handler is added under the pair of switcher and key, so several switchers can listen to
    // one manager and each can remove just its own.
    m.ExtensionResponse.Add(ExtensionResponseEvent::Make(switcher, &kKeys.extension, [me](const std::string& command, RoomRef, ParametersRef parameters, int64_t) {
        me->OnExtensionResponse(command, parameters);
    }));
    m.ConnectionLost.Add(ConnectionLostEvent::Make(switcher, &kKeys.lost, [me](std::string) { me->OnConnectionLost(); }));
    m.LoginResult.Add(LoginResultEvent::Make(switcher, &kKeys.login, [me](bool success, std::string, ParametersRef, std::string) {
        me->OnLoginResult(success);
    }));
    m.RoomJoin.Add(RoomJoinEvent::Make(switcher, &kKeys.roomJoin, [](bool, std::string, int32_t, int32_t) {}));
}

// The pair of target and key identifies a handler, so the function can be null here. A handler
// added in SubscribeHook needs its counterpart in this method, or the manager would keep calling
// into a switcher that has gone.
void ServerSwitcher::UnsubscribeHook(ConnectedBehaviour& self, ConnectionManager& m)
{
    m.ExtensionResponse.Remove(ExtensionResponseEvent::Make(&self, &kKeys.extension, nullptr));
    m.ConnectionLost.Remove(ConnectionLostEvent::Make(&self, &kKeys.lost, nullptr));
    m.LoginResult.Remove(LoginResultEvent::Make(&self, &kKeys.login, nullptr));
    m.RoomJoin.Remove(RoomJoinEvent::Make(&self, &kKeys.roomJoin, nullptr));
}

void ServerSwitcher::OnSwitchRequested(ScriptObject* object)
{
    // Only one switch may run at a time, because two would share pending and succeeded and take
    // each other's answers.
    if (routine)
    {
        StopCoroutine(routine.Get());
        routine = ScriptRef<api::Coroutine>();
    }
    // The event carries a plain script object, so its class is checked before the cast below; null
    // counts as an invalid request.
    const bool isRequest = object != nullptr && ScriptClassIsSubclassOf(object->m_Class, SwitchRequestClass(), false);
    if (!isRequest)
    {
        UIManager::GetInstance()->ShowMessageWithTitle(lit::kSwitchMessageTitle, lit::kSwitchInvalidRequestMessage);
        return;
    }
    auto* request = static_cast<SwitchRequest*>(object);
    const SwitchTarget* target = request->target.Get();
    if (target == nullptr || !ScriptClassIsSubclassOf(target->m_Class, ClassNamed("SwitchTarget"), false))
        return; // nothing names a server
    if (target->kind != ExpectedKind)
        return;
    // Host, zone, player name and credential are read now and copied into the coroutine, so later
    // changes to them do not affect a switch under way.
    routine = StartCoroutine(Switch(TextOf(target->host), target->port, TextOf(zone), PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName(),
                                    SessionManager::GetInstance()->GetLoginCredential(), request->number));
}

// The parameters are taken by value because the coroutine outlives the call that started it;
// references to the caller's temporaries would dangle after the first co_yield.
ScriptCoroutine ServerSwitcher::Switch(std::string host, int32_t port, std::string userZone, std::string userName, std::string credential, int32_t number)
{
    // Both references live in the coroutine's frame, so the switcher and the manager it began with
    // stay reachable across the waits.
    ScriptRef<ServerSwitcher> self(this);
    ScriptRef<ConnectionManager> manager(Manager.Get());
    UIManager::GetInstance()->ShowLoading(false, true);
    // Hands over to the manager's own routine and resumes when that has ended. Success is not
    // returned, so the state is read from the manager afterwards.
    co_yield ScriptRef<ScriptObject>(manager->ConnectAndLogin(kConnectionKindServerClient, host, port, userZone, userName, credential, std::any()).ToEnumerator().Get());

    // The connection is tested before the login, since without a connection there is no login
    // either, and the two cases show different messages.
    if (!manager->IsConnected())
    {
        self->Fail(lit::kSwitchConnectFailedLine, lit::kSwitchConnectFailedMessage, false);
        co_return;
    }
    if (!manager->IsLoggedIn())
    {
        if (!manager->IsConnected())
            self->Fail(lit::kSwitchConnectFailedLine, lit::kSwitchConnectFailedMessage, false); // lost between the two reads
        else
            self->Fail(lit::kSwitchLoginFailedLine, lit::kSwitchLoginFailedMessage, true);
        co_return;
    }
    if (manager->IsDebug())
        LogText(&api::Debug::Log, Fill(lit::kSwitchSendLine, { host, std::to_string(port), userZone, userName, std::to_string(number) }));
    TypedObjectRef parameters = TypedObject::NewInstance();
    RequestParameters::WithInt(parameters.get(), lit::kSwitchNumberKey, number);
    manager->Send(GameRequest::Create(std::string(lit::kSwitchCommand), parameters));
    self->pending = true;
    self->succeeded = false;

    // Polls once a frame until the answer is in and no room is being joined, or until the
    // connection or the login is gone.
    for (;;)
    {
        // Tested before the connection, so an answer that has already arrived still counts if the
        // connection drops right after it.
        if (!manager->IsJoiningRoom() && !self->pending)
        {
            if (!self->succeeded)
                co_return;
            UIManager* ui = UIManager::GetInstance();
            ui->HideSecondaryObject(false);
            ui->ClosePopup(); // the one more object the UI manager holds
            SceneLoader::GetInstance()->SwitchScene(lit::kSwitchScene, 1);
            // The loading display opened at the start of the switch stays up until the scene
            // change has been asked for.
            ui->HideLoading(true);
            co_return;
        }
        if (manager->IsDebug())
            LogText(&api::Debug::LogError, lit::kSwitchWaitLine);
        if (!manager->IsConnected())
        {
            self->OnConnectFailed();
            co_return;
        }
        if (!manager->IsLoggedIn())
        {
            // The client's socket closes on a thread of its own, and the sign-in state asks the
            // connection again: a connection that was up a moment ago and is gone now is a lost
            // connection, not a refused sign-in.
            if (!manager->IsConnected())
                self->OnConnectFailed();
            else
                self->OnLoginFailed();
            co_return;
        }
        // An empty reference means no particular wait: the coroutine goes on in the next frame.
        co_yield ScriptRef<ScriptObject>();
    }
}

// The common end of a failed switch: it clears pending, logs the line in debug mode, hides the
// loading display and shows the message. With a callback, the message also leads to the game kind
// scene.
void ServerSwitcher::Fail(const char* line, const char* message, bool withCallback)
{
    pending = false;
    if (Debugging())
        LogText(&api::Debug::Log, line);
    UIManager* ui = UIManager::GetInstance();
    ui->HideLoading(true);
    // The two calls pass title and message in opposite order, so their arguments cannot be copied
    // from one to the other.
    if (withCallback)
        ui->ShowMessageWithTitleAndCallback(message, lit::kSwitchMessageTitle, [] {
            SceneLoader::GetInstance()->LoadGameKindScene();
            return true;
        });
    else
        ui->ShowMessageWithTitle(lit::kSwitchMessageTitle, message);
}

void ServerSwitcher::OnConnectFailed()
{
    Fail(lit::kSwitchConnectFailedLine, lit::kSwitchConnectFailedMessage, false);
}

// Used for a login lost while waiting for the answer. A login that fails right after connecting
// calls Fail with the callback instead.
void ServerSwitcher::OnLoginFailed()
{
    Fail(lit::kSwitchLoginFailedLine, lit::kSwitchLoginFailedMessage, false);
}

void ServerSwitcher::OnExtensionResponse(const std::string& command, const ParametersRef& parameters)
{
    if (command != lit::kSwitchCommand)
        return;
    // Any answer to the switch command ends the wait, also one that reports an error.
    pending = false;
    // Success needs the error flag to be present and false. Missing parameters, a missing flag and
    // a true flag all count as failure.
    succeeded = parameters != nullptr && parameters->ContainsKey(lit::kSwitchErrorFlagKey) && !parameters->GetBool(lit::kSwitchErrorFlagKey);
}

// Called by name on a timer. A tick that finds the connection not current, not ready or busy sends
// nothing and leaves it to the next one.
void ServerSwitcher::SendKeepAlive()
{
    if (!IsCurrentConnection())
        return;
    ConnectionManager& m = *Manager.Get();
    if (m.IsConnecting() || !m.IsConnected() || m.IsBusy())
        return;
    m.Send(GameRequest::Create(std::string(lit::kSwitchKeepAliveCommand)));
}

void ServerSwitcher::OnLoginResult(bool success)
{
    if (!success)
        return;
    ScriptRef<ScriptString> name = ScriptStringNew("SendKeepAlive");
    // A second login would otherwise add another timer beside the first and double the messages.
    // The new timer fires with no initial delay.
    CancelInvoke(name.Get());
    InvokeRepeating(name.Get(), 0.0f, lit::kSwitchKeepAliveSeconds);
}

// Stops only the timer, which the next successful login starts again. A running Switch notices the
// loss through its own check of the manager.
void ServerSwitcher::OnConnectionLost()
{
    CancelInvoke(ScriptStringNew("SendKeepAlive").Get());
}

void RegisterServerSwitcherClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // ServerSwitcher is the last class registered below, so finding it means that the others are
    // there too. A class added later belongs before it.
    if (ScriptClassFromName(image, "", "ServerSwitcher") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* target = api::RegisterScriptClassOf<SwitchTarget>(image, "", "SwitchTarget", nullptr);
    ScriptAddField(target, "host", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&SwitchTarget::host));
    ScriptAddField(target, "port", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&SwitchTarget::port));
    ScriptAddField(target, "kind", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&SwitchTarget::kind));
    // Registered after SwitchTarget, whose class is needed as the type of the target field.
    ScriptClass* request = api::RegisterScriptClassOf<SwitchRequest>(image, "", "SwitchRequest", nullptr);
    ScriptAddField(request, "number", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&SwitchRequest::number));
    ScriptAddField(request, "text", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&SwitchRequest::text));
    ScriptAddField(request, "second", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&SwitchRequest::second));
    ScriptAddField(request, "target", ScriptTypeOf(target), kScriptFieldPublic, ScriptFieldOffset(&SwitchRequest::target));

    ScriptClass* sourceClass = api::RegisterScriptClassOf<SwitchRequestSource>(image, "", "SwitchRequestSource", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(sourceClass, "requested", ScriptTypeOf(SwitchRequestedEvent::GetScriptClass()), kScriptFieldPublic,
                   ScriptFieldOffset(&SwitchRequestSource::requested));
    // Registered as the constructor, which is how the event gets created for sources that the
    // engine makes.
    ScriptAddVoidMethod<SwitchRequestSource, &SwitchRequestSource::Construct>(sourceClass, ".ctor");

    ScriptClass* switcher = api::RegisterScriptClassOf<ServerSwitcher>(image, "", "ServerSwitcher", ConnectedBehaviourClass());
    ScriptAddField(switcher, "zone", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&ServerSwitcher::zone));
    ScriptAddVoidMethod<ServerSwitcher, &ServerSwitcher::Construct>(switcher, ".ctor");
    ScriptAddVoidMethod<ServerSwitcher, &ServerSwitcher::Start>(switcher, "Start");
    // Registered before the base's messages: the switcher's tear-down runs the base's.
    ScriptAddVoidMethod<ServerSwitcher, &ServerSwitcher::OnDestroy>(switcher, "OnDestroy");
    // The timer calls find this method by its text name, so a rename here must be repeated in
    // OnLoginResult, OnConnectionLost and OnDestroy.
    ScriptAddVoidMethod<ServerSwitcher, &ServerSwitcher::SendKeepAlive>(switcher, "SendKeepAlive");
    api::AddScriptMethod<&ServerSwitcher::OnSwitchRequested>(switcher, "OnSwitchRequested");
    // Gives the base the two static hooks, through which it adds and removes this class's network
    // handlers.
    AddConnectedBehaviourMembers(switcher, ConnectedHooks{ &ServerSwitcher::SubscribeHook, &ServerSwitcher::UnsubscribeHook });
}
} // namespace Game
