/*
 * Applies play, stop, clear and the alive test to a particle system and, on request, to the
 * systems below it. Each operation is wrapped in a script delegate and handed to one shared walk,
 * IterateParticleSystems, which invokes it on the system and then recurses through the child
 * transforms; the delegate in turn reaches an internal call. RegisterParticleSystemClasses must
 * run before any of these, because it fills the class pointers and registers the methods that the
 * delegates are built from. The remaining members forward straight to internal calls.
 */
#include "ScriptApi/Rendering/ParticleSystem.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"

// The old members are defined here; only their callers are warned.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace OrvexEngine
{
namespace particlesystem_detail
{
// Both are null until RegisterParticleSystemClasses sets them; the visitors below are created from
// them.
ScriptClass* s_SystemVisitorClass = nullptr;
ScriptClass* s_StopVisitorClass = nullptr;
// The play, clear and alive visitors: made on first use, kept for the run.
ScriptStatic<ScriptDelegate> s_PlayVisitor;
ScriptStatic<ScriptDelegate> s_ClearVisitor;
ScriptStatic<ScriptDelegate> s_AliveVisitor;

// The target of a stop visitor: the stop behaviour it applies.
struct StopVisitorTarget : ScriptObject
{
    // Set by NewStopVisitor straight after the object is created and read on every visit.
    ParticleSystemStopBehavior m_StopBehavior;
    bool Visit(ParticleSystem* system) { return ParticleSystem::Internal_Stop(system, m_StopBehavior); }
};

// These three are registered as script methods under their own names, which is how SharedVisitor
// finds them. They need no state, so their delegates have a null target.
bool PlayVisit(ParticleSystem* system) { return ParticleSystem::Internal_Play(system); }
bool ClearVisit(ParticleSystem* system) { return ParticleSystem::Internal_Clear(system); }
bool AliveVisit(ParticleSystem* system) { return ParticleSystem::Internal_IsAlive(system); }

// An unchecked cast: the delegate must have been created with s_SystemVisitorClass.
ParticleSystem::SystemVisitor* AsVisitor(ScriptDelegate* d) { return static_cast<ParticleSystem::SystemVisitor*>(d); }

// The method name matters only on the first call for a slot; later calls return the stored
// delegate whatever name is passed, so a slot must always be used with the same name. The slot
// keeps the reference, which lets callers use the raw pointer.
ParticleSystem::SystemVisitor* SharedVisitor(ScriptStatic<ScriptDelegate>& slot, const char* method)
{
    if (!slot.ref)
        slot.ref = ScriptDelegateCreate(s_SystemVisitorClass, nullptr, FindOwnMethod(ScriptClassOf<ParticleSystem>(), method, 1));
    return AsVisitor(slot.ref.Get());
}

// Made anew for each stop, unlike the shared visitors, because the behaviour belongs to the one
// call and travels in the delegate's target. The caller must hold the returned reference while the
// visitor is in use.
ScriptRef<ScriptDelegate> NewStopVisitor(ParticleSystemStopBehavior stopBehavior)
{
    ScriptRef<ScriptObject> object = ScriptObjectNew(s_StopVisitorClass);
    ScriptRef<StopVisitorTarget> target(static_cast<StopVisitorTarget*>(object.Get()));
    target->m_StopBehavior = stopBehavior;
    return ScriptDelegateCreate(s_SystemVisitorClass, target.Get(), FindOwnMethod(s_StopVisitorClass, "Visit", 1));
}

// Walks depth first, each system before those below it. A true answer returns through every level
// and ends the whole walk: with children B and C, and D below B, the order is B, D, C, and a true
// from D means C is not visited.
bool VisitParticleChildren(Transform* transform, ParticleSystem::SystemVisitor* visitor)
{
    // Read once, so the loop's bound does not follow children that a visitor adds or removes.
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptRef<Transform> child = transform->GetChild(i);
        if (!child)
            ScriptRaiseNullReference();
        ScriptRef<GameObject> gameObject = child->get_gameObject();
        if (!gameObject)
            ScriptRaiseNullReference();
        // A child without a system is passed over with everything below it.
        ScriptRef<ParticleSystem> system = gameObject->GetComponent<ParticleSystem>();
        if (!Object::op_Implicit(system.Get()))
            continue;
        if (visitor->Invoke(system.Get()))
            return true;
        if (VisitParticleChildren(child.Get(), visitor))
            return true;
    }
    return false;
}

using SystemCall = int32_t(ScriptObject*);
} // namespace particlesystem_detail

