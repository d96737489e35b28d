/*
 * Holds the runtime's type system: images, classes, fields and methods are registered here, looked
 * up by name and compared. Everything lives in one state object, created on first use together
 * with the built-in mscorlib classes. The state owns the records through unique_ptr, so the raw
 * pointers handed out stay valid while its tables grow. The registration functions take
 * metadataMutex and then use helpers that take no lock. Arrays and generic instantiations are made
 * on demand and cached, so the same request gives the same pointer and types can be compared by
 * address.
 */
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptRuntimeState.h"

#include "Runtime/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>

namespace scriptmetadata_detail
{
// Takes no lock: the caller holds metadataMutex or is still building the state. A nested class
// takes its declaring class's namespace and the argument is ignored. With a null image the class
// joins no image's list, so ScriptClassFromName does not find it.
ScriptClass* NewClass(ScriptRuntimeState& s, ScriptImage* image, const char* nameSpace, const char* name,
                      ScriptClass* parent, ScriptClass* declaringClass)
{
    s.classes.push_back(std::make_unique<ScriptClass>());
    ScriptClass* k = s.classes.back().get();
    k->name = name;
    k->nameSpace = declaringClass ? declaringClass->nameSpace : (nameSpace ? nameSpace : "");
    k->image = image;
    k->parent = parent;
    k->declaringClass = declaringClass;
    if (image)
        image->classes.push_back(k);
    if (declaringClass)
        declaringClass->nested.push_back(k);
    return k;
}

// Returns the image already registered under the file name, or creates an image and its assembly
// as a pair that point at each other.
ScriptImage* NewImage(ScriptRuntimeState& s, const char* fileName)
{
    for (auto& image : s.images)
        if (image->name == fileName)
            return image.get();
    s.images.push_back(std::make_unique<ScriptImage>());
    s.assemblies.push_back(std::make_unique<ScriptAssembly>());
    ScriptImage* image = s.images.back().get();
    ScriptAssembly* assembly = s.assemblies.back().get();
    image->name = fileName;
    image->assembly = assembly;
    std::string assemblyName = fileName;
    // "mscorlib.dll" becomes "mscorlib". A name of just ".dll" has no more than 4 characters and
    // is kept, so the assembly name does not end up empty.
    if (assemblyName.size() > 4 && assemblyName.compare(assemblyName.size() - 4, 4, ".dll") == 0)
        assemblyName.resize(assemblyName.size() - 4);
    assembly->name = assemblyName;
    assembly->image = image;
    return image;
}

// Leaves the location open: the caller sets the offset of an instance field or the address of a
// static one.
ScriptField* NewField(ScriptRuntimeState& s, ScriptClass* klass, const char* name, ScriptType type, uint32_t flags)
{
    s.fields.push_back(std::make_unique<ScriptField>());
    ScriptField* f = s.fields.back().get();
    f->name = name;
    f->type = type;
    f->flags = flags;
    f->parent = klass;
    klass->fields.push_back(f);
    return f;
}

} // namespace scriptmetadata_detail

// Makes a sealed class under MulticastDelegate whose one method is Invoke with the given
// signature. The caller must hold metadataMutex, except while BuildCorlib fills a state no other
// thread can see yet. The state is passed in because GetScriptRuntimeState cannot be called at
// that point.
ScriptClass* ScriptNewDelegateTypeLocked(ScriptRuntimeState& s, ScriptImage* image, const char* nameSpace, const char* name,
                                         std::vector<ScriptType> params, ScriptType returnType, ScriptClass* declaringClass)
{
    ScriptClass* k = scriptmetadata_detail::NewClass(s, image, nameSpace, name, s.corlibClasses.multicastDelegate, declaringClass);
    k->instanceSize = int32_t(sizeof(ScriptDelegate));
    k->typeFlags |= kScriptTypeAttrSealed;
    s.methods.push_back(std::make_unique<ScriptMethod>());
    ScriptMethod* invoke = s.methods.back().get();
    invoke->name = "Invoke";
    invoke->params = std::move(params);
    invoke->returnType = returnType;
    invoke->flags = kScriptMethodVirtual;
    invoke->klass = k;
    // Invoking the method by name goes through the delegate's whole invocation list, just as a
    // direct call of ScriptDelegateInvoke does.
    invoke->invoker = [](void* target, void** args) {
        return ScriptDelegateInvoke(static_cast<ScriptDelegate*>(target), args);
    };
    k->methods.push_back(invoke);
    ScriptNoteMethodsChanged();
    return k;
}

