// Small independent components of the game's interface: VerticalGradient (a mesh effect that
// colours a text or image from its bottom colour to its top colour by vertex height),
// FpsDisplay (the frame rate in a text, coloured by how good it is), IntPair (a two-number
// value) and MarkerBehaviour (a tag with no behaviour). Done here: those. Not done here: the
// input-field guard (the canvas input field has no change events yet) and the object pool's
// logging hooks (the pool kit is not part of this library). Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"
#include "UI/Core/BaseMeshEffect.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace Game
{
struct VerticalGradient : OrvexEngine::UI::BaseMeshEffect
{
    OrvexEngine::Color32 topColour;    // stored; opaque white
    OrvexEngine::Color32 bottomColour; // stored; opaque black

    void Construct();
    // Every vertex takes the colour of its height between the lowest and the highest vertex; when
    // they are all at one height, every vertex takes the bottom colour.
    void ModifyMeshImpl(OrvexEngine::UI::VertexHelper* vh);
};

struct FpsDisplay : OrvexEngine::MonoBehaviour
{
    float updateInterval; // stored; 0.5 seconds
    float accumulated;
    int32_t frames;
    float timeLeft;
    ScriptRef<OrvexEngine::UI::Text> text;

    void Construct();
    void Start();
    // A frame of zero time (a paused or repeated frame) adds nothing to the average.
    void Update();
};

// The display's text and colour for a rate.
std::string FpsText(float fps);
OrvexEngine::Color FpsColor(float fps);

struct IntPair
{
    int32_t first;
    int32_t second;
    IntPair(int32_t firstValue, int32_t secondValue) : first(firstValue), second(secondValue) {}
};

struct MarkerBehaviour : OrvexEngine::MonoBehaviour
{
};

void RegisterUtilityComponentClasses();
} // namespace Game