using namespace particlesystem_detail;

// The module is a small value holding only the system pointer, so setting through a copy still
// changes the same system. The boolean crosses as a 32-bit 1 or 0.
void EmissionModule::set_enabled(bool value)
{
    ORVEX_ICALL("OrvexEngine.ParticleSystem/EmissionModule::SetEnabled(OrvexEngine.ParticleSystem,System.Boolean)", void(ScriptObject*, int32_t))(
        m_ParticleSystem, value ? 1 : 0);
}

bool ParticleSystem::Internal_Play(ParticleSystem* self)
{
    return ORVEX_ICALL("OrvexEngine.ParticleSystem::Internal_Play(OrvexEngine.ParticleSystem)", SystemCall)(self) != 0;
}

bool ParticleSystem::Internal_Stop(ParticleSystem* self, ParticleSystemStopBehavior stopBehavior)
{
    return ORVEX_ICALL("OrvexEngine.ParticleSystem::Internal_Stop(OrvexEngine.ParticleSystem,OrvexEngine.ParticleSystemStopBehavior)",
                       int32_t(ScriptObject*, int32_t))(self, int32_t(stopBehavior)) != 0;
}

bool ParticleSystem::Internal_Clear(ParticleSystem* self)
{
    return ORVEX_ICALL("OrvexEngine.ParticleSystem::Internal_Clear(OrvexEngine.ParticleSystem)", SystemCall)(self) != 0;
}

bool ParticleSystem::Internal_IsAlive(ParticleSystem* self)
{
    return ORVEX_ICALL("OrvexEngine.ParticleSystem::Internal_IsAlive(OrvexEngine.ParticleSystem)", SystemCall)(self) != 0;
}

ScriptClass* ParticleSystem::SystemVisitor::GetScriptClass() { return s_SystemVisitorClass; }

// The answer comes back as a boxed boolean, read as one byte; a null answer counts as false, so
// the walk goes on.
bool ParticleSystem::SystemVisitor::Invoke(ParticleSystem* system)
{
    void* args[] = { system };
    ScriptRef<ScriptObject> answer = ScriptDelegateInvoke(this, args);
    return answer && *static_cast<const uint8_t*>(ScriptObjectUnbox(answer.Get())) != 0;
}

ScriptRef<AsyncResult> ParticleSystem::SystemVisitor::BeginInvoke(ParticleSystem* system, AsyncCallback* callback, ScriptObject* object)
{
    return BeginInvokeDelegate(this, { ScriptRef<ScriptObject>(system) }, callback, object);
}

bool ParticleSystem::SystemVisitor::EndInvoke(AsyncResult* result)
{
    ScriptRef<ScriptObject> answer = EndInvokeDelegate(result);
    return answer && *static_cast<const uint8_t*>(ScriptObjectUnbox(answer.Get())) != 0;
}

// Both null checks come before the first invoke, so a bad argument raises with no system touched.
bool ParticleSystem::IterateParticleSystems(ParticleSystem* system, bool withChildren, SystemVisitor* visitor)
{
    if (system == nullptr)
        ScriptRaiseNullReference();
    if (visitor == nullptr)
        ScriptRaiseNullReference();
    bool result = visitor->Invoke(system);
    // The children are visited even when the system itself answered true.
    if (withChildren)
    {
        ScriptRef<Transform> transform = system->get_transform();
        if (!transform)
            ScriptRaiseNullReference();
        // The walk must stay on the left of the ||. With result first, a true from the system
        // itself would short-circuit and the children would be skipped.
        result = VisitParticleChildren(transform.Get(), visitor) || result;
    }
    return result;
}

// The combined answer is dropped, but it still steers the walk: a child for which Internal_Play
// returns true ends it.
void ParticleSystem::Play(bool withChildren) { IterateParticleSystems(this, withChildren, SharedVisitor(s_PlayVisitor, "PlayVisit")); }

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior)
{
    // This local is what holds the new visitor until the walk has finished; only a raw pointer is
    // passed on.
    ScriptRef<ScriptDelegate> visitor = NewStopVisitor(stopBehavior);
    IterateParticleSystems(this, withChildren, AsVisitor(visitor.Get()));
}

