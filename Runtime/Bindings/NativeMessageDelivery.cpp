/*
 * Fills a table of callbacks that find game objects, build script values and send messages, then
 * installs it with SetNativeMessageDelivery. Objects and values cross the table as void*, so each
 * callback casts back to the type another one handed out. A value made here ends in one of two
 * ways: it is given to an array through setArrayElement, or it is dropped through releaseValue.
 */
#include "Runtime/Bindings/NativeMessageDelivery.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Bindings/ScriptObjectLookup.h"
#include "Runtime/Core/NativeSendMessage.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTreeEditing.h"

namespace
{
// Every value handed out carries one reference, which releaseValue drops.
template<class T>
void* Handed(ScriptRef<T> value)
{
    // The cast to ScriptObject* comes before the change to void*, because sendMessageToScripts and
    // releaseValue cast straight back to that type.
    return static_cast<ScriptObject*>(value.Detach());
}
} // namespace

void InstallNativeMessageDelivery()
{
    NativeMessageDelivery d;
    // An unknown path gives null, which the caller must test: sendMessageToScripts dereferences
    // the pointer it gets.
    d.findGameObject = [](const char* path) -> void* {
        Transform* found = FindGameObjectByPath(path);
        return found != nullptr ? found->GetGameObjectPtr() : nullptr;
    };
    d.sendMessageToScripts = [](void* gameObject, const char* method, void* value) {
        return SendMessageToGameObject(*static_cast<GameObject*>(gameObject), method, static_cast<ScriptObject*>(value));
    };
    d.boxInt32 = [](int32_t value) { return Handed(ScriptValueBox(ScriptGetCorlibClasses().int32, &value)); };
    d.boxSingle = [](float value) { return Handed(ScriptValueBox(ScriptGetCorlibClasses().single, &value)); };
    d.newString = [](const char* utf8, int32_t length) {
        // A negative length becomes 0, since converted directly to size_t it would turn into a
        // huge size.
        return Handed(ScriptStringNewLen(utf8, size_t(length < 0 ? 0 : length)));
    };
    d.newObjectArray = [](int32_t length) {
        return Handed(ScriptArrayNew(ScriptGetCorlibClasses().object, size_t(length < 0 ? 0 : length)));
    };
    d.setArrayElement = [](void* array, int32_t index, void* value) {
        // The element takes over the value's reference (elements belong to their array).
        ScriptObject*& slot = static_cast<ScriptArray*>(array)->At<ScriptObject*>(size_t(index));
        // The array owns the old element, so its reference is dropped before the slot is
        // overwritten. A null value simply empties the slot. After this call the caller must not
        // release the value it passed.
        if (slot != nullptr)
            slot->Release();
        slot = static_cast<ScriptObject*>(value);
    };
    d.releaseValue = [](void* value) {
        if (value != nullptr)
            static_cast<ScriptObject*>(value)->Release();
    };
    SetNativeMessageDelivery(d);
}
