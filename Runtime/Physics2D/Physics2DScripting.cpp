// The script objects of the 2D physics: Collision2D built from a delivered collision record,
// with its ContactPoint2D array. The script classes are looked up by name once per script
// domain (the build and clear callbacks of the class tables).
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/Mono/ScriptSerializer.h"
#include "Runtime/Mono/ScriptingClassTables.h"

#include <cstring>

namespace physics2dscripting_detail
{
struct ScriptClasses
{
    bool built = false;
    ScriptClass* collision = nullptr;
    ScriptClass* contactPoint = nullptr;
    ScriptClass* raycastHit = nullptr;
};
ScriptClasses s_Classes;
// The object handed to the message handlers last: the host passes a plain pointer on, so the
// object must stay alive until the next one (a handler that keeps it holds its own reference).
ScriptStatic<ScriptObject> s_LastCollision;

void Build()
{
    s_Classes.collision = FindScriptingClass("OrvexEngine.dll", "OrvexEngine", "Collision2D");
    s_Classes.contactPoint = FindScriptingClass("OrvexEngine.dll", "OrvexEngine", "ContactPoint2D");
    s_Classes.raycastHit = FindScriptingClass("OrvexEngine.dll", "OrvexEngine", "RaycastHit2D");
    s_Classes.built = true;
}

void Clear()
{
    s_Classes = ScriptClasses();
    s_LastCollision.ref.Reset();
}

const ScriptClasses& Classes()
{
    if (!s_Classes.built)
    {
        RegisterScriptingClassCallbacks(&Build, &Clear);
        Build();
    }
    return s_Classes;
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

ScriptObject* Physics2DManager::CreateCollision2D(const void* collisionRecord)
{
    using namespace physics2dscripting_detail;
    if (collisionRecord == nullptr || !ScriptRuntimeIsStarted())
        return nullptr;
    const ScriptClasses& classes = Classes();
    if (classes.collision == nullptr)
        return nullptr;
    Collision2DData data;
    BuildCollision2DData(*static_cast<const CollisionRecord2D*>(collisionRecord), data);
    ScriptRef<ScriptObject> object = ScriptObjectNew(classes.collision);
    if (!object)
        return nullptr;
    WriteField(object.Get(), classes.collision, "m_Collider", data.collider);
    WriteField(object.Get(), classes.collision, "m_OtherCollider", data.otherCollider);
    WriteField(object.Get(), classes.collision, "m_Rigidbody", data.rigidbody);
    WriteField(object.Get(), classes.collision, "m_OtherRigidbody", data.otherRigidbody);
    WriteField(object.Get(), classes.collision, "m_RelativeVelocity", data.relativeVelocity);
    WriteField(object.Get(), classes.collision, "m_Enabled", int32_t(data.enabled ? 1 : 0));
    if (classes.contactPoint != nullptr && ScriptClassElementSize(classes.contactPoint) == int32_t(sizeof(ContactPoint2DData)))
    {
        ScriptRef<ScriptArray> contacts = NewScriptingArray(classes.contactPoint, data.contacts.size());
        if (contacts && !data.contacts.empty())
            std::memcpy(contacts->Elements(), data.contacts.data(), data.contacts.size() * sizeof(ContactPoint2DData));
        if (ScriptField* field = ScriptClassGetField(classes.collision, "m_Contacts"))
            *reinterpret_cast<ScriptRef<ScriptArray>*>(reinterpret_cast<char*>(object.Get()) + field->offset) = contacts;
    }
    s_LastCollision.ref = object;
    return object.Get();
}
