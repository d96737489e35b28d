// ChildListLayout: lays out the children of a UI container itself, as one column of fixed-height
// rows in a scrolling viewport (CellWidth 0 or less) or as a grid of fixed-size cells. It
// arranges when it starts (docs/game-components.md). Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Input/RectTransform.h"

namespace Game
{
struct ChildListLayout : OrvexEngine::MonoBehaviour
{
    // Stored, in this order.
    int32_t RowHeight;  // 50
    int32_t CellWidth;  // 0: column mode
    ScriptRef<OrvexEngine::RectTransform> Viewport;
    float AvailableWidth;
    int32_t LeftOffset;
    int32_t TopMargin;  // 30
    bool Centred;

    void Construct();
    void Start() { Arrange(); }
    // Column mode needs the container's transform to be a rectangle transform (the invalid-cast
    // error otherwise) and a viewport (the null-reference error otherwise); grid mode needs neither.
    void Arrange();

private:
    void ArrangeGrid();
    void ArrangeColumn(int32_t activeCount);
};

void RegisterChildListLayoutClass();
} // namespace Game
