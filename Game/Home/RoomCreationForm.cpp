/*
 * Runs the room creation form: it keeps the chosen options, sends them to the web service and
 * takes the player to the room that the answer names. Create starts a coroutine that waits for the
 * request and hands its text to OnCreateAnswer, which fills the shared room settings. If the room
 * is on the session's current host and no switch is running, a table-join is sent at once;
 * otherwise a server switch coroutine takes over. m_Switch is the state shared with that
 * coroutine, and it is abandoned before a new switch starts and when the form is disabled.
 */
#include "Game/Home/RoomCreationForm.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Components/GameWebRequests.h"
#include "Game/Components/OptionGroups.h"
#include "Game/GameScripts.h"
#include "Game/Network/GameErrors.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/RoomJoinFlows.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Web/WWW.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace
{
namespace H = GameLiterals::Home;
namespace api = OrvexEngine;

std::string Utf8(const ScriptString* text)
{
    return RoomJoinFlowSupport::Utf8OrEmpty(text);
}

void LogError(const std::string& text)
{
    api::Debug::LogError(ScriptStringNew(text.c_str()).Get());
}
} // namespace

// Gives the four options a value before any button is pressed, so CreateAddress has texts to join
// from the start. It is registered as the script constructor below.
void RoomCreationForm::Construct()
{
    option1 = ScriptStringNew(H::kOption1Default);
    option2 = ScriptStringNew(H::kOption2Default);
    option3 = ScriptStringNew(H::kOption3Default);
    option4 = ScriptStringNew(H::kOption4Default);
}

// Shared body of the four selectors: describes the row's look in a style, stores the new value,
// then lets HighlightOption restyle the buttons. Rows 1 to 3 swap one pair of sprites; row 4 has
// its own pair, text colours and a follow-up step. row must be 1 to 4, as it indexes the array of
// rows directly.
void RoomCreationForm::SelectInRow(int32_t row, ScriptRef<ScriptString>& option, ScriptString* value)
{
    OptionGroupStyle style;
    const ScriptRef<api::GameObject>* rows[4] = { &optionRow1, &optionRow2, &optionRow3, &optionRow4 };
    style.container = *rows[row - 1];
    if (row < 4)
    {
        style.firstIndex = 1;
        style.lastIndex = row == 1 ? 5 : -1; // row 1: its five buttons, whatever follows them
        style.normalSprite = normalSprite1;
        style.selectedSprite = selectedSprite1;
    }
    else
    {
        style.normalSprite = normalSprite2;
        style.selectedSprite = selectedSprite2;
        style.normalText = OptionColors::kRoomOption4Normal;
        style.selectedText = OptionColors::kWhite;
        RoomCreationForm* self = this;
        // Row 4 also switches two scene objects, so the chosen text is passed on to ApplyOption4
        // as a new script string.
        style.afterSelecting = [self](const std::string& chosen) { self->ApplyOption4(ScriptStringNew(chosen.c_str()).Get()); };
    }
    // No value and an empty text are kept apart: a null string becomes nullopt, not "".
    OptionValue current = option ? OptionValue(Utf8(option.Get())) : std::nullopt;
    const OptionValue chosen = value != nullptr ? OptionValue(Utf8(value)) : std::nullopt;
    // Stored before the pass, as a set-up error of the scene during it keeps the value.
    const bool changed = current != chosen;
    // current was read before this assignment, so the pass below still gets the previous value
    // beside the new one.
    if (changed)
        option = ScriptRef<ScriptString>(value);
    HighlightOption(style, current, chosen);
}

void RoomCreationForm::SelectOption1(ScriptString* value) { SelectInRow(1, option1, value); }
void RoomCreationForm::SelectOption2(ScriptString* value) { SelectInRow(2, option2, value); }
void RoomCreationForm::SelectOption3(ScriptString* value) { SelectInRow(3, option3, value); }
void RoomCreationForm::SelectOption4(ScriptString* value) { SelectInRow(4, option4, value); }

// Shows one of two objects: the default text turns A on and B off, the alternative text does the
// reverse. Null or any other text leaves both as they are.
void RoomCreationForm::ApplyOption4(ScriptString* value)
{
    if (value == nullptr)
        return;
    const std::string text = Utf8(value);
    const bool alternative = text == H::kOption4Alternative;
    if (!alternative && text != H::kOption4Default)
        return;
    // Checked only once the text is known to matter, and before either object changes, so an error
    // never leaves just one of them switched.
    if (!option4ObjectA || !option4ObjectB)
        RaiseNullReferenceError();
    option4ObjectA->SetActive(!alternative);
    option4ObjectB->get_gameObject()->SetActive(alternative);
}

