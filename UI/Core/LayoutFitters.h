// The two self-sizing layout components. AspectRatioFitter keeps its rect at a width-to-height
// ratio: one side from the other, or fitted inside or enveloping its parent (stretched between
// the parent's edges and centred); it resizes at once on enable, on a setting change and on a
// size change. ContentSizeFitter sizes its rect along each axis to the minimum or preferred size
// its layout elements report; it marks the layout dirty and sizes during the next layout pass.
// Main thread.
#pragma once

#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/EventSystem/UIBehaviour.h"

namespace OrvexEngine::UI
{
struct AspectRatioFitter : EventSystems::UIBehaviour
{
    using Ops = EventSystems::UIBehaviourOps;

    enum class AspectMode : int32_t
    {
        None = 0,
        WidthControlsHeight = 1,
        HeightControlsWidth = 2,
        FitInParent = 3,
        EnvelopeParent = 4,
    };

    // Stored.
    AspectMode m_AspectMode;
    float m_AspectRatio; // width / height
    // Not stored.
    ScriptRef<RectTransform> m_Rect;
    RectDriveTracker m_Tracker;

    void Construct();

    AspectMode get_aspectMode() const { return m_AspectMode; }
    void set_aspectMode(AspectMode value);
    float get_aspectRatio() const { return m_AspectRatio; }
    void set_aspectRatio(float value);
    ScriptRef<RectTransform> get_rectTransform();

    // ILayoutSelfController: the fitter sizes itself in UpdateRect instead.
    void SetLayoutHorizontal() {}
    void SetLayoutVertical() {}
    void SetDirty() { UpdateRect(); }

    // Behaviour messages.
    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange() { UpdateRect(); }

private:
    void UpdateRect();
    float GetSizeDeltaToProduceSize(float size, int32_t axis);
    Vector2 GetParentSize();
};

struct ContentSizeFitter : EventSystems::UIBehaviour
{
    using Ops = EventSystems::UIBehaviourOps;

    enum class FitMode : int32_t
    {
        Unconstrained = 0,
        MinSize = 1,
        PreferredSize = 2,
    };

    // Stored.
    FitMode m_HorizontalFit;
    FitMode m_VerticalFit;
    // Not stored.
    ScriptRef<RectTransform> m_Rect;
    RectDriveTracker m_Tracker;

    FitMode get_horizontalFit() const { return m_HorizontalFit; }
    void set_horizontalFit(FitMode value);
    FitMode get_verticalFit() const { return m_VerticalFit; }
    void set_verticalFit(FitMode value);
    ScriptRef<RectTransform> get_rectTransform();

    // ILayoutSelfController.
    void SetLayoutHorizontal();
    void SetLayoutVertical() { HandleSelfFittingAlongAxis(1); }
    void SetDirty();

    // Behaviour messages.
    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange() { SetDirty(); }

private:
    void HandleSelfFittingAlongAxis(int32_t axis);
};

void RegisterLayoutFitterClasses();
} // namespace OrvexEngine::UI
