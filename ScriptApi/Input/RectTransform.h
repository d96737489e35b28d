// RectTransform, the transform of canvas elements (anchors, pivot, anchored position and size
// delta through internal calls; offsets, corners, edge insets and anchor-relative sizes derived
// from them), its reapply callback, RectOffset (four engine-owned margins) and
// RectTransformUtility (screen points onto a rect transform's plane, layout flips). Main thread;
// adding and removing reapply listeners is safe on any thread.
#pragma once

#include "ScriptApi/Core/Transform.h"

namespace OrvexEngine
{
struct Camera;
struct Canvas;

struct RectTransform : Transform
{
    enum Edge : int32_t
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    enum Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };

    // RectTransform.ReapplyDrivenProperties: a callback of the driven rect transform.
    struct ReapplyDrivenProperties : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        static ScriptRef<ReapplyDrivenProperties> Create(ScriptObject* target, ScriptMethod* method);
        void Invoke(RectTransform* driven);
    };

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);
    Vector3 get_anchoredPosition3D();
    void set_anchoredPosition3D(Vector3 value);
    Vector2 get_offsetMin();
    void set_offsetMin(Vector2 value);
    Vector2 get_offsetMax();
    void set_offsetMax(Vector2 value);

    // Clockwise from bottom-left into an array of at least four Vector3 (else an error is logged).
    void GetLocalCorners(ScriptArray* fourCornersArray);
    void GetWorldCorners(ScriptArray* fourCornersArray);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    Vector2 GetParentSize();

    static void add_reapplyDrivenProperties(ReapplyDrivenProperties* value);
    static void remove_reapplyDrivenProperties(ReapplyDrivenProperties* value);
    // Called by the engine when a driven rect transform needs its driven values again.
    static void SendReapplyDrivenProperties(RectTransform* driven);
};

struct RectOffset : ScriptObject
{
    void* m_Ptr;                          // the native offsets
    ScriptRef<ScriptObject> m_SourceStyle; // the style owning them, or null when this owns them

    static ScriptRef<RectOffset> New();
    static ScriptRef<RectOffset> New(int32_t left, int32_t right, int32_t top, int32_t bottom);
    static ScriptRef<RectOffset> New(ScriptObject* sourceStyle, void* source);
    void Init();
    void Cleanup();
    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
    Rect Remove(Rect rect);
    ScriptRef<ScriptString> ToString();
};

struct RectTransformUtility
{
    // The class's one static field: four corners, which none of the functions here reads. The
    // static constructor makes it; every static function runs that first (once, under the
    // initialisation guard).
    static inline ScriptStatic<ScriptArray> s_Corners;
    static void StaticConstructor();
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector2& localPoint);
    static Ray ScreenPointToRay(Camera* cam, Vector2 screenPos);
    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam);
    static Vector2 PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas);
    static Rect PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
    static void FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive);
    static void FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive);
    static Vector2 GetTransposed(Vector2 input);
};

void RegisterRectTransformClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
