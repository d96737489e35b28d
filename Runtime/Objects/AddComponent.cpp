/*
 * Decides whether a component may be added to a game object, works out what else has to come with
 * it, and then creates and attaches the lot. AddComponent runs CanAddComponent first, which
 * recurses through native and script requirements and fills a creation list with requirements
 * ahead of their dependents; AttachNewComponent then handles that list in order. The native rules
 * come from name tables resolved at the first query. Script rules are optional callbacks installed
 * through SetScriptBehaviourRules, and they should be in place before script classes are added.
 */
#include "Runtime/Objects/AddComponent.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace addcomponent_detail
{
// A set kept sorted by type address through InsertSorted, which allows binary search. Its order
// has nothing to do with the order of the table rows.
typedef dynamic_array<const RuntimeTypeInfo*> TypeSet;

// The name tables resolved to types. The two maps are already spread over derived types, so a
// lookup needs just the exact type; multipleAllowed holds the listed types alone.
struct Rules
{
    bool built = false;
    std::map<const RuntimeTypeInfo*, TypeSet> required;
    std::map<const RuntimeTypeInfo*, TypeSet> conflicting;
    TypeSet multipleAllowed{ kMemBaseObject };
};
Rules s_Rules;

void InsertSorted(TypeSet& set, const RuntimeTypeInfo* type)
{
    // A type that is already present is left alone, so repeated table rows have no effect.
    auto it = std::lower_bound(set.begin(), set.end(), type);
    if (it == set.end() || *it != type)
        set.insert(it, type);
}

// Inserts value into the set of type and of every type derived from it.
void InsertForDerived(std::map<const RuntimeTypeInfo*, TypeSet>& map, const RuntimeTypeInfo* type, const RuntimeTypeInfo* value)
{
    dynamic_array<const RuntimeTypeInfo*> derived(kMemTempAlloc);
    GetTypeRegistry().FindAllDerivedClasses(type, derived, false);
    for (const RuntimeTypeInfo* t : derived)
    {
        // try_emplace keeps a set that an earlier row began, so rows add up: after its two rows
        // Joint2D requires both Transform and Rigidbody2D.
        auto inserted = map.try_emplace(t, TypeSet(kMemBaseObject));
        InsertSorted(inserted.first->second, value);
    }
}

// Each row reads { type, what it requires } and also holds for classes derived from the type. A
// row is skipped if either name isn't registered.
const char* const kRequiredComponentPairs[][2] = {
    { "BillboardRenderer", "Transform" }, { "Camera", "Transform" }, { "Halo", "Transform" }, { "MeshFilter", "Transform" },
    { "SkinnedMeshRenderer", "Transform" }, { "Renderer", "Transform" }, { "TrailRenderer", "Transform" },
    { "LineRenderer", "Transform" }, { "MeshRenderer", "Transform" }, { "GUIElement", "Transform" }, { "GUITexture", "Transform" },
    { "Light", "Transform" }, { "SpriteRenderer", "Transform" }, { "SpriteRenderer", "Transform" }, { "SortingGroup", "Transform" },
    { "ParticleSystem", "Transform" }, { "ParticleSystemRenderer", "Transform" }, { "ParticleSystemRenderer", "Transform" },
    { "WorldParticleCollider", "Transform" }, { "Rigidbody", "Transform" },
    { "FlareLayer", "Camera" }, { "GUILayer", "Camera" },
    { "Joint", "Rigidbody" }, { "ConstantForce", "Rigidbody" },
    { "Collider", "Transform" }, { "BoxCollider", "Transform" }, { "SphereCollider", "Transform" }, { "MeshCollider", "Transform" },
    { "CapsuleCollider", "Transform" }, { "CharacterController", "Transform" }, { "Rigidbody2D", "Transform" },
    { "Collider2D", "Transform" }, { "CircleCollider2D", "Transform" }, { "BoxCollider2D", "Transform" },
    { "EdgeCollider2D", "Transform" }, { "CapsuleCollider2D", "Transform" }, { "PolygonCollider2D", "Transform" },
    { "CompositeCollider2D", "Rigidbody2D" }, { "CompositeCollider2D", "Transform" },
    { "Joint2D", "Transform" }, { "Joint2D", "Rigidbody2D" }, { "AnchoredJoint2D", "Transform" }, { "AnchoredJoint2D", "Rigidbody2D" },
    { "SpringJoint2D", "Transform" }, { "SpringJoint2D", "Rigidbody2D" }, { "DistanceJoint2D", "Transform" },
    { "DistanceJoint2D", "Rigidbody2D" }, { "FrictionJoint2D", "Transform" }, { "FrictionJoint2D", "Rigidbody2D" },
    { "HingeJoint2D", "Transform" }, { "HingeJoint2D", "Rigidbody2D" }, { "RelativeJoint2D", "Transform" },
    { "RelativeJoint2D", "Rigidbody2D" }, { "SliderJoint2D", "Transform" }, { "SliderJoint2D", "Rigidbody2D" },
    { "TargetJoint2D", "Transform" }, { "TargetJoint2D", "Rigidbody2D" }, { "FixedJoint2D", "Transform" },
    { "FixedJoint2D", "Rigidbody2D" }, { "WheelJoint2D", "Transform" }, { "WheelJoint2D", "Rigidbody2D" },
    { "ConstantForce2D", "Rigidbody2D" },
    { "WheelCollider", "Transform" },
    { "Cloth", "Transform" }, { "Cloth", "SkinnedMeshRenderer" },
    { "AudioListener", "Transform" }, { "AudioSource", "Transform" }, { "AudioReverbZone", "Transform" },
    { "AudioLowPassFilter", "AudioBehaviour" }, { "AudioHighPassFilter", "AudioBehaviour" }, { "AudioDistortionFilter", "AudioBehaviour" },
    { "AudioEchoFilter", "AudioBehaviour" }, { "AudioChorusFilter", "AudioBehaviour" }, { "AudioReverbFilter", "AudioBehaviour" },
    { "TextMesh", "Transform" }, { "TextMesh", "MeshRenderer" },
    { "Canvas", "RectTransform" },
    { "TerrainCollider", "Transform" }, { "VideoPlayer", "Transform" }, { "EllipsoidParticleEmitter", "Transform" },
    { "ParticleAnimator", "Transform" }, { "ParticleRenderer", "Transform" },
};

// Each row reads { type being added, type that blocks it } and works in that direction alone,
// which is why MeshRenderer and SpriteRenderer appear both ways round. Both sides include derived
// classes. The row of Effector2D with itself keeps a second effector off the object.
const char* const kConflictRules[][2] = {
    { "MeshFilter", "TextMesh" }, { "MeshFilter", "SpriteRenderer" },
    { "TextMesh", "MeshFilter" },
    { "MeshRenderer", "SpriteRenderer" },
    { "SpriteRenderer", "MeshFilter" }, { "SpriteRenderer", "MeshRenderer" },
    { "Rigidbody", "Rigidbody2D" }, { "Rigidbody", "Collider2D" }, { "Rigidbody", "Joint2D" },
    { "Collider", "Rigidbody2D" }, { "Collider", "Collider2D" }, { "Collider", "Joint2D" },
    { "Joint", "Rigidbody2D" }, { "Joint", "Collider2D" }, { "Joint", "Joint2D" },
    { "ConstantForce", "Rigidbody2D" }, { "ConstantForce", "Collider2D" }, { "ConstantForce", "Joint2D" },
    { "Rigidbody2D", "Rigidbody" }, { "Rigidbody2D", "Collider" }, { "Rigidbody2D", "Joint" }, { "Rigidbody2D", "ConstantForce" },
    { "Collider2D", "Rigidbody" }, { "Collider2D", "Collider" }, { "Collider2D", "Joint" }, { "Collider2D", "ConstantForce" },
    { "Joint2D", "Rigidbody" }, { "Joint2D", "Collider" }, { "Joint2D", "Joint" }, { "Joint2D", "ConstantForce" },
    { "PhysicsUpdateBehaviour2D", "Rigidbody" }, { "PhysicsUpdateBehaviour2D", "Collider" }, { "PhysicsUpdateBehaviour2D", "Joint" },
    { "Effector2D", "Rigidbody" }, { "Effector2D", "Collider" }, { "Effector2D", "Effector2D" },
};

// These names count for the exact class, unlike the two tables above. A new subclass of a listed
// type needs an entry of its own to be allowed more than once.
const char* const kMultipleComponentsAllowed[] = {
    "SpringJoint2D", "DistanceJoint2D", "FixedJoint2D", "FrictionJoint2D", "HingeJoint2D", "RelativeJoint2D", "TargetJoint2D",
    "SliderJoint2D", "WheelJoint2D", "ConstantForce2D", "HingeJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint",
    "SpringJoint", "AudioSource", "VideoPlayer", "OffMeshLink", "Skybox", "MonoBehaviour", "NetworkView", "BoxCollider",
    "SphereCollider", "CapsuleCollider", "MeshCollider", "CircleCollider2D", "BoxCollider2D", "EdgeCollider2D", "PolygonCollider2D",
    "CapsuleCollider2D",
};

// Null for an unknown name and also for a type without a valid runtime index. The tables can
// therefore name classes that a given build doesn't register.
const RuntimeTypeInfo* Registered(const char* name)
{
    const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName(name);
    return type != nullptr && type->HasValidRuntimeTypeIndex() ? type : nullptr;
}

bool AdmittedDerivesFrom(const ComponentRequestList& admitted, const RuntimeTypeInfo* base)
{
    for (const ComponentRequest& r : admitted)
        if (r.type->IsDerivedFrom(base))
            return true;
    return false;
}

void SetError(core::string* error, const core::string& text)
{
    if (error != nullptr)
        *error = text;
}

// An abstract requirement can't be created automatically, since the choice among its concrete
// classes belongs to the user. The error lists them, as in "'X' or 'Y'", and the addition fails. A
// concrete requirement passes without any change to error.
bool CheckRequiredComponentIsConcrete(GameObject& gameObject, const RuntimeTypeInfo* required, core::string* error)
{
    if (!required->isAbstract)
        return true;
    dynamic_array<const RuntimeTypeInfo*> concrete(kMemTempAlloc);
    GetTypeRegistry().FindAllDerivedClasses(required, concrete, true);
    core::string list;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i != 0)
            list += " or ";
        list += FormatString("'%s'", concrete[i]->className);
    }
    SetError(error, FormatString("Adding component failed. Add required component of type %s to the game object '%s' first.", list.c_str(),
                                 gameObject.GetName()));
    return false;
}
} // namespace addcomponent_detail

