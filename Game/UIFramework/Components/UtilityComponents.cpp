/*
 * Recolours mesh vertices by height, averages the frame rate into a text, restores a cleared input
 * field and logs pool activity, in components that share no state with one another.
 * RegisterUtilityComponentClasses enters them in the script image by name, with the constructors,
 * fields and messages the runtime may use. The rate display and the text keeper find their text or
 * field on their own object in Start and write to neither before that. The pool hooks are static
 * functions appended to the pool registry's lists, so the pools call them without going through
 * the component.
 */
#include "Game/UIFramework/Components/UtilityComponents.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Time.h"
#include "UI/EventSystem/UIClassRegistration.h"

#include <algorithm>
#include <cstdio>

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

// ---- VerticalGradient -------------------------------------------------------------------------------

void VerticalGradient::Construct()
{
    topColour = api::Color32(255, 255, 255, 255);
    bottomColour = api::Color32(0, 0, 0, 255);
}

// Works in two passes: the first finds the height range, the second places each vertex in it.
// Heights -4, 6 and 1 span 10, so t is 0, 1 and 0.5.
void VerticalGradient::ModifyMeshImpl(api::UI::VertexHelper* vh)
{
    const int32_t count = vh->get_currentVertCount();
    // Vertex 0 is read right after this to seed the range, so an empty mesh has to leave here.
    if (!IsActive() || count == 0)
        return;
    api::UIVertex vertex{};
    vh->PopulateUIVertex(vertex, 0);
    float lowest = vertex.position.y;
    float highest = vertex.position.y;
    for (int32_t i = 1; i < count; ++i)
    {
        vh->PopulateUIVertex(vertex, i);
        lowest = std::min(lowest, vertex.position.y);
        highest = std::max(highest, vertex.position.y);
    }
    const float height = highest - lowest;
    for (int32_t i = 0; i < count; ++i)
    {
        vh->PopulateUIVertex(vertex, i);
        // All at one height: no height to spread the colours over.
        const float t = height > 0.0f ? (vertex.position.y - lowest) / height : 0.0f;
        // The blend replaces the vertex's former colour, alpha included; position and the other
        // data go back as they were read.
        vertex.color = api::Color32::Lerp(bottomColour, topColour, t);
        vh->SetUIVertex(vertex, i);
    }
}

// ---- FpsDisplay ----------------------------------------------------------------------------------

std::string FpsText(float fps)
{
    // snprintf keeps at most 31 characters here, so an extreme rate is cut short rather than
    // written past the buffer.
    char number[32];
    std::snprintf(number, sizeof(number), "%.2f", double(fps));
    return std::string(lit::kFpsDisplayFormatFirst) + number + lit::kFpsDisplayFormatSecond;
}

// A rate on a bound belongs to the band above it: exactly 10 is yellow and exactly 30 is green.
api::Color FpsColor(float fps)
{
    if (fps < 10.0f)
        return api::Color(1.0f, 0.0f, 0.0f, 1.0f);
    if (fps < 30.0f)
        return api::Color(1.0f, 0.92156863f, 0.015686275f, 1.0f);
    return api::Color(0.0f, 1.0f, 0.0f, 1.0f);
}

void FpsDisplay::Construct() { updateInterval = 0.5f; }

void FpsDisplay::Start()
{
    text = GetComponent<api::UI::Text>();
    if (!text)
    {
        // With nowhere to show a rate, the component logs once and turns itself off, leaving the
        // countdown unset.
        api::Debug::Log(ScriptStringNew(lit::kFpsDisplayNoText).Get());
        set_enabled(false);
        return;
    }
    timeLeft = updateInterval;
}

