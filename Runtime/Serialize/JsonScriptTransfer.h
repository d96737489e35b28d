// Script-object JSON conversion: the handler tables that turn each script field type into its
// JSON form, the runs of a script class's transfer commands over an object in either
// direction, and the two conversion entries the script bindings call (a script object to
// JSON text, JSON text to a new script object). The script host owns the field model: it
// builds each class's command list from these tables, caches it and resolves object
// references, through the IScriptTransferHost it installs. Main thread (script code).
//   done here: numbers, booleans, chars, strings, the engine value types, object references,
//              nested serializable classes and structs, arrays and lists of all of these,
//              curves, gradients and rect offsets, immediate-mode GUI styles (while the host
//              reports the style class), serialization callbacks.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <string_view>

class JsonReadTransfer;
class JsonWriteTransfer;

// The script host's command-list kinds of the two directions.
enum : int
{
    kJsonWriteTransferKind = 8,
    kJsonReadTransferKind = 9,
};

struct ScriptJsonCommand;
struct ScriptJsonContext;

// A script array as a field holds it: the array (null when none) and its length (the count of
// a list; -1 for a null array field). An array handler reads into it or writes from it.
struct ScriptJsonArrayView
{
    ScriptRef<ScriptArray> array;
    int64_t length = -1;
};

typedef void (*ScriptJsonFieldHandler)(const ScriptJsonCommand& command, ScriptJsonContext& context);
typedef void (*ScriptJsonArrayHandler)(const ScriptJsonCommand& command, ScriptJsonContext& context, ScriptJsonArrayView& view);

// One command of a class's list: a field (or an array or list field through the array
// wrapper, or a serialization callback), with what its handler needs.
struct ScriptJsonCommand
{
    const char* name = "";                // a callback command: the method's name
    uint32_t metaFlags = 0;
    int32_t offset = 0;                   // from the object start (value types: from their boxed start)
    ScriptClass* elementClass = nullptr;  // the field's class, or an array's element class
    ScriptClass* fieldClass = nullptr;    // a list field's own class (to create it when null)
    ScriptJsonFieldHandler handler = nullptr;
    ScriptJsonArrayHandler arrayHandler = nullptr; // the element type's, for the array wrapper
    bool isList = false;
    uint32_t nestedCount = 0;             // commands of a nested class that follow this one
};
typedef dynamic_array<ScriptJsonCommand> ScriptJsonCommandList;

struct ScriptJsonContext
{
    char* data;                 // the object, or a struct's storage less its boxed header
    ScriptClass* klass;
    void* transfer;             // the JsonReadTransfer or JsonWriteTransfer
    uint32_t transferFlags;
    const ScriptJsonCommand* next; // where the run goes on after the current command
};

struct JsonScriptHandlerEntry
{
    ScriptClass* klass = nullptr;
    ScriptJsonFieldHandler field = nullptr;
    ScriptJsonArrayHandler array = nullptr;
    uint32_t metaFlags = 0;
    uint32_t holdsReferences = 0;
};

// The handlers of one direction.
struct JsonScriptHandlerTable
{
    dynamic_array<JsonScriptHandlerEntry> entries = dynamic_array<JsonScriptHandlerEntry>(kMemSerialization);
    ScriptJsonFieldHandler serializationCallback = nullptr;
    ScriptJsonFieldHandler arrayWrapper = nullptr;
    ScriptJsonFieldHandler nestedField = nullptr;
    ScriptJsonArrayHandler nestedArray = nullptr;
    JsonScriptHandlerEntry objectReference;

    // The entry of exactly this class, or null.
    const JsonScriptHandlerEntry* Find(const ScriptClass* klass) const;
};

// What the conversion needs of the script host.
class IScriptTransferHost
{
public:
    virtual ~IScriptTransferHost() = default;
    // An engine script class by name ("Vector3" in the OrvexEngine namespace), or null.
    virtual ScriptClass* FindEngineClass(const char* name) = 0;
    // The class's cached command list of the kind, or null when none is cached.
    virtual const ScriptJsonCommandList* GetCachedCommands(ScriptClass* klass, int kind) = 0;
    // Builds the class's command list of the kind from the table (the field model).
    virtual bool BuildCommands(ScriptClass* klass, int kind, const JsonScriptHandlerTable& table, ScriptJsonCommandList& out) = 0;
    // The tables of the two kinds, for the host's own list building; null unregisters.
    virtual void RegisterTransferKind(int kind, const JsonScriptHandlerTable* table) = 0;
    // References: the script object of an instance ID (found or loaded; null for 0 or an ID
    // that leads nowhere) and the instance ID of a script object (0 for null or for an object
    // whose native side is gone).
    virtual ScriptRef<ScriptObject> ScriptObjectFromInstanceID(int32_t instanceID) = 0;
    virtual int32_t InstanceIDFromScriptObject(ScriptObject* object) = 0;
    // The immediate-mode GUI's style class, null while that module is absent (no style row).
    virtual ScriptClass* GUIStyleClass() { return nullptr; }
    // Runs a style's after-load hook once a read has replaced its value.
    virtual void StyleDidDeserialize(ScriptObject* style) { (void)style; }
};
void SetScriptTransferHost(IScriptTransferHost* host);
IScriptTransferHost* GetScriptTransferHost();

// Module registration into the engine callbacks (nothing in the type phase). Its initialise
// entry builds the tables now and again whenever the script assemblies have loaded (the
// global didLoadScriptAssemblies list), giving the host the two kinds each time; its cleanup
// entry undoes both. A use before the engine's modules start initialises it directly.
struct EngineCallbacks;
void RegisterJsonScriptTransfer();
void RegisterJsonScriptTransferInto(EngineCallbacks& callbacks);
void InitializeJsonScriptTransfer();
bool IsJsonScriptTransferInitialized();
void CleanupJsonScriptTransfer();
void CreateJsonScriptHandlerTables();
void BuildJsonReadHandlerTable(JsonScriptHandlerTable& table);
void BuildJsonWriteHandlerTable(JsonScriptHandlerTable& table);
const JsonScriptHandlerTable& GetJsonReadHandlerTable();
const JsonScriptHandlerTable& GetJsonWriteHandlerTable();
// Asks the host's list builder for the class's kind 9 and kind 8 lists, in that order.
void AddJsonTransferKinds(ScriptClass* klass, ScriptJsonCommandList& readList, ScriptJsonCommandList& writeList);

// Runs the class's command list over the object (cached, or built for this run only).
void TransferScriptObjectFromJson(JsonReadTransfer& reader, ScriptObject* object, ScriptClass* klass);
void TransferScriptObjectToJson(JsonWriteTransfer& writer, ScriptObject* object, ScriptClass* klass);
// Runs commands [begin, end) over data (an object, or a struct's storage less 16).
void RunScriptJsonCommands(const ScriptJsonCommand* begin, const ScriptJsonCommand* end, char* data, ScriptClass* klass,
                           void* transfer, uint32_t transferFlags);

// A new instance of the class filled from the text (every byte of it read); null with error set
// when the text does not parse or is not an object, or when no instance can be made.
ScriptRef<ScriptObject> JsonToNewScriptObject(std::string_view text, ScriptClass* klass, core::string& error, uint32_t transferFlags);
// The object's JSON text (pretty: four spaces per level); a null object leaves out unchanged.
void ScriptObjectToJson(ScriptObject* object, core::string& out, bool prettyPrint, uint32_t transferFlags);
