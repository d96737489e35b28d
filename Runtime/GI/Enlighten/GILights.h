// The light values the realtime GI solver receives: the colour it bounces, the spot cone, and
// the kit's light records built from a light's data under its GI identifier. Main thread.
#pragma once

#include "Platform/GIKit/GIKit.h"
#include "Runtime/Math/Color.h"

class SharedLightData;

// Linear intensity: the final colour times the bounce intensity; otherwise intensity x colour x
// bounce converted from gamma to linear (alpha not converted).
ColorRGBA GetLightGIColor(const SharedLightData& light);
// 2 atan(0.71875 tan(half the spot angle)) for spot lights, else 0.
float GetSpotInnerAngle(const SharedLightData& light);

Enlighten::DirectionalLight MakeDirectionalLightRecord(const Geo::GeoGuid& guid, const SharedLightData& light);
Enlighten::PointLight MakePointLightRecord(const Geo::GeoGuid& guid, const SharedLightData& light, const Enlighten::LightFalloffTable* falloff);
Enlighten::Spotlight MakeSpotlightRecord(const Geo::GeoGuid& guid, const SharedLightData& light, const Enlighten::LightFalloffTable* falloff);