namespace scriptmetadata_detail
{
// Creates the built-in classes in dependency order: a class has to exist before another can name
// it as parent or as the type of a field. It works on the state passed in and uses the unlocked
// helpers.
void BuildCorlib(ScriptRuntimeState& s)
{
    ScriptImage* img = NewImage(s, "mscorlib.dll");
    s.corlib = img;
    ScriptCorlibClasses& c = s.corlibClasses;
    // size is the full instance size, including the 16 bytes that even a plain Object has.
    auto cls = [&](const char* ns, const char* name, ScriptClass* parent, int32_t size, ScriptTypeCode code) {
        ScriptClass* k = NewClass(s, img, ns, name, parent, nullptr);
        k->instanceSize = size;
        k->typeCode = code;
        return k;
    };
    // Built inside the state's first use, so the public registration calls are not usable here.
    auto field = [&](ScriptClass* k, const char* name, ScriptType type, int32_t offset) {
        NewField(s, k, name, type, kScriptFieldPrivate)->offset = offset;
    };
    c.object = cls("System", "Object", nullptr, 16, kScriptTypeObject);
    c.valueType = cls("System", "ValueType", c.object, 16, kScriptTypeClass);
    c.valueType->typeFlags |= kScriptTypeAttrAbstract;
    c.enumClass = cls("System", "Enum", c.valueType, 16, kScriptTypeClass);
    c.enumClass->typeFlags |= kScriptTypeAttrAbstract;
    c.string = cls("System", "String", c.object, 20, kScriptTypeString);
    c.string->typeFlags |= kScriptTypeAttrSealed;
    c.array = cls("System", "Array", c.object, 32, kScriptTypeClass);
    c.array->typeFlags |= kScriptTypeAttrAbstract;
    c.type = cls("System", "Type", c.object, int32_t(sizeof(ScriptTypeObject)), kScriptTypeClass);
    // The size given is that of the bare value and the header is added here: Int32 gets 16 + 4 =
    // 20, and ScriptClassValueSize subtracts the header again.
    auto prim = [&](const char* name, int32_t size, ScriptTypeCode code) {
        ScriptClass* k = cls("System", name, c.valueType, 16 + size, code);
        k->isValueType = true;
        k->typeFlags |= kScriptTypeAttrSealed | kScriptTypeAttrSerializable;
        return k;
    };
    // Void is a value type of size 0, which is also what keeps a void result from passing as an
    // object when a delegate is bound.
    c.voidClass = prim("Void", 0, kScriptTypeVoid);
    c.boolean = prim("Boolean", 1, kScriptTypeBoolean);
    c.charClass = prim("Char", 2, kScriptTypeChar);
    c.sbyte = prim("SByte", 1, kScriptTypeI1);
    c.byte = prim("Byte", 1, kScriptTypeU1);
    c.int16 = prim("Int16", 2, kScriptTypeI2);
    c.uint16 = prim("UInt16", 2, kScriptTypeU2);
    c.int32 = prim("Int32", 4, kScriptTypeI4);
    c.uint32 = prim("UInt32", 4, kScriptTypeU4);
    c.int64 = prim("Int64", 8, kScriptTypeI8);
    c.uint64 = prim("UInt64", 8, kScriptTypeU8);
    c.single = prim("Single", 4, kScriptTypeR4);
    c.doubleClass = prim("Double", 8, kScriptTypeR8);
    c.intPtr = prim("IntPtr", 8, kScriptTypeI);
    c.uintPtr = prim("UIntPtr", 8, kScriptTypeU);
    c.attribute = cls("System", "Attribute", c.object, 16, kScriptTypeClass);
    c.attribute->typeFlags |= kScriptTypeAttrAbstract;
    c.delegate = cls("System", "Delegate", c.object, 16, kScriptTypeClass);
    c.delegate->typeFlags |= kScriptTypeAttrAbstract;
    c.multicastDelegate = cls("System", "MulticastDelegate", c.delegate, 16, kScriptTypeClass);
    c.multicastDelegate->typeFlags |= kScriptTypeAttrAbstract;

    // Each exception class is bound to the one native ScriptException, so the derived classes
    // below differ in name and parent but not in layout.
    auto exc = [&](const char* name, ScriptClass* parent) {
        ScriptClass* k = cls("System", name, parent, int32_t(sizeof(ScriptException)), kScriptTypeClass);
        ScriptBindNativeClass<ScriptException>(k);
        k->typeFlags |= kScriptTypeAttrSerializable;
        return k;
    };
    c.exception = exc("Exception", c.object);
    // The four fields are declared on Exception alone; ScriptClassGetField climbs the parents and
    // so finds them for derived exceptions too.
    field(c.exception, "_message", ScriptType{ kScriptTypeString, c.string }, ScriptException::kMessageOffset);
    field(c.exception, "_stackTraceString", ScriptType{ kScriptTypeString, c.string }, ScriptException::kStackTraceOffset);
    field(c.exception, "_innerException", ScriptType{ kScriptTypeClass, c.exception }, ScriptException::kInnerExceptionOffset);
    field(c.exception, "_HResult", ScriptType{ kScriptTypeI4, c.int32 }, ScriptException::kHResultOffset);
    c.systemException = exc("SystemException", c.exception);
    c.nullReferenceException = exc("NullReferenceException", c.systemException);
    c.argumentException = exc("ArgumentException", c.systemException);
    c.argumentNullException = exc("ArgumentNullException", c.argumentException);
    c.invalidOperationException = exc("InvalidOperationException", c.systemException);
    c.indexOutOfRangeException = exc("IndexOutOfRangeException", c.systemException);
    c.invalidCastException = exc("InvalidCastException", c.systemException);
    c.missingMethodException = exc("MissingMethodException", c.systemException);
    c.formatException = exc("FormatException", c.systemException);
    c.argumentOutOfRangeException = exc("ArgumentOutOfRangeException", c.argumentException);
    exc("NotSupportedException", c.systemException); // raised by name (a routine's Reset)

    // Delegates: target, method and the invocation list of a combination (ScriptDelegate).
    c.delegate->instanceSize = int32_t(sizeof(ScriptDelegate));
    // Replaces the 16 bytes given at creation. New delegate types get the same size in
    // ScriptNewDelegateTypeLocked.
    c.multicastDelegate->instanceSize = int32_t(sizeof(ScriptDelegate));
    // These offsets are literals and have to follow the layout of ScriptDelegate if that changes.
    field(c.delegate, "_target", ScriptType{ kScriptTypeObject, c.object }, 16);
    field(c.delegate, "method_ptr", ScriptType{ kScriptTypeI, c.intPtr }, 24);
    field(c.delegate, "delegates", ScriptType{ kScriptTypeSzArray, c.delegate }, 32);
    // The 32 bytes are the 16-byte header, an 8-byte reference at 16 and a bool at 24, rounded up.
    // ScriptReportUnhandledException writes to these offsets directly.
    c.unhandledExceptionEventArgs = cls("System", "UnhandledExceptionEventArgs", c.object, 32, kScriptTypeClass);
    c.unhandledExceptionEventArgs->typeFlags |= kScriptTypeAttrSerializable;
    field(c.unhandledExceptionEventArgs, "_Exception", ScriptType{ kScriptTypeObject, c.object }, 16);
    field(c.unhandledExceptionEventArgs, "_IsTerminating", ScriptType{ kScriptTypeBoolean, c.boolean }, 24);
    // Both type references must exist by now, since they form the handler's parameters: the sender
    // and the event arguments.
    c.unhandledExceptionEventHandler =
        ScriptNewDelegateTypeLocked(s, img, "System", "UnhandledExceptionEventHandler",
                        { ScriptType{ kScriptTypeObject, c.object }, ScriptType{ kScriptTypeClass, c.unhandledExceptionEventArgs } },
                        ScriptType{ kScriptTypeVoid, c.voidClass }, nullptr);

    // Interfaces get no parent, not even Object, so a class is matched to them through the
    // interfaces lists and not through its parent chain.
    auto iface = [&](const char* ns, const char* name) {
        ScriptClass* k = cls(ns, name, nullptr, 16, kScriptTypeClass);
        k->typeFlags |= kScriptTypeAttrInterface | kScriptTypeAttrAbstract;
        return k;
    };
    c.ienumerator = iface("System.Collections", "IEnumerator");
    c.ienumerable = iface("System.Collections", "IEnumerable");
    c.idisposable = iface("System", "IDisposable");
    // Interface methods have no body: callers resolve the implementation on the object.
    auto abstractMethod = [&](ScriptClass* k, const char* name, ScriptType returnType) {
        s.methods.push_back(std::make_unique<ScriptMethod>());
        ScriptMethod* m = s.methods.back().get();
        m->name = name;
        m->returnType = returnType;
        // The abstract flag goes with the missing invoker: these entries serve for finding the
        // real method on an object.
        m->flags = kScriptMethodVirtual | kScriptMethodAbstract;
        m->klass = k;
        k->methods.push_back(m);
        ScriptNoteMethodsChanged();
    };
    abstractMethod(c.ienumerator, "MoveNext", ScriptType{ kScriptTypeBoolean, c.boolean });
    abstractMethod(c.ienumerator, "get_Current", ScriptType{ kScriptTypeObject, c.object });
    abstractMethod(c.ienumerator, "Reset", ScriptType{ kScriptTypeVoid, c.voidClass });
    abstractMethod(c.idisposable, "Dispose", ScriptType{ kScriptTypeVoid, c.voidClass });

    // Further system types the engine names (no members of their own here).
    {
        // These classes have no entry in the corlib table, so code that needs one finds it by name
        // in the image.
        ScriptClass* usage = cls("System", "AttributeUsageAttribute", c.attribute, 16, kScriptTypeClass);
        usage->typeFlags |= kScriptTypeAttrSealed;
        ScriptClass* dateTime = cls("System", "DateTime", c.valueType, 16 + 8, kScriptTypeValueType);
        dateTime->isValueType = true;
        dateTime->typeFlags |= kScriptTypeAttrSealed | kScriptTypeAttrSerializable;
        ScriptClass* ilist = iface("System.Collections", "IList");
        ScriptClass* idictionary = iface("System.Collections", "IDictionary");
        ScriptClass* arrayList = cls("System.Collections", "ArrayList", c.object, 16, kScriptTypeClass);
        arrayList->interfaces.push_back(ilist);
        ScriptClass* hashtable = cls("System.Collections", "Hashtable", c.object, 16, kScriptTypeClass);
        hashtable->interfaces.push_back(idictionary);
    }

    c.list = cls("System.Collections.Generic", "List`1", c.object, int32_t(sizeof(ScriptList)), kScriptTypeGenericInst);
    // Without this flag ScriptClassInflate refuses the class and returns null.
    c.list->isGenericDefinition = true;
    c.list->typeFlags |= kScriptTypeAttrSerializable;
    c.list->interfaces.push_back(c.ienumerable);
    ScriptBindNativeClass<ScriptList>(c.list);
    // The element type is given as object because instantiations take over the definition's field
    // records as they are.
    field(c.list, "_items", ScriptType{ kScriptTypeSzArray, c.object }, ScriptList::kItemsOffset);
    field(c.list, "_size", ScriptType{ kScriptTypeI4, c.int32 }, ScriptList::kSizeOffset);
    field(c.list, "_version", ScriptType{ kScriptTypeI4, c.int32 }, ScriptList::kVersionOffset);
    c.dictionary = cls("System.Collections.Generic", "Dictionary`2", c.object, 16, kScriptTypeGenericInst);
    c.dictionary->isGenericDefinition = true;
    c.dictionary->typeFlags |= kScriptTypeAttrSerializable;
    c.dictionary->interfaces.push_back(c.ienumerable);
}

// Checks each class up the parent chain and follows the interfaces that its interfaces list
// themselves, so an indirectly inherited interface counts. The recursion relies on interface lists
// having no cycles.
bool ImplementsInterface(const ScriptClass* klass, const ScriptClass* iface)
{
    for (const ScriptClass* k = klass; k; k = k->parent)
        for (const ScriptClass* i : k->interfaces)
            if (i == iface || ImplementsInterface(i, iface))
                return true;
    return false;
}

// Appends the full name by recursion: an array of a List`1 over Int32 becomes
// "System.Collections.Generic.List`1<System.Int32>[]", and a nested class is written as
// "Outer/Inner" with the namespace taken from the outermost class.
void AppendTypeName(std::string& out, const ScriptClass* k)
{
    if (k->elementClass)
    {
        AppendTypeName(out, k->elementClass);
        out += "[]";
        return;
    }
    // An instantiation is created without a declaring class, so its outer names have to be read
    // from the definition.
    const ScriptClass* named = k->genericDefinition ? k->genericDefinition : k;
    if (named->declaringClass)
    {
        AppendTypeName(out, named->declaringClass);
        out += '/';
    }
    else if (!named->nameSpace.empty())
    {
        out += named->nameSpace;
        out += '.';
    }
    out += named->name;
    if (!k->genericArguments.empty())
    {
        out += '<';
        for (size_t i = 0; i < k->genericArguments.size(); ++i)
        {
            if (i)
                out += ',';
            AppendTypeName(out, k->genericArguments[i]);
        }
        out += '>';
    }
}
} // namespace scriptmetadata_detail