using namespace addcomponent_detail;

// Resolves the tables once, at the first query. Classes have to be registered before that, because
// types that appear later are not picked up.
void InitComponentRequirements()
{
    if (s_Rules.built)
        return;
    s_Rules.built = true;
    for (const auto& row : kRequiredComponentPairs)
    {
        const RuntimeTypeInfo* type = Registered(row[0]);
        const RuntimeTypeInfo* required = Registered(row[1]);
        if (type != nullptr && required != nullptr)
            InsertForDerived(s_Rules.required, type, required);
    }
    for (const auto& rule : kConflictRules)
    {
        const RuntimeTypeInfo* a = Registered(rule[0]);
        const RuntimeTypeInfo* b = Registered(rule[1]);
        if (a != nullptr && b != nullptr)
            InsertForDerived(s_Rules.conflicting, a, b);
    }
    for (const char* name : kMultipleComponentsAllowed)
        if (const RuntimeTypeInfo* type = Registered(name))
            InsertSorted(s_Rules.multipleAllowed, type);
}

// Returns null when the type has no requirements. Otherwise the pointer leads into the shared
// rules, so callers must not keep it as a list of their own to change.
const dynamic_array<const RuntimeTypeInfo*>* FindRequiredComponents(const RuntimeTypeInfo* type)
{
    InitComponentRequirements();
    auto it = s_Rules.required.find(type);
    return it == s_Rules.required.end() ? nullptr : &it->second;
}

