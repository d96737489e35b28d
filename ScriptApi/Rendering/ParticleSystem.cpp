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
// A visitor answers true to end the walk.
template<class Visitor>
bool VisitParticleChildren(Transform* transform, const Visitor& visitor)
{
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
        if (visitor(system.Get()))
            return true;
        if (VisitParticleChildren(child.Get(), visitor))
            return true;
    }
    return false;
}

template<class Visitor>
bool VisitParticleHierarchy(ParticleSystem* system, bool withChildren, const Visitor& visitor)
{
    if (system == nullptr)
        ScriptRaiseNullReference();
    bool result = visitor(system);
    // The children are visited even when the system itself answered true.
    if (withChildren)
    {
        ScriptRef<Transform> transform = system->get_transform();
        if (!transform)
            ScriptRaiseNullReference();
        result = VisitParticleChildren(transform.Get(), visitor) || result;
    }
    return result;
}

using SystemCall = int32_t(ScriptObject*);
} // namespace particlesystem_detail

using namespace particlesystem_detail;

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

void ParticleSystem::Play(bool withChildren) { VisitParticleHierarchy(this, withChildren, &ParticleSystem::Internal_Play); }

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior)
{
    VisitParticleHierarchy(this, withChildren, [stopBehavior](ParticleSystem* system) { return Internal_Stop(system, stopBehavior); });
}

void ParticleSystem::Clear(bool withChildren) { VisitParticleHierarchy(this, withChildren, &ParticleSystem::Internal_Clear); }

bool ParticleSystem::IsAlive(bool withChildren) { return VisitParticleHierarchy(this, withChildren, &ParticleSystem::Internal_IsAlive); }

float ParticleSystem::get_startDelay() { return ORVEX_ICALL("OrvexEngine.ParticleSystem::get_startDelay()", float(ScriptObject*))(this); }

bool ParticleSystem::get_loop() { return ORVEX_ICALL("OrvexEngine.ParticleSystem::get_loop()", SystemCall)(this) != 0; }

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

void RegisterParticleSystemClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* component = ScriptClassOf<Component>();
    ScriptClass* system = RegisterScriptClassOf<ParticleSystem>(image, "OrvexEngine", "ParticleSystem", component);
    ScriptClass* stop = RegisterScriptValueTypeOf<ParticleSystemStopBehavior>(image, "OrvexEngine", "ParticleSystemStopBehavior");
    stop->isEnum = true;
    EnsureScriptField(stop, "value__", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);
    ScriptClass* emission = ScriptClassGetNested(system, "EmissionModule");
    if (emission == nullptr)
        emission = ScriptRegisterValueType(image, "OrvexEngine", "EmissionModule", int32_t(sizeof(EmissionModule)), system);
    ScriptClassSlot<EmissionModule>::klass = emission;
    EnsureScriptValueField(emission, "m_ParticleSystem", ScriptTypeOf(system), kScriptFieldPrivate, 0);
    RegisterScriptClassOf<ParticleEmitter>(image, "OrvexEngine", "ParticleEmitter", component);
    RegisterScriptClassOf<ParticleAnimator>(image, "OrvexEngine", "ParticleAnimator", component);
}
} // namespace OrvexEngine