// Builds the state on first use and does not free it, so its pointers stay valid while other
// statics are destroyed at exit. Nothing called from BuildCorlib may come back here, because
// re-entering the initialization of a local static is undefined behaviour.
ScriptRuntimeState& GetScriptRuntimeState()
{
    static ScriptRuntimeState* state = [] {
        auto* s = new ScriptRuntimeState();
        s->rootDomain.name = "";
        scriptmetadata_detail::BuildCorlib(*s);
        return s;
    }();
    return *state;
}

const ScriptCorlibClasses& ScriptGetCorlibClasses()
{
    return GetScriptRuntimeState().corlibClasses;
}

ScriptImage* ScriptRegisterImage(const char* fileName)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    return scriptmetadata_detail::NewImage(s, fileName);
}

// Registers a class, or returns the one that already has this name, namespace and declaring class
// in the image. In the second case the parent argument is ignored. Without an image no search is
// made and each call creates a new class.
ScriptClass* ScriptRegisterClass(ScriptImage* image, const char* nameSpace, const char* name, ScriptClass* parent,
                                 int32_t instanceSize, ScriptClass* declaringClass)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    // A name already taken in the image gives the class registered under it, as for images:
    // two parts of a program that both need a class register it without agreeing on who does.
    if (image != nullptr && name != nullptr)
    {
        // A nested class is stored under its declaring class's namespace, so the search has to use
        // that one as well.
        const std::string ns = declaringClass ? declaringClass->nameSpace : (nameSpace ? nameSpace : "");
        for (ScriptClass* existing : image->classes)
            if (existing->declaringClass == declaringClass && existing->name == name && existing->nameSpace == ns &&
                existing->genericDefinition == nullptr && existing->elementClass == nullptr)
            {
                // The size may grow but not shrink: registering with 24, then 40, then 16 leaves
                // 40.
                if (instanceSize > existing->instanceSize)
                    existing->instanceSize = instanceSize;
                return existing;
            }
    }
    ScriptClass* k = scriptmetadata_detail::NewClass(s, image, nameSpace, name,
                                                     parent ? parent : s.corlibClasses.object, declaringClass);
    // An instance cannot be smaller than its 16-byte header, so a caller may pass 0 for a class
    // without fields of its own.
    k->instanceSize = instanceSize < 16 ? 16 : instanceSize;
    return k;
}

