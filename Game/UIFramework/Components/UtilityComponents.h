// Small independent components of the game's interface: VerticalGradient (a mesh effect that
// colours a text or image from its bottom colour to its top colour by vertex height),
// FpsDisplay (the frame rate in a text, coloured by how good it is), InputTextKeeper (undoes the
// first clearing of an input field after each edit), PoolLogHooks (logs the object pool's
// instantiations and destructions), IntPair (a two-number value) and MarkerBehaviour (a tag with
// no behaviour). Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"
#include "UI/Core/BaseMeshEffect.h"
#include "UI/Controls/InputField.h"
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

struct InputTextKeeper : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> lastText; // empty at start
    ScriptRef<OrvexEngine::UI::InputField> input;
    bool armed;

    void Construct();
    // Arms, takes the field of the object and listens to its changes and end of editing.
    void Start();
    // Removes every listener of the field's two events.
    void OnDestroy();
    // A change to empty text while armed writes the last text back (which comes here again with
    // it) and disarms; the last text then becomes this change's text.
    void OnTextChanged(ScriptString* text);
    // Arms again: the next clearing is undone.
    void OnEndEdit(ScriptString* text);
};

// Its hooks log a line and then do what the pool would do without them.
struct PoolLogHooks : OrvexEngine::MonoBehaviour
{
    // Appends the global instantiate and destroy hooks.
    void Awake();
    // Appends the instantiate hook of the pool named GameLiterals::UIFramework::kPoolLogHooksPoolName
    // (key-not-found when there is none).
    void Start();

    static ScriptRef<OrvexEngine::Transform> OnInstantiate(OrvexEngine::Transform* prefab, OrvexEngine::Vector3 position, OrvexEngine::Quaternion rotation);
    static ScriptRef<OrvexEngine::Transform> OnPoolInstantiate(OrvexEngine::Transform* prefab, OrvexEngine::Vector3 position, OrvexEngine::Quaternion rotation);
    // Destroyed at the end of the frame.
    static void OnDestroy(OrvexEngine::GameObject* instance);
};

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
