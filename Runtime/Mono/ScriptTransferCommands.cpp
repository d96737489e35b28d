/*
 * Turns the metadata of a managed class into a flat list of transfer commands.
 * BuildTransferCommandsForClass drives the walk: it takes base-class fields first, tests each
 * field with IsFieldSerialized and hands the accepted ones to BuildTransferCommandsForField, which
 * chooses a handler row, an array command or a nested object. Nested objects and arrays of objects
 * re-enter the class walk one level deeper with a temporary list, which is then copied in behind
 * its head command. FieldWalkState records on the stack link each level to the field above it, and
 * depthWarningReported is handed down to nested lists and merged back.
 */
#include "Runtime/Mono/ScriptTransferCommands.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace scripttransfercommands_detail
{
// Field attribute access bits equal to 6: public.
bool IsPublicField(int32_t flags)
{
    // The access bits hold one number, not separate flags, so they are masked and compared as a
    // whole. A plain bit test against 6 would also accept a value such as 4.
    return (uint32_t(flags) & kScriptFieldAccessMask) == kScriptFieldPublic;
}

bool IsClassKind(int32_t kind)
{
    return kind == kScriptTypeClass;
}


// Writes the head first and its nested commands right behind it, which keeps the list flat. The
// count covers the whole subtree, deeper levels and callbacks included, so the next sibling sits
// at head index + count + 1. It has to be set before the push, because the list stores a copy of
// the head.
void AppendNestedList(TransferCommandList& list, TransferCommand& head, const TransferCommandList& nested)
{
    head.payload.field.subCommandCount = int32_t(nested.commands.size());
    list.commands.push_back(head);
    for (const TransferCommand& command : nested.commands)
        list.commands.push_back(command);
    list.depthWarningReported = uint8_t(list.depthWarningReported | nested.depthWarningReported);
}

void ReportDepthLimit(const FieldWalkState& state)
{
    // One line per link from the refused field up to the root object's field.
    std::string hierarchy;
    // The refused field gets number 8 and each enclosing field one less, so a full chain ends with
    // the root object's field at 0.
    int number = kMaxSerializationDepth;
    for (const FieldWalkState* link = &state; link != nullptr; link = link->parent, --number)
    {
        char line[1024];
        std::snprintf(line, sizeof(line), "%i: %s\n", number, FormatFieldPath(link->field).c_str());
        hierarchy += line;
    }
    core::string path = FormatFieldPath(state.field);
    const char* format =
        "Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or more of your "
        "serialized classes.\n\nSerialization hierarchy:\n%s";
    // The first call only measures. The second writes the text plus its terminator, which lands on
    // the string's own terminator. A negative size from a formatting error leaves an empty
    // message.
    int size = std::snprintf(nullptr, 0, format, kMaxSerializationDepth - 1, path.c_str(), hierarchy.c_str());
    std::string message(size_t(size > 0 ? size : 0), '\0');
    std::snprintf(message.data(), message.size() + 1, format, kMaxSerializationDepth - 1, path.c_str(), hierarchy.c_str());

    int32_t instanceID = 0;
    // The script lookup is limited to the main thread. On other threads, or when no script matches
    // the class declaring the refused field, the message goes out with instance ID 0.
    if (CurrentThreadIsMainThread())
    {
        if (MonoManager* manager = FindMonoManager())
            if (MonoScript* script = FindMonoScriptForClass(manager->GetScriptIDs(), state.field->parent))
                instanceID = script->GetInstanceID();
    }
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeScriptingWarning, instanceID);
}

// Walks klass as an object of its own: since this is not a base pass, it gets its own callback
// commands. Passing &state as parent extends the chain that ReportDepthLimit prints, so state must
// outlive the call. The warning flag is copied in first so that a warning already given is not
// repeated further down.
void BuildNestedList(const ScriptingTransferBackend& backend, const FieldWalkState& state, ScriptClass* klass, int32_t depth,
                     const TransferCommandList& outer, TransferCommandList& nested)
{
    nested.depthWarningReported = outer.depthWarningReported;
    CommandBuildContext context{ klass, klass, state.engineClasses, depth, state.key, &backend };
    BuildTransferCommandsForClass(context, nested, false, &state);
}

