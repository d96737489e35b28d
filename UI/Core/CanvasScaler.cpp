/*
 * Turns the stored settings into two numbers, a scale factor and a reference pixels per unit, and
 * writes them to the canvas on the same object. OnEnable looks that canvas up and runs a pass
 * through Handle at once; Update runs further passes, so a setter only stores its value and the
 * next pass applies it. HandleImpl chooses one handler through the operations table, and each
 * handler ends in SetScaleFactor and SetReferencePixelsPerUnit. Those two share the last written
 * values with OnDisable, which has to leave them matching what the canvas holds.
 */
#include "UI/Core/CanvasScaler.h"

#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Camera.h"

#include <algorithm>
#include <cmath>

namespace OrvexEngine::UI
{
void CanvasScaler::Construct()
{
    m_UiScaleMode = ScaleMode::ConstantPixelSize;
    m_ReferencePixelsPerUnit = 100.0f;
    m_ScaleFactor = 1.0f;
    m_ReferenceResolution = Vector2(800.0f, 600.0f);
    m_ScreenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    m_MatchWidthOrHeight = 0.0f;
    m_PhysicalUnit = Unit::Points;
    m_FallbackScreenDPI = 96.0f;
    m_DefaultSpriteDPI = 96.0f;
    m_DynamicPixelsPerUnit = 1.0f;
    // The last written values start at what an untouched canvas is taken to hold, so a first pass
    // with default settings writes nothing.
    m_PrevScaleFactor = 1.0f;
    m_PrevReferencePixelsPerUnit = 100.0f;
}

void CanvasScaler::set_scaleFactor(float value) { m_ScaleFactor = std::max(0.01f, value); }

void CanvasScaler::set_referenceResolution(Vector2 value)
{
    // Both components are divisors when scaling with the screen size, so a zero would make the
    // ratio infinite. The bounds are strict, and negative zero comes out positive because it isn't
    // less than zero.
    constexpr float kMinimum = 0.00001f;
    const auto awayFromZero = [](float v) {
        if (v > -kMinimum && v < kMinimum)
            return kMinimum * (v < 0.0f ? -1.0f : 1.0f);
        return v;
    };
    m_ReferenceResolution = Vector2(awayFromZero(value.x), awayFromZero(value.y));
}

// The physical size handler divides by this value; the floor keeps zero and negatives out of that
// division.
void CanvasScaler::set_defaultSpriteDPI(float value) { m_DefaultSpriteDPI = std::max(1.0f, value); }

void CanvasScaler::OnEnable()
{
    UIBehaviour::OnEnable();
    // Looked up on each enabling, so a canvas added while the scaler was disabled is found. It
    // must come before Handle, which reads m_Canvas.
    m_Canvas = GetComponent<Canvas>();
    Handle();
}

void CanvasScaler::OnDisable()
{
    // A canvas destroyed before its scaler has nothing to put back; forgetting what was written to
    // it lets a canvas added later be scaled again from its own defaults.
    if (Object::CompareObjects(m_Canvas.Get(), nullptr))
    {
        // Had the old canvas been given 2, a remembered 2 would equal the 2 wanted for its
        // successor and the write would be skipped.
        m_PrevScaleFactor = 1.0f;
        m_PrevReferencePixelsPerUnit = 100.0f;
        UIBehaviour::OnDisable();
        return;
    }
    // Going through the setters also brings the remembered values back to 1 and 100, so the pass
    // on the next enabling writes the wanted values again.
    SetScaleFactor(1.0f);
    SetReferencePixelsPerUnit(100.0f);
    UIBehaviour::OnDisable();
}

void CanvasScaler::HandleImpl()
{
    // The null test has to come first, as the second half dereferences the canvas. A nested canvas
    // is left without any write.
    if (Object::CompareObjects(m_Canvas.Get(), nullptr) || !m_Canvas->get_isRootCanvas())
        return;
    Ops const& ops = GetOpsAs<Ops>();
    // Tested before the scale mode, so m_UiScaleMode has no effect on a world-space canvas.
    if (m_Canvas->get_renderMode() == 2)
    {
        ops.HandleWorldCanvas(this);
        return;
    }
    switch (m_UiScaleMode)
    {
        case ScaleMode::ConstantPixelSize: ops.HandleConstantPixelSize(this); break;
        case ScaleMode::ScaleWithScreenSize: ops.HandleScaleWithScreenSize(this); break;
        case ScaleMode::ConstantPhysicalSize: ops.HandleConstantPhysicalSize(this); break;
    }
}

void CanvasScaler::HandleWorldCanvasImpl()
{
    SetScaleFactor(m_DynamicPixelsPerUnit);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleConstantPixelSizeImpl()
{
    SetScaleFactor(m_ScaleFactor);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleScaleWithScreenSizeImpl()
{
    Vector2 screenSize(static_cast<float>(Screen::get_width()), static_cast<float>(Screen::get_height()));
    // A canvas shown on another display scales to that display.
    const int32_t displayIndex = m_Canvas->get_targetDisplay();
    ScriptArray* displays = Display::displays.ref.Get();
    // Index 0, a negative index, a missing array and an index past its end all keep the size
    // reported by Screen.
    if (displayIndex > 0 && displays != nullptr && size_t(displayIndex) < ScriptArrayLength(displays))
    {
        ScriptRef<Display> display = ArrayElement<Display>(displays, size_t(displayIndex));
        screenSize = Vector2(float(display->get_renderingWidth()), float(display->get_renderingHeight()));
    }
    float scaleFactor = 0.0f;
    switch (m_ScreenMatchMode)
    {
        case ScreenMatchMode::MatchWidthOrHeight:
        {
            // Blending logarithms lets doubling and halving cancel out: ratios of 2 and 0.5 at a
            // match of 0.5 give logs 1 and -1, average 0 and factor 1, where a plain mean would
            // give 1.25.
            const float logWidth = std::log2(screenSize.x / m_ReferenceResolution.x);
            const float logHeight = std::log2(screenSize.y / m_ReferenceResolution.y);
            // The setter stores the match unclamped, so it is limited to 0..1 here.
            const float logWeightedAverage = logWidth + (logHeight - logWidth) * Mathf::Clamp01(m_MatchWidthOrHeight);
            scaleFactor = std::pow(2.0f, logWeightedAverage);
            break;
        }
        case ScreenMatchMode::Expand:
            // The smaller ratio keeps the screen divided by the factor at least as large as the
            // reference on both axes: 1600x900 against 800x600 gives min(2, 1.5) = 1.5, or about
            // 1067x600.
            scaleFactor = std::min(screenSize.x / m_ReferenceResolution.x, screenSize.y / m_ReferenceResolution.y);
            break;
        case ScreenMatchMode::Shrink:
            // The larger ratio keeps that area within the reference instead: the same screen gives
            // 2, or 800x450.
            scaleFactor = std::max(screenSize.x / m_ReferenceResolution.x, screenSize.y / m_ReferenceResolution.y);
            break;
    }
    SetScaleFactor(scaleFactor);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleConstantPhysicalSizeImpl()
{
    const float currentDpi = Screen::get_dpi();
    // A reported DPI of exactly 0 counts as unknown.
    const float dpi = currentDpi == 0.0f ? m_FallbackScreenDPI : currentDpi;
    // Holds how many of the chosen unit make up one inch, so dpi / targetDPI is the pixels each
    // unit covers.
    float targetDPI = 1.0f;
    switch (m_PhysicalUnit)
    {
        case Unit::Centimeters: targetDPI = 2.54f; break;
        case Unit::Millimeters: targetDPI = 25.4f; break;
        case Unit::Inches: targetDPI = 1.0f; break;
        case Unit::Points: targetDPI = 72.0f; break;
        case Unit::Picas: targetDPI = 6.0f; break;
    }
    SetScaleFactor(dpi / targetDPI);
    // With the defaults at 96 DPI, points give a factor of 96 / 72 = 1.33 and a reference of 100 *
    // 72 / 96 = 75.
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit * targetDPI / m_DefaultSpriteDPI);
}

void CanvasScaler::SetScaleFactor(float scaleFactor)
{
    // The comparison is with the remembered value, not the canvas's own, so a change made to the
    // canvas by other code goes unnoticed here. Callers must have checked m_Canvas, which is
    // dereferenced below.
    if (scaleFactor == m_PrevScaleFactor)
        return;
    m_Canvas->set_scaleFactor(scaleFactor);
    m_PrevScaleFactor = scaleFactor;
}

void CanvasScaler::SetReferencePixelsPerUnit(float referencePixelsPerUnit)
{
    if (referencePixelsPerUnit == m_PrevReferencePixelsPerUnit)
        return;
    m_Canvas->set_referencePixelsPerUnit(referencePixelsPerUnit);
    m_PrevReferencePixelsPerUnit = referencePixelsPerUnit;
}

void RegisterCanvasScalerClass()
{
    using namespace EventSystems;
    // Settings are serialized; the canvas reference and the last written values are working state
    // that OnEnable and the passes set up again.
    const FieldStorage stored = FieldStorage::kSerialized;
    const FieldStorage state = FieldStorage::kNotSerialized;
    const ScriptType int32 = ScriptTypeOf(ScriptGetCorlibClasses().int32);
    ScriptClass* scaler = RegisterUIClass<CanvasScaler>("OrvexEngine.UI", "CanvasScaler", ScriptClassOf<UIBehaviour>());
    AddComponentMenu(scaler, "Layout/Canvas Scaler", 101);
    AddFieldTooltip(AddUIField(scaler, "m_UiScaleMode", &CanvasScaler::m_UiScaleMode, stored, int32),
                    "Determines how UI elements in the Canvas are scaled.");
    AddFieldTooltip(AddUIField(scaler, "m_ReferencePixelsPerUnit", &CanvasScaler::m_ReferencePixelsPerUnit, stored),
                    "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI.");
    AddFieldTooltip(AddUIField(scaler, "m_ScaleFactor", &CanvasScaler::m_ScaleFactor, stored),
                    "Scales all UI elements in the Canvas by this factor.");
    AddFieldTooltip(AddUIField(scaler, "m_ReferenceResolution", &CanvasScaler::m_ReferenceResolution, stored),
                    "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, and if it's smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode.");
    AddFieldTooltip(AddUIField(scaler, "m_ScreenMatchMode", &CanvasScaler::m_ScreenMatchMode, stored, int32),
                    "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the reference resolution.");
    ScriptField* match = AddUIField(scaler, "m_MatchWidthOrHeight", &CanvasScaler::m_MatchWidthOrHeight, stored);
    // The range is attached to the field only; set_matchWidthOrHeight doesn't apply it.
    AddFieldRange(match, 0.0f, 1.0f);
    AddFieldTooltip(match, "Determines if the scaling is using the width or height as reference, or a mix in between.");
    AddFieldTooltip(AddUIField(scaler, "m_PhysicalUnit", &CanvasScaler::m_PhysicalUnit, stored, int32),
                    "The physical unit to specify positions and sizes in.");
    AddFieldTooltip(AddUIField(scaler, "m_FallbackScreenDPI", &CanvasScaler::m_FallbackScreenDPI, stored),
                    "The DPI to assume if the screen DPI is not known.");
    AddFieldTooltip(AddUIField(scaler, "m_DefaultSpriteDPI", &CanvasScaler::m_DefaultSpriteDPI, stored),
                    "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference Pixels Per Unit' setting.");
    AddFieldTooltip(AddUIField(scaler, "m_DynamicPixelsPerUnit", &CanvasScaler::m_DynamicPixelsPerUnit, stored),
                    "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text.");
    AddUIField(scaler, "m_Canvas", &CanvasScaler::m_Canvas, state, ScriptTypeOf(ScriptClassOf<Canvas>()));
    AddUIField(scaler, "m_PrevScaleFactor", &CanvasScaler::m_PrevScaleFactor, state);
    AddUIField(scaler, "m_PrevReferencePixelsPerUnit", &CanvasScaler::m_PrevReferencePixelsPerUnit, state);
    AddConstructor<CanvasScaler, &CanvasScaler::Construct>(scaler);
    // These names must match the messages the behaviour receives; Update is what keeps the passes
    // running after OnEnable.
    AddMessage<CanvasScaler, &CanvasScaler::OnEnable>(scaler, "OnEnable");
    AddMessage<CanvasScaler, &CanvasScaler::OnDisable>(scaler, "OnDisable");
    AddMessage<CanvasScaler, &CanvasScaler::Update>(scaler, "Update");
}
} // namespace OrvexEngine::UI