// valueSize is the bare value: 12 bytes give an instance size of 28. The marks below are also
// applied when the call returns a class that was registered earlier.
ScriptClass* ScriptRegisterValueType(ScriptImage* image, const char* nameSpace, const char* name, int32_t valueSize,
                                     ScriptClass* declaringClass)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    ScriptClass* k = ScriptRegisterClass(image, nameSpace, name, s.corlibClasses.valueType, 16 + valueSize, declaringClass);
    k->isValueType = true;
    k->typeCode = kScriptTypeValueType;
    k->typeFlags |= kScriptTypeAttrSealed;
    return k;
}

// The new parent must not descend from klass, because the look-ups climb the parents until they
// meet null.
void ScriptClassSetParent(ScriptClass* klass, ScriptClass* parent)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    klass->parent = parent;
    ScriptNoteMethodsChanged();
}

// Clears the static flag whatever the caller passed, so a field with an offset is not taken for a
// static one.
ScriptField* ScriptAddField(ScriptClass* klass, const char* name, ScriptType type, uint32_t flags, int32_t offset)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    ScriptField* f = scriptmetadata_detail::NewField(s, klass, name, type, flags & ~kScriptFieldStatic);
    f->offset = offset;
    return f;
}

// Sets the static flag and keeps the address itself, not a copy of the value, so the storage must
// live as long as the field is used.
ScriptField* ScriptAddStaticField(ScriptClass* klass, const char* name, ScriptType type, uint32_t flags, void* address)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    ScriptField* f = scriptmetadata_detail::NewField(s, klass, name, type, flags | kScriptFieldStatic);
    f->staticAddress = address;
    return f;
}

