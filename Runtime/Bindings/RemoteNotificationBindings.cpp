// OrvexEngine.iOS.RemoteNotification: the script object keeps the platform layer's record of a
// received remote notification in its first field. A destroyed object answers 0 / null.
#include "Runtime/Bindings/IOSNotificationBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/PlatformLayer/iOS/RemoteNotifications.h"

namespace remotenotification_bindings
{
// Lets scripts read a received notification from the native record their object points to. Each
// getter fetches the pointer again and tests it, so once Destroy has run the answers turn to null
// or 0 and no exception is raised for the missing record.
RemoteNotification* Record(ScriptObject* self)
{
    return static_cast<RemoteNotification*>(GetNativePointerField(self));
}

ScriptString* get_alertBody(ScriptObject* self)
{
    const RemoteNotification* r = Record(self);
    // Only the record is tested here; the text itself, present or not, is left to
    // ReturnNotificationText.
    return r ? ReturnNotificationText(GetRemoteAlertBody(*r)) : nullptr;
}

int32_t get_hasAction(ScriptObject* self)
{
    const RemoteNotification* r = Record(self);
    // The null test comes first, so the flag is read only from an existing record.
    return ReturnBool(r != nullptr && r->hasAction);
}

int32_t get_applicationIconBadgeNumber(ScriptObject* self)
{
    const RemoteNotification* r = Record(self);
    // A 0 can mean a badge number of zero or no record at all.
    return r ? r->applicationIconBadgeNumber : 0;
}

ScriptString* get_soundName(ScriptObject* self)
{
    const RemoteNotification* r = Record(self);
    return r ? ReturnNotificationText(GetRemoteSoundName(*r)) : nullptr;
}

ScriptObject* get_userInfo(ScriptObject* self)
{
    const RemoteNotification* r = Record(self);
    return r ? ReturnRef(GetRemoteUserInfo(*r)) : nullptr;
}

} // namespace remotenotification_bindings

void RegisterRemoteNotificationBindings()
{
    using namespace remotenotification_bindings;
    RegisterIOSScriptClasses();
// Relies on the joining of adjacent string literals, so the argument has to be a literal;
// undefined after the table to keep the name local to it.
#define RN_CALL(method) IOS_NAMESPACE ".RemoteNotification::" method
    static const BindingEntry entries[] = {
        BINDING(RN_CALL("get_alertBody"), get_alertBody),
        BINDING(RN_CALL("get_hasAction"), get_hasAction),
        BINDING(RN_CALL("get_applicationIconBadgeNumber"), get_applicationIconBadgeNumber),
        BINDING(RN_CALL("get_soundName"), get_soundName),
        BINDING(RN_CALL("get_userInfo"), get_userInfo),
        BINDING(RN_CALL("Destroy"), DestroyRemoteNotificationField),
    };
#undef RN_CALL
    RegisterBindingTable(entries);
}