// The values go in as entry text, option3, option1, password, option2 and the session's web text;
// option4 is not among them. The two label texts are escaped because characters such as '&' or '#'
// would otherwise break up the address.
std::string RoomCreationForm::CreateAddress()
{
    SessionManager* session = SessionManager::GetInstance();
    return session->GetUrl() + H::kCreateAddress1 + EscapeForAddress(RoomJoinFlowSupport::LabelText(entryText.Get())) + H::kCreateAddress2 +
           Utf8(option3.Get()) + H::kCreateAddress3 + Utf8(option1.Get()) + H::kCreateAddress4 +
           EscapeForAddress(RoomJoinFlowSupport::LabelText(passwordText.Get())) + H::kCreateAddress5 + Utf8(option2.Get()) + H::kCreateAddress6 +
           session->webText;
}

void RoomCreationForm::Create()
{
    StartCoroutine(CreateRoom());
}

// Waits for the web request and then passes on its text, whatever the outcome. The address is
// built when the coroutine runs, from the options and labels as they are then.
ScriptCoroutine RoomCreationForm::CreateRoom()
{
    // Holds a reference to the form across the wait, since it is used again after the request.
    ScriptRef<RoomCreationForm> self(this);
    auto headers = std::make_shared<WebHeaders>();
    (*headers)[GameLiterals::Services::kSessionHeaderName] = SessionManager::GetInstance()->GetSessionHeader();
    // A POST of one zero byte: the values travel in the address.
    auto body = std::make_shared<const std::string>(std::string(1, '\0'));
    // Lives in the coroutine's frame, so the callback can write to it by reference while the
    // coroutine is suspended.
    std::string answer;
    {
        // The inner block limits the life of this enumerator: it is released before the answer is
        // handled.
        ScriptRef<ScriptObject> nested(SessionManager::SendWebRequest(CreateAddress(), std::make_shared<const WebQuery>(), body, headers,
                                                                      [&answer](api::WWW* request) {
                                                                          // The error is not examined: a failed request's
                                                                          // empty text simply does not parse.
                                                                          answer = Utf8(request->get_text().Get());
                                                                      })
                                           .ToEnumerator()
                                           .Get());
        co_yield nested;
    }
    self->OnCreateAnswer(answer);
}

// Decides how the new room is entered. A text that does not parse ends here, before the settings
// are touched, so an earlier room's record stays in place.
void RoomCreationForm::OnCreateAnswer(const std::string& text)
{
    LogError(text);
    const std::optional<RoomCreationAnswer> answer = ParseRoomCreationAnswer(text);
    if (!answer)
        return;
    NetworkEvents* events = NetworkEvents::GetInstance();
    // A new record replaces the old one instead of being written over it, so a holder of the
    // earlier pointer keeps the earlier values.
    events->Settings = std::make_shared<RoomSettings>();
    FillRoomSettings(*events->Settings, *answer);
    LogError(answer->numberText);
    SessionManager* session = SessionManager::GetInstance();
    // A switch still running has set the session's host already but has not signed in there:
    // the new room goes through a switch of its own too, which abandons the running one (else
    // that one would go on and join its own room after this one).
    if (session->GetHost() != answer->host || (m_Switch && m_Switch->Running()))
    {
        StartServerSwitch(*answer);
        return;
    }
    // The room is on this server: the table-join goes to the form's extension at once, with the
    // room number as the answer wrote it.
    LegacyTable params;
    // Sends the text and not the parsed number: a field "007" would go out as "007", while
    // SelectedId below becomes 7.
    params.emplace_back(LegacyKey(std::string(H::kKeyRoom)), LegacyValue(answer->numberText));
    params.emplace_back(LegacyKey(std::string(H::kKeyPassword)), LegacyValue(RoomJoinFlowSupport::LabelText(passwordText.Get())));
    params.emplace_back(LegacyKey(std::string(H::kKeyBalanceText)), LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->amountUpdateText));
    params.emplace_back(LegacyKey(std::string(H::kKeyToken)), LegacyValue(session->GetServerToken()));
    // Set before the request is sent, so it is in place by the time a reply is handled.
    events->SelectedId = answer->number;
    session->GetClient().SendExtensionMessage(H::kFormExtensionName, H::kTableJoinCommand, params, LegacyLiterals::kXmlFormat, -1);
}