// Adds without looking for an existing method, so overloads can share a name. If the name and
// parameter count also agree, ScriptClassGetMethod finds the one added first.
ScriptMethod* ScriptAddMethod(ScriptClass* klass, const char* name, std::vector<ScriptType> params,
                              ScriptType returnType, uint32_t flags, ScriptInvoker invoker)
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    s.methods.push_back(std::make_unique<ScriptMethod>());
    ScriptMethod* m = s.methods.back().get();
    m->name = name;
    m->params = std::move(params);
    m->returnType = returnType;
    m->flags = flags;
    m->klass = klass;
    m->invoker = std::move(invoker);
    // Derived from the flag, so both have to be changed together, as ScriptMethodInflate does.
    m->isGeneric = (flags & kScriptMethodGenericDefinition) != 0;
    klass->methods.push_back(m);
    ScriptNoteMethodsChanged();
    return m;
}

bool ScriptMethodIsGeneric(const ScriptMethod* method)
{
    return method && method->isGeneric;
}

bool ScriptMethodIsInflated(const ScriptMethod* method)
{
    return method && method->genericDefinition != nullptr;
}

// Returns one method for each pair of definition and argument list, so repeated requests give the
// same pointer. The method starts as a copy of the definition, invoker included. Null is returned
// for a method that is not a generic definition.
ScriptMethod* ScriptMethodInflate(ScriptMethod* definition, const std::vector<ScriptClass*>& arguments)
{
    if (definition == nullptr || !definition->isGeneric)
        return nullptr;
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    auto key = std::make_pair(definition, arguments);
    auto it = s.methodInstantiations.find(key);
    if (it != s.methodInstantiations.end())
        return it->second;
    s.methods.push_back(std::make_unique<ScriptMethod>(*definition));
    ScriptMethod* m = s.methods.back().get();
    // Clearing both marks keeps the result from being taken for a definition and inflated again.
    m->flags &= ~uint32_t(kScriptMethodGenericDefinition);
    m->isGeneric = false;
    m->genericDefinition = definition;
    m->genericArguments = arguments;
    // Kept in the runtime's table only, not in its class's method list: an override look-up may
    // make one on any thread while others walk that list without the lock.
    s.methodInstantiations.emplace(std::move(key), m);
    return m;
}

