// The small behaviours beside the third older-client table: LinkPanel, an immediate-mode GUI with
// a title, a caption and a button that opens the provider's page; IdleBehaviour, two operations
// that do nothing; PositionNotifier, which reports its world position with its target to a
// callback; and three list-cell labels that name themselves after an index (the cell's object
// and its label; PlainIndexedLabel leaves the object's name). IndexedLabel also has a hue-wheel
// colour function; PaletteIndexedLabel hands a palette value by index to a fill bar. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"

#include <functional>

namespace OrvexEngine::UI
{
struct Image;
struct Text;
} // namespace OrvexEngine::UI

namespace Game
{
struct FillBar;

struct LinkPanel : OrvexEngine::MonoBehaviour
{
    // Each immediate-mode GUI pass: Draw.
    void OnGUI();
    // The title, then a row of the caption and a button captioned with the page's address; the
    // button's press opens that address.
    static void Draw();
};

struct IdleBehaviour : OrvexEngine::MonoBehaviour
{
    void Start() {}
    void Update() {}
};

struct PositionNotifier : OrvexEngine::MonoBehaviour
{
    using Callback = std::function<void(ScriptObject* target, OrvexEngine::Vector3 position)>;
    ScriptRef<ScriptObject> target;
    Callback callback;

    // Calls back with the target and this object's world position, when there is a callback.
    void Notify();
};

struct IndexedLabel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Image> image; // stored; not touched here
    ScriptRef<OrvexEngine::UI::Text> label;  // stored

    void SetIndex(int32_t index);
    // An opaque colour on the hue wheel: red at 0 and 1, through yellow, green, cyan, blue and
    // magenta; t is clamped to 0..1.
    static OrvexEngine::Color HueColour(float t);
};

struct PaletteIndexedLabel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> label; // stored
    ScriptRef<FillBar> valueTarget;         // stored; takes the palette value as its fill

    // The name as the other cells, and palette entry |index| mod 3 to the target.
    void SetIndex(int32_t index);
    static float PaletteValue(int32_t index);
};

struct PlainIndexedLabel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> label; // stored

    void SetIndex(int32_t index);
};

// The cells' name for an index: the prefix and the index's decimal text.
std::string CellName(int32_t index);

void RegisterSmallTableBehaviourClasses();
} // namespace Game