const dynamic_array<const RuntimeTypeInfo*>* FindConflictingComponents(const RuntimeTypeInfo* type)
{
    InitComponentRequirements();
    auto it = s_Rules.conflicting.find(type);
    return it == s_Rules.conflicting.end() ? nullptr : &it->second;
}

bool IsMultipleComponentsAllowed(const RuntimeTypeInfo* type)
{
    InitComponentRequirements();
    // The search relies on InsertSorted having kept the set in address order.
    return std::binary_search(s_Rules.multipleAllowed.begin(), s_Rules.multipleAllowed.end(), type);
}

// Checks components already on the object, not those admitted in the same request; CanAddComponent
// covers these itself. If several conflict, the one found for the lowest type address is returned.
Component* FindConflictingComponent(const GameObject& gameObject, const RuntimeTypeInfo* type)
{
    const TypeSet* conflicts = FindConflictingComponents(type);
    if (conflicts == nullptr)
        return nullptr;
    for (const RuntimeTypeInfo* base : *conflicts)
        if (Component* existing = gameObject.FindComponentOfType(base))
            return existing;
    return nullptr;
}

bool IsAnotherComponentAllowed(const GameObject& gameObject, const RuntimeTypeInfo* type)
{
    // The list of multiples matters once a component of the type is present; the first one is
    // allowed without it.
    const bool allowed = gameObject.FindComponentOfType(type) == nullptr || IsMultipleComponentsAllowed(type);
    return allowed && FindConflictingComponent(gameObject, type) == nullptr;
}

