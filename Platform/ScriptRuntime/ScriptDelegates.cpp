// Delegates (creation with the signature check, combination, removal, invocation in order) and the
// domain's unhandled-exception event.
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptRuntimeState.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace scriptdelegates_detail
{
// Whether a value of class `from` may be passed where class `to` is expected.
bool Accepts(const ScriptClass* to, const ScriptClass* from)
{
    // Identity comes first, so equal value types match here before the value-type test below
    // refuses them, and two null classes also count as equal.
    if (to == from)
        return true;
    if (to == nullptr || from == nullptr)
        return false;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // A value type fits nothing but itself: an int32 is refused for an object parameter, because
    // the arguments are handed on as they are, without boxing.
    if (from->isValueType || to->isValueType)
        return false;
    // Object is named explicitly because interface classes are built with no parent, so walking up
    // from an interface would not reach it.
    return to == c.object || ScriptClassIsSubclassOf(from, to, true);
}

// The single delegates of d in order (d itself when it has no list).
void AppendMembers(std::vector<ScriptDelegate*>& out, ScriptDelegate* d)
{
    if (d == nullptr)
        return;
    // A combined delegate stands for its list. Its own target and method repeat the last member,
    // so adding d itself too would count that member twice.
    if (!d->m_Invocations)
    {
        out.push_back(d);
        return;
    }
    for (size_t i = 0; i < d->m_Invocations->m_Length; ++i)
        out.push_back(d->m_Invocations->At<ScriptDelegate*>(i));
}

// Compares the target by identity and the method by pointer, so two delegates created separately
// for the same target and method count as the same member.
bool SameMember(const ScriptDelegate* a, const ScriptDelegate* b)
{
    return a->m_Target.Get() == b->m_Target.Get() && a->m_Method == b->m_Method;
}

// A delegate of the class made of the members (null for none, the member itself for one).
ScriptRef<ScriptDelegate> FromMembers(ScriptClass* klass, const std::vector<ScriptDelegate*>& members)
{
    if (members.empty())
        return nullptr;
    if (members.size() == 1)
        return ScriptRef<ScriptDelegate>(members[0]);
    ScriptRef<ScriptObject> object = ScriptObjectNew(klass);
    ScriptRef<ScriptDelegate> combined(static_cast<ScriptDelegate*>(object.Get()));
    // The combined delegate's own target and method mirror its last member, while invocation goes
    // through the list.
    combined->m_Target = members.back()->m_Target;
    combined->m_Method = members.back()->m_Method;
    ScriptRef<ScriptArray> list = ScriptArrayNew(ScriptGetCorlibClasses().delegate, members.size());
    for (size_t i = 0; i < members.size(); ++i)
    {
        // The slot is written as a raw pointer, which takes no count, so the list's reference to
        // the member is taken by hand.
        members[i]->Retain();
        list->At<ScriptDelegate*>(i) = members[i];
    }
    combined->m_Invocations = std::move(list);
    return combined;
}

[[noreturn]] void RaiseArgument(const char* message)
{
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentException, message, nullptr));
}

// Guards s_UnhandledHandlers. The observer is atomic instead and is read without this lock.
std::mutex s_UnhandledMutex;
ScriptStatic<ScriptDelegate> s_UnhandledHandlers;
std::atomic<void (*)(ScriptObject*)> s_UnhandledObserver{ nullptr };

// The top level of every thread: a script exception nothing caught ends in std::terminate (out
// of a thread's function, out of main, or through a function that may not throw). The handler
// reports it to the domain's event before the process ends the way it would have.
std::terminate_handler s_PreviousTerminate = nullptr;
// Shared by both places that install the handler. Installing twice would store
// TerminateReportingScriptException as its own predecessor, and it would then call itself.
std::once_flag s_TerminateInstalled;
std::atomic<bool> s_Terminating{ false };

