/*
 * Connects the object model's component rules to the script host and offers component operations
 * that start from script objects. InstallScriptBehaviourRules hands the small functions of the
 * detail namespace over as a table of function pointers; they take opaque class pointers, which
 * AsClass turns back into ScriptClass. AddComponentFromScript decides whether a script type means
 * a script behaviour or a native component, makes sure a behaviour class has a script asset, and
 * leaves the admission itself to AddComponent. Script assets are looked up through the current
 * MonoManager, so those lookups find nothing while there is none.
 */
#include "Runtime/Mono/ScriptComponentHelpers.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/Serialize/ScriptObjectHelpers.h"

#include <cstring>

namespace scriptcomponenthelpers_detail
{
// An unchecked cast: the pointer must really be a ScriptClass or null, and null stays null.
ScriptClass* AsClass(ScriptingClassPtr klass)
{
    return static_cast<ScriptClass*>(klass);
}

MonoScript* ScriptOfClass(ScriptClass* klass)
{
    MonoManager* manager = FindMonoManager();
    return manager && klass ? FindMonoScriptForClass(manager->GetScriptIDs(), klass) : nullptr;
}

// Returns false and leaves the outputs untouched when the class has no script asset. The number
// put into validity is the script's type, such as kScriptTypeMonoBehaviourDerived.
bool ScriptAssetInfo(ScriptingClassPtr klass, int32_t& validity, bool& isEditorScript, core::string& assetName)
{
    MonoScript* script = ScriptOfClass(AsClass(klass));
    if (script == nullptr)
        return false;
    validity = script->GetScriptType();
    isEditorScript = script->IsEditorScript();
    assetName = script->GetName();
    // An asset without a name goes by its class name, so messages have something to show.
    if (assetName.empty())
        assetName = script->GetScriptClassName();
    return true;
}

ScriptingClassPtr DisallowMultipleClass(ScriptingClassPtr klass)
{
    return GetAttributeQueries().GetParentTypeDisallowingMultipleInclusion(AsClass(klass));
}

ScriptingClassPtr ClassOfComponent(const Component& component)
{
    // Script behaviours of different classes share one native type, so the class must come from
    // the behaviour itself and not from the type.
    if (const MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&component))
        return behaviour->GetClass();
    return ScriptingClassForNativeType(component.GetRuntimeType());
}

ScriptingClassPtr ClassOfNativeType(const RuntimeTypeInfo* type)
{
    return ScriptingClassForNativeType(type);
}

bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return ScriptClassIsSubclassOf(AsClass(klass), AsClass(parent), true);
}

// Gives an empty string for null, never a null pointer. Otherwise the text belongs to the class
// and must not be freed.
const char* ClassName(ScriptingClassPtr klass)
{
    return klass ? AsClass(klass)->name.c_str() : "";
}

const char* ClassNamespace(ScriptingClassPtr klass)
{
    return klass ? AsClass(klass)->nameSpace.c_str() : "";
}

void RequiredClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    // Adopt takes over the reference returned, so the array is released on leaving. A null array
    // means no requirements, which is why the loop tests types before its length. Results are
    // appended to out, and entries without a class are skipped.
    ScriptRef<ScriptArray> types = ScriptRef<ScriptArray>::Adopt(static_cast<ScriptArray*>(GetRequiredComponentsOfScriptClass(klass)));
    for (size_t i = 0; types && i < ScriptArrayLength(types.Get()); ++i)
        if (ScriptClass* required = ScriptTypeObjectGetClass(types->At<ScriptObject*>(i)))
            out.push_back(required);
}

bool HasScriptAsset(ScriptingClassPtr klass)
{
    return ScriptOfClass(AsClass(klass)) != nullptr;
}

void SetBehaviourScript(Component& behaviour, ScriptingClassPtr klass)
{
    if (MonoBehaviour* script = dynamic_pptr_cast<MonoBehaviour>(&behaviour))
        script->SetScriptClass(AsClass(klass));
}

// Null can mean no manager, no script of that name, or a script whose class wasn't found.
ScriptingClassPtr FindClassByScriptName(const char* name)
{
    MonoManager* manager = FindMonoManager();
    MonoScript* script = manager ? FindMonoScriptByName(manager->GetScriptIDs(), name) : nullptr;
    return script ? script->GetScriptClass() : nullptr;
}

int32_t DestroyDelayed(Object* object, void*)
{
    DestroyObjectHighLevel(object, false);
    return 0;
}
} // namespace scriptcomponenthelpers_detail

