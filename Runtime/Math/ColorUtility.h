// Colour services of the renderer: the project's colour space, colour temperature to an RGB
// multiplier, and the parser of HTML-style colour strings. All reentrant.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Math/Color.h"

// The colour-space setting of the player settings, or -1 while no player settings exist
// (callers compare with 1, linear, and otherwise take the gamma path). The settings install
// the query when they load; the math library itself cannot see them.
int GetColorSpace();
using ColorSpaceQuery = int (*)();
void SetColorSpaceQuery(ColorSpaceQuery query);
ColorSpaceQuery GetColorSpaceQuery();

// One colour channel between gamma and linear space, as shader values are converted in a
// linear-space project: the sRGB curve below 1, exactly 1 at 1, and the 2.2 power above it.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);

// RGB multiplier of a colour temperature in kelvin (1000 to 40000; below 1000 counts as 1000);
// alpha is 1.
ColorRGBA CorrelatedColorTemperatureToRGB(float kelvin);

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or one of the 22 colour names (ASCII case folded).
// On failure returns false with output opaque white.
bool ParseHtmlColor(const core::string& text, Color32& output);