[[noreturn]] void TerminateReportingScriptException()
{
    // A report that itself ends in std::terminate goes straight on.
    if (!s_Terminating.exchange(true))
        if (std::exception_ptr escaped = std::current_exception())
        {
            // Rethrowing is how the type of the escaped exception is found out. Exceptions of
            // other types are swallowed here and left to the previous terminate handler.
            try
            {
                std::rethrow_exception(escaped);
            }
            catch (const ScriptExceptionError& error)
            {
                ScriptReportUnhandledException(error.GetException().Get());
            }
            catch (...)
            {
            }
        }
    // The abort covers both a missing previous handler and one that returns, since this function
    // may not return.
    if (s_PreviousTerminate != nullptr)
        s_PreviousTerminate();
    std::abort();
}
} // namespace scriptdelegates_detail

// Returns the class already registered under the name, if there is one, and then ignores params
// and returnType. With a declaring class, just its nested classes are searched.
ScriptClass* ScriptRegisterDelegateType(ScriptImage* image, const char* nameSpace, const char* name, std::vector<ScriptType> params,
                                        ScriptType returnType, ScriptClass* declaringClass)
{
    if (image != nullptr && name != nullptr)
    {
        ScriptClass* existing = declaringClass ? ScriptClassGetNested(declaringClass, name) : ScriptClassFromName(image, nameSpace, name);
        if (existing != nullptr)
            return existing;
    }
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    return ScriptNewDelegateTypeLocked(s, image, nameSpace, name, std::move(params), returnType, declaringClass);
}

// Gives the instantiation an Invoke that takes one parameter per type argument, in order:
// arguments int32 and string give Invoke(int32, string). The return type comes from the
// definition's Invoke, or is void if it has none.
ScriptClass* ScriptInflateDelegateType(ScriptClass* definition, const std::vector<ScriptClass*>& arguments)
{
    // ScriptClassInflate takes metadataMutex itself and std::mutex is not recursive, so the lock
    // below has to wait until it has returned.
    ScriptClass* k = ScriptClassInflate(definition, arguments);
    if (k == nullptr)
        return nullptr;
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    // The instantiation shares the definition's methods until it gets an Invoke of its own.
    if (k->methods == definition->methods)
    {
        ScriptMethod* generic = nullptr;
        for (ScriptMethod* m : definition->methods)
            if (m->name == "Invoke")
                generic = m;
        s.methods.push_back(std::make_unique<ScriptMethod>());
        ScriptMethod* invoke = s.methods.back().get();
        invoke->name = "Invoke";
        for (ScriptClass* argument : arguments)
            invoke->params.push_back(ScriptTypeOf(argument));
        invoke->returnType = generic ? generic->returnType : ScriptTypeOf(s.corlibClasses.voidClass);
        invoke->flags = kScriptMethodVirtual;
        invoke->klass = k;
        invoke->invoker = [](void* target, void** args) { return ScriptDelegateInvoke(static_cast<ScriptDelegate*>(target), args); };
        // The instantiation holds its own copy of the method list, so clearing it leaves the
        // definition's Invoke in place.
        k->methods.clear();
        k->methods.push_back(invoke);
        ScriptNoteMethodsChanged();
    }
    return k;
}

bool ScriptClassIsDelegate(const ScriptClass* klass)
{
    return klass != nullptr && ScriptClassIsSubclassOf(klass, ScriptGetCorlibClasses().delegate, false);
}

// Looks at the type's own method list without climbing to its parents; null means either no
// delegate type or no Invoke.
ScriptMethod* ScriptDelegateTypeInvokeMethod(ScriptClass* delegateType)
{
    if (!ScriptClassIsDelegate(delegateType))
        return nullptr;
    for (ScriptMethod* m : delegateType->methods)
        if (m->name == "Invoke")
            return m;
    return nullptr;
}

