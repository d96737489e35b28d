#include "Runtime/Bindings/IOSNotificationBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/PlatformLayer/iOS/LocalNotifications.h"
#include "Runtime/PlatformLayer/iOS/RemoteNotifications.h"

#include <cstring>

void FreeLocalNotificationCell(LocalNotificationWrapper* cell)
{
    if (cell == nullptr)
        return;
    ReleaseLocalNotification(*cell);
    delete cell;
}

void FreeRemoteNotificationRecord(RemoteNotification* record)
{
    if (record == nullptr)
        return;
    DestroyRemoteNotification(*record);
    delete record;
}

namespace iosnotification_bindings
{
// The record in the object's first field, which is cleared: the caller owns the record now.
template<class Record>
Record* TakeRecord(ScriptObject* object)
{
    auto* record = static_cast<Record*>(GetNativePointerField(object));
    if (record != nullptr)
        SetNativePointerField(object, nullptr);
    return record;
}
} // namespace iosnotification_bindings

void DestroyLocalNotificationField(ScriptObject* object)
{
    FreeLocalNotificationCell(iosnotification_bindings::TakeRecord<LocalNotificationWrapper>(object));
}

void DestroyRemoteNotificationField(ScriptObject* object)
{
    FreeRemoteNotificationRecord(iosnotification_bindings::TakeRecord<RemoteNotification>(object));
}

ScriptString* ReturnNotificationText(const char* utf8)
{
    return utf8 ? ReturnString(utf8) : nullptr;
}

namespace iosnotification_bindings
{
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
    EnsureHandleClass("LocalNotification", &DestroyLocalNotificationField);
    EnsureHandleClass("RemoteNotification", &DestroyRemoteNotificationField);
    ScriptImage* image = GetEngineScriptImage();
    if (ScriptClassFromName(image, IOS_NAMESPACE, "Device") == nullptr)
        ScriptRegisterClass(image, IOS_NAMESPACE, "Device", nullptr, 16);
}

ScriptClass* GetIOSScriptClass(const char* name)
{
    return ScriptClassFromName(GetEngineScriptImage(), IOS_NAMESPACE, name);
}

namespace iosnotification_bindings
{
// A new object of the class over the record, which it then owns; without an object the record
// is freed and the result is null.
template<class Record>
ScriptRef<ScriptObject> WrapRecord(const char* className, Record* record, void (*free)(Record*))
{
    ScriptRef<ScriptObject> object = NewScriptingObject(GetIOSScriptClass(className));
    if (!object)
    {
        free(record);
        return object;
    }
    SetNativePointerField(object.Get(), record);
    return object;
}
} // namespace iosnotification_bindings

ScriptRef<ScriptObject> NewScriptLocalNotificationFromQueue(int32_t index)
{
    RegisterIOSScriptClasses();
    auto* cell = new LocalNotificationWrapper();
    if (!GetReceivedLocalNotification(index, *cell))
    {
        delete cell;
        return ScriptRef<ScriptObject>();
    }
    return iosnotification_bindings::WrapRecord("LocalNotification", cell, &FreeLocalNotificationCell);
}

ScriptRef<ScriptObject> NewScriptRemoteNotificationFromQueue(int32_t index)
{
    RegisterIOSScriptClasses();
    RemoteNotification* record = CopyRemoteNotification(index);
    if (record == nullptr)
        return ScriptRef<ScriptObject>();
    return iosnotification_bindings::WrapRecord("RemoteNotification", record, &FreeRemoteNotificationRecord);
}
