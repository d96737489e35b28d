// FillColorRamp: colours a filled canvas image by its own fill amount through a list of colours
// (the first for an empty fill, the last for a full one, equal segments between); the seat views
// set and read the fill through it (the fill toggle, which animates a fill, is FillToggle.h).
// Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"
#include "UI/Graphics/Image.h"

namespace Game
{
struct FillColorRamp : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptArray> colors; // Color[]; stored
    ScriptRef<OrvexEngine::UI::Image> image;

    void Start();
    void Update();
    // Nothing without an image; the image clamps the amount to 0..1.
    void SetFill(float amount);
    float GetFill();
};

// The ramp's colour at fill f (0..1) for n colours; the caller keeps the image's alpha.
OrvexEngine::Color RampColor(const OrvexEngine::Color* colors, size_t count, float fill);

void RegisterFillColorRampClass();
} // namespace Game
