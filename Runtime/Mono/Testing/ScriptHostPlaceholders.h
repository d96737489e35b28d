// Stand-ins, for the script host's own tests, of the engine assembly's classes that the script-side
// engine API (ScriptApi/, above the host) brings with their real members: the coroutine set-up,
// the stack-trace and attribute helpers, the unhandled-exception catcher, the camera, display and
// culling-group callbacks, the player connection's entry points and the mouse-event sender. Each
// only does what the host's tests need of it. Registered after RegisterEngineScriptClasses; the
// runtime keeps what is already registered.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"

#include <map>
#include <string>
#include <vector>

namespace placeholders_detail
{
// Shared body for the void entry points that tests only need to exist. It reads neither the target
// nor the arguments, so it can stand behind a method of any parameter list, and the null reference
// is what a void method hands back.
inline ScriptRef<ScriptObject> Nothing(void*, void**)
{
    return nullptr;
}

// The classes a test says a script class requires (the attribute helper's answer), by class.
inline std::map<ScriptClass*, std::vector<ScriptClass*>>& RequiredComponents()
{
    // One map for the whole process, filled by tests and read by GetRequiredComponents below.
    // Nothing here empties it, so an entry stays for later tests until someone erases it.
    static std::map<ScriptClass*, std::vector<ScriptClass*>> required;
    return required;
}

// Hands a new reference to an out-parameter slot.
inline void StoreOut(void* slotArgument, ScriptRef<ScriptString> value)
{
    // The argument is the address of the caller's reference slot. Detach gives the count held by
    // value to that slot without dropping it. The slot's former content is overwritten without a
    // release, so it must come in holding no reference of its own.
    ScriptObject** slot = static_cast<ScriptObject**>(slotArgument);
    *slot = value.Detach();
}

// Finds the class or makes it. For a class that already exists the parent and size arguments are
// ignored, so asking again with the same name, as the loops below do, yields the same class.
inline ScriptClass* Ensure(ScriptImage* image, const char* nameSpace, const char* name, ScriptClass* parent, int32_t size)
{
    if (ScriptClass* existing = ScriptClassFromName(image, nameSpace, name))
        return existing;
    return ScriptRegisterClass(image, nameSpace, name, parent, size);
}

// The match is by name alone: a method of that name with other parameters counts as present, is
// returned as it is, and the invoker given here is dropped. Two overloads of one name therefore
// can't both be added through this helper.
inline ScriptMethod* EnsureStatic(ScriptClass* klass, const char* name, std::vector<ScriptType> params, ScriptType result, ScriptInvoker invoker)
{
    for (ScriptMethod* m : klass->methods)
        if (m->name == name)
            return m;
    return ScriptAddMethod(klass, name, std::move(params), result, kScriptMethodStatic, std::move(invoker));
}
} // namespace placeholders_detail

