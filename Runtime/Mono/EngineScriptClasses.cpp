#include "Runtime/Mono/EngineScriptClasses.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptValueTransfers.h"

#include <string>

namespace enginescriptclasses_detail
{
ScriptImage* s_Image = nullptr;

ScriptClass* Ensure(const char* nameSpace, const char* name, ScriptClass* parent, int32_t size)
{
    if (ScriptClass* existing = ScriptClassFromName(s_Image, nameSpace, name))
        return existing;
    return ScriptRegisterClass(s_Image, nameSpace, name, parent, size);
}

ScriptMethod* EnsureStatic(ScriptClass* klass, const char* name, std::vector<ScriptType> params, ScriptType result, ScriptInvoker invoker)
{
    for (ScriptMethod* m : klass->methods)
        if (m->name == name)
            return m;
    return ScriptAddMethod(klass, name, std::move(params), result, kScriptMethodStatic, std::move(invoker));
}

ScriptRef<ScriptObject> Nothing(void*, void**)
{
    return nullptr;
}

ScriptType TypeOf(ScriptClass* klass)
{
    return ScriptTypeOf(klass);
}

ScriptClass* s_WaitForSeconds = nullptr;
ScriptClass* s_WaitForFixedUpdate = nullptr;
ScriptClass* s_WaitForEndOfFrame = nullptr;

// Hands a new reference to an out-parameter slot.
void StoreOut(void* slotArgument, ScriptRef<ScriptString> value)
{
    ScriptObject** slot = static_cast<ScriptObject**>(slotArgument);
    *slot = value.Detach();
}
} // namespace enginescriptclasses_detail

ScriptImage* GetEngineScriptImage()
{
    return enginescriptclasses_detail::s_Image;
}