// klass must not be null, since its type code is read.
ScriptType ScriptTypeOf(ScriptClass* klass)
{
    return ScriptType{ klass->typeCode, klass };
}

bool ScriptTypeIsReference(const ScriptType& type)
{
    switch (type.code)
    {
    case kScriptTypeString:
    case kScriptTypeClass:
    case kScriptTypeObject:
    case kScriptTypeSzArray:
    case kScriptTypeArray:
        return true;
    case kScriptTypeGenericInst:
        // The code alone does not tell for an instantiation, so its class decides: a List`1 is a
        // reference, an inflated value type is not. A missing class counts as a reference.
        return type.klass == nullptr || !type.klass->isValueType;
    default:
        return false;
    }
}

// Null until the runtime is marked as started, although the state and its classes already exist by
// then.
ScriptDomain* ScriptDomainGet()
{
    ScriptRuntimeState& s = GetScriptRuntimeState();
    return s.started ? &s.rootDomain : nullptr;
}

// Loads nothing from disk: it finds an image that is already registered, or returns null. The
// domain argument is not used.
ScriptAssembly* ScriptDomainAssemblyOpen(ScriptDomain*, const char* fileName)
{
    if (fileName == nullptr)
        return nullptr;
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    // A path opens the image registered under its file name.
    const char* slash = std::strrchr(fileName, '/');
    // "Data/Managed/Game.dll" is looked up as "Game.dll", and a name without a slash is used
    // whole.
    const char* base = slash ? slash + 1 : fileName;
    for (auto& image : s.images)
        if (image->name == base)
            return image->assembly;
    return nullptr;
}

ScriptImage* ScriptAssemblyGetImage(ScriptAssembly* assembly)
{
    return assembly ? assembly->image : nullptr;
}

ScriptImage* ScriptGetCorlib()
{
    return GetScriptRuntimeState().corlib;
}

ScriptImage* ScriptClassGetImage(ScriptClass* klass)
{
    return klass ? klass->image : nullptr;
}

ScriptClass* ScriptClassGetNested(ScriptClass* klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    for (ScriptClass* n : klass->nested)
        if (n->name == name)
            return n;
    return nullptr;
}

