// The field model of the script-object serializer: which fields of a managed class are
// serialized, in which order and as which kind of command, and the building of a class's flat
// command list for one back end. Executing a list moves an object's fields through the back end
// without reflecting over the object. Stands on the script runtime, the scripting bridge and
// the engine script class table. Builds run on any thread (they read metadata only, apart from
// the instances allocated to resolve serialization callbacks).
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

struct EngineScriptClassTable;

// One byte naming a back end; indexes the global back-end registry.
typedef uint8_t TransferBackendKey;
enum : TransferBackendKey
{
    kStreamedReadTransferKey = 1,
    kStreamedReadSwappedTransferKey = 2,
    kStreamedWriteTransferKey = 3,
    kSafeReadTransferKey = 5,
    kTypeTreeTransferKey = 6,
    kReferenceRemapTransferKey = 7,
    kJsonWriteTransferKey = 8,
    kJsonReadTransferKey = 9,
};

// Back end in the low byte, variant in the high byte; equal only when both bytes are.
typedef uint16_t TransferCommandListKey;
enum : uint8_t
{
    kTransferVariantFull = 0,
    kTransferVariantReferencesOnly = 1,
};
constexpr TransferCommandListKey MakeTransferCommandListKey(TransferBackendKey backend, uint8_t variant)
{
    return TransferCommandListKey(uint16_t(backend) | uint16_t(uint16_t(variant) << 8));
}
constexpr TransferBackendKey GetTransferBackendKey(TransferCommandListKey key) { return TransferBackendKey(key & 0xff); }
constexpr uint8_t GetTransferVariant(TransferCommandListKey key) { return uint8_t(key >> 8); }
constexpr bool IsReferencesOnlyKey(TransferCommandListKey key) { return GetTransferVariant(key) == kTransferVariantReferencesOnly; }
// Back end 7, references only: the one key with a variant in use.
constexpr TransferCommandListKey kReferenceRemapReferencesOnlyKey = MakeTransferCommandListKey(kReferenceRemapTransferKey, kTransferVariantReferencesOnly);
static_assert(kReferenceRemapReferencesOnlyKey == 263, "back end 7 with variant 1");

// Meta flags some handler rows add to their commands.
enum : uint32_t
{
    kTransferMetaAlignBytes = 0x100,
    kTransferMetaCharAsUnsigned = 0x2000000,
};

struct TransferCommandContext;
typedef void (*TransferCommandFunction)(const void* payload, TransferCommandContext& context);

// One row of a back end's handler table.
struct ScriptingTypeHandler
{
    ScriptClass* klass;
    TransferCommandFunction single;
    TransferCommandFunction array;
    uint32_t metaFlags;
    uint8_t hasReferences; // a value can hold object references: kept in references-only lists
};

struct ScriptingTransferBackend
{
    ScriptingTransferBackend();
    dynamic_array<ScriptingTypeHandler> handlers;
    TransferCommandFunction executeCallback = nullptr;
    TransferCommandFunction executeArrayField = nullptr;
    ScriptingTypeHandler nestedObject{};  // null class: nested object / array of objects
    ScriptingTypeHandler reference{};     // the engine's Object class: object references
};

// The field part of a command's payload.
struct ScriptFieldInfo
{
    ScriptField* field;
    const char* fieldName;
    const char* className;
    ScriptClass* klass;
    int32_t typeKind;
    int32_t fieldOffset; // counts the 16-byte object header, also for fields of value types
    uint32_t metaFlags;
    ScriptClass* elementClass;
    int32_t elementKind;
    const char* elementClassName;           // arrays of nested objects only
    TransferCommandFunction elementTransfer; // array commands only
    int32_t subCommandCount;                 // nested-object and array-of-objects commands
    uint8_t isValueType;
};

// The payload of a serialization callback command.
struct ScriptCallbackInfo
{
    ScriptMethod* method;
    uint8_t methodFlag;
    uint8_t before; // the OnBeforeSerialize command
    uint8_t after;  // the OnAfterDeserialize command
};

struct TransferCommand
{
    TransferCommandFunction execute;
    union Payload
    {
        ScriptFieldInfo field;
        ScriptCallbackInfo callback;
    } payload;

    const ScriptFieldInfo& Field() const { return payload.field; }
    const ScriptCallbackInfo& Callback() const { return payload.callback; }
    static TransferCommand Zeroed();
};

struct TransferCommandList
{
    TransferCommandList();
    dynamic_array<TransferCommand> commands;
    uint8_t depthWarningReported = 0;
};

// Walk state of one field while building.
struct FieldWalkState
{
    ScriptField* field;
    ScriptClass* klass;
    const ScriptType* type;
    int32_t typeKind;
    int32_t fieldFlags;
    const char* fieldName;
    TransferCommandListKey key;
    uint32_t metaFlags;
    int32_t depth;
    const EngineScriptClassTable* engineClasses;
    const FieldWalkState* parent;
    ScriptClass* elementClass;
};

struct CommandBuildContext
{
    ScriptClass* enumeratedClass; // the class whose fields are enumerated
    ScriptClass* serializedClass; // the most derived class of this walk
    const EngineScriptClassTable* engineClasses;
    int32_t depth;
    TransferCommandListKey key;
    const ScriptingTransferBackend* backend;
};

// Nested objects and arrays deeper than this are cut.
enum { kMaxSerializationDepth = 8 };

void BuildTransferCommandsForClass(const CommandBuildContext& context, TransferCommandList& list, bool isBaseClassPass,
                                   const FieldWalkState* parent);
bool IsFieldSerialized(TransferCommandList& list, ScriptClass* enumeratedClass, int32_t depth, const FieldWalkState& state,
                       const EngineScriptClassTable& engineClasses);
void BuildTransferCommandsForField(const ScriptingTransferBackend& backend, const FieldWalkState& state, TransferCommandList& list,
                                   const FieldWalkState* parent);
const ScriptingTypeHandler* FindScriptingTypeHandler(const ScriptingTransferBackend& backend, ScriptClass* klass, ScriptField* field,
                                                     const EngineScriptClassTable& engineClasses);
void AddSerializationCallbackCommand(ScriptMethod* interfaceMethod, ScriptClass* receiverInterface, ScriptClass* klass,
                                     TransferCommandList& list, const ScriptingTransferBackend& backend, bool isAfter, bool isBefore);
bool IsSerializableNestedClass(ScriptClass* klass);
bool IsArrayOrListClass(ScriptClass* klass);
bool IsCorlibGenericList(const ScriptClass* klass);
bool IsCorlibGenericDictionary(const ScriptClass* klass);
// The element class of an array or generic-list class (null for anything else).
ScriptClass* GetArrayOrListElementClass(const ScriptClass* klass);
void InitScriptFieldInfo(ScriptFieldInfo& info, ScriptField* field);
// "Namespace::Class.field", or "Class.field" without a namespace.
core::string FormatFieldPath(ScriptField* field);

// The underlying type of an enumeration: its instance field "value__" (the first instance field).
const ScriptType* GetScriptingEnumBaseType(const ScriptClass* enumClass);