// Derived types count as well. The type index is read from the object's component entry, so no
// component pointer is followed here.
int32_t CountComponentsOfType(const GameObject& gameObject, const RuntimeTypeInfo* type)
{
    int32_t count = 0;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (IsDerivedFromIndex(gameObject.GetComponentTypeIndexAtIndex(i), type))
            ++count;
    return count;
}

namespace addcomponent_scripts
{
// Inside this namespace the plain name s_Rules means these callbacks and hides the native rules of
// the same name. Code outside has to write addcomponent_scripts::s_Rules to reach them. Any
// callback may be unset, so test it before calling.
ScriptBehaviourRules s_Rules;

const RuntimeTypeInfo* MonoBehaviourType()
{
    return GetTypeRegistry().FindTypeByName("MonoBehaviour");
}

// The class an admitted pair stands for: its script class, or a native type's wrapping class.
ScriptingClassPtr ClassOfRequest(const ComponentRequest& request)
{
    // A null result is fine for the callers here: IsSubclass treats a null class as matching
    // nothing.
    if (request.scriptClass != nullptr)
        return request.scriptClass;
    return s_Rules.classOfNativeType ? s_Rules.classOfNativeType(request.type) : nullptr;
}

// A class counts as its own subclass. Without an isSubclassOf callback, identity is the whole
// test.
bool IsSubclass(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return klass != nullptr && (klass == parent || (s_Rules.isSubclassOf && s_Rules.isSubclassOf(klass, parent)));
}

// The bare engine namespace matches in any letter case, but a nested one must have the exact
// spelling: the 12 characters compared are the eleven letters and the dot. A longer word that
// merely begins with the name fails both tests. The loop stops at the end of a short string and
// reads nothing beyond it.
bool NamespaceIsEngine(const char* nameSpace)
{
    const char* prefix = "orvexengine";
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
        if (nameSpace[i] == '\0' || std::tolower(static_cast<unsigned char>(nameSpace[i])) != prefix[i])
            return false;
    return nameSpace[i] == '\0' || std::strncmp(nameSpace, "OrvexEngine.", 12) == 0;
}

// Returns a format with one %s for the script name, or null if the script may be added. The order
// sets which problem is reported: a file name mismatch (-3) comes before the editor script test,
// and that comes before the other codes. An editor script is thus refused even with validity 0.
const char* ValidityMessage(int32_t validity, bool isEditorScript)
{
    if (validity == -3)
        return "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!";
    if (isEditorScript)
        return "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.";
    switch (validity)
    {
    case 0: return nullptr;
    case -5: return "Can't add script behaviour %s. The script can't be an interface!";
    case -4: return "Can't add script behaviour %s. The script class can't be abstract!";
    case -1: return "Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.";
    case -6: return "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
    // Any code not listed above ends here, so an unknown one refuses the script.
    default: return "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
    }
}
} // namespace addcomponent_scripts