// Finds a class by namespace and name, where slashes lead into nested classes. The outermost class
// is searched in the image and each further part among the nested classes of the one before.
ScriptClass* ScriptClassFromName(ScriptImage* image, const char* nameSpace, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    std::string ns = nameSpace ? nameSpace : "";
    std::string full = name;
    size_t slash = full.find('/');
    // Without a slash the position is npos and substr returns the whole name.
    std::string outer = full.substr(0, slash);
    ScriptClass* found = nullptr;
    for (ScriptClass* k : image->classes)
        if (k->declaringClass == nullptr && k->genericDefinition == nullptr && k->elementClass == nullptr &&
            k->name == outer && k->nameSpace == ns)
        {
            found = k;
            break;
        }
    // For "A/B/C" the first slash is at 1 and the next at 3, giving "B". Then no slash is left,
    // the length becomes larger than the string, and substr cuts it to the rest, "C". A part that
    // is not found ends the loop with null.
    while (found && slash != std::string::npos)
    {
        size_t next = full.find('/', slash + 1);
        found = ScriptClassGetNested(found, full.substr(slash + 1, next - slash - 1).c_str());
        slash = next;
    }
    return found;
}

// Starts at the class itself, so a field of a derived class hides one of the same name in a
// parent.
ScriptField* ScriptClassGetField(ScriptClass* klass, const char* name)
{
    for (ScriptClass* k = klass; k && name; k = k->parent)
        for (ScriptField* f : k->fields)
            if (f->name == name)
                return f;
    return nullptr;
}

// A negative paramCount accepts any number of parameters. The most derived class wins, and within
// a class the first method added.
ScriptMethod* ScriptClassGetMethod(ScriptClass* klass, const char* name, int paramCount)
{
    for (ScriptClass* k = klass; k && name; k = k->parent)
        for (ScriptMethod* m : k->methods)
            if (m->name == name && (paramCount < 0 || int(m->params.size()) == paramCount))
                return m;
    return nullptr;
}

// A class counts as a subclass of itself, and an instantiation also matches its generic
// definition, so a List`1 over Int32 passes for List`1. Interfaces are considered when
// checkInterfaces is set.
bool ScriptClassIsSubclassOf(const ScriptClass* klass, const ScriptClass* parent, bool checkInterfaces)
{
    if (klass == nullptr || parent == nullptr)
        return false;
    for (const ScriptClass* k = klass; k; k = k->parent)
        if (k == parent || (k->genericDefinition && k->genericDefinition == parent))
            return true;
    return checkInterfaces && ScriptClassIsInterface(parent) && scriptmetadata_detail::ImplementsInterface(klass, parent);
}

bool ScriptClassIsInterface(const ScriptClass* klass)
{
    return klass && (klass->typeFlags & kScriptTypeAttrInterface) != 0;
}

bool ScriptClassIsAbstract(const ScriptClass* klass)
{
    return klass && (klass->typeFlags & kScriptTypeAttrAbstract) != 0;
}

bool ScriptClassIsInflated(const ScriptClass* klass)
{
    return klass && klass->genericDefinition != nullptr;
}

// An attribute derived from the requested one counts too. Just the class's own attributes are
// looked at, not those of its parents.
bool ScriptClassHasAttribute(const ScriptClass* klass, const ScriptClass* attribute)
{
    if (klass == nullptr)
        return false;
    for (const ScriptClass* a : klass->attributes)
        if (ScriptClassIsSubclassOf(a, attribute, false))
            return true;
    return false;
}

bool ScriptFieldHasAttribute(const ScriptField* field, const ScriptClass* attribute)
{
    if (field == nullptr)
        return false;
    for (const ScriptClass* a : field->attributes)
        if (ScriptClassIsSubclassOf(a, attribute, false))
            return true;
    return false;
}

// The text belongs to the assembly's record, so unlike the result of ScriptTypeGetName it must not
// be passed to ScriptFree.
const char* ScriptClassGetAssemblyName(const ScriptClass* klass)
{
    return klass && klass->image && klass->image->assembly ? klass->image->assembly->name.c_str() : nullptr;
}

// Bytes a value takes up in a field or array slot: the instance size without the object header for
// a value type, one pointer for anything else. klass must not be null.
int32_t ScriptClassValueSize(const ScriptClass* klass)
{
    return klass->isValueType ? klass->instanceSize - int32_t(sizeof(ScriptObject)) : int32_t(sizeof(void*));
}

int32_t ScriptClassElementSize(const ScriptClass* klass)
{
    return ScriptClassValueSize(klass);
}