void RegisterEngineScriptClasses()
{
    using namespace enginescriptclasses_detail;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    s_Image = ScriptRegisterImage(kEngineAssemblyName);
    const char* ns = "OrvexEngine";

    ScriptClass* object = Ensure(ns, "Object", nullptr, 24);
    if (object->fields.empty())
        ScriptAddField(object, "m_CachedPtr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    ScriptClass* component = Ensure(ns, "Component", object, 24);
    ScriptClass* behaviour = Ensure(ns, "Behaviour", component, 24);
    Ensure(ns, "MonoBehaviour", behaviour, 24);
    Ensure(ns, "ScriptableObject", object, 24);

    ScriptClass* yield = Ensure(ns, "YieldInstruction", nullptr, 16);
    ScriptClass* coroutine = Ensure(ns, "Coroutine", yield, int32_t(sizeof(ScriptCoroutineHandle)));
    if (coroutine->fields.empty())
        ScriptAddField(coroutine, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    coroutine->typeFlags |= kScriptTypeAttrSealed;
    InstallCoroutineHandleFinalizer(coroutine);
    s_WaitForSeconds = Ensure(ns, "WaitForSeconds", yield, int32_t(sizeof(ScriptWaitForSeconds)));
    if (s_WaitForSeconds->fields.empty())
        ScriptAddField(s_WaitForSeconds, "m_Seconds", ScriptType{ kScriptTypeR4, c.single }, kScriptFieldPrivate, 16);
    s_WaitForFixedUpdate = Ensure(ns, "WaitForFixedUpdate", yield, 16);
    s_WaitForEndOfFrame = Ensure(ns, "WaitForEndOfFrame", yield, 16);
    ScriptClass* asyncOperation = Ensure(ns, "AsyncOperation", yield, int32_t(sizeof(ScriptAsyncOperation)));
    if (asyncOperation->fields.empty())
        ScriptAddField(asyncOperation, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    InstallAsyncOperationFinalizer(asyncOperation);

    if (ScriptClassFromName(s_Image, ns, "OrvexException") == nullptr)
    {
        ScriptClass* exception = ScriptRegisterClass(s_Image, ns, "OrvexException", c.exception, int32_t(sizeof(ScriptException)));
        ScriptBindNativeClass<ScriptException>(exception);
    }

    // The coroutine step and the call by reflection.
    ScriptClass* setup = Ensure(ns, "SetupCoroutine", nullptr, 16);
    EnsureStatic(setup, "InvokeMoveNext", { TypeOf(c.ienumerator), ScriptType{ kScriptTypeI, c.intPtr } }, TypeOf(c.voidClass),
                 [](void*, void** args) -> ScriptRef<ScriptObject> {
                     ScriptObject* enumerator = static_cast<ScriptObject*>(args[0]);
                     uint8_t* result = *static_cast<uint8_t**>(args[1]);
                     ScriptMethod* moveNext = ScriptObjectGetVirtualMethod(
                         enumerator, ScriptClassGetMethod(ScriptGetCorlibClasses().ienumerator, "MoveNext", 0));
                     ScriptRef<ScriptException> exception;
                     ScriptRef<ScriptObject> more = ScriptRuntimeInvoke(moveNext, enumerator, nullptr, &exception);
                     if (exception)
                         ScriptRaise(exception);
                     *result = more ? *static_cast<uint8_t*>(ScriptObjectUnbox(more.Get())) : 0;
                     return nullptr;
                 });
    EnsureStatic(setup, "InvokeMember", { TypeOf(c.object), TypeOf(c.string), TypeOf(c.object) }, TypeOf(c.object),
                 [](void*, void** args) -> ScriptRef<ScriptObject> {
                     ScriptObject* target = static_cast<ScriptObject*>(args[0]);
                     const std::string name = ScriptStringToUtf8(static_cast<ScriptString*>(args[1]));
                     ScriptObject* value = static_cast<ScriptObject*>(args[2]);
                     ScriptMethod* method = target ? FindScriptingMethodInClass(target->m_Class, name.c_str(), -1, kSearchInstanceOnly) : nullptr;
                     if (method == nullptr)
                         RaiseScriptingExceptionByName("System", "MissingMethodException", "Method '%s' not found.", name.c_str());
                     ScriptObject* arguments[] = { value };
                     ScriptRef<ScriptException> exception;
                     ScriptRef<ScriptObject> result = ScriptRuntimeInvokeConvertArgs(method, target, arguments,
                                                                                     method->params.empty() ? 0 : 1, &exception);
                     if (exception)
                         ScriptRaise(exception);
                     return result;
                 });

    ScriptClass* handler = Ensure(ns, "UnhandledExceptionHandler", nullptr, 16);
    EnsureStatic(handler, "RegisterUECatcher", {}, TypeOf(c.voidClass), &Nothing);

    ScriptClass* stack = Ensure(ns, "StackTraceUtility", nullptr, 16);
    EnsureStatic(stack, "ExtractStackTrace", {}, TypeOf(c.string),
                 [](void*, void**) -> ScriptRef<ScriptObject> { return ScriptRef<ScriptObject>(ScriptStringNew("").Get()); });
    EnsureStatic(stack, "PostprocessStacktrace", { TypeOf(c.string), TypeOf(c.boolean) }, TypeOf(c.string),
                 [](void*, void** args) -> ScriptRef<ScriptObject> {
                     return ScriptRef<ScriptObject>(static_cast<ScriptObject*>(args[0]));
                 });
    EnsureStatic(stack, "ExtractStringFromExceptionInternal",
                 { TypeOf(c.object), ScriptType{ kScriptTypeByRef, c.string }, ScriptType{ kScriptTypeByRef, c.string } }, TypeOf(c.voidClass),
                 [](void*, void** args) -> ScriptRef<ScriptObject> {
                     ScriptException* e = static_cast<ScriptException*>(args[0]);
                     if (e == nullptr)
                         RaiseArgumentNullException("exception");
                     const std::string message = e->m_Class->name + ": " + ScriptStringToUtf8(e->m_Message.Get());
                     StoreOut(args[1], ScriptStringNew(message.c_str()));
                     StoreOut(args[2], e->m_StackTrace ? ScriptRef<ScriptString>(e->m_StackTrace.Get()) : ScriptStringNew(""));
                     return nullptr;
                 });
    EnsureStatic(stack, "SetProjectFolder", { TypeOf(c.string) }, TypeOf(c.voidClass), &Nothing);

    ScriptClass* attributes = Ensure(ns, "AttributeHelperEngine", nullptr, 16);
    Ensure(ns, "DisallowMultipleComponent", c.attribute, 16);
    EnsureStatic(attributes, "GetDefaultExecutionOrderFor", { TypeOf(c.type) }, TypeOf(c.int32), [](void*, void**) {
        const int32_t zero = 0;
        return ScriptValueBox(ScriptGetCorlibClasses().int32, &zero);
    });
    // The first class up the base chain that carries DisallowMultipleComponent.
    EnsureStatic(attributes, "GetParentTypeDisallowingMultipleInclusion", { TypeOf(c.type) }, TypeOf(c.type),
                 [](void*, void** args) -> ScriptRef<ScriptObject> {
                     for (ScriptClass* k = ScriptTypeObjectGetClass(static_cast<ScriptObject*>(args[0])); k != nullptr; k = k->parent)
                         for (ScriptClass* attribute : k->attributes)
                             if (attribute->name == "DisallowMultipleComponent")
                                 return ScriptRef<ScriptObject>(ScriptClassGetTypeObject(k));
                     return nullptr;
                 });
    EnsureStatic(attributes, "GetRequiredComponents", { TypeOf(c.type) }, TypeOf(ScriptArrayClassOf(c.type)), &Nothing);
    EnsureStatic(attributes, "CheckIsEditorScript", { TypeOf(c.type) }, TypeOf(c.boolean), [](void*, void**) {
        const bool no = false;
        return ScriptValueBox(ScriptGetCorlibClasses().boolean, &no);
    });

    // The interface whose two methods the serializer calls around a transfer: a class
    // implementing it gets its before and after callback commands.
    ScriptClass* receiver = Ensure(ns, "ISerializationCallbackReceiver", nullptr, 16);
    receiver->typeFlags |= kScriptTypeAttrInterface | kScriptTypeAttrAbstract;
    for (const char* name : { "OnBeforeSerialize", "OnAfterDeserialize" })
        if (ScriptClassGetMethod(receiver, name, 0) == nullptr)
            ScriptAddMethod(receiver, name, {}, TypeOf(c.voidClass), kScriptMethodVirtual | kScriptMethodAbstract, nullptr);
    RegisterSerializedEngineValueTypes();

    // Every other required row of the table exists, so that building it logs nothing.
#define ORVEX_ENGINE_CLASS(Field, NameSpace, Name, Optional) \
    if (!(Optional))                                         \
        Ensure(NameSpace, Name, nullptr, 16);
#define ORVEX_ENGINE_METHOD(Field, NameSpace, Name, Method, Optional)                            \
    if (!(Optional))                                                                             \
        EnsureStatic(Ensure(NameSpace, Name, nullptr, 16), Method, {}, TypeOf(c.voidClass), &Nothing);
#include "Runtime/Mono/EngineScriptClassTable.def"
#undef ORVEX_ENGINE_CLASS
#undef ORVEX_ENGINE_METHOD
}

ScriptRef<ScriptObject> NewWaitForSeconds(float seconds)
{
    ScriptRef<ScriptObject> wait = ScriptObjectNew(enginescriptclasses_detail::s_WaitForSeconds);
    if (wait)
        static_cast<ScriptWaitForSeconds*>(wait.Get())->m_Seconds = seconds;
    return wait;
}

ScriptRef<ScriptObject> NewWaitForFixedUpdate()
{
    return ScriptObjectNew(enginescriptclasses_detail::s_WaitForFixedUpdate);
}

ScriptRef<ScriptObject> NewWaitForEndOfFrame()
{
    return ScriptObjectNew(enginescriptclasses_detail::s_WaitForEndOfFrame);
}