// Replaces the whole set of callbacks: one left empty in the new rules is then unset, even if it
// was set before.
void SetScriptBehaviourRules(const ScriptBehaviourRules& rules)
{
    addcomponent_scripts::s_Rules = rules;
}

const ScriptBehaviourRules& GetScriptBehaviourRules()
{
    return addcomponent_scripts::s_Rules;
}

bool ComponentHasScriptClass(const Component& component, ScriptingClassPtr scriptClass)
{
    const ScriptBehaviourRules& rules = addcomponent_scripts::s_Rules;
    // Native components without a script class give null and so match no class.
    ScriptingClassPtr own = rules.classOfComponent ? rules.classOfComponent(component) : nullptr;
    return addcomponent_scripts::IsSubclass(own, scriptClass);
}

namespace addcomponent_scripts
{
// The script behaviour rules of the admission, after the native requirements.
bool CheckScriptBehaviour(GameObject& gameObject, ScriptingClassPtr scriptClass, ComponentRequestList& creationList,
                          ComponentRequestList& admittedList, core::string* error)
{
    const ScriptBehaviourRules& rules = s_Rules;
    int32_t validity = 0;
    bool isEditorScript = false;
    core::string assetName;
    // A callback that is missing or returns false means nothing is known against the script, and
    // the check goes on.
    if (rules.scriptAssetInfo && rules.scriptAssetInfo(scriptClass, validity, isEditorScript, assetName))
        if (const char* message = ValidityMessage(validity, isEditorScript))
        {
            SetError(error, FormatString(message, assetName.c_str()));
            return false;
        }
    // The class returned may be a base of the new script. If Base forbids multiples and A and B
    // derive from it, B is refused while A is attached, and the longer message names Base as the
    // class allowed once.
    if (ScriptingClassPtr forbidding = rules.disallowMultipleClass ? rules.disallowMultipleClass(scriptClass) : nullptr)
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* existing = gameObject.GetComponentPtrAtIndex(i);
            // Just exact MonoBehaviour components are asked for their class; anything else yields
            // null and is passed over by IsSubclass.
            ScriptingClassPtr existingClass = existing && existing->GetRuntimeType() == MonoBehaviourType() && rules.classOfComponent
                                                  ? rules.classOfComponent(*existing)
                                                  : nullptr;
            if (!IsSubclass(existingClass, forbidding))
                continue;
            const char* newName = rules.className ? rules.className(scriptClass) : "";
            const char* existingName = rules.className ? rules.className(existingClass) : "";
            if (forbidding == existingClass)
                SetError(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!", newName,
                                             gameObject.GetName(), existingName));
            else
                SetError(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can only "
                                             "contain one '%s' component.",
                                             newName, gameObject.GetName(), existingName, rules.className ? rules.className(forbidding) : ""));
            return false;
        }
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    if (rules.requiredClasses)
        rules.requiredClasses(scriptClass, required);
    for (ScriptingClassPtr c : required)
    {
        bool met = false;
        // The list already holds the script being checked, because CanAddComponent enters it
        // before calling here. That ends circular requirements: if A requires B and B requires A,
        // A is found here when B is checked.
        for (const ComponentRequest& admitted : admittedList)
            met = met || IsSubclass(ClassOfRequest(admitted), c);
        for (size_t i = 0; !met && i < gameObject.GetComponentCount(); ++i)
            met = gameObject.GetComponentPtrAtIndex(i) && ComponentHasScriptClass(*gameObject.GetComponentPtrAtIndex(i), c);
        if (met)
            continue;
        const char* nameSpace = rules.classNamespace ? rules.classNamespace(c) : "";
        // The native lookup is limited to the engine namespace, so a user's script class that
        // shares its name with a native type isn't mistaken for it.
        const RuntimeTypeInfo* nativeType =
            NamespaceIsEngine(nameSpace) && rules.className ? GetTypeRegistry().FindTypeByName(rules.className(c)) : nullptr;
        // Settles how the requirement is created: as a native component, or as a MonoBehaviour
        // carrying the script class. A class that is neither a native component nor backed by a
        // script asset is passed over without an error.
        const RuntimeTypeInfo* addType = nullptr;
        ScriptingClassPtr addClass = nullptr;
        if (nativeType != nullptr && nativeType->IsDerivedFrom(Component::GetTypeStatic()))
            addType = nativeType;
        else if (rules.hasScriptAsset && rules.hasScriptAsset(c))
        {
            addType = MonoBehaviourType();
            addClass = c;
        }
        else
            continue;
        // Testing this first gives the message that lists concrete classes; the recursion would
        // refuse an abstract type with a more general one.
        if (!CheckRequiredComponentIsConcrete(gameObject, addType, error))
            return false;
        if (!CanAddComponent(gameObject, addType, addClass, creationList, admittedList, error))
            return false;
    }
    return true;
}
} // namespace addcomponent_scripts

