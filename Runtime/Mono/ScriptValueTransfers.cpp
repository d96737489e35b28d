/*
 * Fills in script-side engine classes so that the serializer can find them by name and layout.
 * Registration goes through EnsureValueType and AddFields, which leave an existing class or field
 * list alone, so it can run again without duplicates. Wrapper classes get their native value from
 * InstallNativeWrapperClass, and NewWrapperObject then makes instances whose constructor creates
 * that value.
 */
#include "Runtime/Mono/ScriptValueTransfers.h"

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"

namespace scriptvaluetransfers_detail
{
// The size and the serializable flag apply only to a class made here; one found by name comes back
// unchanged.
ScriptClass* EnsureValueType(ScriptImage* image, const char* name, int32_t size)
{
    if (ScriptClass* existing = ScriptClassFromName(image, "OrvexEngine", name))
        return existing;
    ScriptClass* klass = ScriptRegisterValueType(image, "OrvexEngine", name, size);
    klass->typeFlags |= kScriptTypeAttrSerializable;
    return klass;
}

// Fields at the value's boxed offsets, all of one type.
void AddFields(ScriptClass* klass, std::initializer_list<const char*> names, ScriptClass* type, int32_t width)
{
    if (!klass->fields.empty())
        return;
    // Boxed offsets start after the object header, so Vector3's x, y and z lie at header + 0, + 4
    // and + 8.
    int32_t offset = int32_t(sizeof(ScriptObject));
    for (const char* name : names)
    {
        ScriptAddField(klass, name, ScriptTypeOf(type), kScriptFieldPublic, offset);
        offset += width;
    }
}
} // namespace scriptvaluetransfers_detail

using namespace scriptvaluetransfers_detail;

ScriptRef<ScriptObject> NewWrapperObject(ScriptClass* klass)
{
    ScriptRef<ScriptObject> object = NewScriptingObject(klass);
    // A constructor that throws is logged, and the object is still returned.
    if (object)
        RunDefaultConstructor(object.Get());
    return object;
}

void InstallScriptWrapperClasses(const EngineScriptClassTable& table)
{
    InstallNativeWrapperClass<AnimationCurve>(table.AnimationCurve);
    InstallNativeWrapperClass<Gradient>(table.Gradient);
    InstallNativeWrapperClass<RectOffsetValue>(table.RectOffset);
}

void RegisterSerializedEngineValueTypes()
{
    ScriptImage* image = GetEngineScriptImage();
    if (image == nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* vector2 = EnsureValueType(image, "Vector2", 8);
    AddFields(vector2, { "x", "y" }, c.single, 4);
    ScriptClass* vector3 = EnsureValueType(image, "Vector3", 12);
    AddFields(vector3, { "x", "y", "z" }, c.single, 4);
    AddFields(EnsureValueType(image, "Vector4", 16), { "x", "y", "z", "w" }, c.single, 4);
    AddFields(EnsureValueType(image, "Quaternion", 16), { "x", "y", "z", "w" }, c.single, 4);
    AddFields(EnsureValueType(image, "Color", 16), { "r", "g", "b", "a" }, c.single, 4);
    AddFields(EnsureValueType(image, "Color32", 4), { "r", "g", "b", "a" }, c.byte, 1);
    AddFields(EnsureValueType(image, "Rect", 16), { "m_XMin", "m_YMin", "m_Width", "m_Height" }, c.single, 4);
    // The field type is the Vector3 class itself, so Vector3 comes first; two fields of 12 bytes
    // fill the 24.
    AddFields(EnsureValueType(image, "Bounds", 24), { "m_Center", "m_Extents" }, vector3, 12);
    // Names run column by column: m10 is at byte 4, m01 at byte 16.
    AddFields(EnsureValueType(image, "Matrix4x4", 64),
              { "m00", "m10", "m20", "m30", "m01", "m11", "m21", "m31", "m02", "m12", "m22", "m32", "m03", "m13", "m23", "m33" }, c.single, 4);
    AddFields(EnsureValueType(image, "LayerMask", 4), { "m_Mask" }, c.int32, 4);
    AddFields(EnsureValueType(image, "PropertyName", 4), { "id" }, c.int32, 4);
    // RectOffset is a reference class with room for one pointer after the header, where
    // NativeValueSlot looks.
    if (ScriptClassFromName(image, "OrvexEngine", "RectOffset") == nullptr)
        ScriptRegisterClass(image, "OrvexEngine", "RectOffset", nullptr, int32_t(sizeof(ScriptObject) + sizeof(void*)));
}