// Expects state.depth to be raised already by BuildArrayFieldCommands, unlike
// BuildNestedObjectCommands, which adds the level itself. Adding it here too would count each
// array twice.
void BuildArrayOfObjectsCommands(const ScriptingTransferBackend& backend, const FieldWalkState& state, TransferCommandList& list,
                                 TransferCommand& command)
{
    ScriptClass* element = state.elementClass;
    if (!IsSerializableNestedClass(element))
        return;
    TransferCommandList nested;
    BuildNestedList(backend, state, element, state.depth, list, nested);
    // In a references-only list an element class that yields no commands makes the array
    // pointless, so the head is dropped too. Callback commands count as content and keep it.
    if (IsReferencesOnlyKey(state.key) && nested.commands.empty())
        return;
    command.payload.field.elementTransfer = backend.nestedObject.array;
    command.payload.field.elementClassName = GetScriptingClassName(element);
    AppendNestedList(list, command, nested);
}

void BuildNestedObjectCommands(const ScriptingTransferBackend& backend, const FieldWalkState& state, TransferCommandList& list)
{
    if (!IsSerializableNestedClass(state.klass))
        return;
    TransferCommandList nested;
    BuildNestedList(backend, state, state.klass, state.depth + 1, list, nested);
    if (IsReferencesOnlyKey(state.key) && nested.commands.empty())
        return;
    TransferCommand command = TransferCommand::Zeroed();
    command.execute = backend.nestedObject.single;
    InitScriptFieldInfo(command.payload.field, state.field);
    command.payload.field.metaFlags = state.metaFlags;
    AppendNestedList(list, command, nested);
}

void BuildArrayFieldCommands(const ScriptingTransferBackend& backend, const FieldWalkState& state, TransferCommandList& list)
{
    ScriptClass* element = GetArrayOrListElementClass(state.klass);
    if (element == nullptr)
        return;
    // The copy keeps the same field and parent, so an array adds one link to the hierarchy, not
    // two.
    FieldWalkState arrayState = state;
    arrayState.elementClass = element;
    arrayState.depth = state.depth + 1;

    TransferCommand command = TransferCommand::Zeroed();
    command.execute = backend.executeArrayField;
    InitScriptFieldInfo(command.payload.field, state.field);
    command.payload.field.metaFlags = state.metaFlags;
    command.payload.field.elementClass = element;
    command.payload.field.elementKind = element->typeCode;

    // A row for the element class settles the matter: if it has no array function, the field gets
    // no command and is not retried as an array of nested objects. An element that is itself an
    // array, as in int[][], has no row and is neither a value type nor a class, so it is dropped
    // as well.
    const ScriptingTypeHandler* handler = FindScriptingTypeHandler(backend, element, state.field, *state.engineClasses);
    if (handler != nullptr)
    {
        command.payload.field.metaFlags |= handler->metaFlags;
        if (handler->array != nullptr)
        {
            command.payload.field.elementTransfer = handler->array;
            if (!(IsReferencesOnlyKey(state.key) && handler->hasReferences == 0))
                list.commands.push_back(command);
        }
        return;
    }
    if (element->typeCode == kScriptTypeValueType || element->typeCode == kScriptTypeClass)
        BuildArrayOfObjectsCommands(backend, arrayState, list, command);
}
} // namespace scripttransfercommands_detail

using namespace scripttransfercommands_detail;

ScriptingTransferBackend::ScriptingTransferBackend() : handlers(kMemSerialization)
{
}

TransferCommand TransferCommand::Zeroed()
{
    // Clearing the whole struct makes members that are not set later, such as methodFlag or
    // subCommandCount, read as zero whichever payload is used.
    TransferCommand command;
    std::memset(static_cast<void*>(&command), 0, sizeof(command));
    return command;
}

TransferCommandList::TransferCommandList() : commands(kMemDynamicArray)
{
}

bool IsCorlibGenericList(const ScriptClass* klass)
{
    const ScriptClass* list = ScriptGetCorlibClasses().list;
    // Matches both the open definition and its instances, such as List<int>, whose
    // genericDefinition points back to it.
    return klass != nullptr && list != nullptr && (klass == list || klass->genericDefinition == list);
}