// Checks one type and, by recursion, all it requires, without creating anything. admittedList
// takes a type before its requirements and serves the checks; creationList takes it after them and
// gives the order of creation. By the table rows, FlareLayer on an empty object is admitted as
// FlareLayer, Camera, Transform and created as Transform, Camera, FlareLayer. On failure both
// lists may hold partial results and have to be dropped. type must not be null.
bool CanAddComponent(GameObject& gameObject, const RuntimeTypeInfo* type, ScriptingClassPtr scriptClass, ComponentRequestList& creationList,
                     ComponentRequestList& admittedList, core::string* error)
{
    const char* goName = gameObject.GetName();
    if (gameObject.IsDestroying())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!type->IsDerivedFrom(Component::GetTypeStatic()))
    {
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", type->className));
        return false;
    }
    if (Component* existing = FindConflictingComponent(gameObject, type))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!", type->className,
                                     goName, existing->GetTypeName()));
        return false;
    }
    // Types admitted earlier in the same request aren't on the object yet, so
    // FindConflictingComponent can't see them. The new type isn't in the list at this point
    // either, so a type that conflicts with itself doesn't block its own first addition.
    if (const TypeSet* conflicts = FindConflictingComponents(type))
        for (const ComponentRequest& admitted : admittedList)
            for (const RuntimeTypeInfo* base : *conflicts)
                if (admitted.type->IsDerivedFrom(base))
                {
                    SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                                 type->className, goName, base->className));
                    return false;
                }
    // Transforms are settled when attached: a second plain one is refused there with its
    // own message, a derived one replaces the present transform.
    if (!type->IsDerivedFrom(Transform::GetTypeStatic()) && !IsAnotherComponentAllowed(gameObject, type))
    {
        // Conflicts were ruled out above, so what remains here is a second component of a type
        // that allows one.
        SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to the game object!", type->className,
                                     goName));
        return false;
    }
    if (gameObject.IsPersistent() && gameObject.TestHideFlag(kNotEditable))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because the game object is a generated prefab and can only be modified "
                                     "through an AssetPostprocessor.",
                                     type->className, goName));
        return false;
    }
    if (type->isAbstract)
    {
        SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                                     type->className, type->className));
        return false;
    }
    // Has to come before the requirements are walked: a type that is required again further down
    // is then found in the list, and the recursion ends.
    admittedList.push_back(ComponentRequest{ type, scriptClass });

    if (const TypeSet* requiredSet = FindRequiredComponents(type))
    {
        // The set may be reached again through the recursion; walk a copy.
        const TypeSet required(*requiredSet);
        for (const RuntimeTypeInfo* r : required)
        {
            // A requirement is met by a component on the object or by an admitted one, including
            // one of a derived type.
            if (gameObject.FindComponentOfType(r) != nullptr || AdmittedDerivesFrom(admittedList, r))
                continue;
            if (!CheckRequiredComponentIsConcrete(gameObject, r, error))
                return false;
            if (!CanAddComponent(gameObject, r, nullptr, creationList, admittedList, error))
                return false;
        }
    }
    // Script requirements follow the native ones, so components admitted above can already satisfy
    // them.
    if (scriptClass != nullptr && type == addcomponent_scripts::MonoBehaviourType() &&
        !addcomponent_scripts::CheckScriptBehaviour(gameObject, scriptClass, creationList, admittedList, error))
        return false;
    // Entered last, after the requirements have entered themselves. The requested type is
    // therefore the final entry of the list, which AddComponent relies on for its result.
    creationList.push_back(ComponentRequest{ type, scriptClass });
    return true;
}

