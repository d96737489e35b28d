// CanvasScaler: sits on a root canvas and sets, every frame, the canvas's scale factor and its
// reference pixels per unit: a constant factor, a factor matching the screen to a reference
// resolution (by width, by height or a blend of the two in log space, or the smaller or larger
// ratio), or a factor from the screen's dots per inch and a physical unit. A world-space canvas
// takes the dynamic pixels per unit instead. The canvas is written only when a value differs
// from the last one written (1 and 100 to begin with), so a steady screen costs two comparisons.
// Main thread.
#pragma once

#include "ScriptApi/Rendering/Canvas.h"
#include "UI/EventSystem/UIBehaviour.h"

namespace OrvexEngine::UI
{
struct CanvasScaler;

struct CanvasScalerOps : EventSystems::UIBehaviourOps
{
    void (*Handle)(CanvasScaler* self);
    void (*HandleWorldCanvas)(CanvasScaler* self);
    void (*HandleConstantPixelSize)(CanvasScaler* self);
    void (*HandleScaleWithScreenSize)(CanvasScaler* self);
    void (*HandleConstantPhysicalSize)(CanvasScaler* self);

    template<class T>
    static void Fill(CanvasScalerOps& ops)
    {
        EventSystems::UIBehaviourOps::Fill<T>(ops);
        ops.Handle = [](CanvasScaler* s) { static_cast<T*>(s)->HandleImpl(); };
        ops.HandleWorldCanvas = [](CanvasScaler* s) { static_cast<T*>(s)->HandleWorldCanvasImpl(); };
        ops.HandleConstantPixelSize = [](CanvasScaler* s) { static_cast<T*>(s)->HandleConstantPixelSizeImpl(); };
        ops.HandleScaleWithScreenSize = [](CanvasScaler* s) { static_cast<T*>(s)->HandleScaleWithScreenSizeImpl(); };
        ops.HandleConstantPhysicalSize = [](CanvasScaler* s) { static_cast<T*>(s)->HandleConstantPhysicalSizeImpl(); };
    }
};

struct CanvasScaler : EventSystems::UIBehaviour
{
    using Ops = CanvasScalerOps;

    enum class ScaleMode : int32_t
    {
        ConstantPixelSize = 0,
        ScaleWithScreenSize = 1,
        ConstantPhysicalSize = 2,
    };
    enum class ScreenMatchMode : int32_t
    {
        MatchWidthOrHeight = 0,
        Expand = 1,
        Shrink = 2,
    };
    enum class Unit : int32_t
    {
        Centimeters = 0,
        Millimeters = 1,
        Inches = 2,
        Points = 3,
        Picas = 4,
    };

    // Stored.
    ScaleMode m_UiScaleMode;
    float m_ReferencePixelsPerUnit;
    float m_ScaleFactor;
    Vector2 m_ReferenceResolution;
    ScreenMatchMode m_ScreenMatchMode;
    float m_MatchWidthOrHeight;
    Unit m_PhysicalUnit;
    float m_FallbackScreenDPI;
    float m_DefaultSpriteDPI;
    float m_DynamicPixelsPerUnit;
    // Not stored: the canvas on this object and the last values written to it.
    ScriptRef<Canvas> m_Canvas;
    float m_PrevScaleFactor;
    float m_PrevReferencePixelsPerUnit;

    void Construct();

    ScaleMode get_uiScaleMode() const { return m_UiScaleMode; }
    void set_uiScaleMode(ScaleMode value) { m_UiScaleMode = value; }
    float get_referencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { m_ReferencePixelsPerUnit = value; }
    float get_scaleFactor() const { return m_ScaleFactor; }
    // At least 0.01.
    void set_scaleFactor(float value);
    Vector2 get_referenceResolution() const { return m_ReferenceResolution; }
    // A component within 0.00001 of zero becomes 0.00001 with its sign (zero counts as positive).
    void set_referenceResolution(Vector2 value);
    ScreenMatchMode get_screenMatchMode() const { return m_ScreenMatchMode; }
    void set_screenMatchMode(ScreenMatchMode value) { m_ScreenMatchMode = value; }
    float get_matchWidthOrHeight() const { return m_MatchWidthOrHeight; }
    void set_matchWidthOrHeight(float value) { m_MatchWidthOrHeight = value; }
    Unit get_physicalUnit() const { return m_PhysicalUnit; }
    void set_physicalUnit(Unit value) { m_PhysicalUnit = value; }
    float get_fallbackScreenDPI() const { return m_FallbackScreenDPI; }
    void set_fallbackScreenDPI(float value) { m_FallbackScreenDPI = value; }
    float get_defaultSpriteDPI() const { return m_DefaultSpriteDPI; }
    // At least 1.
    void set_defaultSpriteDPI(float value);
    float get_dynamicPixelsPerUnit() const { return m_DynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { m_DynamicPixelsPerUnit = value; }

    // The overridable members.
    void Handle() { GetOpsAs<Ops>().Handle(this); }
    void HandleImpl();
    void HandleWorldCanvasImpl();
    void HandleConstantPixelSizeImpl();
    void HandleScaleWithScreenSizeImpl();
    void HandleConstantPhysicalSizeImpl();

    // Each writes the canvas only for a value other than the last one written.
    void SetScaleFactor(float scaleFactor);
    void SetReferencePixelsPerUnit(float referencePixelsPerUnit);

    // Behaviour messages.
    void OnEnable();
    void OnDisable();
    void Update() { Handle(); }
};

void RegisterCanvasScalerClass();
} // namespace OrvexEngine::UI