int32_t ScriptStringToTag(ScriptString* name)
{
    if (name == nullptr)
        RaiseNullReferenceException("Tag: tag name is null.");
    // The null test has to come first; raising leaves the function by a C++ exception, so a null
    // name never gets here.
    const core::string text = ScriptingStringToCore(name);
    const int32_t tag = GetTagManager().StringToTag(text);
    if (tag == -1)
        RaiseOrvexException("Tag: %s is not defined.", text.c_str());
    return tag;
}

Component* FindComponentOfTypeOrScript(GameObject& gameObject, const RuntimeTypeInfo* type, MonoScript* script)
{
    // Only the exact MonoBehaviour type uses the script. Its base Behaviour, for example, takes
    // this native lookup and ignores the script argument.
    if (type != MonoBehaviour::GetTypeStatic())
        return gameObject.FindComponentOfType(type);
    ScriptClass* klass = script ? script->GetScriptClass() : nullptr;
    if (klass == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // Native components give null here and are passed over, as are behaviours without a live
        // script instance, even if their class fits. With several matches the lowest index wins.
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour != nullptr && behaviour->IsInstanceAlive() && ScriptClassIsSubclassOf(behaviour->GetClass(), klass, true))
            return behaviour;
    }
    return nullptr;
}

void DestroyObjectDelayed(Object* object, float delay)
{
    if (object == nullptr)
        return;
    // Passes the instance ID, not the pointer, because the object may be destroyed by other code
    // before the delay is over.
    GetDelayedCallManager().CallDelayed(&scriptcomponenthelpers_detail::DestroyDelayed, object->GetInstanceID(), nullptr, nullptr, 0x43, delay,
                                        0.0f);
}

Component* AddComponentFromScript(GameObject& gameObject, ScriptObject* systemType)
{
    ScriptClass* klass = ScriptTypeObjectGetClass(systemType);
    // The null test must stay first, as the next one reads the class.
    if (klass == nullptr || klass->isValueType || ScriptClassIsInterface(klass))
    {
        WarningStringObject("AddComponent asking for invalid type", gameObject.GetInstanceID());
        return nullptr;
    }
    const EngineScriptClassTable& table = GetEngineScriptClassTable();
    const RuntimeTypeInfo* type = nullptr;
    ScriptClass* scriptClass = nullptr;
    // Refused before the cases below, because a native type is registered under this name as well
    // and the lookup by name could find it.
    if (klass == table.MonoBehaviour)
    {
        ErrorStringObject("AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead.",
                          gameObject.GetInstanceID());
        return nullptr;
    }
    if (table.MonoBehaviour != nullptr && ScriptClassIsSubclassOf(klass, table.MonoBehaviour, false))
    {
        // The new behaviour refers to its class through a script asset, so one is made on first
        // use. Later adds of the same class find it again.
        if (scriptcomponenthelpers_detail::ScriptOfClass(klass) == nullptr)
            CreateMonoScriptForClass(klass);
        type = MonoBehaviour::GetTypeStatic();
        scriptClass = klass;
    }
    else
    {
        // Looks up the bare class name without its namespace. A script class with no native type
        // of that name, such as Coroutine, ends in the warning.
        type = GetTypeRegistry().FindTypeByName(klass->name.c_str());
        if (type == nullptr)
        {
            WarningStringObject(FormatString("AddComponent asking for \"%s\" which is not a Orvex engine type.", klass->name.c_str()).c_str(),
                                gameObject.GetInstanceID());
            return nullptr;
        }
    }
    // Taken before the add, which can run the script's Awake, and that may destroy the game
    // object. Afterwards only the ID may be used: the message names the object if the ID still
    // resolves, and 0 otherwise.
    const int32_t gameObjectID = gameObject.GetInstanceID();
    core::string error;
    Component* component = AddComponent(gameObject, type, scriptClass, &error);
    if (component == nullptr && !error.empty())
        LogMessage(error.c_str(), 0, "", 0, kLogModeLog, Object::IDToPointer(gameObjectID) ? gameObjectID : 0);
    return component;
}

// Needs no manager yet: only function addresses are stored, and the manager is looked up on each
// call.
void InstallScriptBehaviourRules()
{
    using namespace scriptcomponenthelpers_detail;
    ScriptBehaviourRules rules;
    rules.scriptAssetInfo = &ScriptAssetInfo;
    rules.disallowMultipleClass = &DisallowMultipleClass;
    rules.classOfComponent = &ClassOfComponent;
    rules.classOfNativeType = &ClassOfNativeType;
    rules.isSubclassOf = &IsSubclassOf;
    rules.className = &ClassName;
    rules.classNamespace = &ClassNamespace;
    rules.requiredClasses = &RequiredClasses;
    rules.hasScriptAsset = &HasScriptAsset;
    rules.setBehaviourScript = &SetBehaviourScript;
    rules.findClassByScriptName = &FindClassByScriptName;
    SetScriptBehaviourRules(rules);
}