// Creates a component that doesn't belong to a game object yet. Returns null and sets error if
// production fails or the object isn't a Component.
Component* ProduceComponent(const RuntimeTypeInfo* type, core::string* error)
{
    Component* component = dynamic_pptr_cast<Component>(Object::Produce(type));
    if (component == nullptr)
    {
        SetError(error, FormatString("Failure to create component of type '%s' (0x%08X)", type->className, static_cast<uint32_t>(type->persistentTypeID)));
        return nullptr;
    }
    // Gives the loose component its defaults. The callers reset it again once it is attached,
    // apart from a transform that replaces another.
    component->ResetToDefaults();
    return component;
}

// Attaches a component without consulting any rules: requirements, conflicts and duplicates are
// the caller's concern. It also sends no kDidAddComponent message and reports no error text. The
// steps keep their order, with the awake call after both resets.
Component* AddComponentUnchecked(GameObject& gameObject, const RuntimeTypeInfo* type)
{
    Component* component = ProduceComponent(type, nullptr);
    if (component == nullptr)
        return nullptr;
    gameObject.AddComponentInternal(component);
    component->ResetToDefaults();
    component->ResetFromContext();
    component->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}

Component* AttachNewComponent(GameObject& gameObject, const RuntimeTypeInfo* type, ScriptingClassPtr scriptClass, core::string* error)
{
    // This is the check that CanAddComponent leaves out for transforms. It compares exact types,
    // so a derived transform passes and goes on to replace the present one.
    if (type == Transform::GetTypeStatic() && gameObject.QueryComponentExactType(type) != nullptr)
    {
        SetError(error, FormatString("Can't add a %s component because one is already added.", Transform::GetTypeStatic()->className));
        return nullptr;
    }
    Component* component = ProduceComponent(type, error);
    if (component == nullptr)
        return nullptr;
    if (type->IsDerivedFrom(Transform::GetTypeStatic()))
    {
        Transform* transform = static_cast<Transform*>(component);
        // An object that has a transform gets it exchanged, and the newcomer goes through
        // ResetReplacement in place of the two resets used below. Without one, the new transform
        // is inserted ahead of the other components.
        if (gameObject.FindTransform() != nullptr)
        {
            gameObject.ReplaceTransform(transform);
            transform->ResetReplacement();
        }
        else
        {
            gameObject.InsertComponentFirst(component);
            component->ResetToDefaults();
            component->ResetFromContext();
        }
    }
    else
    {
        gameObject.AddComponentInternal(component);
        if (scriptClass != nullptr && addcomponent_scripts::s_Rules.setBehaviourScript != nullptr)
        {
            // Setting the script runs script code, which may destroy the new behaviour.
            const int32_t instanceID = component->GetInstanceID();
            addcomponent_scripts::s_Rules.setBehaviourScript(*component, scriptClass);
            // Looks the behaviour up by the saved ID and compares addresses without touching the
            // old pointer, which may dangle by now. If the behaviour is gone, the function ends
            // before the resets, the message and the awake call.
            if (Object::IDToPointer(instanceID) != component)
                return nullptr;
        }
        // The resets run after the script has been set, so they act on a behaviour that has its
        // class.
        component->ResetToDefaults();
        component->ResetFromContext();
    }
    // Receivers get the component pointer as an integer. At this point the component is attached
    // and reset but not yet awake.
    MessageData data(Component::GetTypeStatic(), reinterpret_cast<intptr_t>(component));
    gameObject.SendMessage(Messages::kDidAddComponent, data);
    component->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}

