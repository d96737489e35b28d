#include "Game/UIFramework/Components/UtilityComponents.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/GameLiterals.h"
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

void VerticalGradient::ModifyMeshImpl(api::UI::VertexHelper* vh)
{
    const int32_t count = vh->get_currentVertCount();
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
        vertex.color = api::Color32::Lerp(bottomColour, topColour, t);
        vh->SetUIVertex(vertex, i);
    }
}

// ---- FpsDisplay ----------------------------------------------------------------------------------

std::string FpsText(float fps)
{
    char number[32];
    std::snprintf(number, sizeof(number), "%.2f", double(fps));
    return std::string(lit::kFpsDisplayFormatFirst) + number + lit::kFpsDisplayFormatSecond;
}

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
        api::Debug::Log(ScriptStringNew(lit::kFpsDisplayNoText).Get());
        set_enabled(false);
        return;
    }
    timeLeft = updateInterval;
}

void FpsDisplay::Update()
{
    const ScriptRef<ScriptString> scene = api::SceneManager::GetActiveScene().get_name();
    if (scene && ScriptStringToUtf8(scene.Get()) == lit::kFpsDisplayHiddenScene)
        return;
    const float delta = api::Time::get_deltaTime();
    timeLeft -= delta;
    if (delta > 0.0f)
    {
        accumulated += api::Time::get_timeScale() / delta;
        ++frames;
    }
    if (timeLeft > 0.0f)
        return;
    if (frames > 0 && text)
    {
        const float fps = accumulated / float(frames);
        text->set_text(ScriptStringNew(FpsText(fps).c_str()).Get());
        text->set_color(FpsColor(fps));
    }
    timeLeft = updateInterval;
    accumulated = 0.0f;
    frames = 0;
}

void RegisterUtilityComponentClasses()
{
    ScriptImage* gameImage = ScriptRegisterImage(kContentAssemblyName);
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
    ScriptAddField(fps, "updateInterval", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&FpsDisplay::updateInterval));
    ScriptAddVoidMethod<FpsDisplay, &FpsDisplay::Construct>(fps, ".ctor");
    ScriptAddVoidMethod<FpsDisplay, &FpsDisplay::Start>(fps, "Start");
    ScriptAddVoidMethod<FpsDisplay, &FpsDisplay::Update>(fps, "Update");

    api::RegisterScriptClassOf<MarkerBehaviour>(gameImage, "", "MarkerBehaviour", api::ScriptClassOf<api::MonoBehaviour>());
}
} // namespace Game
