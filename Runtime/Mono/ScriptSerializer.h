// The run-time side of the script-object serializer: the registry of back ends (one per
// transfer kind, indexed by TransferBackendKey), the per-script-class cache of command lists
// that hangs off each MonoScriptCache, the executor that runs a list over a managed object,
// the accessors commands use to reach fields, arrays, generic lists and nested objects, the
// entry points the MonoBehaviour transfers call, and the JSON conversion of script objects.
// Stands on the field model (ScriptTransferCommands.h), the script runtime and the transfer
// framework. A transfer runs on the calling thread (main or loading thread); the cache is
// published lock-free and read-only afterwards; the registry changes only while no transfer runs.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Mono/ScriptTransferCommands.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Serialize/JsonScriptTransfer.h"

#include <atomic>

class MonoScriptCache;
namespace transfer
{
class StreamedWrite;
class StreamedRead;
class StreamedReadSwapped;
class RemapPPtr;
class TypeTree;
class SafeRead;
} // namespace transfer

// Where a command finds its fields: a managed object (or null), or a value embedded inside
// a base object or array at a position counted like a boxed value's field offsets.
struct ScriptObjectView
{
    uint8_t isObject;
    ScriptObject* base;
    ScriptClass* klass;
    int32_t embeddedOffset; // -1 for an object view
};

inline ScriptObjectView MakeObjectView(ScriptObject* object, ScriptClass* klass)
{
    return ScriptObjectView{ 1, object, klass, -1 };
}

// Field offsets of value types count the 16-byte object header, so an embedded value's
// fields lie at base + offset + (embedded offset - 16).
inline char* GetFieldAddress(const ScriptObjectView& view, int32_t fieldOffset)
{
    char* address = reinterpret_cast<char*>(view.base) + fieldOffset;
    if (!view.isObject)
        address += view.embeddedOffset - int32_t(sizeof(ScriptObject));
    return address;
}

struct TransferCommandCursor
{
    const TransferCommand* first;
    const TransferCommand* next;
    const TransferCommand* end;
    int32_t remaining; // commands after the one being run
    int32_t total;
};

// A field's array: for a generic list its items array and its count (not the items' length);
// length -1 means no array.
struct ScriptArrayRef
{
    ScriptRef<ScriptArray> array;
    int32_t length = -1;
};

struct TransferCommandContext
{
    ScriptObjectView view;
    TransferCommandCursor* cursor;
    void* transfer;          // the back end's transfer object
    uint32_t transferFlags;  // its flag word
    ScriptArrayRef* array;   // set during an array command
};

// Reaches an array or List<T> field: the items reference, its owner, the element class.
struct ScriptArrayFieldAccessor
{
    enum Kind : int32_t { kArray = 0, kList = 1 };

    ScriptField* itemsField = nullptr; // the array field itself, or the list class's items field
    ScriptObjectView itemsOwner{};     // the owner object, or the list object
    ScriptClass* elementClass = nullptr;
    int32_t kind = kArray;
    ScriptField* listField = nullptr; // lists only
    ScriptObjectView listOwner{};     // lists only
    ScriptRef<ScriptObject> list;     // a list made for a null field (stored only by SetArray)

    void Init(ScriptField* field, const ScriptObjectView& owner);
    ScriptArrayRef GetArray() const;
    void SetArray(const ScriptArrayRef& ref);
};

// The view of the object a class-typed field holds: a null field gets a new instance made
// with its parameterless constructor, stored into the field when storeNew is set (else kept
// alive by keep).
ScriptObjectView GetOrCreateNestedClassObject(ScriptField* field, const ScriptObjectView& owner, bool storeNew,
                                              ScriptRef<ScriptObject>* keep = nullptr);

// A managed array of the element class with length elements (elements zeroed).
ScriptRef<ScriptArray> NewScriptingArray(ScriptClass* elementClass, size_t length);
// Makes the ref hold an array of count elements: its own when the length already matches.
void ResizeScriptArrayRef(ScriptArrayRef& ref, ScriptClass* elementClass, int32_t count);
// A new instance with its parameterless constructor run (a thrown exception is logged).
ScriptRef<ScriptObject> NewConstructedScriptingObject(ScriptClass* klass);

// ---- Back-end registry --------------------------------------------------------------------------
void SetScriptingTransferBackend(TransferBackendKey key, ScriptingTransferBackend* backend);
ScriptingTransferBackend* GetScriptingTransferBackend(TransferBackendKey key); // null when unregistered
// Allocates, fills and registers the six back ends of the script host (keys 1, 2, 3, 6, 7, 5),
// installs the JSON conversion's host and builder; run after the script classes are rebuilt.
void RegisterScriptingTransferBackends();
// The state copy of cloning (installed by RegisterScriptingTransferBackends): the original's
// streamed form read into the clone, owner references left alone, then every reference the
// clone holds remapped through the table of cloned objects. A behaviour's script fields go
// with it, so a clone starts from the original's values, not from its constructor's.
void CopyClonedObjectState(Object& original, Object& clone, const TempRemapTable& remap);
void InitStreamedReadBackend(ScriptingTransferBackend& backend);
void InitStreamedReadSwappedBackend(ScriptingTransferBackend& backend);
void InitStreamedWriteBackend(ScriptingTransferBackend& backend);
void InitTypeTreeBackend(ScriptingTransferBackend& backend);
void InitSafeReadBackend(ScriptingTransferBackend& backend);
void InitReferenceRemapBackend(ScriptingTransferBackend& backend);