bool IsCorlibGenericDictionary(const ScriptClass* klass)
{
    const ScriptClass* dictionary = ScriptGetCorlibClasses().dictionary;
    return klass != nullptr && dictionary != nullptr && (klass == dictionary || klass->genericDefinition == dictionary);
}

ScriptClass* GetArrayOrListElementClass(const ScriptClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    // The rank test keeps multidimensional arrays out: int[,] has an element class but rank 2, so
    // it falls through and yields null.
    if (klass->typeCode == kScriptTypeSzArray || (klass->elementClass != nullptr && klass->rank <= 1))
        return klass->elementClass;
    if (IsCorlibGenericList(klass) && klass->genericArguments.size() == 1)
        return klass->genericArguments[0];
    return nullptr;
}

bool IsArrayOrListClass(ScriptClass* klass)
{
    if (klass == nullptr)
        return false;
    return klass->typeCode == kScriptTypeSzArray || IsCorlibGenericList(klass);
}

const ScriptType* GetScriptingEnumBaseType(const ScriptClass* enumClass)
{
    if (enumClass == nullptr)
        return nullptr;
    // Static fields are skipped because the enumeration's named constants are static. The result
    // points into the class's own field and is not a copy.
    for (const ScriptField* field : enumClass->fields)
        if ((field->flags & kScriptFieldStatic) == 0)
            return &field->type;
    return nullptr;
}

// Decides whether a class may be expanded field by field. It needs the serializable flag, must be
// concrete and not a generic parameter, and has to come from an image the MonoManager lists.
// Without a manager nothing qualifies.
bool IsSerializableNestedClass(ScriptClass* klass)
{
    if (klass == nullptr)
        return false;
    if ((klass->typeFlags & kScriptTypeAttrSerializable) == 0)
        return false;
    if (ScriptClassIsAbstract(klass) || ScriptClassIsInterface(klass))
        return false;
    if (klass->typeCode == kScriptTypeVar || klass->typeCode == kScriptTypeMVar)
        return false;
    ScriptImage* image = ScriptClassGetImage(klass);
    if (image == nullptr || image == ScriptGetCorlib())
        return false;
    MonoManager* manager = FindMonoManager();
    return manager != nullptr && manager->FindAssemblyImageIndex(image) >= 0;
}

// Clears info completely, so callers must set metaFlags and the array or nested members
// afterwards. The element members start out as the field's own type, and BuildArrayFieldCommands
// overwrites them. The name pointer is borrowed from the field, which must therefore outlive the
// command.
void InitScriptFieldInfo(ScriptFieldInfo& info, ScriptField* field)
{
    std::memset(static_cast<void*>(&info), 0, sizeof(info));
    info.field = field;
    info.fieldName = field->name.c_str();
    info.klass = field->type.klass;
    info.className = GetScriptingClassName(info.klass);
    info.typeKind = field->type.code;
    info.fieldOffset = field->offset;
    info.elementClass = info.klass;
    info.elementKind = field->type.code;
    info.isValueType = uint8_t(info.klass != nullptr && info.klass->isValueType ? 1 : 0);
}

core::string FormatFieldPath(ScriptField* field)
{
    const ScriptClass* declaring = field ? field->parent : nullptr;
    std::string text;
    const char* nameSpace = GetScriptingClassNamespace(declaring);
    if (nameSpace[0] != '\0')
    {
        text += nameSpace;
        text += "::";
    }
    text += GetScriptingClassName(declaring);
    text += ".";
    if (field)
        text += field->name;
    return core::string(text.c_str());
}

