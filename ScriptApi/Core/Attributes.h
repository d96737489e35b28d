// The marks script component classes carry (SingleComponentOnly, RequiresComponents,
// EditorScriptMark, DefaultExecutionOrder, AssemblyIsEditorAssembly) and AttributeHelperEngine,
// the four static queries the engine calls by name when it adds components or orders calls. The
// walks go from the class up its bases and stop before MonoBehaviour. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>

namespace OrvexEngine
{
struct SingleComponentOnly : ScriptObject
{
    static ScriptRef<SingleComponentOnly> New();
};

struct RequiresComponents : ScriptObject
{
    ScriptRef<ScriptTypeObject> m_Required0;
    ScriptRef<ScriptTypeObject> m_Required1;
    ScriptRef<ScriptTypeObject> m_Required2;

    static ScriptRef<RequiresComponents> New(ScriptTypeObject* requiredComponent, ScriptTypeObject* requiredComponent2 = nullptr,
                                             ScriptTypeObject* requiredComponent3 = nullptr);
};

struct EditorScriptMark : ScriptObject
{
};

struct DefaultExecutionOrder : ScriptObject
{
    int32_t m_Order;

    static ScriptRef<DefaultExecutionOrder> New(int32_t order);
    int32_t get_order() const { return m_Order; }
};

struct AssemblyIsEditorAssembly : ScriptObject
{
};

struct AttributeHelperEngine
{
    // The most basic class of the walk that carries SingleComponentOnly itself, or null.
    static ScriptTypeObject* GetParentTypeDisallowingMultipleInclusion(ScriptTypeObject* type);
    // Null without any RequiresComponents; the three entries as they are for one attribute on a
    // class right below MonoBehaviour; else every named type in order, own class first.
    static ScriptRef<ScriptArray> GetRequiredComponents(ScriptTypeObject* klass);
    static bool CheckIsEditorScript(ScriptTypeObject* klass);
    // The first DefaultExecutionOrder on the class or a base (0 when none); null raises.
    static int32_t GetDefaultExecutionOrderFor(ScriptTypeObject* klass);
};

// The marker that has the serializer store a non-public field (SerializeField).
ScriptClass* SerializeFieldAttributeClass(ScriptImage* engineImage);

void RegisterAttributeClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
