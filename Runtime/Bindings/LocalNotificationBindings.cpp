// OrvexEngine.iOS.LocalNotification: the script object keeps a notification cell in its first
// field; every call forwards to the platform layer's cell operations. A destroyed object (or one
// never initialised) answers 0 / null and ignores setters, like a cell without a platform object.
#include "Runtime/Bindings/IOSNotificationBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/PlatformLayer/iOS/LocalNotifications.h"

#include <optional>

namespace localnotification_bindings
{
// Null until InitWrapper has stored a cell and again once it is destroyed, so callers must test
// the result or go through ReadCell.
LocalNotificationWrapper* Cell(ScriptObject* self)
{
    return static_cast<LocalNotificationWrapper*>(GetNativePointerField(self));
}

// A cell to read from: the object's, or an empty one.
const LocalNotificationWrapper& ReadCell(ScriptObject* self)
{
    // One shared cell serves every read without a cell of its own. It is const because a write
    // through it would show up in all such objects; setters therefore use Cell and return early
    // instead.
    static const LocalNotificationWrapper empty;
    const LocalNotificationWrapper* cell = Cell(self);
    return cell ? *cell : empty;
}

// A managed string in, as the platform layer takes it: null stays null.
std::optional<core::string> TextIn(ScriptString* text)
{
    // Null and the empty string must stay apart: null becomes nullopt and later a null pointer,
    // while "" becomes a pointer to an empty text.
    if (text == nullptr)
        return std::nullopt;
    return ScriptingStringToCore(text);
}

// The platform setter is a template argument, so each text property gets its own instantiation
// while the cell test and the null handling are written once.
template<void (*Setter)(LocalNotificationWrapper&, const char*)>
void SetText(ScriptObject* self, ScriptString* text)
{
    LocalNotificationWrapper* cell = Cell(self);
    if (cell == nullptr)
        return;
    // The converted text needs a named local: the pointer passed to Setter points into it and must
    // stay valid for the whole call.
    const std::optional<core::string> value = TextIn(text);
    Setter(*cell, value ? value->c_str() : nullptr);
}

// Gives the script object a new cell. The new cell is completed before the object is touched, so
// if creation raises, the object still holds whatever cell it had.
void InitWrapper(ScriptObject* self)
{
    CheckNullReference(self);
    // The cell is freed by the guard if creating the platform object raises.
    struct Guard
    {
        // Non-null while the guard owns the cell. Deleting null does nothing, so clearing this
        // field is enough to release ownership.
        LocalNotificationWrapper* cell;
        ~Guard() { delete cell; }
    } guard{ new LocalNotificationWrapper() };
    CreateLocalNotification(*guard.cell);
    // The old cell has to be freed before the field is overwritten, because Cell finds it through
    // that field. On a first initialisation there is none and Cell gives null.
    FreeLocalNotificationCell(Cell(self)); // a second initialisation replaces the first cell
    SetNativePointerField(self, guard.cell);
    // The field owns the cell from here on. Without this line the guard would delete it on return
    // and leave the object with a dangling pointer.
    guard.cell = nullptr;
}

// The date crosses as a plain double with no conversion here. The leading :: picks the platform
// layer's function, and the Call suffix keeps the binding's name distinct from it.
double GetFireDateCall(ScriptObject* self) { return ::GetFireDate(ReadCell(self)); }
void SetFireDateCall(ScriptObject* self, double seconds)
{
    if (LocalNotificationWrapper* cell = Cell(self))
        ::SetFireDate(*cell, seconds);
}

// The text properties below share one pattern: the getter reads through ReadCell and wraps the
// platform text as a script string, the setter goes through SetText.
ScriptString* get_timeZone(ScriptObject* self) { return ReturnNotificationText(GetTimeZoneName(ReadCell(self))); }
void set_timeZone(ScriptObject* self, ScriptString* name) { SetText<&SetTimeZoneName>(self, name); }

// The unit passes through as a bare integer in both directions; no range is checked at this level.
// The calendar code below is treated the same way.
int32_t get_repeatInterval(ScriptObject* self) { return GetRepeatInterval(ReadCell(self)); }
void set_repeatInterval(ScriptObject* self, int32_t unit)
{
    if (LocalNotificationWrapper* cell = Cell(self))
        SetRepeatInterval(*cell, unit);
}

int32_t get_repeatCalendar(ScriptObject* self) { return GetRepeatCalendar(ReadCell(self)); }
void set_repeatCalendar(ScriptObject* self, int32_t code)
{
    if (LocalNotificationWrapper* cell = Cell(self))
        SetRepeatCalendar(*cell, code);
}

ScriptString* get_alertBody(ScriptObject* self) { return ReturnNotificationText(GetAlertBody(ReadCell(self))); }
void set_alertBody(ScriptObject* self, ScriptString* text) { SetText<&SetAlertBody>(self, text); }
ScriptString* get_alertAction(ScriptObject* self) { return ReturnNotificationText(GetAlertAction(ReadCell(self))); }
void set_alertAction(ScriptObject* self, ScriptString* text) { SetText<&SetAlertAction>(self, text); }
ScriptString* get_alertLaunchImage(ScriptObject* self) { return ReturnNotificationText(GetAlertLaunchImage(ReadCell(self))); }
void set_alertLaunchImage(ScriptObject* self, ScriptString* text) { SetText<&SetAlertLaunchImage>(self, text); }
ScriptString* get_soundName(ScriptObject* self) { return ReturnNotificationText(GetSoundName(ReadCell(self))); }
void set_soundName(ScriptObject* self, ScriptString* text) { SetText<&SetSoundName>(self, text); }

// Booleans cross the script boundary as int32_t, so ReturnBool and ArgBool convert on the way out
// and in.
int32_t get_hasAction(ScriptObject* self) { return ReturnBool(GetHasAction(ReadCell(self))); }
void set_hasAction(ScriptObject* self, int32_t hasAction)
{
    if (LocalNotificationWrapper* cell = Cell(self))
        SetHasAction(*cell, ArgBool(hasAction));
}

int32_t get_applicationIconBadgeNumber(ScriptObject* self) { return GetBadgeNumber(ReadCell(self)); }
void set_applicationIconBadgeNumber(ScriptObject* self, int32_t number)
{
    if (LocalNotificationWrapper* cell = Cell(self))
        SetBadgeNumber(*cell, number);
}

// A static property: there is no receiver, so no cell is involved and it answers even when no
// notification exists.
ScriptString* get_defaultSoundName() { return ReturnNotificationText(GetDefaultSoundName()); }

// The dictionary stays a script object and is not unpacked here. The setter forwards a null
// dictionary as it is; only a missing cell makes it do nothing.
ScriptObject* get_userInfo(ScriptObject* self) { return ReturnRef(GetUserInfo(ReadCell(self))); }
void set_userInfo(ScriptObject* self, ScriptObject* dictionary)
{
    if (LocalNotificationWrapper* cell = Cell(self))
        SetUserInfo(*cell, dictionary);
}
} // namespace localnotification_bindings

