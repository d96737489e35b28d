#include "Game/UIFramework/Components/FillColorRamp.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"

#include <algorithm>
#include <cmath>

namespace Game
{
using OrvexEngine::Color;

Color RampColor(const Color* colors, size_t count, float fill)
{
    const float t = fill * float(count - 1);
    const float floored = std::floor(t);
    if (floored < 0.0f)
        return colors[0];
    const size_t i = size_t(floored);
    if (i + 1 < count)
    {
        const float k = t - floored;
        const Color& a = colors[i];
        const Color& b = colors[i + 1];
        return Color(a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k);
    }
    return colors[std::min(i, count - 1)];
}

void FillColorRamp::Start()
{
    image = GetComponent<OrvexEngine::UI::Image>();
    if (image)
        image->set_type(OrvexEngine::UI::Image::Type::Filled);
}

void FillColorRamp::SetFill(float amount)
{
    if (image)
        image->set_fillAmount(amount);
}

float FillColorRamp::GetFill() { return image ? image->get_fillAmount() : 0.0f; }

void FillColorRamp::Update()
{
    if (!colors || ScriptArrayLength(colors.Get()) == 0 || !image)
        return;
    const Color c = RampColor(&colors->At<Color>(0), ScriptArrayLength(colors.Get()), image->get_fillAmount());
    const Color current = image->get_color();
    image->set_color(Color(c.r, c.g, c.b, current.a));
}

void RegisterFillColorRampClass()
{
    ScriptImage* gameImage = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(gameImage, "", "FillColorRamp") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<FillColorRamp>(gameImage, "", "FillColorRamp",
                                                                         OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptClass* colorArray = ScriptArrayClassOf(OrvexEngine::ScriptClassOf<Color>());
    ScriptAddField(klass, "colors", ScriptTypeOf(colorArray), kScriptFieldPublic, ScriptFieldOffset(&FillColorRamp::colors));
    ScriptAddVoidMethod<FillColorRamp, &FillColorRamp::Start>(klass, "Start");
    ScriptAddVoidMethod<FillColorRamp, &FillColorRamp::Update>(klass, "Update");
}
} // namespace Game