// Picks the row for a class: an enumeration is first replaced by its underlying type, then an
// exact match in the table wins, and the reference row is the fallback for classes derived from
// the engine's Object. The result points into backend, so it is valid only while the handler table
// stays unchanged.
const ScriptingTypeHandler* FindScriptingTypeHandler(const ScriptingTransferBackend& backend, ScriptClass* klass, ScriptField* field,
                                                     const EngineScriptClassTable& engineClasses)
{
    if (klass == nullptr)
        return nullptr;
    if (klass->isEnum)
    {
        const ScriptType* base = GetScriptingEnumBaseType(klass);
        if (base == nullptr)
            return nullptr;
        // 64-bit enumerations are refused here, before the table is searched, so a row for the
        // 64-bit integer class would not make them work.
        if (base->code == kScriptTypeI8 || base->code == kScriptTypeU8)
        {
            char* typeName = ScriptTypeGetName(ScriptTypeOf(klass));
            const char* fieldName = field ? field->name.c_str() : "";
            const char* declaring = field ? GetScriptingClassName(field->parent) : "";
            char message[1024];
            std::snprintf(message, sizeof(message), "Unsupported enum type '%s' used for field '%s' in class '%s'",
                          typeName ? typeName : klass->name.c_str(), fieldName, declaring);
            ScriptFree(typeName);
            LogMessage(message, 0, "", __LINE__, kLogModeError);
            return nullptr;
        }
        klass = base->klass;
    }
    for (const ScriptingTypeHandler& row : backend.handlers)
        if (row.klass == klass)
            return &row;
    if (klass->typeCode == kScriptTypeClass && engineClasses.Object != nullptr && ScriptingClassHasParent(klass, engineClasses.Object))
        return &backend.reference;
    return nullptr;
}

bool IsFieldSerialized(TransferCommandList& list, ScriptClass* enumeratedClass, int32_t depth, const FieldWalkState& state,
                       const EngineScriptClassTable& engineClasses)
{
    const uint32_t flags = uint32_t(state.fieldFlags);
    if (flags & (kScriptFieldStatic | kScriptFieldInitOnly | kScriptFieldNotSerialized))
        return false;
    if (IsCorlibGenericDictionary(state.klass))
        return false;
    const ScriptClass* multicast = ScriptGetCorlibClasses().multicastDelegate;
    if (IsClassKind(state.typeKind) && multicast != nullptr && ScriptingClassHasParent(state.klass, multicast))
        return false;
    // A field of its own declaring class would expand into itself without end. Engine objects are
    // exempt because they become references and are not expanded. Longer cycles, and arrays of the
    // own class, get past this test and are stopped by the depth limit.
    if (IsClassKind(state.typeKind) && state.klass == state.field->parent &&
        !(engineClasses.Object != nullptr && ScriptingClassHasParent(state.klass, engineClasses.Object)))
        return false;
    // Fields that cannot open another level, such as numbers, are still accepted at the limit. The
    // flag silences repeated messages, but the field is refused either way.
    if (depth >= kMaxSerializationDepth && (IsClassKind(state.typeKind) || IsArrayOrListClass(state.klass)))
    {
        if (!list.depthWarningReported)
            ReportDepthLimit(state);
        list.depthWarningReported = 1;
        return false;
    }
    if (std::strchr(state.fieldName, '.') != nullptr)
        return false;
    if (IsPublicField(state.fieldFlags))
        return true;
    // The attribute is looked up on the class being enumerated, so during a base pass it is the
    // base class that is asked, not the most derived one.
    if (engineClasses.SerializePrivateVariables != nullptr && ScriptClassHasAttribute(enumeratedClass, engineClasses.SerializePrivateVariables))
        return true;
    return engineClasses.SerializeField != nullptr && ScriptFieldHasAttribute(state.field, engineClasses.SerializeField);
}

void BuildTransferCommandsForField(const ScriptingTransferBackend& backend, const FieldWalkState& state, TransferCommandList& list,
                                   const FieldWalkState* parent)
{
    (void)parent;
    ScriptClass* klass = state.klass;
    if (klass == nullptr)
        return;
    // Arrays and lists must be taken first, because the row lookup below works on the field's own
    // class and not on its element class.
    if (state.typeKind == kScriptTypeSzArray || IsCorlibGenericList(klass))
    {
        BuildArrayFieldCommands(backend, state, list);
        return;
    }
    if (const ScriptingTypeHandler* handler = FindScriptingTypeHandler(backend, klass, state.field, *state.engineClasses))
    {
        if (IsReferencesOnlyKey(state.key) && handler->hasReferences == 0)
            return;
        TransferCommand command = TransferCommand::Zeroed();
        command.execute = handler->single;
        InitScriptFieldInfo(command.payload.field, state.field);
        command.payload.field.metaFlags = state.metaFlags | handler->metaFlags;
        list.commands.push_back(command);
        return;
    }
    // Without this stop an enumeration refused by the lookup would go on to the value-type branch
    // and be tried as a nested object.
    if (klass->isEnum)
        return; // an unsupported enumeration was reported by the lookup
    if (state.typeKind == kScriptTypeValueType || state.typeKind == kScriptTypeClass)
    {
        BuildNestedObjectCommands(backend, state, list);
        return;
    }
    if (state.typeKind == kScriptTypeGenericInst)
    {
        const ScriptClass* exposed = state.engineClasses->ExposedReference_1;
        // Among generic instances other than lists, this is the one kind that is expanded. It is
        // matched by class name, and it still has to pass IsSerializableNestedClass.
        if (exposed != nullptr && std::strcmp(GetScriptingClassName(klass), GetScriptingClassName(exposed)) == 0)
            BuildNestedObjectCommands(backend, state, list);
    }
}

