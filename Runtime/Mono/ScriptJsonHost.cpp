// The script host's side of the JSON conversion of script objects: the field model builds
// each class's list from the JSON handler tables (through a back end made from each table),
// the lists are cached with the class's other lists, and references resolve through the
// instance-ID lookup. Also the JsonUtility entry points.
#include "Runtime/Mono/ScriptSerializer.h"

#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Serialize/JsonReadTransfer.h"
#include "Runtime/Serialize/JsonScriptTransfer.h"
#include "Runtime/Serialize/JsonWriteTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstring>
#include <vector>

namespace scriptjsonhost_detail
{
// Stand-ins for the slots the JSON tables fill with their own kinds of handler: a built
// command is recognised by them and translated, never run.
void JsonCallbackSlot(const void*, TransferCommandContext&) {}
void JsonArrayFieldSlot(const void*, TransferCommandContext&) {}
void JsonNestedSlot(const void*, TransferCommandContext&) {}
void JsonNestedArraySlot(const void*, TransferCommandContext&) {}

template<class To, class From>
To FunctionCast(From function)
{
    return reinterpret_cast<To>(reinterpret_cast<void (*)()>(function));
}

struct KindBackend
{
    const JsonScriptHandlerTable* table = nullptr;
    ScriptingTransferBackend backend;
};
KindBackend s_Read;  // kind 9
KindBackend s_Write; // kind 8

KindBackend* ForKind(int kind)
{
    return kind == kJsonReadTransferKind ? &s_Read : kind == kJsonWriteTransferKind ? &s_Write : nullptr;
}

void FillBackend(KindBackend& kind, const JsonScriptHandlerTable* table)
{
    kind.table = table;
    ScriptingTransferBackend& backend = kind.backend;
    backend.handlers.clear();
    if (table == nullptr)
        return;
    for (const JsonScriptHandlerEntry& entry : table->entries)
        backend.handlers.push_back(ScriptingTypeHandler{ entry.klass, FunctionCast<TransferCommandFunction>(entry.field),
                                                         FunctionCast<TransferCommandFunction>(entry.array), entry.metaFlags,
                                                         uint8_t(entry.holdsReferences != 0 ? 1 : 0) });
    backend.executeCallback = &JsonCallbackSlot;
    backend.executeArrayField = &JsonArrayFieldSlot;
    backend.nestedObject = ScriptingTypeHandler{ nullptr, &JsonNestedSlot, &JsonNestedArraySlot, 0, 0 };
    const JsonScriptHandlerEntry& reference = table->objectReference;
    backend.reference = ScriptingTypeHandler{ reference.klass, FunctionCast<TransferCommandFunction>(reference.field),
                                              FunctionCast<TransferCommandFunction>(reference.array), 0, 1 };
}

// One built command as the JSON run expects it; the nested ranges keep their lengths.
ScriptJsonCommand Translate(const TransferCommand& command, const JsonScriptHandlerTable& table)
{
    ScriptJsonCommand out;
    if (command.execute == &JsonCallbackSlot)
    {
        out.name = command.Callback().before ? "OnBeforeSerialize" : "OnAfterDeserialize";
        out.handler = table.serializationCallback;
        return out;
    }
    const ScriptFieldInfo& info = command.Field();
    out.name = info.fieldName;
    out.metaFlags = info.metaFlags;
    out.offset = info.fieldOffset;
    out.elementClass = info.klass;
    out.nestedCount = uint32_t(info.subCommandCount > 0 ? info.subCommandCount : 0);
    if (command.execute == &JsonArrayFieldSlot)
    {
        out.handler = table.arrayWrapper;
        out.elementClass = info.elementClass;
        out.fieldClass = info.klass;
        out.isList = IsCorlibGenericList(info.klass);
        out.arrayHandler = info.elementTransfer == &JsonNestedArraySlot ? table.nestedArray
                                                                        : FunctionCast<ScriptJsonArrayHandler>(info.elementTransfer);
    }
    else if (command.execute == &JsonNestedSlot)
        out.handler = table.nestedField;
    else
        out.handler = FunctionCast<ScriptJsonFieldHandler>(command.execute);
    return out;
}

void TranslateCommands(const dynamic_array<TransferCommand>& commands, const JsonScriptHandlerTable& table, ScriptJsonCommandList& out)
{
    out.clear();
    out.reserve(commands.size());
    for (const TransferCommand& command : commands)
        out.push_back(Translate(command, table));
}

// A list built for one call (no cache): rebuilt every time it is asked for.
bool BuildJsonList(ScriptClass* klass, int kind, const JsonScriptHandlerTable& table, ScriptJsonCommandList& out, uint8_t& reported)
{
    KindBackend* slot = ForKind(kind);
    if (slot == nullptr || klass == nullptr)
        return false;
    if (slot->table != &table)
        FillBackend(*slot, &table);
    TransferCommandList list;
    list.depthWarningReported = reported;
    CommandBuildContext context{ klass, klass, &GetEngineScriptClassTable(), 0, TransferCommandListKey(kind), &slot->backend };
    BuildTransferCommandsForClass(context, list, false, nullptr);
    GetScriptSerializerCounters().listsBuilt.fetch_add(1, std::memory_order_relaxed);
    reported = uint8_t(reported | list.depthWarningReported);
    TranslateCommands(list.commands, table, out);
    return true;
}

// The extra builder: the JSON lists join the class's cache (kinds 9 then 8), built like every
// cached list; each slot also keeps the list translated for the JSON run.
void BuildJsonCacheLists(ScriptClass* klass, ScriptClassCommandCache& cache, uint8_t& reported)
{
    const KindBackend* kinds[] = { &s_Read, &s_Write };
    const int keys[] = { kJsonReadTransferKind, kJsonWriteTransferKind };
    for (int i = 0; i < 2; ++i)
    {
        if (kinds[i]->table == nullptr)
            continue;
        const uint32_t used = cache.count;
        BuildCachedCommandList(&kinds[i]->backend, TransferCommandListKey(keys[i]), klass, cache, reported);
        if (cache.count == used)
            return; // every slot is taken
        ScriptClassCommandCache::Slot& slot = cache.slots[used];
        slot.jsonCommands = new ScriptJsonCommandList(kMemDynamicArray);
        TranslateCommands(slot.commands, *kinds[i]->table, *slot.jsonCommands);
    }
}

class ScriptJsonTransferHost : public IScriptTransferHost
{
public:
    ScriptClass* FindEngineClass(const char* name) override
    {
        ScriptImage* image = GetEngineScriptImage();
        return image != nullptr ? ScriptClassFromName(image, "OrvexEngine", name) : nullptr;
    }

