/*
 * Fills the engine's script image with the classes the host needs and creates the yield
 * instruction objects. Registration runs parents first, then the classes with native fields, and
 * last the empty placeholders for the remaining table rows. It also stores the three wait classes
 * in file-level pointers, which the New functions read, so it must run before them. Repeating it
 * adds no second class, field or method.
 */
#include "Runtime/Mono/EngineScriptClasses.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptValueTransfers.h"

#include <cstring>
#include <string>

namespace enginescriptclasses_detail
{
// Ensure reads this directly, so it must be set before the first lookup.
ScriptImage* s_Image = nullptr;

// An existing class is returned as it is: parent and size count only for a new one and are not
// compared.
ScriptClass* Ensure(const char* nameSpace, const char* name, ScriptClass* parent, int32_t size)
{
    if (ScriptClass* existing = ScriptClassFromName(s_Image, nameSpace, name))
        return existing;
    return ScriptRegisterClass(s_Image, nameSpace, name, parent, size);
}

// Matches by name alone, so an existing method with other parameters also counts as found and no
// overload is added.
ScriptMethod* EnsureStatic(ScriptClass* klass, const char* name, std::vector<ScriptType> params, ScriptType result, ScriptInvoker invoker)
{
    for (ScriptMethod* m : klass->methods)
        if (m->name == name)
            return m;
    return ScriptAddMethod(klass, name, std::move(params), result, kScriptMethodStatic, std::move(invoker));
}

// Body of the placeholder methods: ignores its arguments and returns an empty reference, which
// suits their void result.
ScriptRef<ScriptObject> Nothing(void*, void**)
{
    return nullptr;
}

ScriptType TypeOf(ScriptClass* klass)
{
    return ScriptTypeOf(klass);
}

// Null until RegisterEngineScriptClasses has run.
ScriptClass* s_WaitForSeconds = nullptr;
ScriptClass* s_WaitForFixedUpdate = nullptr;
ScriptClass* s_WaitForEndOfFrame = nullptr;

// The rows whose classes the script-side engine API brings with their real members (stack traces,
// attribute queries, the coroutine set-up, unhandled exceptions, the camera, display and
// culling-group callbacks, the player connection, the mouse-event sender): no placeholder stands
// in for them.
bool OwnedByScriptApi(const char* className)
{
    // Compares the bare class name, so a row is skipped whatever its namespace.
    for (const char* owned : { "SetupCoroutine", "UnhandledExceptionHandler", "StackTraceUtility", "AttributeHelperEngine", "Camera",
                               "Display", "CullingGroup", "PlayerConnection", "SendMouseEvents" })
        if (std::strcmp(owned, className) == 0)
            return true;
    return false;
}
} // namespace enginescriptclasses_detail

ScriptImage* GetEngineScriptImage()
{
    // Registering the image is idempotent: the script-side engine API may register its classes
    // before the host's.
    if (enginescriptclasses_detail::s_Image == nullptr)
        enginescriptclasses_detail::s_Image = ScriptRegisterImage(kEngineAssemblyName);
    return enginescriptclasses_detail::s_Image;
}

