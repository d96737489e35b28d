/*
 * Raises the script exceptions for misuse of an indexed set, outside the template so that one copy
 * serves every element type. Null, duplicate and out-of-range errors use exceptions the runtime
 * already offers; the two for unsupported calls get their class from CorlibExceptionClass.
 */
#include "UI/Core/IndexedSet.h"

namespace OrvexEngine::UI
{
namespace indexedset_detail
{
// The runtime's library has no class for these two; they are made once, as its own are.
ScriptClass* CorlibExceptionClass(const char* name)
{
    ScriptImage* corlib = ScriptGetCorlib();
    if (ScriptClass* existing = ScriptClassFromName(corlib, "System", name))
        return existing;
    // The class derives from SystemException and takes the size of ScriptException, whose native
    // type is bound to it next. Later calls find it by name above and never register it twice.
    ScriptClass* klass = ScriptRegisterClass(corlib, "System", name, ScriptGetCorlibClasses().systemException, int32_t(sizeof(ScriptException)));
    ScriptBindNativeClass<ScriptException>(klass);
    klass->typeFlags |= kScriptTypeAttrSerializable;
    return klass;
}

void RaiseNullKey() { ScriptRaise(ScriptArgumentNullException("key")); }

void RaiseDuplicateKey()
{
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentException, "An element with the same key already exists in the dictionary.", nullptr));
}

void RaiseIndexOutOfRange()
{
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentOutOfRangeException,
                                   "Index was out of range. Must be non-negative and less than the size of the collection.", nullptr));
}

void RaiseInsertNotSupported()
{
    ScriptRaise(ScriptExceptionNew(CorlibExceptionClass("NotSupportedException"), "An indexed set cannot insert: it keeps no order.", nullptr));
}

void RaiseEnumerationNotImplemented()
{
    ScriptRaise(ScriptExceptionNew(CorlibExceptionClass("NotImplementedException"), "An indexed set is walked by index.", nullptr));
}
} // namespace indexedset_detail
} // namespace OrvexEngine::UI
