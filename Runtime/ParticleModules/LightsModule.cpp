/*
 * Gives chosen particles a light each, copied from one template light and reshaped by the
 * particle. New particles are first marked lit or unlit by a bit in the storage; PrepareUpdate
 * then takes hold of the template's data, Update fills one node per lit particle, and
 * AddLightsForCulling turns the visible nodes into active lights. PrepareUpdate has to come before
 * Update, which makes no lights without template data. Nodes move between an active and a free
 * list, so their memory is used again from one update to the next.
 */
#include "Runtime/ParticleModules/LightsModule.h"

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

// One particle's light: a copy of the template's render data, held by the module (and by the
// renders that took it).
class ParticleLightNode : public SharedLightData
{
public:
    explicit ParticleLightNode(SharedLightData& source) : SharedLightData(kMemParticles, source) {}
};

namespace lightsmodule_detail
{
// Both curves hash the same particle seed; separate salts keep a particle's range and intensity
// draws from being the same number.
constexpr uint32_t kRangeSalt = 0xAAA0982Au;
constexpr uint32_t kIntensitySalt = 0x5B5B290Au;
constexpr float kLightFloor = 1e-6f;

// The block is taken under the same memory label that the node's constructor hands to its base
// class; keep the two matching.
ParticleLightNode* MakeNode(SharedLightData& source)
{
    void* block = AllocateMemory(sizeof(ParticleLightNode), 16, kMemParticles, 0, __FILE__, __LINE__);
    return new (block) ParticleLightNode(source);
}

// Ownership moves with the pointers: no reference is taken or dropped, and the source list ends
// empty.
void MoveAll(dynamic_array<ParticleLightNode*>& from, dynamic_array<ParticleLightNode*>& to)
{
    for (ParticleLightNode* node : from)
        to.push_back(node);
    from.clear();
}

// The range the culling uses: the area extent for area lights.
float CullingRange(const SharedLightData& light) { return light.GetCullingRange(); }
} // namespace lightsmodule_detail

// templateLightData must be null before the body runs, because Reset releases whatever it points
// to.
LightsModule::LightsModule() : activeNodes(kMemParticles), freeNodes(kMemParticles), templateLightData(nullptr), templateLightID(0)
{
    random.Seed(0);
    Reset();
}

LightsModule::~LightsModule() { ReleaseNodes(); }

// The index must be below the active count; nothing checks it. The next Update may refill the node
// for another particle.
const SharedLightData& LightsModule::GetActiveNode(size_t i) const { return *activeNodes[i]; }

// Drops the reference taken in PrepareUpdate. Clearing the pointer keeps a second call from
// releasing it twice.
void LightsModule::ReleaseTemplate()
{
    if (templateLightData != nullptr)
        templateLightData->Release();
    templateLightData = nullptr;
}

void LightsModule::Reset()
{
    enabled = false;
    ratio = 0.0f;
    randomDistribution = true;
    light = PPtr<Object>();
    useParticleColor = true;
    sizeAffectsRange = true;
    alphaAffectsIntensity = true;
    rangeCurve.Reset(kMinMaxCurveScalar, 1.0f);
    intensityCurve.Reset(kMinMaxCurveScalar, 1.0f);
    maxLights = 20;
    ratioAccumulator = 0.0f;
    ReleaseTemplate();
    templateLightID = 0;
    // The nodes are kept for reuse, not released; only ReleaseNodes gives them up.
    lightsmodule_detail::MoveAll(activeNodes, freeNodes);
}

void LightsModule::Validate()
{
    // The negated comparison also catches NaN, which becomes 0. For example -0.5 gives 0 and 1.7
    // gives 1.
    ratio = !(ratio >= 0.0f) ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
    for (MinMaxCurve* curve : { &rangeCurve, &intensityCurve })
        if (!(curve->GetScalar() > 0.0f))
            curve->SetScalar(0.0f);
    if (maxLights < 0)
        maxLights = 0;
}

// The order of the calls is the stored layout, so a field moved here no longer matches existing
// data.
template<class TransferFunction>
void LightsModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(ratio, "ratio");
    // In memory a plain object; stored under the light's reference type.
    PPtr<Light> stored(light.GetInstanceID());
    transfer.Transfer(stored, "light");
    light.SetInstanceID(stored.GetInstanceID());
    transfer.Transfer(randomDistribution, "randomDistribution");
    // The keys of the next three differ from the field names; renaming them to match would lose
    // the values in saved data.
    transfer.Transfer(useParticleColor, "color");
    transfer.Transfer(sizeAffectsRange, "range");
    transfer.Transfer(alphaAffectsIntensity, "intensity");
    transfer.Align();
    transfer.Transfer(rangeCurve, "rangeCurve");
    transfer.Transfer(intensityCurve, "intensityCurve");
    transfer.Transfer(maxLights, "maxLights");
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(LightsModule)