ScriptRef<ScriptDelegate> ScriptDelegateCreate(ScriptClass* delegateType, ScriptObject* target, ScriptMethod* method)
{
    using namespace scriptdelegates_detail;
    if (method == nullptr)
        ScriptRaise(ScriptArgumentNullException("method"));
    ScriptMethod* invoke = ScriptDelegateTypeInvokeMethod(delegateType);
    if (invoke == nullptr)
        RaiseArgument("Type must derive from Delegate.");
    const bool isStatic = (method->flags & kScriptMethodStatic) != 0;
    if (!isStatic && target == nullptr)
        RaiseArgument("Delegate to an instance method cannot have null 'this'.");
    bool fits = invoke->params.size() == method->params.size();
    // Parameters may widen: a delegate invoked with a string can bind a method that takes object,
    // but not the reverse. A count mismatch clears fits first, which keeps the index within both
    // lists.
    for (size_t i = 0; fits && i < method->params.size(); ++i)
        fits = Accepts(method->params[i].klass, invoke->params[i].klass);
    const ScriptClass* voidClass = ScriptGetCorlibClasses().voidClass;
    const ScriptClass* wanted = invoke->returnType.klass ? invoke->returnType.klass : voidClass;
    const ScriptClass* given = method->returnType.klass ? method->returnType.klass : voidClass;
    // Return types may narrow: a method returning string fits a delegate returning object. A void
    // delegate takes a void method alone, and a void method is refused for an object result
    // because Void is a value type.
    fits = fits && (wanted == given || (wanted != voidClass && Accepts(wanted, given)));
    if (!fits)
        RaiseArgument("Cannot bind to the target method because its signature is not compatible with that of the delegate type.");
    ScriptRef<ScriptObject> object = ScriptObjectNew(delegateType);
    ScriptRef<ScriptDelegate> d(static_cast<ScriptDelegate*>(object.Get()));
    // The target is dropped for a static method, so delegates to the same static method match in
    // SameMember whatever target was passed in.
    d->m_Target = ScriptRef<ScriptObject>(isStatic ? nullptr : target);
    d->m_Method = method;
    return d;
}

// Flattens both operands into one new list, a's members first, keeping duplicates: [A, B] with [A]
// gives [A, B, A]. The operands stay unchanged. If one is null the other is returned itself, and
// two nulls give null.
ScriptRef<ScriptDelegate> ScriptDelegateCombine(ScriptDelegate* a, ScriptDelegate* b)
{
    using namespace scriptdelegates_detail;
    if (a == nullptr)
        return ScriptRef<ScriptDelegate>(b);
    if (b == nullptr)
        return ScriptRef<ScriptDelegate>(a);
    if (a->m_Class != b->m_Class)
        RaiseArgument("Delegates must be of the same type.");
    std::vector<ScriptDelegate*> members;
    AppendMembers(members, a);
    AppendMembers(members, b);
    return FromMembers(a->m_Class, members);
}

// Removes one run of members, the last that matches: [A, B, A] minus [A] leaves [A, B], and [A, B]
// minus [A] gives the delegate B itself. Removing the whole list gives null; with no match the
// source comes back unchanged.
ScriptRef<ScriptDelegate> ScriptDelegateRemove(ScriptDelegate* source, ScriptDelegate* value)
{
    using namespace scriptdelegates_detail;
    if (source == nullptr || value == nullptr)
        return ScriptRef<ScriptDelegate>(source);
    std::vector<ScriptDelegate*> members, removed;
    AppendMembers(members, source);
    // The search below runs backwards. With 4 members and 2 to remove, start is set to 3 and the
    // body sees 2, 1 and 0. If value has more members than source, start is 0 and the body does
    // not run.
    AppendMembers(removed, value);
    // The last place where value's whole list occurs in order.
    for (size_t start = members.size() >= removed.size() ? members.size() - removed.size() + 1 : 0; start-- > 0;)
    {
        bool match = true;
        for (size_t j = 0; match && j < removed.size(); ++j)
            match = SameMember(members[start + j], removed[j]);
        if (match)
        {
            // Hold the source's members while the result is built from them.
            ScriptRef<ScriptDelegate> keep(source);
            members.erase(members.begin() + std::ptrdiff_t(start), members.begin() + std::ptrdiff_t(start + removed.size()));
            return FromMembers(source->m_Class, members);
        }
    }
    return ScriptRef<ScriptDelegate>(source);
}

// Runs the members in order with the same args array and returns the last one's result. An
// exception ends the run, so later members are not called.
ScriptRef<ScriptObject> ScriptDelegateInvoke(ScriptDelegate* delegate, void** args)
{
    if (delegate == nullptr)
        ScriptRaiseNullReference();
    // The list is the delegate's own and never changes; holding the delegate keeps it.
    ScriptRef<ScriptDelegate> held(delegate);
    ScriptRef<ScriptObject> result;
    const size_t count = ScriptDelegateInvocationCount(delegate);
    for (size_t i = 0; i < count; ++i)
    {
        ScriptDelegate* member = ScriptDelegateInvocationAt(delegate, i);
        // ScriptRuntimeInvoke hands a script exception back through this reference; it is raised
        // again so that it reaches the caller of the delegate.
        ScriptRef<ScriptException> exception;
        result = ScriptRuntimeInvoke(member->m_Method, member->m_Target.Get(), args, &exception);
        if (exception)
            ScriptRaise(std::move(exception));
    }
    return result;
}

