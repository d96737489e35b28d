/*
 * Carries a curve from its name to a renderer weight in two steps: GenerateBinding hashes the
 * channel name behind the prefix, and BindValue trades that hash for a channel index in the
 * target's mesh. From then on the float getter and setter work by index and look up no names. Two
 * more methods convert between curve names and serialized property paths. A single shared binding
 * object is made and registered by InitializeBlendShapeBinding, and unregistered and deleted by
 * CleanupBlendShapeBinding.
 */
#include "Runtime/Meshes/Renderers/BlendShapeAnimationBinding.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <cstring>

namespace blendshapebinding_detail
{
const char kPrefix[] = "blendShape.";
// sizeof counts the terminating zero, hence the minus one: 12 - 1 = 11 characters to compare and
// skip.
const size_t kPrefixLength = sizeof(kPrefix) - 1;
const char kPathPrefix[] = "m_BlendShapeWeights.Array.data[";
const size_t kPathPrefixLength = sizeof(kPathPrefix) - 1;

// Owned here; null means that no binding exists, so the next initialisation makes one.
BlendshapePropertyBinding* s_Binding = nullptr;

SkinnedMeshRenderer* RendererOf(const BoundCurve& bound)
{
    // Null for a missing target or another type of object: reads then give 0 and writes do
    // nothing.
    return dynamic_cast<SkinnedMeshRenderer*>(bound.targetObject);
}
} // namespace blendshapebinding_detail

uint32_t BlendShapeNameHash(const char* name, size_t length)
{
    return CRC32End(CRC32Update(CRC32Begin(), name, length));
}

float BlendshapePropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    const SkinnedMeshRenderer* r = blendshapebinding_detail::RendererOf(bound);
    // By now the attribute is the channel index stored by BindValue, no longer the name's hash.
    return r != nullptr ? r->GetBlendShapeWeight(bound.attribute) : 0.0f;
}

void BlendshapePropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    if (SkinnedMeshRenderer* r = blendshapebinding_detail::RendererOf(bound))
        r->SetBlendShapeWeight(bound.attribute, value);
}

bool BlendshapePropertyBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const
{
    using namespace blendshapebinding_detail;
    // The comparison is case-sensitive. A name that is just the prefix passes and hashes zero
    // characters, the key of a channel with an empty name.
    if (isPPtrCurve || attribute.size() < kPrefixLength || std::strncmp(attribute.c_str(), kPrefix, kPrefixLength) != 0)
        return false;
    out.attribute = BlendShapeNameHash(attribute.c_str() + kPrefixLength, attribute.size() - kPrefixLength);
    return true;
}

const RuntimeTypeInfo* BlendshapePropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const
{
    const SkinnedMeshRenderer* r = dynamic_cast<const SkinnedMeshRenderer*>(&target);
    const Mesh* mesh = r != nullptr ? r->GetCachedMesh() : nullptr;
    if (mesh == nullptr)
        return nullptr;
    const dynamic_array<MeshBlendShapeChannel>& channels = mesh->GetBlendShapeData().channels;
    // Keys, not names: the first channel with the key wins.
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].nameHash == binding.attribute)
        {
            // The hash is not looked up again later, so this index relies on the channel order the
            // mesh has now.
            out.attribute = static_cast<uint32_t>(i);
            return &BuiltinTypes::Float;
        }
    return nullptr;
}

core::string BlendshapePropertyBinding::SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const
{
    using namespace blendshapebinding_detail;
    if (path == nullptr || std::strncmp(path, kPathPrefix, kPathPrefixLength) != 0)
        return core::string();
    // A signed decimal up to the first character that is not a digit.
    const char* p = path + kPathPrefixLength;
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;
    int64_t index = 0;
    // Stopping once the value exceeds 0x7FFFFFFF keeps the 64-bit sum from overflowing:
    // 99999999999 is left at 9999999999, still past any real channel count.
    for (; *p >= '0' && *p <= '9' && index <= 0x7FFFFFFF; ++p)
        index = index * 10 + (*p - '0');
    if (negative)
        index = -index;
    const SkinnedMeshRenderer* r = dynamic_cast<const SkinnedMeshRenderer*>(&target);
    const Mesh* mesh = r != nullptr ? r->GetCachedMesh() : nullptr;
    if (mesh == nullptr)
        return core::string();
    const dynamic_array<MeshBlendShapeChannel>& channels = mesh->GetBlendShapeData().channels;
    // Compared as signed, so a negative index gets through and yields the bare prefix: data[-1]
    // becomes "blendShape.".
    if (index >= static_cast<int64_t>(channels.size()))
        return core::string();
    core::string out(kPrefix);
    if (index >= 0)
        out += channels[static_cast<size_t>(index)].name;
    return out;
}

core::string BlendshapePropertyBinding::CurveAttributeToSerializedPropertyPath(const BoundCurve& bound) const
{
    return FormatString("%s%u]", blendshapebinding_detail::kPathPrefix, bound.attribute);
}

void InitializeBlendShapeBinding()
{
    using namespace blendshapebinding_detail;
    VudaravAnimation* animation = GetVudaravAnimation();
    if (animation == nullptr)
        return;
    // A repeated call registers the existing object again instead of making a second one.
    if (s_Binding == nullptr)
        s_Binding = ORVEX_NEW(BlendshapePropertyBinding, kMemAnimation)();
    animation->RegisterCustomBinding(SkinnedMeshRenderer::GetTypeStatic(), BlendshapePropertyBinding::kBindingType, s_Binding);
}

void CleanupBlendShapeBinding()
{
    using namespace blendshapebinding_detail;
    RemoveAnimationBindingRegistration(&InitializeBlendShapeBinding);
    if (s_Binding == nullptr)
        return;
    // Unregistered before the delete, so that the module is not left holding a pointer to a freed
    // binding.
    if (VudaravAnimation* animation = GetVudaravAnimation())
        animation->UnregisterCustomBinding(BlendshapePropertyBinding::kBindingType);
    ORVEX_DELETE(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}