void RegisterLocalNotificationBindings()
{
    using namespace localnotification_bindings;
    // Registers the iOS script classes ahead of the calls that are named after them.
    RegisterIOSScriptClasses();
// Builds the name by joining adjacent string literals, so the argument must itself be a literal,
// as in LN_CALL("Destroy"). The macro is undefined right after the table.
#define LN_CALL(method) IOS_NAMESPACE ".LocalNotification::" method
    // Static, so the table remains in place after this function returns. Destroy has no function
    // above: it is bound straight to the shared DestroyLocalNotificationField.
    static const BindingEntry entries[] = {
        BINDING(LN_CALL("InitWrapper"), InitWrapper),
        BINDING(LN_CALL("Destroy"), DestroyLocalNotificationField),
        BINDING(LN_CALL("GetFireDate"), GetFireDateCall),
        BINDING(LN_CALL("SetFireDate"), SetFireDateCall),
        BINDING(LN_CALL("get_timeZone"), get_timeZone),
        BINDING(LN_CALL("set_timeZone"), set_timeZone),
        BINDING(LN_CALL("get_repeatInterval"), get_repeatInterval),
        BINDING(LN_CALL("set_repeatInterval"), set_repeatInterval),
        BINDING(LN_CALL("get_repeatCalendar"), get_repeatCalendar),
        BINDING(LN_CALL("set_repeatCalendar"), set_repeatCalendar),
        BINDING(LN_CALL("get_alertBody"), get_alertBody),
        BINDING(LN_CALL("set_alertBody"), set_alertBody),
        BINDING(LN_CALL("get_alertAction"), get_alertAction),
        BINDING(LN_CALL("set_alertAction"), set_alertAction),
        BINDING(LN_CALL("get_hasAction"), get_hasAction),
        BINDING(LN_CALL("set_hasAction"), set_hasAction),
        BINDING(LN_CALL("get_alertLaunchImage"), get_alertLaunchImage),
        BINDING(LN_CALL("set_alertLaunchImage"), set_alertLaunchImage),
        BINDING(LN_CALL("get_applicationIconBadgeNumber"), get_applicationIconBadgeNumber),
        BINDING(LN_CALL("set_applicationIconBadgeNumber"), set_applicationIconBadgeNumber),
        BINDING(LN_CALL("get_soundName"), get_soundName),
        BINDING(LN_CALL("set_soundName"), set_soundName),
        BINDING(LN_CALL("get_defaultSoundName"), get_defaultSoundName),
        BINDING(LN_CALL("get_userInfo"), get_userInfo),
        BINDING(LN_CALL("set_userInfo"), set_userInfo),
    };
#undef LN_CALL
    RegisterBindingTable(entries);
}