// ---- Command cache ------------------------------------------------------------------------------
struct ScriptClassCommandCache
{
    enum { kSlotCount = 9 };
    struct Slot
    {
        TransferCommandListKey key = 0;
        dynamic_array<TransferCommand> commands = dynamic_array<TransferCommand>(kMemDynamicArray);
        ScriptJsonCommandList* jsonCommands = nullptr; // the JSON lists (keys 8 and 9)
    };
    uint32_t count = 0;
    Slot slots[kSlotCount];

    const Slot* Find(TransferCommandListKey key) const;
    Slot* AddSlot(TransferCommandListKey key); // null when all nine are used
};

// Adds lists of its own keys to a cache being filled (class, cache, reported flag).
typedef void (*ExtraCommandListBuilder)(ScriptClass* klass, ScriptClassCommandCache& cache, uint8_t& reported);
void RegisterExtraCommandListBuilder(ExtraCommandListBuilder builder);
void UnregisterExtraCommandListBuilder(ExtraCommandListBuilder builder);

ScriptClassCommandCache* CreateScriptClassCommandCache(ScriptClass* klass, uint8_t& reported);
void DestroyScriptClassCommandCache(ScriptClassCommandCache* cache);
void BuildCachedCommandList(const ScriptingTransferBackend* backend, TransferCommandListKey key, ScriptClass* klass,
                            ScriptClassCommandCache& cache, uint8_t& reported);
// The cached list of the key (the cache is made and published on first use); null for a
// null script cache or a key the cache has no list for.
const dynamic_array<TransferCommand>* GetCachedTransferCommands(MonoScriptCache* scriptCache, TransferCommandListKey key,
                                                                uint8_t& reported);

// Counters for tests and diagnostics: command lists built, caches made, caches dropped after
// losing the publishing race.
struct ScriptSerializerCounters
{
    std::atomic<uint32_t> listsBuilt{ 0 };
    std::atomic<uint32_t> cachesCreated{ 0 };
    std::atomic<uint32_t> cachesDiscarded{ 0 };
};
ScriptSerializerCounters& GetScriptSerializerCounters();
// Called between building a cache and publishing it (tests use it to make two builders meet).
void SetCommandCachePublishHook(void (*hook)());

// ---- Execution ----------------------------------------------------------------------------------
void ExecuteTransferCommands(const TransferCommand* begin, const TransferCommand* end, void* transfer, uint32_t transferFlags,
                             const ScriptObjectView& root);
// Runs the next count commands of the context's cursor over the view with a cursor of their
// own, and moves the outer cursor past them.
void ExecuteSubCommands(TransferCommandContext& context, int32_t count, const ScriptObjectView& view);
// The range of the next count commands, taken off the outer cursor.
void TakeSubCommands(TransferCommandContext& context, int32_t count, const TransferCommand*& begin, const TransferCommand*& end);
void RunCommandRange(const TransferCommand* begin, const TransferCommand* end, const TransferCommandContext& outer,
                     const ScriptObjectView& view);

// The serializer's entry per back end: the object's script fields through the transfer, with
// the class's cached list (or a list built for this call when scriptCache is null).
void TransferScriptingObject(transfer::StreamedWrite& transfer, ScriptObject* object, ScriptClass* klass, MonoScriptCache* scriptCache);
void TransferScriptingObject(transfer::StreamedRead& transfer, ScriptObject* object, ScriptClass* klass, MonoScriptCache* scriptCache);
void TransferScriptingObject(transfer::StreamedReadSwapped& transfer, ScriptObject* object, ScriptClass* klass, MonoScriptCache* scriptCache);
void TransferScriptingObject(transfer::TypeTree& transfer, ScriptObject* object, ScriptClass* klass, MonoScriptCache* scriptCache);
void TransferScriptingObject(transfer::SafeRead& transfer, ScriptObject* object, ScriptClass* klass, MonoScriptCache* scriptCache);
// Reference remapping: references-only list (key 263) when cached, the full key 7 list otherwise.
void TransferScriptingObject(transfer::RemapPPtr& transfer, ScriptObject* object, ScriptClass* klass, MonoScriptCache* scriptCache);
void TransferScriptingObjectWithKey(TransferCommandListKey key, void* transfer, uint32_t transferFlags, ScriptObject* object,
                                    ScriptClass* klass, MonoScriptCache* scriptCache);

// The script object of an instance ID stored in a script field: null for 0 or an ID that
// leads nowhere. With transfer flag 0x800000 (reads on a loading thread) objects still being
// loaded are found through the persistent manager.
ScriptRef<ScriptObject> InstanceIDToScriptingObject(int32_t instanceID, ScriptClass* klass, uint32_t transferFlags);

// ---- JSON conversion of script objects (JsonUtility) ----------------------------------------------
// The object's serialized fields as JSON text (pretty: four spaces per level); "" for null.
core::string ScriptObjectToJsonText(ScriptObject* object, bool prettyPrint);
// A new instance of the class (its parameterless constructor run) filled from the text; null
// with error set when the text does not parse or is not a JSON object.
ScriptRef<ScriptObject> ScriptObjectFromJsonText(const char* text, size_t length, ScriptClass* klass, core::string& error);
// Fills an existing object's fields from the text; false with error set when it does not parse.
bool OverwriteScriptObjectFromJsonText(const char* text, size_t length, ScriptObject* object, core::string& error);
// Installs the JSON conversion's host (idempotent); RegisterScriptingTransferBackends does it.
void InstallScriptJsonTransferHost();