void ParticleSystem::Clear(bool withChildren) { IterateParticleSystems(this, withChildren, SharedVisitor(s_ClearVisitor, "ClearVisit")); }

// One living system is enough, so ending the walk at the first true loses nothing.
bool ParticleSystem::IsAlive(bool withChildren) { return IterateParticleSystems(this, withChildren, SharedVisitor(s_AliveVisitor, "AliveVisit")); }

float ParticleSystem::get_startDelay() { return ORVEX_ICALL("OrvexEngine.ParticleSystem::get_startDelay()", float(ScriptObject*))(this); }

bool ParticleSystem::get_loop() { return ORVEX_ICALL("OrvexEngine.ParticleSystem::get_loop()", SystemCall)(this) != 0; }

// Goes through a temporary EmissionModule that points at this system, so the old property and the
// module share one path.
void ParticleSystem::set_enableEmission(bool value) { get_emission().set_enabled(value); }

void ParticleEmitter::set_emit(bool value)
{
    ORVEX_ICALL("OrvexEngine.ParticleEmitter::set_emit(System.Boolean)", void(ScriptObject*, int32_t))(this, value ? 1 : 0);
}

int32_t ParticleEmitter::get_particleCount() { return ORVEX_ICALL("OrvexEngine.ParticleEmitter::get_particleCount()", int32_t(ScriptObject*))(this); }

void ParticleAnimator::set_autodestruct(bool value)
{
    ORVEX_ICALL("OrvexEngine.ParticleAnimator::set_autodestruct(System.Boolean)", void(ScriptObject*, int32_t))(this, value ? 1 : 0);
}

// The order matters. ParticleSystem comes first because the delegate type uses it as parameter
// type and as enclosing class, and the visitor methods are added to it.
void RegisterParticleSystemClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* component = ScriptClassOf<Component>();
    ScriptClass* system = RegisterScriptClassOf<ParticleSystem>(image, "OrvexEngine", "ParticleSystem", component);
    const ScriptType systemType = ScriptTypeOf(system);
    s_SystemVisitorClass = ScriptRegisterDelegateType(image, "OrvexEngine", "SystemVisitor", { systemType }, ScriptTypeOf(c.boolean), system);
    ScriptClassSlot<ParticleSystem::SystemVisitor>::klass = s_SystemVisitorClass;
    // The names and the argument count of 1 must match what SharedVisitor looks up; the same holds
    // for "Visit" and NewStopVisitor.
    EnsureScriptMethod<&PlayVisit>(system, "PlayVisit", 1);
    EnsureScriptMethod<&ClearVisit>(system, "ClearVisit", 1);
    EnsureScriptMethod<&AliveVisit>(system, "AliveVisit", 1);
    EnsureScriptMethod<&ParticleSystem::IterateParticleSystems>(system, "IterateParticleSystems", 3);
    s_StopVisitorClass = RegisterScriptClassOf<StopVisitorTarget>(image, "OrvexEngine", "StopVisitor", nullptr, system);
    EnsureScriptMethod<&StopVisitorTarget::Visit>(s_StopVisitorClass, "Visit", 1);
    ScriptClass* stop = RegisterScriptValueTypeOf<ParticleSystemStopBehavior>(image, "OrvexEngine", "ParticleSystemStopBehavior");
    stop->isEnum = true;
    EnsureScriptField(stop, "value__", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);
    // A nested class that already exists is reused, and a new value type is registered only when
    // the lookup finds none.
    ScriptClass* emission = ScriptClassGetNested(system, "EmissionModule");
    if (emission == nullptr)
        emission = ScriptRegisterValueType(image, "OrvexEngine", "EmissionModule", int32_t(sizeof(EmissionModule)), system);
    ScriptClassSlot<EmissionModule>::klass = emission;
    // Offset 0 matches the struct, whose only instance field is this pointer.
    EnsureScriptValueField(emission, "m_ParticleSystem", ScriptTypeOf(system), kScriptFieldPrivate, 0);
    RegisterScriptClassOf<ParticleEmitter>(image, "OrvexEngine", "ParticleEmitter", component);
    RegisterScriptClassOf<ParticleAnimator>(image, "OrvexEngine", "ParticleAnimator", component);
}
} // namespace OrvexEngine
