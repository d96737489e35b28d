/*
 * Creates the marks that script fields and classes carry for the editor, and registers their
 * classes with the runtime. The New functions allocate a mark and fill its fields, while
 * registration publishes those same fields by name and byte offset, so the C++ layout and the
 * offsets have to change together. DefaultValueAttribute also compares and hashes by the value it
 * holds, through the helpers in editormarks_detail.
 */
#include "ScriptApi/Core/EditorMarks.h"

#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptText.h"

#include <cstring>

namespace OrvexEngine
{
namespace editormarks_detail
{
// Folds the upper half of the address into the lower: 0x100000010 gives 0x10 ^ 0x1 = 0x11.
// Widening to 64 bits before the shift keeps it defined where pointers have 32 bits, since
// shifting a 32-bit value by 32 is not.
int32_t IdentityHash(const void* object)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(object);
    return int32_t(uint32_t(address) ^ uint32_t(uint64_t(address) >> 32));
}

// FNV-1a over the bytes.
int32_t BytesHash(const void* bytes, size_t length)
{
    // Unsigned, so the multiplication wraps modulo 2^32 as the hash needs; signed overflow would
    // be undefined. With length 0 the starting value comes back unchanged.
    uint32_t hash = 2166136261u;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ p[i]) * 16777619u;
    return int32_t(hash);
}

// The instance size includes the object header, which is taken off to leave the boxed value alone.
// With a 16-byte header, a size of 20 leaves 4 bytes.
size_t ValueBytes(const ScriptObject* box) { return size_t(box->m_Class->instanceSize) - sizeof(ScriptObject); }

bool ValuesEqual(ScriptObject* a, ScriptObject* b)
{
    if (a == b)
        return true;
    // Classes must match exactly, so a boxed int32 5 and a boxed int64 5 are unequal. It also lets
    // the code below use the class and size of a for both. Two nulls have already passed as equal
    // above.
    if (a == nullptr || b == nullptr || a->m_Class != b->m_Class)
        return false;
    if (a->m_Class == ScriptGetCorlibClasses().string)
    {
        const ScriptString* x = static_cast<const ScriptString*>(a);
        const ScriptString* y = static_cast<const ScriptString*>(b);
        // Lengths are compared first so that memcmp stays inside both strings. The length counts
        // UTF-16 units, hence the factor, and the comparison is by exact units, with case
        // significant.
        return x->m_Length == y->m_Length && std::memcmp(x->Chars(), y->Chars(), size_t(x->m_Length) * sizeof(char16_t)) == 0;
    }
    // Compares raw bytes, not numbers: 0.0f and -0.0f differ in the sign bit and are unequal,
    // while a NaN equals another with the same bits.
    if (a->m_Class->isValueType)
        return std::memcmp(ScriptObjectUnbox(a), ScriptObjectUnbox(b), ValueBytes(a)) == 0;
    return false;
}

// Takes the same branches as ValuesEqual, so values found equal there hash alike; a new case in
// one needs its counterpart in the other. The value must not be null, as its class is read at
// once.
int32_t ValueHash(ScriptObject* value)
{
    if (value->m_Class == ScriptGetCorlibClasses().string)
        return ScriptStringHashCode(static_cast<const ScriptString*>(value));
    if (value->m_Class->isValueType)
        return BytesHash(ScriptObjectUnbox(value), ValueBytes(value));
    return IdentityHash(value);
}
} // namespace editormarks_detail

using namespace editormarks_detail;

ScriptRef<HeaderAttribute> HeaderAttribute::New(ScriptString* text)
{
    ScriptRef<HeaderAttribute> mark = NewScriptObject<HeaderAttribute>();
    // Building a ScriptRef from the raw pointer gives the mark its own reference, so the text
    // lives at least as long as the mark holds it.
    mark->header = ScriptRef<ScriptString>(text);
    return mark;
}

ScriptRef<TooltipAttribute> TooltipAttribute::New(ScriptString* text)
{
    ScriptRef<TooltipAttribute> mark = NewScriptObject<TooltipAttribute>();
    mark->tooltip = ScriptRef<ScriptString>(text);
    return mark;
}

ScriptRef<RangeAttribute> RangeAttribute::New(float min, float max)
{
    ScriptRef<RangeAttribute> mark = NewScriptObject<RangeAttribute>();
    // The bounds are stored as passed, with no ordering or clamping.
    mark->min = min;
    mark->max = max;
    return mark;
}

ScriptRef<StructAlignmentAttribute> StructAlignmentAttribute::New()
{
    ScriptRef<StructAlignmentAttribute> mark = NewScriptObject<StructAlignmentAttribute>();
    mark->Align = 1;
    return mark;
}

