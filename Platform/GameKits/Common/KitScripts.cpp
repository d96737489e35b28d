/*
 * Supplies the key-not-found failure: the exception class is looked up in the core library,
 * registered there if absent, then instantiated with a message naming the key and raised.
 */
#include "Platform/GameKits/Common/KitScripts.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace GameKits
{
ScriptClass* KeyNotFoundClass()
{
    ScriptImage* corlib = ScriptGetCorlib();
    ScriptClass* klass = ScriptClassFromName(corlib, "System.Collections.Generic", "KeyNotFoundException");
    // Looking up first keeps a class that already exists from being registered again.
    if (klass == nullptr)
        klass = ScriptRegisterClass(corlib, "System.Collections.Generic", "KeyNotFoundException", ScriptGetCorlibClasses().systemException,
                                    int32_t(sizeof(ScriptException)));
    return klass;
}

void RaiseKeyNotFound(const std::string& key)
{
    const std::string message = "The given key '" + key + "' was not present in the dictionary.";
    ScriptRaise(ScriptExceptionNew(KeyNotFoundClass(), message.c_str(), nullptr));
}
} // namespace GameKits
