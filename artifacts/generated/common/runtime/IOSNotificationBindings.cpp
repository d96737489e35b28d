/*
 * Registers the iOS script classes in the engine image and wraps received notifications as script
 * objects. Each wrapper keeps a native record's address in its pointer field, and the destroy
 * callback set at registration frees that record with the object. The queue readers register the
 * classes themselves before creating an object, so they need no earlier set-up call.
 */
#include "artifacts/generated/common/runtime/IOSNotificationBindings.h"

#include "artifacts/generated/common/runtime/BindingsCommon.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Platform/iOS/LocalNotifications.h"
#include "Runtime/Platform/iOS/RemoteNotifications.h"

#include <cstring>

namespace iosnotification_bindings
{
// The native record behind a managed object dies with it when script code never disposed of it.
void DestroyLocal(ScriptObject* object)
{
    // The cast matters, as the field holds an untyped pointer and delete needs the real type. A
    // null field is harmless here.
    delete static_cast<LocalNotificationWrapper*>(GetNativePointerField(object));
    SetNativePointerField(object, nullptr);
}

void DestroyRemote(ScriptObject* object)
{
    // The null test covers an object whose field was already cleared, since the call below takes a
    // reference.
    if (auto* record = static_cast<RemoteNotification*>(GetNativePointerField(object)))
    {
        DestroyRemoteNotification(*record);
        delete record;
    }
    SetNativePointerField(object, nullptr);
}

// Finds or creates a class and fills in only what it lacks, so repeated calls change nothing. The
// size 24 is the field's offset 16 plus an 8-byte pointer. A class that already has fields keeps
// its layout, and a destroy callback already set stays.
ScriptClass* EnsureHandleClass(const char* name, ScriptDestroy destroy)
{
    ScriptImage* image = GetEngineScriptImage();
    ScriptClass* klass = ScriptClassFromName(image, IOS_NAMESPACE, name);
    if (klass == nullptr)
        klass = ScriptRegisterClass(image, IOS_NAMESPACE, name, nullptr, 24);
    else if (klass->instanceSize < 24 && klass->fields.empty())
        klass->instanceSize = 24;
    if (ScriptClassGetField(klass, "m_Ptr") == nullptr && klass->fields.empty())
        ScriptAddField(klass, "m_Ptr", ScriptType{ kScriptTypeI, ScriptGetCorlibClasses().intPtr }, kScriptFieldPrivate, 16);
    if (klass->destroy == nullptr && destroy != nullptr)
        klass->destroy = destroy;
    return klass;
}
} // namespace iosnotification_bindings

void RegisterIOSScriptClasses()
{
    using namespace iosnotification_bindings;
    EnsureHandleClass("LocalNotification", &DestroyLocal);
    EnsureHandleClass("RemoteNotification", &DestroyRemote);
    ScriptImage* image = GetEngineScriptImage();
    // Device gets no pointer field and no destroy callback, hence 16 bytes rather than 24.
    if (ScriptClassFromName(image, IOS_NAMESPACE, "Device") == nullptr)
        ScriptRegisterClass(image, IOS_NAMESPACE, "Device", nullptr, 16);
}

ScriptClass* GetIOSScriptClass(const char* name)
{
    return ScriptClassFromName(GetEngineScriptImage(), IOS_NAMESPACE, name);
}

ScriptRef<ScriptObject> NewScriptLocalNotificationFromQueue(int32_t index)
{
    RegisterIOSScriptClasses();
    auto* cell = new LocalNotificationWrapper();
    // Until the pointer is stored in the script object, this function owns the cell, so both early
    // returns delete it.
    if (!GetReceivedLocalNotification(index, *cell))
    {
        delete cell;
        return ScriptRef<ScriptObject>();
    }
    ScriptRef<ScriptObject> object = NewScriptingObject(GetIOSScriptClass("LocalNotification"));
    if (!object)
    {
        delete cell;
        return object;
    }
    SetNativePointerField(object.Get(), cell);
    return object;
}

ScriptRef<ScriptObject> NewScriptRemoteNotificationFromQueue(int32_t index)
{
    RegisterIOSScriptClasses();
    RemoteNotification* record = CopyRemoteNotification(index);
    if (record == nullptr)
        return ScriptRef<ScriptObject>();
    ScriptRef<ScriptObject> object = NewScriptingObject(GetIOSScriptClass("RemoteNotification"));
    if (!object)
    {
        delete record;
        return object;
    }
    // From here the script object owns the record, and DestroyRemote frees it.
    SetNativePointerField(object.Get(), record);
    return object;
}