void LightsModule::SelectNewParticles(ParticleStorage& storage, size_t firstIndex, size_t count)
{
    if (!storage.HasLightBits())
        return;
    const size_t end = storage.GetCount();
    size_t left = count;
    for (size_t i = firstIndex; i < end; ++i)
    {
        bool lit = false;
        // Even distribution adds ratio per particle and lights one at each whole step: with 0.25
        // the sums are 0.25, 0.5, 0.75, 1, so the fourth is lit. Random distribution draws per
        // particle, and skips the draw at ratio 0, where a draw of exactly 0 would still pass the
        // <= test.
        if (!randomDistribution)
        {
            if (left > 0)
            {
                --left;
                ratioAccumulator += ratio;
                if (ratioAccumulator >= 1.0f)
                {
                    // Subtracting 1 instead of zeroing carries the remainder over, so the share
                    // stays right across emissions: with 0.4 the third particle is lit and 0.2 is
                    // left.
                    ratioAccumulator -= 1.0f;
                    lit = true;
                }
            }
        }
        else if (ratio != 0.0f)
            lit = random.NextFloat() <= ratio;
        // Written for unlit particles too, so a bit left in the slot by an earlier particle can't
        // light the new one.
        storage.lightBits.Set(i, lit);
    }
}

// The light's ID is resolved to an object here; Update then works only from the shared data held
// by this reference. If the light is gone, the pointer stays null and Update leaves the active
// list empty.
void LightsModule::PrepareUpdate()
{
    ReleaseTemplate();
    Light* templateLight = dynamic_pptr_cast<Light>(Object::IDToPointer(light.GetInstanceID()));
    if (templateLight == nullptr || templateLight->GetSharedLightData() == nullptr)
        return;
    templateLightData = templateLight->GetSharedLightData();
    templateLightData->Retain();
    // On a change of template, nodes made for the former light are retired at once, so culling
    // can't use them before the next Update.
    if (templateLight->GetInstanceID() != templateLightID)
    {
        lightsmodule_detail::MoveAll(activeNodes, freeNodes);
        templateLightID = templateLight->GetInstanceID();
    }
}

void LightsModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t /*from*/, float /*dt*/)
{
    using namespace lightsmodule_detail;
    // The active list is rebuilt from nothing each time, before the early return, so a lost
    // template leaves no old lights behind.
    MoveAll(activeNodes, freeNodes);
    if (templateLightData == nullptr || !storage.HasLightBits())
        return;
    SharedLightData& source = *templateLightData;
    const bool world = job.settings == nullptr || job.settings->SimulatesInWorldSpace() || job.state == nullptr;
    Matrix4x4f M;
    M.SetIdentity();
    Vector3f scale(1, 1, 1);
    if (job.state != nullptr)
    {
        if (!world)
            M = job.state->emitterMatrix;
        scale = job.state->emitterScale;
    }
    // The cube root turns three axis scales into one factor for the range: (2, 4, 1) gives 2. The
    // floor keeps a flattened emitter from giving a factor of zero.
    const float c = std::max(1e-5f, std::cbrt(std::fabs(scale.x * scale.y * scale.z)));
    const bool sizes3D = storage.Has3DSize();
    const bool mesh = sizes3D && job.renderer.present && job.renderer.renderMode == ParticleRenderMode::Mesh;
    const ParticleModuleSet& m = *job.modules;
    const float templateRange = CullingRange(source);

    // The nodes a render still holds stay in freeNodes; the scan goes on where it stopped.
    dynamic_array<ParticleLightNode*> kept(kMemTempAlloc);
    size_t scan = 0;
    const size_t count = storage.GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        if (!storage.lightBits.Test(i))
            continue;
        ParticleLightNode* node = nullptr;
        while (scan < freeNodes.size() && node == nullptr)
        {
            ParticleLightNode* candidate = freeNodes[scan++];
            // A count of 1 means only this module holds the node. One with more is still in use
            // elsewhere, and writing to it would change a light under its reader.
            if (candidate->GetRefCount() == 1)
                node = candidate;
            else
                kept.push_back(candidate);
        }
        if (node == nullptr)
            node = MakeNode(source);
        activeNodes.push_back(node);

        ParticleSnapshot particle;
        storage.ReadParticles(&particle, 1, i);
        const Vector3f P = M.MultiplyPoint3(particle.position);
        Matrix4x4f toWorld;
        toWorld.SetTranslate(P);
        // A point light shines the same in all directions, so it needs only the position.
        if (source.m_Type != kLightPoint)
        {
            Vector3f d = particle.velocity + particle.animatedVelocity;
            const float length = Magnitude(d);
            // A particle that hardly moves has no usable direction; it gets the local X axis
            // instead of a division by almost zero.
            d = length > 1e-5f ? d * (1.0f / length) : Vector3f(1, 0, 0);
            d = M.MultiplyVector3(d);
            Matrix3x3f rotation;
            // The second up vector serves directions along Y, where the first gives no rotation.
            // If both fail, the matrix keeps its plain translation.
            if (LookRotationToMatrix(d, Vector3f(0, 1, 0), rotation) || LookRotationToMatrix(d, Vector3f(1, 0, 0), rotation))
                toWorld.SetPositionAndOrthoNormalBasis(P, Vector3f(rotation.Get(0, 0), rotation.Get(1, 0), rotation.Get(2, 0)),
                                                       Vector3f(rotation.Get(0, 1), rotation.Get(1, 1), rotation.Get(2, 1)),
                                                       Vector3f(rotation.Get(0, 2), rotation.Get(1, 2), rotation.Get(2, 2)));
        }
        node->m_LightToWorld = toWorld;
        Matrix4x4f::InvertAffine(toWorld, node->m_WorldToLight);

        const float L = particle.startLifetime;
        // Age from 0 to 1: a lifetime of 4 with 1 remaining gives 0.75. A zero lifetime counts as
        // age 0.
        const float t = L != 0.0f ? (L - particle.remainingLifetime) / L : 0.0f;
        // The random value comes from the particle's own seed, so it stays the same in each update
        // and the light doesn't flicker.
        const float g = rangeCurve.Evaluate(t, ParticleRandom01(particle.randomSeed, kRangeSalt));
        const float k = intensityCurve.Evaluate(t, ParticleRandom01(particle.randomSeed, kIntensitySalt));

        if (useParticleColor || alphaAffectsIntensity)
        {
            // The snapshot's colour is the input to the colour modules, which are applied here,
            // over lifetime first and then by speed.
            Color32 colour = particle.color;
            if (m.color.enabled)
                m.color.UpdateSingle(particle, colour);
            if (m.colorBySpeed.enabled)
                m.colorBySpeed.UpdateSingle(particle, colour);
            node->m_Color = useParticleColor ? ColorRGBA(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f) : source.m_Color;
            node->m_Intensity = k * source.m_Intensity * (alphaAffectsIntensity ? colour.a / 255.0f : 1.0f);
        }
        else
        {
            node->m_Color = source.m_Color;
            node->m_Intensity = k * source.m_Intensity;
        }

        float base = templateRange;
        if (sizeAffectsRange)
        {
            float sizes[3] = { particle.size.x, particle.size.y, particle.size.z };
            if (m.size.enabled)
                m.size.UpdateSingle(particle, sizes3D, sizes);
            if (m.sizeBySpeed.enabled)
                m.sizeBySpeed.UpdateSingle(particle, sizes3D, sizes);
            float S = sizes[0];
            if (sizes3D)
            {
                S *= sizes[1];
                // The mean size is geometric: 4 by 9 gives 6, and a mesh of 2 by 4 by 8 gives 4.
                // Depth counts only for meshes.
                S = mesh ? std::cbrt(S * sizes[2]) : std::sqrt(S);
            }
            base = S * templateRange;
        }
        const float range = c * g * base;
        if (source.m_Type == kLightArea)
            node->m_AreaLightRange = range;
        else
            node->m_Range = range;

        // A reused node may hold values from an earlier template, so these are copied again on
        // each update.
        node->m_Type = source.m_Type;
        node->m_CullingMask = source.m_CullingMask;
        node->m_SpotAngle = source.m_SpotAngle;
        node->m_Shadows = source.m_Shadows;
        node->m_Cookie = source.m_Cookie;
        node->m_HasCookie = source.m_HasCookie;
        node->m_DrawHalo = source.m_DrawHalo;
        node->m_ColorTemperature = source.m_ColorTemperature;
        node->m_UseColorTemperature = source.m_UseColorTemperature;
    }
    // What the scan passed over and did not take stays free, in order.
    if (!kept.empty())
    {
        // Nodes passed over come first, then those never reached. With A, B, C free, A still held
        // and one lit particle, B is taken and A, C remain.
        dynamic_array<ParticleLightNode*> rest(kMemParticles);
        for (ParticleLightNode* node : kept)
            rest.push_back(node);
        for (size_t j = scan; j < freeNodes.size(); ++j)
            rest.push_back(freeNodes[j]);
        freeNodes.swap(rest);
    }
    else
        freeNodes.erase(freeNodes.begin(), freeNodes.begin() + scan);
}

