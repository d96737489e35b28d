// OrvexEngine.Rigidbody: velocity, gravity, kinematic mode, frozen rotation, the kit pose and
// kinematic moves of a body. A null or destroyed receiver raises NullReferenceException.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Physics3D/Rigidbody.h"

namespace rigidbody_bindings
{
// Every entry of this table goes through here, so none of them tests its receiver itself. The
// pointer is dereferenced at once, which means RequireNative has to leave by raising and must not
// hand back null.
Rigidbody& Self(const ScriptObject* self) { return *RequireNative<Rigidbody>(self); }

// Vectors and quaternions cross the script boundary by address. The pointer is read without a
// check, so the script side has to pass a real one.
void INTERNAL_set_velocity(ScriptObject* self, const Vector3f* velocity) { Self(self).SetVelocity(*velocity); }
// Booleans cross as int32_t: ReturnBool and ArgBool convert at this edge, and the body itself
// deals in bool only.
int32_t get_useGravity(ScriptObject* self) { return ReturnBool(Self(self).GetUseGravity()); }
void set_useGravity(ScriptObject* self, int32_t value) { Self(self).SetUseGravity(ArgBool(value)); }
int32_t get_isKinematic(ScriptObject* self) { return ReturnBool(Self(self).GetIsKinematic()); }
void set_isKinematic(ScriptObject* self, int32_t value) { Self(self).SetIsKinematic(ArgBool(value)); }
void set_freezeRotation(ScriptObject* self, int32_t value) { Self(self).SetFreezeRotation(ArgBool(value)); }
// A struct result goes back through out, and the function itself returns nothing.
void INTERNAL_get_position(ScriptObject* self, Vector3f* out) { *out = Self(self).GetPosition(); }
void INTERNAL_get_rotation(ScriptObject* self, Quaternionf* out) { *out = Self(self).GetRotation(); }
void MovePosition(ScriptObject* self, const Vector3f* position) { Self(self).MovePosition(*position); }
void MoveRotation(ScriptObject* self, const Quaternionf* rotation) { Self(self).MoveRotation(*rotation); }
} // namespace rigidbody_bindings

void RegisterRigidbodyBindings()
{
    using namespace rigidbody_bindings;
    // Static storage keeps the table alive past this call. The string is the name scripts bind to
    // and the function is free to differ: INTERNAL_CALL_MovePosition is served by MovePosition.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Rigidbody::INTERNAL_set_velocity", INTERNAL_set_velocity),
        BINDING("OrvexEngine.Rigidbody::get_useGravity", get_useGravity),
        BINDING("OrvexEngine.Rigidbody::set_useGravity", set_useGravity),
        BINDING("OrvexEngine.Rigidbody::get_isKinematic", get_isKinematic),
        BINDING("OrvexEngine.Rigidbody::set_isKinematic", set_isKinematic),
        BINDING("OrvexEngine.Rigidbody::set_freezeRotation", set_freezeRotation),
        BINDING("OrvexEngine.Rigidbody::INTERNAL_get_position", INTERNAL_get_position),
        BINDING("OrvexEngine.Rigidbody::INTERNAL_get_rotation", INTERNAL_get_rotation),
        BINDING("OrvexEngine.Rigidbody::INTERNAL_CALL_MovePosition", MovePosition),
        BINDING("OrvexEngine.Rigidbody::INTERNAL_CALL_MoveRotation", MoveRotation),
    };
    RegisterBindingTable(entries);
}