void RegisterEngineScriptClasses()
{
    using namespace enginescriptclasses_detail;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    s_Image = GetEngineScriptImage();
    const char* ns = "OrvexEngine";

    // Fields start at offset 16, so 24 bytes leave room for one 8-byte pointer. The classes below
    // that add no field keep the same size.
    ScriptClass* object = Ensure(ns, "Object", nullptr, 24);
    // A class that already has fields is left alone, which keeps a repeated call from adding the
    // field twice.
    if (object->fields.empty())
        ScriptAddField(object, "m_CachedPtr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    ScriptClass* component = Ensure(ns, "Component", object, 24);
    ScriptClass* behaviour = Ensure(ns, "Behaviour", component, 24);
    Ensure(ns, "MonoBehaviour", behaviour, 24);
    Ensure(ns, "ScriptableObject", object, 24);

    ScriptClass* yield = Ensure(ns, "YieldInstruction", nullptr, 16);
    ScriptClass* coroutine = Ensure(ns, "Coroutine", yield, int32_t(sizeof(ScriptCoroutineHandle)));
    // The offset must agree with m_Ptr in ScriptCoroutineHandle, because native code casts the
    // script object to that struct.
    if (coroutine->fields.empty())
        ScriptAddField(coroutine, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    coroutine->typeFlags |= kScriptTypeAttrSealed;
    InstallCoroutineHandleFinalizer(coroutine);
    s_WaitForSeconds = Ensure(ns, "WaitForSeconds", yield, int32_t(sizeof(ScriptWaitForSeconds)));
    if (s_WaitForSeconds->fields.empty())
        ScriptAddField(s_WaitForSeconds, "m_Seconds", ScriptType{ kScriptTypeR4, c.single }, kScriptFieldPrivate, 16);
    s_WaitForFixedUpdate = Ensure(ns, "WaitForFixedUpdate", yield, 16);
    s_WaitForEndOfFrame = Ensure(ns, "WaitForEndOfFrame", yield, 16);
    // As the script API declares them: nothing derives from the three.
    for (ScriptClass* wait : { s_WaitForSeconds, s_WaitForFixedUpdate, s_WaitForEndOfFrame })
        wait->typeFlags |= kScriptTypeAttrSealed;
    // Left unsealed, since request classes derive from it and inherit the finalizer installed
    // below.
    ScriptClass* asyncOperation = Ensure(ns, "AsyncOperation", yield, int32_t(sizeof(ScriptAsyncOperation)));
    if (asyncOperation->fields.empty())
        ScriptAddField(asyncOperation, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    InstallAsyncOperationFinalizer(asyncOperation);

    if (ScriptClassFromName(s_Image, ns, "OrvexException") == nullptr)
    {
        // The native binding is made only together with a new class; one that already exists keeps
        // its own.
        ScriptClass* exception = ScriptRegisterClass(s_Image, ns, "OrvexException", c.exception, int32_t(sizeof(ScriptException)));
        ScriptBindNativeClass<ScriptException>(exception);
    }

    // The interface whose two methods the serializer calls around a transfer: a class
    // implementing it gets its before and after callback commands.
    ScriptClass* receiver = Ensure(ns, "ISerializationCallbackReceiver", nullptr, 16);
    receiver->typeFlags |= kScriptTypeAttrInterface | kScriptTypeAttrAbstract;
    // The methods are abstract, so they get no invoker. The lookup asks for zero parameters, the
    // same shape that is added.
    for (const char* name : { "OnBeforeSerialize", "OnAfterDeserialize" })
        if (ScriptClassGetMethod(receiver, name, 0) == nullptr)
            ScriptAddMethod(receiver, name, {}, TypeOf(c.voidClass), kScriptMethodVirtual | kScriptMethodAbstract, nullptr);
    RegisterSerializedEngineValueTypes();

    // Every other required row of the table exists, so that building it logs nothing.
#define ORVEX_ENGINE_CLASS(Field, NameSpace, Name, Optional) \
    if (!(Optional) && !OwnedByScriptApi(Name))              \
        Ensure(NameSpace, Name, nullptr, 16);
// A method row ensures its class first, so it does not depend on an earlier class row. The
// placeholders must come after the real classes: a 16-byte AsyncOperation made here first would be
// kept by Ensure and have no room for m_Ptr at offset 16.
#define ORVEX_ENGINE_METHOD(Field, NameSpace, Name, Method, Optional)                            \
    if (!(Optional) && !OwnedByScriptApi(Name))                                                  \
        EnsureStatic(Ensure(NameSpace, Name, nullptr, 16), Method, {}, TypeOf(c.voidClass), &Nothing);
#include "Runtime/Mono/EngineScriptClassTable.def"
#undef ORVEX_ENGINE_CLASS
#undef ORVEX_ENGINE_METHOD
}

// Stores the value unchecked, so zero and NaN reach the coroutine step as given. If the allocation
// yields nothing, the empty reference is returned.
ScriptRef<ScriptObject> NewWaitForSeconds(float seconds)
{
    ScriptRef<ScriptObject> wait = ScriptObjectNew(enginescriptclasses_detail::s_WaitForSeconds);
    if (wait)
        static_cast<ScriptWaitForSeconds*>(wait.Get())->m_Seconds = seconds;
    return wait;
}

// The object carries no data; its class alone tells the coroutine step which wait is meant.
ScriptRef<ScriptObject> NewWaitForFixedUpdate()
{
    return ScriptObjectNew(enginescriptclasses_detail::s_WaitForFixedUpdate);
}

ScriptRef<ScriptObject> NewWaitForEndOfFrame()
{
    return ScriptObjectNew(enginescriptclasses_detail::s_WaitForEndOfFrame);
}