void LightsModule::AddLightsForCulling(const LightCullingData& data, ActiveLights& out, int32_t& counter, int32_t type)
{
    using namespace lightsmodule_detail;
    // Nodes share the template's type, so one test rejects the whole module when another type is
    // being gathered.
    if (templateLightData == nullptr || templateLightData->m_Type != type || !IsLightVisible(*templateLightData, data.params.cullingMask))
        return;
    int32_t added = 0;
    for (ParticleLightNode* node : activeNodes)
    {
        if (CullingRange(*node) < kLightFloor || node->m_Intensity < kLightFloor)
            continue;
        node->Precalc();
        const Vector3f centre = node->GetWorldPosition();
        const float r = CullingRange(*node);
        float outside = 0.0f;
        // The largest distance behind a frustum plane is compared with the range: a centre 3 units
        // outside stays with range 5 and goes with range 2.
        for (int32_t p = 0; p < data.camera.planeCount; ++p)
            outside = std::max(outside, -data.camera.frustumPlanes[p].GetDistanceToPoint(centre));
        if (!IsLightVisible(*node, data.params.cullingMask) || !(outside < r))
            continue;
        Rectf rects[2];
        ComputeLightScissorRects(data.camera, *node, rects);
        SetupLocalActiveLight(data.params, data.camera, *node, Vector4f(centre.x, centre.y, centre.z, r), rects, data.camera.stereo, true,
                              AddActiveLight(out), 1.0f);
        ++counter;
        // Only lights that passed culling count towards the limit, so hidden ones don't use it up.
        if (++added == maxLights)
            break;
    }
}

void LightsModule::ReturnNodes() { lightsmodule_detail::MoveAll(activeNodes, freeNodes); }

// Nodes are released, not deleted, since a render may still hold one.
void LightsModule::ReleaseNodes()
{
    ReleaseTemplate();
    for (dynamic_array<ParticleLightNode*>* list : { &activeNodes, &freeNodes })
    {
        for (ParticleLightNode* node : *list)
            node->Release();
        list->clear();
    }
}

void LightsModule::Reseed(const ParticleSystemSettings& settings)
{
    random.Seed(settings.randomSeed);
    // The carried remainder is cleared with the seed, so even distribution also repeats from the
    // same start.
    ratioAccumulator = 0.0f;
}
float LightsModule::GetLightRange() const { return templateLightData != nullptr ? templateLightData->GetCullingRange() : 1.0f; }

// ---- Animatable properties -------------------------------------------------------------------

namespace lightsmodule_bindings
{
// The position in this table is the property index; GetField's cases must follow the same order.
const char* const kNames[] = {
    "LightsModule.enabled",
    "LightsModule.ratio",
    "LightsModule.randomDistribution",
    "LightsModule.useParticleColor",
    "LightsModule.sizeAffectsRange",
    "LightsModule.alphaAffectsIntensity",
    "LightsModule.rangeCurve.scalar",
    "LightsModule.intensityCurve.scalar",
};
} // namespace lightsmodule_bindings

int32_t LightsModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof lightsmodule_bindings::kNames / sizeof lightsmodule_bindings::kNames[0]); }

// The index must be from 0 to GetPropertyCount() - 1, as it isn't checked here.
core::string LightsModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(lightsmodule_bindings::kNames[index]); }

ParticlePropertyField LightsModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->lights.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->lights.ratio, kParticlePropertyFloat);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->lights.randomDistribution, kParticlePropertyBool);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->lights.useParticleColor, kParticlePropertyBool);
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->lights.sizeAffectsRange, kParticlePropertyBool);
        case 5:
            return ORVEX_PARTICLE_FIELD(m, m->lights.alphaAffectsIntensity, kParticlePropertyBool);
        case 6:
            // The whole curve is handed over; the field kind marks its scalar as the animated
            // value.
            return ORVEX_PARTICLE_FIELD(m, m->lights.rangeCurve, kParticlePropertyCurveScalar);
        case 7:
            return ORVEX_PARTICLE_FIELD(m, m->lights.intensityCurve, kParticlePropertyCurveScalar);
        default:
            // An unknown index gives a field with a null pointer.
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