ScriptRef<ComponentMenuAttribute> ComponentMenuAttribute::New(ScriptString* menuName, int32_t order)
{
    ScriptRef<ComponentMenuAttribute> mark = NewScriptObject<ComponentMenuAttribute>();
    mark->m_AddComponentMenu = ScriptRef<ScriptString>(menuName);
    mark->m_Ordering = order;
    return mark;
}

ScriptRef<DefaultValueAttribute> DefaultValueAttribute::New(ScriptObject* value)
{
    ScriptRef<DefaultValueAttribute> mark = NewScriptObject<DefaultValueAttribute>();
    mark->DefaultValue = ScriptRef<ScriptObject>(value);
    return mark;
}

bool DefaultValueAttribute::Equals(const ScriptObject* other) const
{
    // The null test must come first because the class is read from other. Instances of derived
    // classes are accepted too, and the check is what makes the cast below valid.
    if (other == nullptr || !ScriptClassIsSubclassOf(other->m_Class, ScriptClassOf<DefaultValueAttribute>(), false))
        return false;
    ScriptObject* theirs = static_cast<const DefaultValueAttribute*>(other)->DefaultValue.Get();
    if (!DefaultValue)
        return theirs == nullptr;
    return ValuesEqual(DefaultValue.Get(), theirs);
}

int32_t DefaultValueAttribute::GetHashCode() const { return DefaultValue ? ValueHash(DefaultValue.Get()) : IdentityHash(this); }

// The offsets count from the start of the object, and the first field of a mark sits at 16, behind
// the header. PropertyAttribute comes first because its class is the parent of the header, tooltip
// and range marks.
void RegisterEditorMarkClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const ScriptType text = ScriptTypeOf(c.string);
    const ScriptType single = ScriptTypeOf(c.single);
    ScriptClass* property = RegisterScriptClassOf<PropertyAttribute>(image, "OrvexEngine", "PropertyAttribute", c.attribute);
    // Marks the class abstract for the runtime, as it serves only as a base for the marks
    // registered under it.
    property->typeFlags |= kScriptTypeAttrAbstract;
    EnsureScriptField(RegisterScriptClassOf<HeaderAttribute>(image, "OrvexEngine", "HeaderAttribute", property), "header", text, kScriptFieldPublic, 16);
    EnsureScriptField(RegisterScriptClassOf<TooltipAttribute>(image, "OrvexEngine", "TooltipAttribute", property), "tooltip", text, kScriptFieldPublic, 16);
    ScriptClass* range = RegisterScriptClassOf<RangeAttribute>(image, "OrvexEngine", "RangeAttribute", property);
    EnsureScriptField(range, "min", single, kScriptFieldPublic, 16);
    // min is a 4-byte float at 16, so max follows at 20.
    EnsureScriptField(range, "max", single, kScriptFieldPublic, 20);
    RegisterScriptClassOf<HideInInspector>(image, "OrvexEngine", "HideInInspector", c.attribute);
    ScriptClass* alignment = RegisterScriptClassOf<StructAlignmentAttribute>(image, "OrvexEngine.Internal", "StructAlignmentAttribute", c.attribute);
    EnsureScriptField(alignment, "Align", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);
    ScriptClass* menu = RegisterScriptClassOf<ComponentMenuAttribute>(image, "OrvexEngine", "ComponentMenuAttribute", c.attribute);
    EnsureScriptField(menu, "m_AddComponentMenu", text, kScriptFieldPrivate, 16);
    // The menu text before it is a reference of 8 bytes, so the order lies at 16 + 8 = 24. This
    // holds for 64-bit pointers only.
    EnsureScriptField(menu, "m_Ordering", ScriptTypeOf(c.int32), kScriptFieldPrivate, 24);
    ScriptClass* defaults = RegisterScriptClassOf<DefaultValueAttribute>(image, "OrvexEngine.Internal", "DefaultValueAttribute", c.attribute);
    EnsureScriptField(defaults, "DefaultValue", ScriptTypeOf(c.object), kScriptFieldPrivate, 16);
    // The field is registered as private, so script code reads the value through this getter,
    // which takes no arguments.
    EnsureScriptMethod<&DefaultValueAttribute::get_Value>(defaults, "get_Value", 0);
    RegisterScriptClassOf<ExcludeFromDocsAttribute>(image, "OrvexEngine.Internal", "ExcludeFromDocsAttribute", c.attribute);
}
} // namespace OrvexEngine