    const ScriptJsonCommandList* GetCachedCommands(ScriptClass* klass, int kind) override
    {
        MonoManager* manager = FindMonoManager();
        if (manager == nullptr || klass == nullptr)
            return nullptr;
        MonoScriptCache* scriptCache = manager->FindScriptCache(ScriptCacheKeyForClass(klass));
        if (scriptCache == nullptr)
            return nullptr;
        const ScriptClassCommandCache* cache =
            reinterpret_cast<std::atomic<ScriptClassCommandCache*>*>(&scriptCache->commandCache)->load(std::memory_order_acquire);
        if (cache == nullptr)
            return nullptr;
        const ScriptClassCommandCache::Slot* slot = cache->Find(TransferCommandListKey(kind));
        return slot != nullptr ? slot->jsonCommands : nullptr;
    }

    bool BuildCommands(ScriptClass* klass, int kind, const JsonScriptHandlerTable& table, ScriptJsonCommandList& out) override
    {
        uint8_t reported = 0;
        return BuildJsonList(klass, kind, table, out, reported);
    }

    void RegisterTransferKind(int kind, const JsonScriptHandlerTable* table) override
    {
        KindBackend* slot = ForKind(kind);
        if (slot == nullptr)
            return;
        FillBackend(*slot, table);
        SetScriptingTransferBackend(TransferBackendKey(kind), table != nullptr ? &slot->backend : nullptr);
        if (s_Read.table != nullptr || s_Write.table != nullptr)
            RegisterExtraCommandListBuilder(&BuildJsonCacheLists);
        else
            UnregisterExtraCommandListBuilder(&BuildJsonCacheLists);
    }

    ScriptRef<ScriptObject> ScriptObjectFromInstanceID(int32_t instanceID) override
    {
        return InstanceIDToScriptingObject(instanceID, nullptr, 0);
    }

    int32_t InstanceIDFromScriptObject(ScriptObject* object) override
    {
        return GetInstanceIDOfWrapper(object);
    }

    ScriptClass* GUIStyleClass() override { return GetGUIStyleScriptClass(); }

    void StyleDidDeserialize(ScriptObject* style) override { CallGUIStyleAfterDeserialize(style); }
};

ScriptJsonTransferHost s_Host;

} // namespace scriptjsonhost_detail

using namespace scriptjsonhost_detail;

void InstallScriptJsonTransferHost()
{
    const bool newHost = GetScriptTransferHost() != &s_Host;
    if (newHost)
        SetScriptTransferHost(&s_Host);
    // The engine's modules initialise the JSON transfer; a conversion before they start (or
    // after their clean-up) initialises it here.
    if (!IsJsonScriptTransferInitialized())
        InitializeJsonScriptTransfer(); // tables now, and again at every assembly load
    else if (newHost)
        CreateJsonScriptHandlerTables(); // the tables name classes through the host
}

core::string ScriptObjectToJsonText(ScriptObject* object, bool prettyPrint)
{
    core::string out(kMemTempAlloc);
    if (object == nullptr)
        return out;
    InstallScriptJsonTransferHost();
    ScriptObjectToJson(object, out, prettyPrint, 0);
    return out;
}

ScriptRef<ScriptObject> ScriptObjectFromJsonText(const char* text, size_t length, ScriptClass* klass, core::string& error)
{
    InstallScriptJsonTransferHost();
    return JsonToNewScriptObject(std::string_view(text, text != nullptr ? length : 0), klass, error, 0);
}

bool OverwriteScriptObjectFromJsonText(const char* text, size_t length, ScriptObject* object, core::string& error)
{
    if (object == nullptr)
        return false;
    InstallScriptJsonTransferHost();
    JsonReadTransfer* reader = JsonReadTransfer::Create(std::string_view(text, text != nullptr ? length : 0), error, kSkipOwnerReference);
    if (reader == nullptr)
        return false;
    TransferScriptObjectFromJson(*reader, object, object->GetClass());
    JsonReadTransfer::Destroy(reader);
    return true;
}