// Adds the type with everything it requires and returns the requested component, not its helpers.
// Null means it was refused or couldn't be attached. A null type returns null without an error
// text.
Component* AddComponent(GameObject& gameObject, const RuntimeTypeInfo* type, ScriptingClassPtr scriptClass, core::string* error)
{
    if (type == nullptr)
        return nullptr;
    ComponentRequestList creation(kMemTempAlloc), admitted(kMemTempAlloc);
    // The whole request is checked before the first component is created, so a refusal leaves the
    // object unchanged.
    if (!CanAddComponent(gameObject, type, scriptClass, creation, admitted, error) || creation.empty())
        return nullptr;
    Component* last = nullptr;
    // A failed entry doesn't stop the loop, and components attached before it stay. The result is
    // that of the last entry, which is the requested type.
    for (const ComponentRequest& request : creation)
    {
        if (error != nullptr)
        {
            // SetError overwrites its target, so each attachment writes into its own string and
            // the texts are appended. Otherwise a later failure would wipe out an earlier one.
            core::string own;
            last = AttachNewComponent(gameObject, request.type, request.scriptClass, &own);
            *error += own;
        }
        else
            last = AttachNewComponent(gameObject, request.type, request.scriptClass, nullptr);
    }
    return last;
}

// Accepts a native class name, with or without the engine prefix, or the name of a script class.
// className must not be null.
Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error)
{
    if (std::strncmp(className, "OrvexEngine.", 12) == 0)
        className += 12;
    const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName(className);
    // Native components win over a script of the same name. A native type that isn't a component
    // doesn't end the search, as a script may still carry that name.
    if (type != nullptr && type->IsDerivedFrom(Component::GetTypeStatic()))
        return AddComponent(gameObject, type, nullptr, error);
    if (addcomponent_scripts::s_Rules.findClassByScriptName != nullptr)
        if (ScriptingClassPtr scriptClass = addcomponent_scripts::s_Rules.findClassByScriptName(className))
            return AddComponent(gameObject, addcomponent_scripts::MonoBehaviourType(), scriptClass, error);
    // The two messages tell a known class of the wrong kind from an unknown one. The name shown
    // has already lost its engine prefix.
    if (type != nullptr)
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", className));
    else
        SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", className));
    return nullptr;
}

// classNames has to end with a null pointer. Names are added in order, so the earlier ones are on
// the object when the later ones are checked.
void AddComponentsByName(GameObject& gameObject, const char* const* classNames)
{
    for (const char* const* name = classNames; *name != nullptr; ++name)
    {
        // A fresh string for each name keeps messages apart, and one failure doesn't stop the
        // names after it. The text is logged against the game object when the requested component
        // didn't result.
        core::string error;
        if (AddComponentByName(gameObject, *name, &error) == nullptr && !error.empty())
            LogMessage(error.c_str(), 0, "", __LINE__, kLogModeError, gameObject.GetInstanceID());
    }
}