// Makes the one-dimensional array class on first request and caches it in the element class. An
// array of arrays comes from calling this again with an array class.
ScriptClass* ScriptArrayClassOf(ScriptClass* elementClass)
{
    if (elementClass == nullptr)
        return nullptr;
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    if (elementClass->arrayClass == nullptr)
    {
        std::string name = elementClass->name + "[]";
        // Created without an image so that it stays out of the image's class list; the image is
        // then set directly, which keeps ScriptClassGetImage working.
        ScriptClass* k = scriptmetadata_detail::NewClass(s, nullptr, nullptr, name.c_str(), s.corlibClasses.array, nullptr);
        k->nameSpace = elementClass->nameSpace;
        k->image = elementClass->image;
        k->elementClass = elementClass;
        k->rank = 1;
        k->typeCode = kScriptTypeSzArray;
        k->instanceSize = int32_t(sizeof(ScriptArray));
        k->typeFlags |= kScriptTypeAttrSealed | kScriptTypeAttrSerializable;
        elementClass->arrayClass = k;
    }
    return elementClass->arrayClass;
}

// Returns one class for each pair of definition and argument list. It is a snapshot: fields and
// methods added to the definition later do not reach an instantiation that already exists.
ScriptClass* ScriptClassInflate(ScriptClass* definition, const std::vector<ScriptClass*>& arguments)
{
    if (definition == nullptr || !definition->isGenericDefinition)
        return nullptr;
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    auto key = std::make_pair(definition, arguments);
    auto it = s.instantiations.find(key);
    if (it != s.instantiations.end())
        return it->second;
    ScriptClass* k = scriptmetadata_detail::NewClass(s, nullptr, nullptr, definition->name.c_str(), definition->parent, nullptr);
    k->nameSpace = definition->nameSpace;
    k->image = definition->image;
    k->genericDefinition = definition;
    k->genericArguments = arguments;
    k->interfaces = definition->interfaces;
    k->fields = definition->fields; // same layout for every instantiation
    // Copies the pointers, not the methods, so each method's klass still names the definition.
    // ScriptInflateDelegateType replaces this list for delegates.
    k->methods = definition->methods;
    ScriptNoteMethodsChanged();
    k->attributes = definition->attributes;
    k->typeFlags = definition->typeFlags;
    k->typeCode = kScriptTypeGenericInst;
    k->instanceSize = definition->instanceSize;
    k->isValueType = definition->isValueType;
    k->factory = definition->factory;
    k->destroy = definition->destroy;
    k->finalizer = definition->finalizer;
    s.instantiations.emplace(std::move(key), k);
    return k;
}

ScriptTypeObject* ScriptClassGetTypeObject(ScriptClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    // Each class gets one type object, created under the lock, so type objects of the same class
    // can be compared by address.
    if (klass->typeObject == nullptr)
    {
        // Type objects live as long as their class: held by the class, never freed.
        auto* t = static_cast<ScriptTypeObject*>(ScriptAllocateObjectMemory(sizeof(ScriptTypeObject)));
        t->m_Class = s.corlibClasses.type;
        // Starts with a count of 1, the class's own reference, together with the immortal flag.
        // Relaxed order is enough because the pointer is published under metadataMutex.
        t->m_CountAndFlags.store(1 | ScriptObject::kFlagImmortal, std::memory_order_relaxed);
        t->m_Type = klass;
        klass->typeObject = t;
    }
    return klass->typeObject;
}

// The object's class is compared before the cast, so an object of another kind gives null instead
// of being read as a type.
ScriptClass* ScriptTypeObjectGetClass(const ScriptObject* typeObject)
{
    if (typeObject == nullptr || typeObject->m_Class != GetScriptRuntimeState().corlibClasses.type)
        return nullptr;
    return static_cast<const ScriptTypeObject*>(typeObject)->m_Type;
}

// Returns a copy that the caller must release with ScriptFree. A type without a class gives an
// empty string, not null.
char* ScriptTypeGetName(ScriptType type)
{
    std::string name;
    if (type.klass)
        scriptmetadata_detail::AppendTypeName(name, type.klass);
    char* out = static_cast<char*>(ORVEX_MALLOC(kMemScriptingNativeRuntime, name.size() + 1));
    std::memcpy(out, name.c_str(), name.size() + 1);
    return out;
}

// Releases under the same memory label that ScriptTypeGetName allocates with; null is ignored.
void ScriptFree(void* memory)
{
    if (memory)
        ORVEX_FREE(kMemScriptingNativeRuntime, memory);
}
