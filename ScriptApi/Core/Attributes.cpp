/*
 * Answers what the attributes on a script class and its bases ask for, and registers the attribute
 * classes with the script runtime. Most queries collect the classes from the given one up to, but
 * not including, MonoBehaviour and read each class's own attributes, so the order of that walk
 * decides which class wins or comes first. The execution order query instead leaves inheritance to
 * the runtime's attribute lookup. Type objects written into result arrays are retained by hand,
 * because the elements are raw pointers.
 */
#include "ScriptApi/Core/Attributes.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <vector>

namespace OrvexEngine
{
namespace attributes_detail
{
// The returned reference takes its own count on the object, so it outlives the local one released
// on return.
template<class T>
ScriptRef<T> NewAttribute()
{
    ScriptRef<ScriptObject> object = ScriptObjectNew(ScriptClassOf<T>());
    return ScriptRef<T>(static_cast<T*>(object.Get()));
}

// The classes of the walk: the class and its bases, stopping before MonoBehaviour.
std::vector<ScriptClass*> Walk(ScriptClass* klass)
{
    // Runs from the most derived class upwards. MonoBehaviour itself or a null class gives an
    // empty list; a class that does not derive from MonoBehaviour is followed to its root.
    std::vector<ScriptClass*> classes;
    ScriptClass* stop = ScriptClassOf<MonoBehaviour>();
    for (ScriptClass* k = klass; k != nullptr && k != stop; k = k->parent)
        classes.push_back(k);
    return classes;
}

// Passing false keeps inherited attributes out, so a hit names the class that carries the
// attribute and not one of its descendants.
bool CarriesOwn(ScriptClass* klass, ScriptClass* attribute)
{
    return ScriptArrayLength(ScriptClassGetCustomAttributes(klass, attribute, false).Get()) != 0;
}
} // namespace attributes_detail

using namespace attributes_detail;

ScriptRef<SingleComponentOnly> SingleComponentOnly::New() { return NewAttribute<SingleComponentOnly>(); }

// Each of the three types may be null; GetRequiredComponents deals with the gaps.
ScriptRef<RequiresComponents> RequiresComponents::New(ScriptTypeObject* requiredComponent, ScriptTypeObject* requiredComponent2,
                                                      ScriptTypeObject* requiredComponent3)
{
    ScriptRef<RequiresComponents> attribute = NewAttribute<RequiresComponents>();
    attribute->m_Required0 = ScriptRef<ScriptTypeObject>(requiredComponent);
    attribute->m_Required1 = ScriptRef<ScriptTypeObject>(requiredComponent2);
    attribute->m_Required2 = ScriptRef<ScriptTypeObject>(requiredComponent3);
    return attribute;
}

ScriptRef<DefaultExecutionOrder> DefaultExecutionOrder::New(int32_t order)
{
    ScriptRef<DefaultExecutionOrder> attribute = NewAttribute<DefaultExecutionOrder>();
    attribute->m_Order = order;
    return attribute;
}

ScriptTypeObject* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(ScriptTypeObject* type)
{
    // The stack of the walk pops the class nearest to MonoBehaviour first.
    const std::vector<ScriptClass*> classes = Walk(ScriptTypeObjectGetClass(type));
    // With C deriving from B, B from A and A from MonoBehaviour, the walk is C, B, A and is read
    // backwards: if A and C both carry the attribute, A is returned.
    for (auto it = classes.rbegin(); it != classes.rend(); ++it)
        if (CarriesOwn(*it, ScriptClassOf<SingleComponentOnly>()))
            return ScriptClassGetTypeObject(*it);
    return nullptr;
}

// The result has two shapes. If the first attribute met is the only one on a direct child of
// MonoBehaviour, its three slots come back as they are, so (X, null, null) gives length 3.
// Otherwise the types are gathered without nulls, most derived class first: a child requiring Y
// over a base requiring X gives [Y, X]. No attribute at all gives null.
ScriptRef<ScriptArray> AttributeHelperEngine::GetRequiredComponents(ScriptTypeObject* klass)
{
    ScriptClass* start = ScriptTypeObjectGetClass(klass);
    if (start == nullptr)
        return nullptr;
    ScriptClass* typeClass = ScriptGetCorlibClasses().type;
    std::vector<ScriptTypeObject*> list;
    bool listMade = false;
    for (ScriptClass* k : Walk(start))
    {
        ScriptRef<ScriptArray> found = ScriptClassGetCustomAttributes(k, ScriptClassOf<RequiresComponents>(), false);
        const size_t count = ScriptArrayLength(found.Get());
        for (size_t i = 0; i < count; ++i)
        {
            auto* attribute = static_cast<RequiresComponents*>(found->At<ScriptObject*>(i));
            ScriptTypeObject* types[] = { attribute->m_Required0.Get(), attribute->m_Required1.Get(), attribute->m_Required2.Get() };
            // An attribute seen earlier on a more derived class sets listMade and rules this
            // shortcut out, as returning here would drop the types already gathered.
            if (!listMade && count == 1 && k->parent == ScriptClassOf<MonoBehaviour>())
            {
                ScriptRef<ScriptArray> result = ScriptArrayNew(typeClass, 3);
                for (size_t j = 0; j < 3; ++j)
                {
                    if (types[j] != nullptr)
                        types[j]->Retain();
                    result->At<ScriptObject*>(j) = types[j];
                }
                return result;
            }
            // Set even when all three types are null, so such an attribute leads to an empty array
            // and not to null.
            listMade = true;
            for (ScriptTypeObject* type : types)
                if (type != nullptr)
                    list.push_back(type);
        }
    }
    if (!listMade)
        return nullptr;
    // Duplicates are kept: a type required by both a class and its base appears twice.
    ScriptRef<ScriptArray> result = ScriptArrayNew(typeClass, list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        list[i]->Retain();
        result->At<ScriptObject*>(i) = list[i];
    }
    return result;
}

bool AttributeHelperEngine::CheckIsEditorScript(ScriptTypeObject* klass)
{
    ScriptClass* start = ScriptTypeObjectGetClass(klass);
    if (start == nullptr)
        return false;
    // One marked class anywhere on the walk is enough, so a script deriving from a marked one
    // counts as well.
    for (ScriptClass* k : Walk(start))
        if (CarriesOwn(k, ScriptClassOf<EditorScriptMark>()))
            return true;
    return false;
}

int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(ScriptTypeObject* klass)
{
    ScriptClass* start = ScriptTypeObjectGetClass(klass);
    // Unlike the queries above, which answer null or false, a missing class raises here, because 0
    // already means that no order was given.
    if (start == nullptr)
        ScriptRaiseNullReference();
    // Passing true lets an order declared on a base class apply to the classes below it.
    ScriptRef<ScriptArray> found = ScriptClassGetCustomAttributes(start, ScriptClassOf<DefaultExecutionOrder>(), true);
    if (ScriptArrayLength(found.Get()) == 0)
        return 0;
    return static_cast<DefaultExecutionOrder*>(found->At<ScriptObject*>(0))->m_Order;
}

// Looks the class up before registering it, so repeated calls for one image share a single class.
ScriptClass* SerializeFieldAttributeClass(ScriptImage* image)
{
    ScriptClass* klass = ScriptClassFromName(image, "OrvexEngine", "SerializeField");
    if (klass == nullptr)
        klass = ScriptRegisterClass(image, "OrvexEngine", "SerializeField", ScriptGetCorlibClasses().attribute, 16);
    return klass;
}

void RegisterAttributeClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const ScriptType typeType = ScriptTypeOf(c.type);
    RegisterScriptClassOf<SingleComponentOnly>(image, "OrvexEngine", "SingleComponentOnly", c.attribute);
    ScriptClass* required = RegisterScriptClassOf<RequiresComponents>(image, "OrvexEngine", "RequiresComponents", c.attribute);
    EnsureScriptField(required, "m_Required0", typeType, kScriptFieldPrivate, 16);
    EnsureScriptField(required, "m_Required1", typeType, kScriptFieldPrivate, 24);
    EnsureScriptField(required, "m_Required2", typeType, kScriptFieldPrivate, 32);
    RegisterScriptClassOf<EditorScriptMark>(image, "OrvexEngine", "EditorScriptMark", c.attribute);
    ScriptClass* order = RegisterScriptClassOf<DefaultExecutionOrder>(image, "OrvexEngine", "DefaultExecutionOrder", c.attribute);
    EnsureScriptField(order, "m_Order", ScriptTypeOf(c.int32), kScriptFieldPrivate, 16);
    EnsureScriptMethod<&DefaultExecutionOrder::get_order>(order, "get_order", 0);
    RegisterScriptClassOf<AssemblyIsEditorAssembly>(image, "OrvexEngine", "AssemblyIsEditorAssembly", c.attribute);

    ScriptClass* helper = RegisterStaticScriptClassOf<AttributeHelperEngine>(image, "OrvexEngine", "AttributeHelperEngine");
    EnsureScriptMethod<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(helper, "GetParentTypeDisallowingMultipleInclusion", 1);
    // The return type is set by hand because ScriptArray does not say what its elements are;
    // script code is to see an array of types.
    EnsureScriptMethod<&AttributeHelperEngine::GetRequiredComponents>(helper, "GetRequiredComponents", 1)->returnType =
        ScriptTypeOf(ScriptArrayClassOf(c.type));
    EnsureScriptMethod<&AttributeHelperEngine::CheckIsEditorScript>(helper, "CheckIsEditorScript", 1);
    EnsureScriptMethod<&AttributeHelperEngine::GetDefaultExecutionOrderFor>(helper, "GetDefaultExecutionOrderFor", 1);
}
} // namespace OrvexEngine