// Looks up the method that a real instance of klass would run and stores it in the command, so
// executing the list needs no lookup. Note the order of the last two arguments: after comes before
// before.
void AddSerializationCallbackCommand(ScriptMethod* interfaceMethod, ScriptClass* receiverInterface, ScriptClass* klass,
                                     TransferCommandList& list, const ScriptingTransferBackend& backend, bool isAfter, bool isBefore)
{
    if (interfaceMethod == nullptr || receiverInterface == nullptr || !ScriptingClassIsSubclassOf(klass, receiverInterface))
        return;
    // The implementation is resolved on an instance: no constructor runs for it.
    ScriptRef<ScriptObject> probe = NewScriptingObject(klass);
    if (!probe)
        return;
    ScriptMethod* method = ScriptObjectGetVirtualMethod(probe.Get(), interfaceMethod);
    // The runtime answers the interface's own method when the class has no implementation:
    // it has no body to call.
    if (method == nullptr || method == interfaceMethod || !method->invoker)
        return;
    TransferCommand command = TransferCommand::Zeroed();
    command.execute = backend.executeCallback;
    command.payload.callback.method = method;
    command.payload.callback.before = uint8_t(isBefore ? 1 : 0);
    command.payload.callback.after = uint8_t(isAfter ? 1 : 0);
    list.commands.push_back(command);
}

// Emits the before callback, the base-class fields, the own fields in declaration order and the
// after callback. A base pass leaves out both callbacks, so an object gets one pair even when its
// base implements the interface too.
void BuildTransferCommandsForClass(const CommandBuildContext& context, TransferCommandList& list, bool isBaseClassPass,
                                   const FieldWalkState* parent)
{
    const EngineScriptClassTable& engine = *context.engineClasses;
    ScriptClass* klass = context.enumeratedClass;
    if (!isBaseClassPass)
        AddSerializationCallbackCommand(engine.ISerializationCallbackReceiver_OnBeforeSerialize, engine.ISerializationCallbackReceiver,
                                        klass, list, *context.backend, false, true);

    ScriptClass* base = GetScriptingClassParent(klass);
    // The engine's base classes end the climb, so their own fields do not enter the list.
    if (base != nullptr && base != engine.MonoBehaviour && base != engine.ScriptableObject && base != engine.Object &&
        !IsCorlibGenericDictionary(base))
    {
        CommandBuildContext baseContext = context;
        baseContext.enumeratedClass = base;
        BuildTransferCommandsForClass(baseContext, list, true, nullptr);
    }

    for (ScriptField* field : klass->fields)
    {
        // Deeper levels keep a pointer to this record through parent. That works because the
        // nested walk finishes before the loop moves on.
        FieldWalkState state{};
        state.field = field;
        state.klass = field->type.klass;
        state.type = &field->type;
        state.typeKind = field->type.code;
        state.fieldFlags = int32_t(field->flags);
        state.fieldName = field->name.c_str();
        state.key = context.key;
        state.metaFlags = 0;
        state.depth = context.depth;
        state.engineClasses = context.engineClasses;
        state.parent = parent;
        if (IsFieldSerialized(list, klass, context.depth, state, engine))
            BuildTransferCommandsForField(*context.backend, state, list, parent);
    }

    if (!isBaseClassPass)
        AddSerializationCallbackCommand(engine.ISerializationCallbackReceiver_OnAfterDeserialize, engine.ISerializationCallbackReceiver,
                                        klass, list, *context.backend, true, false);
}