// Prepares a switch to the answer's host as a set of callbacks that the coroutine can call later.
// Host, port text and room number are captured by value, because answer refers to a local of
// OnCreateAnswer that is gone by then.
void RoomCreationForm::StartServerSwitch(const RoomCreationAnswer& answer)
{
    ScriptRef<RoomCreationForm> self(this);
    ServerSwitchInputs inputs;
    inputs.variant = ServerSwitchVariant::Form;
    // The password is different: it is read from the label when asked for, through a reference
    // that keeps the form alive.
    inputs.host = [host = answer.host] { return host; };
    // The port's text is read again when the switch connects.
    inputs.port = [portText = answer.portText] { return ParseDecimalInt32(portText).value_or(0); };
    inputs.roomNumberText = [number = answer.numberText] { return number; };
    inputs.password = [self] { return RoomJoinFlowSupport::LabelText(self->passwordText.Get()); };
    // The old state must be abandoned before the pointer is replaced, since the form has no other
    // hold on the running switch.
    if (m_Switch)
        m_Switch->Abandon();
    m_Switch = std::make_shared<ServerSwitchState>();
    StartCoroutine(RunServerSwitch(ScriptRef<api::MonoBehaviour>(this), std::move(inputs), m_Switch));
}

void RoomCreationForm::OnDisable()
{
    // The form's coroutines stop with it: a switch it started does not hold the session's
    // manual-disconnect flag any longer.
    if (m_Switch)
        m_Switch->Abandon();
    // With the pointer cleared, a later answer on a re-enabled form chooses its path by the host
    // alone.
    m_Switch.reset();
}

// Makes the form known to the script side by name: its fields by offset, its methods through
// adapters. A repeated call finds the class by name and returns, so nothing is added twice.
void RegisterRoomCreationFormClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "RoomCreationForm") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<RoomCreationForm>(image, "", "RoomCreationForm", api::ScriptClassOf<api::MonoBehaviour>());
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptAddField(klass, "option1", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&RoomCreationForm::option1));
    ScriptAddField(klass, "option2", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&RoomCreationForm::option2));
    ScriptAddField(klass, "option3", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&RoomCreationForm::option3));
    ScriptAddField(klass, "option4", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&RoomCreationForm::option4));
    // The four rows have the same member type, so one loop registers them from pairs of name and
    // member pointer.
    for (const auto& [name, field] : { std::pair{ "optionRow1", &RoomCreationForm::optionRow1 }, std::pair{ "optionRow2", &RoomCreationForm::optionRow2 },
                                       std::pair{ "optionRow3", &RoomCreationForm::optionRow3 }, std::pair{ "optionRow4", &RoomCreationForm::optionRow4 } })
        ScriptAddField(klass, name, ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(field));
    ScriptAddField(klass, "option4ObjectA", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic,
                   ScriptFieldOffset(&RoomCreationForm::option4ObjectA));
    // Registered as a Component where A is a GameObject; this is why ApplyOption4 reaches B's
    // object through get_gameObject.
    ScriptAddField(klass, "option4ObjectB", ScriptTypeOf(api::ScriptClassOf<api::Component>()), kScriptFieldPublic,
                   ScriptFieldOffset(&RoomCreationForm::option4ObjectB));
    // Text's class has to exist by this point. If it does not, these two fields are left out, and
    // a later call returns at the name check without adding them.
    if (ScriptClass* text = api::ScriptClassOf<api::UI::Text>())
    {
        ScriptAddField(klass, "entryText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&RoomCreationForm::entryText));
        ScriptAddField(klass, "passwordText", ScriptTypeOf(text), kScriptFieldPublic, ScriptFieldOffset(&RoomCreationForm::passwordText));
    }
    ScriptAddVoidMethod<RoomCreationForm, &RoomCreationForm::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<RoomCreationForm, &RoomCreationForm::Create>(klass, "Create");
    ScriptAddVoidMethod<RoomCreationForm, &RoomCreationForm::OnDisable>(klass, "OnDisable");
    ScriptAddCoroutineMethod<RoomCreationForm, &RoomCreationForm::CreateRoom>(klass, "CreateRoom");
    using Select = void (RoomCreationForm::*)(ScriptString*);
    // These five methods all take one string and return nothing, so a table and a single adapter
    // serve them all.
    const struct
    {
        const char* name;
        Select method;
    } selects[] = { { "SelectOption1", &RoomCreationForm::SelectOption1 }, { "SelectOption2", &RoomCreationForm::SelectOption2 },
                    { "SelectOption3", &RoomCreationForm::SelectOption3 }, { "SelectOption4", &RoomCreationForm::SelectOption4 },
                    { "ApplyOption4", &RoomCreationForm::ApplyOption4 } };
    for (const auto& s : selects)
    {
        const Select m = s.method;
        // The member pointer is captured by value because the adapter is called long after the
        // table is gone. args[0] is the string object itself and is passed on even when null,
        // which SelectInRow and ApplyOption4 both handle. The empty reference stands for the void
        // result.
        ScriptAddMethod(klass, s.name, { ScriptTypeOf(c.string) }, ScriptTypeOf(c.voidClass), 0, [m](void* target, void** args) {
            (static_cast<RoomCreationForm*>(target)->*m)(static_cast<ScriptString*>(args[0]));
            return ScriptRef<ScriptObject>();
        });
    }
}
} // namespace Game