void FpsDisplay::Update()
{
    // Checked before any counting, so in the hidden scene the countdown and the running sum stand
    // still and go on from there afterwards.
    const ScriptRef<ScriptString> scene = api::SceneManager::GetActiveScene().get_name();
    if (scene && ScriptStringToUtf8(scene.Get()) == lit::kFpsDisplayHiddenScene)
        return;
    const float delta = api::Time::get_deltaTime();
    timeLeft -= delta;
    if (delta > 0.0f)
    {
        // Dividing the time scale by the scaled frame time gives the real rate: at scale 0.5 a
        // real frame of 0.02 s has a delta of 0.01, and 0.5 / 0.01 is 50. The result shown is the
        // mean of these rates, so frames of 0.01 and 0.04 at scale 1 give 62.5.
        accumulated += api::Time::get_timeScale() / delta;
        ++frames;
    }
    if (timeLeft > 0.0f)
        return;
    // With an interval of zero, a frame of zero time gets here with nothing counted; the test on
    // frames avoids dividing by zero.
    if (frames > 0 && text)
    {
        const float fps = accumulated / float(frames);
        text->set_text(ScriptStringNew(FpsText(fps).c_str()).Get());
        text->set_color(FpsColor(fps));
    }
    // Restarts from the full interval; the time by which the last one was overrun is not carried
    // over.
    timeLeft = updateInterval;
    accumulated = 0.0f;
    frames = 0;
}

// ---- InputTextKeeper -------------------------------------------------------------------------------

void InputTextKeeper::Construct() { lastText = ScriptStringNew(""); }