size_t ScriptDelegateInvocationCount(const ScriptDelegate* delegate)
{
    if (delegate == nullptr)
        return 0;
    return delegate->m_Invocations ? size_t(delegate->m_Invocations->m_Length) : 1;
}

// The delegate must not be null and index must be below ScriptDelegateInvocationCount. Without a
// list the index is not looked at and the delegate is its own single member.
ScriptDelegate* ScriptDelegateInvocationAt(ScriptDelegate* delegate, size_t index)
{
    return delegate->m_Invocations ? delegate->m_Invocations->At<ScriptDelegate*>(index) : delegate;
}

// ---- Unhandled exceptions ----------------------------------------------------------------------------

void ScriptDomainAddUnhandledExceptionHandler(ScriptDelegate* handler)
{
    using namespace scriptdelegates_detail;
    std::call_once(s_TerminateInstalled, [] { s_PreviousTerminate = std::set_terminate(&TerminateReportingScriptException); });
    std::lock_guard<std::mutex> lock(s_UnhandledMutex);
    // Combine builds a new delegate instead of changing the old one, so a report already running
    // over the old list is not disturbed.
    s_UnhandledHandlers.ref = ScriptDelegateCombine(s_UnhandledHandlers.ref.Get(), handler);
}

void ScriptSetUnhandledExceptionObserver(void (*observer)(ScriptObject* exception))
{
    using namespace scriptdelegates_detail;
    // Clearing the observer with null does not install the terminate handler.
    if (observer != nullptr)
        std::call_once(s_TerminateInstalled, [] { s_PreviousTerminate = std::set_terminate(&TerminateReportingScriptException); });
    s_UnhandledObserver.store(observer);
}

void ScriptDomainRemoveUnhandledExceptionHandler(ScriptDelegate* handler)
{
    using namespace scriptdelegates_detail;
    std::lock_guard<std::mutex> lock(s_UnhandledMutex);
    s_UnhandledHandlers.ref = ScriptDelegateRemove(s_UnhandledHandlers.ref.Get(), handler);
}

// Tells the observer first, then the domain's handlers. True means the handlers were invoked, even
// if one of them raised; without handlers the answer is false, though the observer may have run.
bool ScriptReportUnhandledException(ScriptObject* exception)
{
    using namespace scriptdelegates_detail;
    if (void (*observer)(ScriptObject*) = s_UnhandledObserver.load())
        observer(exception);
    ScriptRef<ScriptDelegate> handlers;
    {
        // The reference is copied under the lock and invoked after it is released, so a handler
        // can add or remove handlers without blocking on the mutex.
        std::lock_guard<std::mutex> lock(s_UnhandledMutex);
        handlers = s_UnhandledHandlers.ref;
    }
    if (!handlers)
        return false;
    ScriptRef<ScriptObject> args = ScriptObjectNew(ScriptGetCorlibClasses().unhandledExceptionEventArgs);
    if (!args)
        return false;
    // The exception is stored below as a raw pointer, so its reference is counted here. The
    // offsets 16 and 24 are those BuildCorlib gives the fields _Exception and _IsTerminating, and
    // must change together with them.
    if (exception != nullptr)
        exception->Retain();
    *reinterpret_cast<ScriptObject**>(reinterpret_cast<char*>(args.Get()) + 16) = exception;
    *reinterpret_cast<bool*>(reinterpret_cast<char*>(args.Get()) + 24) = true;
    // The two entries match the parameters of UnhandledExceptionEventHandler, an object, null
    // here, and the event arguments.
    void* callArgs[] = { nullptr, args.Get() };
    try
    {
        ScriptDelegateInvoke(handlers.Get(), callArgs);
    }
    catch (const ScriptExceptionError&)
    {
        // A handler's own failure has nowhere further to go.
    }
    return true;
}
