// The script objects of the 2D physics: Collision2D built from a delivered collision record,
// with its ContactPoint2D array. The script classes and methods are looked up by name once per
// script domain (the build and clear callbacks of the class tables).
#include "Runtime/Physics2D/Physics2DScripting.h"

#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/Mono/ScriptSerializer.h"
#include "Runtime/Mono/ScriptingClassTables.h"

#include <cstring>

namespace physics2dscripting_detail
{
constexpr const char* kAssembly = "OrvexEngine.dll";
constexpr const char* kNameSpace = "OrvexEngine";

bool s_Built = false;
Physics2DScriptingClasses s_Classes = {};
// The object handed to the message handlers last: the host passes a plain pointer on, so the
// object must stay alive until the next one (a handler that keeps it holds its own reference).
ScriptStatic<ScriptObject> s_LastCollision;

void Build()
{
    s_Classes.collision2D = FindScriptingClass(kAssembly, kNameSpace, "Collision2D");
    s_Classes.contactPoint2D = FindScriptingClass(kAssembly, kNameSpace, "ContactPoint2D");
    s_Classes.raycastHit2D = FindScriptingClass(kAssembly, kNameSpace, "RaycastHit2D");
    s_Classes.raycast = FindScriptingMethod(kAssembly, kNameSpace, "Physics2D", "Raycast");
    s_Classes.getRayIntersectionAll = FindScriptingMethod(kAssembly, kNameSpace, "Physics2D", "GetRayIntersectionAll");
    s_Built = true;
}

void Clear()
{
    s_Classes = Physics2DScriptingClasses{};
    s_Built = false;
    s_LastCollision.ref.Reset();
}

template<class T>
void WriteField(ScriptObject* object, ScriptClass* klass, const char* name, const T& value)
{
    ScriptField* field = ScriptClassGetField(klass, name);
    if (field == nullptr)
        return;
    std::memcpy(reinterpret_cast<char*>(object) + field->offset, &value, sizeof(T));
}
} // namespace physics2dscripting_detail

const Physics2DScriptingClasses& GetPhysics2DScriptingClasses()
{
    using namespace physics2dscripting_detail;
    if (!s_Built)
    {
        RegisterScriptingClassCallbacks(&Build, &Clear);
        Build();
    }
    return s_Classes;
}

ScriptObject* Physics2DManager::CreateCollision2D(const void* collisionRecord)
{
    using namespace physics2dscripting_detail;
    if (collisionRecord == nullptr || !ScriptRuntimeIsStarted())
        return nullptr;
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    if (classes.collision2D == nullptr)
        return nullptr;
    Collision2DData data;
    BuildCollision2DData(*static_cast<const CollisionRecord2D*>(collisionRecord), data);
    ScriptRef<ScriptObject> object = ScriptObjectNew(classes.collision2D);
    if (!object)
        return nullptr;
    WriteField(object.Get(), classes.collision2D, "m_Collider", data.collider);
    WriteField(object.Get(), classes.collision2D, "m_OtherCollider", data.otherCollider);
    WriteField(object.Get(), classes.collision2D, "m_Rigidbody", data.rigidbody);
    WriteField(object.Get(), classes.collision2D, "m_OtherRigidbody", data.otherRigidbody);
    WriteField(object.Get(), classes.collision2D, "m_RelativeVelocity", data.relativeVelocity);
    WriteField(object.Get(), classes.collision2D, "m_Enabled", int32_t(data.enabled ? 1 : 0));
    if (classes.contactPoint2D != nullptr && ScriptClassElementSize(classes.contactPoint2D) == int32_t(sizeof(ContactPoint2DData)))
    {
        ScriptRef<ScriptArray> contacts = NewScriptingArray(classes.contactPoint2D, data.contacts.size());
        if (contacts && !data.contacts.empty())
            std::memcpy(contacts->Elements(), data.contacts.data(), data.contacts.size() * sizeof(ContactPoint2DData));
        if (ScriptField* field = ScriptClassGetField(classes.collision2D, "m_Contacts"))
            *reinterpret_cast<ScriptRef<ScriptArray>*>(reinterpret_cast<char*>(object.Get()) + field->offset) = contacts;
    }
    s_LastCollision.ref = object;
    return object.Get();
}