void InputTextKeeper::Start()
{
    armed = true;
    // Goes through the change handler while input is still unset, so it only records the start
    // text, which is what a clearing before any other change brings back.
    OnTextChanged(ScriptStringNew(lit::kInputTextKeeperStartText).Get());
    input = GetComponent<api::UI::InputField>();
    if (!IsAlive(input.Get()))
        return;
    ScriptClass* klass = api::ScriptClassOf<InputTextKeeper>();
    // The handlers are looked up by name and parameter count, so both must match what
    // RegisterUtilityComponentClasses adds.
    input->get_onValueChanged()->AddListener(
        api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnTextChanged", 1)).Get());
    input->get_onEndEdit()->AddListener(api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnEndEdit", 1)).Get());
}

void InputTextKeeper::OnDestroy()
{
    if (!IsAlive(input.Get()))
        return;
    input->get_onValueChanged()->ClearListeners();
    input->get_onEndEdit()->ClearListeners();
}

void InputTextKeeper::OnTextChanged(ScriptString* text)
{
    const bool empty = text == nullptr || text->m_Length == 0;
    // The start text comes before the field is known: there is nothing to write back into then.
    if (empty && armed && IsAlive(input.Get()))
    {
        // Setting the field's text raises its change event, which enters this method again and
        // replaces lastText; the local reference keeps the string alive meanwhile.
        ScriptRef<ScriptString> restore = lastText;
        input->set_text(restore.Get());
        armed = false;
    }
    // After a restore the outer call ends here with its own empty text: clearing "Ann" leaves
    // "Ann" in the field but an empty lastText. A null text is stored as an empty string.
    lastText = text ? ScriptRef<ScriptString>(text) : ScriptStringNew("");
}

void InputTextKeeper::OnEndEdit(ScriptString*) { armed = true; }

// ---- PoolLogHooks -----------------------------------------------------------------------------------

namespace
{
void LogPoolLine(const char* lead, api::Object* object)
{
    // A null or destroyed object is logged with an empty name.
    const ScriptRef<ScriptString> name = IsAlive(object) ? object->get_name() : ScriptRef<ScriptString>();
    const std::string line = std::string(lead) + (name ? ScriptStringToUtf8(name.Get()) : std::string()) + lit::kPoolLogClosing;
    api::Debug::Log(ScriptStringNew(line.c_str()).Get());
}
} // namespace

void PoolLogHooks::Awake()
{
    GameKits::PoolRegistry::GlobalInstantiateHooks().push_back(&PoolLogHooks::OnInstantiate);
    GameKits::PoolRegistry::GlobalDestroyHooks().push_back(&PoolLogHooks::OnDestroy);
}

void PoolLogHooks::Start()
{
    GameKits::PoolRegistry::Get(lit::kPoolLogHooksPoolName)->instantiateHooks.push_back(&PoolLogHooks::OnPoolInstantiate);
}

ScriptRef<api::Transform> PoolLogHooks::OnInstantiate(api::Transform* prefab, api::Vector3 position, api::Quaternion rotation)
{
    LogPoolLine(lit::kPoolLogInstantiate, prefab);
    // The caller gets this copy as its instance, so the hook has to create it as well as log.
    return api::Object::Instantiate<api::Transform>(prefab, position, rotation);
}

ScriptRef<api::Transform> PoolLogHooks::OnPoolInstantiate(api::Transform* prefab, api::Vector3 position, api::Quaternion rotation)
{
    LogPoolLine(lit::kPoolLogPoolInstantiate, prefab);
    return api::Object::Instantiate<api::Transform>(prefab, position, rotation);
}

void PoolLogHooks::OnDestroy(api::GameObject* instance)
{
    // The name is read for the log before the object is handed over for destruction.
    LogPoolLine(lit::kPoolLogDestroy, instance);
    api::Object::Destroy(instance);
}

void RegisterUtilityComponentClasses()
{
    ScriptImage* gameImage = ScriptRegisterImage(kContentAssemblyName);
    // VerticalGradient is the first class registered below, so finding it means an earlier call
    // has been here and a repeat adds nothing twice.
    if (ScriptClassFromName(gameImage, "", "VerticalGradient") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* gradient = api::RegisterScriptClassOf<VerticalGradient>(gameImage, "", "VerticalGradient", api::ScriptClassOf<api::UI::BaseMeshEffect>());
    api::EventSystems::RegisterClassOps(gradient, api::EventSystems::ClassOpsOf<VerticalGradient>());
    ScriptType color32 = ScriptTypeOf(api::ScriptClassOf<api::Color32>());
    ScriptAddField(gradient, "topColour", color32, kScriptFieldPublic, ScriptFieldOffset(&VerticalGradient::topColour));
    ScriptAddField(gradient, "bottomColour", color32, kScriptFieldPublic, ScriptFieldOffset(&VerticalGradient::bottomColour));
    ScriptAddVoidMethod<VerticalGradient, &VerticalGradient::Construct>(gradient, ".ctor");

    ScriptClass* fps = api::RegisterScriptClassOf<FpsDisplay>(gameImage, "", "FpsDisplay", api::ScriptClassOf<api::MonoBehaviour>());
    // Only the interval is exposed as a field; the sum, the frame count and the countdown stay
    // native.
    ScriptAddField(fps, "updateInterval", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&FpsDisplay::updateInterval));
    ScriptAddVoidMethod<FpsDisplay, &FpsDisplay::Construct>(fps, ".ctor");
    ScriptAddVoidMethod<FpsDisplay, &FpsDisplay::Start>(fps, "Start");
    ScriptAddVoidMethod<FpsDisplay, &FpsDisplay::Update>(fps, "Update");

    ScriptClass* keeper = api::RegisterScriptClassOf<InputTextKeeper>(gameImage, "", "InputTextKeeper", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptType string = ScriptTypeOf(c.string);
    ScriptAddField(keeper, "lastText", string, kScriptFieldPublic, ScriptFieldOffset(&InputTextKeeper::lastText));
    ScriptAddVoidMethod<InputTextKeeper, &InputTextKeeper::Construct>(keeper, ".ctor");
    ScriptAddVoidMethod<InputTextKeeper, &InputTextKeeper::Start>(keeper, "Start");
    ScriptAddVoidMethod<InputTextKeeper, &InputTextKeeper::OnDestroy>(keeper, "OnDestroy");
    // InputTextKeeper::Start looks up these two names with one parameter each.
    api::AddScriptMethod<&InputTextKeeper::OnTextChanged>(keeper, "OnTextChanged");
    api::AddScriptMethod<&InputTextKeeper::OnEndEdit>(keeper, "OnEndEdit");

    ScriptClass* hooks = api::RegisterScriptClassOf<PoolLogHooks>(gameImage, "", "PoolLogHooks", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<PoolLogHooks, &PoolLogHooks::Awake>(hooks, "Awake");
    ScriptAddVoidMethod<PoolLogHooks, &PoolLogHooks::Start>(hooks, "Start");

    api::RegisterScriptClassOf<MarkerBehaviour>(gameImage, "", "MarkerBehaviour", api::ScriptClassOf<api::MonoBehaviour>());
}
} // namespace Game