inline void RegisterScriptHostTestPlaceholders()
{
    // Has to come before the lookups below, so that Ensure finds the engine's own classes and
    // methods and adds only what they lack.
    RegisterEngineScriptClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptImage* image = GetEngineScriptImage();
    const char* ns = "OrvexEngine";
    // Binds the engine image and hides the namespace's helper of the same name, which is why the
    // body calls that one by its qualified name.
    auto Ensure = [image](const char* nameSpace, const char* name, ScriptClass* parent, int32_t size) {
        return placeholders_detail::Ensure(image, nameSpace, name, parent, size);
    };
    auto EnsureStatic = [](ScriptClass* klass, const char* name, std::vector<ScriptType> params, ScriptType result, ScriptInvoker invoker) {
        return placeholders_detail::EnsureStatic(klass, name, std::move(params), result, std::move(invoker));
    };
    auto TypeOf = [](ScriptClass* klass) { return ScriptTypeOf(klass); };

    // The coroutine step and the call by reflection.
    ScriptClass* setup = Ensure(ns, "SetupCoroutine", nullptr, 16);
    EnsureStatic(setup, "InvokeMoveNext", { TypeOf(c.ienumerator), ScriptType{ kScriptTypeI, c.intPtr } }, TypeOf(c.voidClass),
                 [](void*, void** args) -> ScriptRef<ScriptObject> {
                     // A reference argument arrives as the object pointer itself, while the native
                     // pointer on the next line arrives as the address of its value and needs one
                     // more dereference.
                     ScriptObject* enumerator = static_cast<ScriptObject*>(args[0]);
                     uint8_t* result = *static_cast<uint8_t**>(args[1]);
                     // The cached method can still be null here; the lookup by name, with no
                     // parameters, then finds the same interface declaration.
                     ScriptMethod* declared = GetCommonScriptingClasses().ienumeratorMoveNext;
                     if (declared == nullptr)
                         declared = ScriptClassGetMethod(ScriptGetCorlibClasses().ienumerator, "MoveNext", 0);
                     // The declaration belongs to the interface and has to be resolved to the
                     // enumerator's own implementation before the call.
                     ScriptMethod* moveNext = ScriptObjectGetVirtualMethod(enumerator, declared);
                     ScriptRef<ScriptException> exception;
                     const bool more = ScriptRuntimeInvokeBool(moveNext, enumerator, &exception);
                     // Raised before the result is stored: a step that throws leaves the caller's
                     // byte untouched, and the value in more means nothing then. Otherwise the
                     // byte becomes 1 while the enumerator has another step and 0 at its end.
                     if (exception)
                         ScriptRaise(exception);
                     *result = more ? 1 : 0;
                     return nullptr;
                 });
    EnsureStatic(setup, "InvokeMember", { TypeOf(c.object), TypeOf(c.string), TypeOf(c.object) }, TypeOf(c.object),
                 [](void*, void** args) -> ScriptRef<ScriptObject> {
                     ScriptObject* target = static_cast<ScriptObject*>(args[0]);
                     const std::string name = ScriptStringToUtf8(static_cast<ScriptString*>(args[1]));
                     ScriptObject* value = static_cast<ScriptObject*>(args[2]);
                     // A null target skips the search and ends in the same missing-method
                     // exception as an unknown name.
                     ScriptMethod* method = target ? FindScriptingMethodInClass(target->m_Class, name.c_str(), -1, kSearchInstanceOnly) : nullptr;
                     if (method == nullptr)
                         RaiseScriptingExceptionByName("System", "MissingMethodException", "Method '%s' not found.", name.c_str());
                     ScriptObject* arguments[] = { value };
                     ScriptRef<ScriptException> exception;
                     // The value is passed only if the method declares parameters, so both a
                     // handler without any and one taking the value can be called by name. The
                     // method's own result goes back to the caller.
                     ScriptRef<ScriptObject> result = ScriptRuntimeInvokeConvertArgs(method, target, arguments,
                                                                                     method->params.empty() ? 0 : 1, &exception);
                     if (exception)
                         ScriptRaise(exception);
                     return result;
                 });

    ScriptClass* handler = Ensure(ns, "UnhandledExceptionHandler", nullptr, 16);
    EnsureStatic(handler, "RegisterUECatcher", {}, TypeOf(c.voidClass), &placeholders_detail::Nothing);

    ScriptClass* stack = Ensure(ns, "StackTraceUtility", nullptr, 16);
    EnsureStatic(stack, "ExtractStackTrace", {}, TypeOf(c.string),
                 [](void*, void**) -> ScriptRef<ScriptObject> { return ScriptRef<ScriptObject>(ScriptStringNew("").Get()); });
    EnsureStatic(stack, "PostprocessStacktrace", { TypeOf(c.string), TypeOf(c.boolean) }, TypeOf(c.string),
                 [](void*, void** args) -> ScriptRef<ScriptObject> {
                     // Gives the trace back unchanged; the flag in the second argument is not
                     // read.
                     return ScriptRef<ScriptObject>(static_cast<ScriptObject*>(args[0]));
                 });
    EnsureStatic(stack, "ExtractStringFromExceptionInternal",
                 { TypeOf(c.object), ScriptType{ kScriptTypeByRef, c.string }, ScriptType{ kScriptTypeByRef, c.string } }, TypeOf(c.voidClass),
                 [](void*, void** args) -> ScriptRef<ScriptObject> {
                     ScriptException* e = static_cast<ScriptException*>(args[0]);
                     // Checked before either out slot is written, so both stay as they were when
                     // this raises.
                     if (e == nullptr)
                         RaiseArgumentNullException("exception");
                     // Uses the class name without its namespace: an ArgumentException with the
                     // message "bad" gives "ArgumentException: bad".
                     const std::string message = e->m_Class->name + ": " + ScriptStringToUtf8(e->m_Message.Get());
                     placeholders_detail::StoreOut(args[1], ScriptStringNew(message.c_str()));
                     // An exception that was never given a trace still yields a string object, so
                     // the caller finds no null in this slot.
                     placeholders_detail::StoreOut(args[2], e->m_StackTrace ? ScriptRef<ScriptString>(e->m_StackTrace.Get()) : ScriptStringNew(""));
                     return nullptr;
                 });
    EnsureStatic(stack, "SetProjectFolder", { TypeOf(c.string) }, TypeOf(c.voidClass), &placeholders_detail::Nothing);

    ScriptClass* attributes = Ensure(ns, "AttributeHelperEngine", nullptr, 16);
    // The marker that GetParentTypeDisallowingMultipleInclusion looks for by name. It derives from
    // the attribute class because script classes carry it in their attribute list.
    Ensure(ns, "SingleComponentOnly", c.attribute, 16);
    // Order 0 for every class; the type argument is not read.
    EnsureStatic(attributes, "GetDefaultExecutionOrderFor", { TypeOf(c.type) }, TypeOf(c.int32), [](void*, void**) {
        const int32_t zero = 0;
        return ScriptValueBox(ScriptGetCorlibClasses().int32, &zero);
    });
    EnsureStatic(attributes, "GetParentTypeDisallowingMultipleInclusion", { TypeOf(c.type) }, TypeOf(c.type),
                 [](void*, void** args) -> ScriptRef<ScriptObject> {
                     // The most basic marked class of the walk.
                     ScriptClass* found = nullptr;
                     // Climbs from the class to its root without stopping at a match, so a later
                     // match replaces an earlier one. With C deriving from B and B from A, and
                     // both A and B marked, the answer is A. If no class on the way is marked, the
                     // answer is null.
                     for (ScriptClass* k = ScriptTypeObjectGetClass(static_cast<ScriptObject*>(args[0])); k != nullptr; k = k->parent)
                         for (ScriptClass* attribute : k->attributes)
                             if (attribute->name == "SingleComponentOnly")
                                 found = k;
                     return found ? ScriptRef<ScriptObject>(ScriptClassGetTypeObject(found)) : ScriptRef<ScriptObject>();
                 });
    EnsureStatic(attributes, "GetRequiredComponents", { TypeOf(c.type) }, TypeOf(ScriptArrayClassOf(c.type)),
                 [](void*, void** args) -> ScriptRef<ScriptObject> {
                     // Uses find rather than indexing, which would add an empty entry for every
                     // class asked about.
                     auto found = placeholders_detail::RequiredComponents().find(ScriptTypeObjectGetClass(static_cast<ScriptObject*>(args[0])));
                     // A class without an entry gives null, while one entered with an empty list
                     // gives an array of length 0.
                     if (found == placeholders_detail::RequiredComponents().end())
                         return nullptr;
                     ScriptRef<ScriptArray> types = ScriptArrayNew(ScriptGetCorlibClasses().type, found->second.size());
                     for (size_t i = 0; i < found->second.size(); ++i)
                     {
                         ScriptObject* type = ScriptClassGetTypeObject(found->second[i]);
                         // The store below writes a raw pointer into the array element and counts
                         // nothing, so the reference the array will own is taken here first.
                         type->Retain();
                         types->At<ScriptObject*>(i) = type;
                     }
                     return ScriptRef<ScriptObject>(types.Get());
                 });
    // No class counts as an editor script, whatever type is passed.
    EnsureStatic(attributes, "CheckIsEditorScript", { TypeOf(c.type) }, TypeOf(c.boolean), [](void*, void**) {
        const bool no = false;
        return ScriptValueBox(ScriptGetCorlibClasses().boolean, &no);
    });


    // The engine's callbacks into the camera, display and culling-group classes.
    for (const char* method : { "FireOnPreCull", "FireOnPreRender", "FireOnPostRender" })
        EnsureStatic(Ensure(ns, "Camera", nullptr, 16), method, {}, TypeOf(c.voidClass), &placeholders_detail::Nothing);
    // The first turn creates the class if needed and the second finds it again, so both methods
    // land on one class.
    for (const char* method : { "RecreateDisplayList", "FireDisplaysUpdated" })
        EnsureStatic(Ensure(ns, "Display", nullptr, 16), method, {}, TypeOf(c.voidClass), &placeholders_detail::Nothing);
    EnsureStatic(Ensure(ns, "CullingGroup", nullptr, 16), "SendEvents", {}, TypeOf(c.voidClass), &placeholders_detail::Nothing);
    ScriptClass* pipelines = Ensure("OrvexEngine.Experimental.Rendering", "RenderPipelineManager", nullptr, 16);
    // The parameter list describes the method to its callers only; the shared body ignores the
    // arguments, so no rendering takes place.
    EnsureStatic(pipelines, "DoRenderLoop_Internal", { TypeOf(c.object), TypeOf(c.array), ScriptType{ kScriptTypeI, c.intPtr } }, TypeOf(c.voidClass),
                 &placeholders_detail::Nothing);
    EnsureStatic(pipelines, "CleanupRenderPipeline", {}, TypeOf(c.voidClass), &placeholders_detail::Nothing);
    ScriptClass* mouse = Ensure(ns, "SendMouseEvents", nullptr, 16);
    EnsureStatic(mouse, "DoSendMouseEvents", { TypeOf(c.int32) }, TypeOf(c.voidClass), &placeholders_detail::Nothing);
    EnsureStatic(mouse, "SetMouseMoved", {}, TypeOf(c.voidClass), &placeholders_detail::Nothing);
    ScriptClass* connection = Ensure("OrvexEngine.Networking.PlayerConnection", "PlayerConnection", nullptr, 16);
    for (const char* method : { "ConnectedCallbackInternal", "DisconnectedCallback", "MessageCallbackInternal" })
        EnsureStatic(connection, method, {}, TypeOf(c.voidClass), &placeholders_detail::Nothing);
}
