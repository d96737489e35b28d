/*
 * Keeps a procedural material's inputs, outputs and flags in m_Data and passes the work of
 * generating its textures to the SubstanceSystem. Loading reads the stored fields, then
 * AwakeAfterLoad has RebuildData derive the outputs, image slots and package data from the
 * referenced objects before anything is queued. SetInput only records a value and marks what it
 * affects; Regenerate queues the work. Jobs use a copy from TakeSnapshot, and ApplySnapshot merges
 * the result back without losing values set meanwhile. The bits in m_Data.m_Flags tie these steps
 * together, so the order in which they are set and cleared matters.
 */
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Texture2D.h"

#include <cmath>
#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(ProceduralMaterial)

namespace proceduralmaterial_detail
{
// Marks the inputs whether or not they changed. Each caller in this file also sets
// FlagRegenerateAll, so the two go together when everything has to be generated again.
void MarkInputsDirty(ProceduralMaterialData& data)
{
    for (SubstanceInput& input : data.m_Inputs)
        input.flags |= InputDirty;
}

// The lower limit is tested first. A NaN fails both comparisons and comes back unchanged.
float Clamp(float v, float low, float high)
{
    return v < low ? low : v > high ? high : v;
}
} // namespace proceduralmaterial_detail

using namespace proceduralmaterial_detail;

ProceduralMaterial::ProceduralMaterial(MemLabelIdentifier label, ObjectCreationMode mode) : Material(label, mode) {}

ProceduralMaterial::~ProceduralMaterial() = default;

// Gives up what other objects hold under this instance ID: the use of a shared kit handle and the
// entry in the list of animated materials. The system may already be gone, hence the null check.
void ProceduralMaterial::CleanupBeforeDestroy()
{
    Material::CleanupBeforeDestroy();
    ReleaseLink();
    if (HasFlag(FlagAnimated))
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->RemoveAnimatedMaterial(GetInstanceID());
}

void ProceduralMaterial::AwakeAfterLoad(int32_t mode)
{
    Material::AwakeAfterLoad(mode);
    // The ID has to be in place before RebuildData and the queueing below, since the data is
    // copied into snapshots and carries its material's ID with it.
    m_Data.materialID = GetInstanceID();
    // Must run before the rest: it fills the outputs that the alpha loop searches and may set
    // FlagBroken, which keeps the material out of the queue.
    RebuildData();
    m_Data.m_Flags |= FlagRegenerateAll;
    // An alpha source named by its usage type gets its graph UID from the output of that type.
    for (SubstanceTextureOutput& output : m_Data.outputs)
    {
        // Zero means no alpha source, and a nonzero upper half means that the graph UID is already
        // known.
        if (output.alphaSource == 0 || (output.alphaSourceUID >> 32) != 0)
            continue;
        for (const SubstanceTextureOutput& source : m_Data.outputs)
            if (source.type == output.alphaSource)
            {
                // Only the upper half is replaced. If the alpha source is type 3 and the first
                // output of type 3 has graph UID 10, a UID of 0 becomes 0xA00000000. Without a
                // match the UID stays as it was.
                output.alphaSourceUID = (uint64_t(source.GraphUID()) << 32) | (output.alphaSourceUID & 0xFFFFFFFFull);
                break;
            }
    }
    SubstanceSystem* system = GetSubstanceSystem();
    const int32_t behavior = m_Data.m_LoadingBehavior;
    // The baked and on-demand behaviours do not generate on load. AtLoadCached, for one, is not in
    // this list and is queued here unless the material is broken.
    if (system != nullptr && behavior != OnDemand && behavior != BakeAndRetain && behavior != BakeAndDiscard && behavior != OnDemandCached &&
        !HasFlag(FlagBroken))
        system->QueueSubstance(*this, false);
    if (system != nullptr && HasFlag(FlagAnimated))
        system->AddAnimatedMaterial(GetInstanceID());
}

// Derives the working data from the referenced textures and package, and can be called again
// whenever those change. A reference that is missing where it is needed sets FlagBroken and ends
// the pass early, which makes SetInput ignore values and keeps AwakeAfterLoad from queueing.
// Nothing here clears that flag.
void ProceduralMaterial::RebuildData()
{
    if (m_Textures.empty())
    {
        m_Data.m_Flags |= FlagBroken;
        return;
    }
    // The pointer is null when the reference does not resolve; the dead reference is then reset as
    // well.
    if (SubstanceArchive* package = m_SubstancePackage)
        m_Data.SetPackageData(package->GetData());
    else
    {
        m_SubstancePackage = PPtr<SubstanceArchive>();
        // BakeAndDiscard can do without its package, as it lives on its baked textures, so only
        // the other behaviours count as broken here.
        if (m_Data.m_LoadingBehavior != BakeAndDiscard)
        {
            m_Data.m_Flags |= FlagBroken;
            return;
        }
        m_Data.SetPackageData(nullptr);
    }
    // k counts image inputs only, so slot k belongs to the k-th image input and not to input k.
    // With inputs float, image, float, image the slots are 0 and 1. SetInput counts the same way
    // and must stay in step.
    size_t k = 0;
    for (SubstanceInput& input : m_Data.m_Inputs)
    {
        if (input.internalType != kSubstanceInputImage)
            continue;
        Texture2D* texture = input.value.texture;
        if (texture == nullptr)
            input.value.texture = PPtr<Texture2D>();
        // The list only grows, so existing slots are reused and nothing but their texture ID is
        // touched.
        if (k >= m_Data.textureInputs.size())
            m_Data.textureInputs.push_back(SubstanceTextureInput());
        m_Data.textureInputs[k].textureID = texture != nullptr ? texture->GetInstanceID() : 0;
        ++k;
    }
    // outputs and m_Textures run in parallel: index i means the same texture in both.
    m_Data.outputs.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i];
        if (texture == nullptr)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            m_Data.outputs[i] = SubstanceTextureOutput();
            m_Data.m_Flags |= FlagBroken;
            return;
        }
        SubstanceTextureOutput& output = m_Data.outputs[i];
        // The whole descriptor is copied over the output, so the usage mode and the content mark
        // have to be set after it.
        output = texture->GetDescriptor();
        output.usageMode = texture->GetUsageMode();
        output.contentMark = texture->HasContent() && texture->GetTextureParameters().width != 0;
        // The texture is claimed only when its owner is unset or gone. A clone shares its source's
        // textures at first, and this check leaves them with the source.
        if (PPtr<ProceduralMaterial>(texture->GetOwningMaterial()).IsNull() || !PPtr<ProceduralMaterial>(texture->GetOwningMaterial()).IsValid())
            texture->SetOwningMaterial(GetInstanceID());
    }
}

// Searches all names before any label, so an input named "x" is found even if an earlier one has
// the label "x". The pointer leads into m_Inputs and must not be kept across a change to that
// array.
SubstanceInput* ProceduralMaterial::FindInput(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (SubstanceInput& input : m_Data.m_Inputs)
        if (input.name == name)
            return &input;
    for (SubstanceInput& input : m_Data.m_Inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

// Finds the input, fits the value to its type and limits, stores it and marks the change. An
// unknown name or a broken material is ignored without a message. Nothing is generated until
// Regenerate is called.
void ProceduralMaterial::SetInput(const char* name, const float value[4], int32_t textureID)
{
    if (IsWorldPlaying() && m_Data.m_LoadingBehavior == BakeAndDiscard)
    {
        WarningStringObject(FormatString("ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.", GetName()).c_str(), GetInstanceID());
        return;
    }
    SubstanceInput* input = FindInput(name);
    if (input == nullptr || HasFlag(FlagBroken))
        return;
    // Four floats are read whatever the input's type, so the caller must pass four even for a
    // single scalar.
    float scalars[4] = { value[0], value[1], value[2], value[3] };
    const int32_t components = SubstanceValueComponents(input->internalType);
    const bool integer = IsSubstanceIntegerType(input->internalType);
    if (input->type == kSubstanceInputEnumeration && !input->enumValues.empty())
    {
        bool listed = false;
        for (const SubstanceEnumItem& item : input->enumValues)
            listed = listed || float(item.value) == std::trunc(scalars[0]);
        // A value that is not listed falls back to the first entry: with 1 and 4 listed, 2 becomes
        // 1.
        if (!listed)
            scalars[0] = float(input->enumValues[0].value);
    }
    else
    {
        const bool clamped = (input->flags & InputClamped) != 0;
        for (int32_t c = 0; c < components; ++c)
        {
            if (integer)
            {
                // A value of 2.6 becomes 3. The limits are truncated too so that the result stays
                // whole: with a maximum of 2.9 that 3 is then cut to 2.
                scalars[c] = std::trunc(scalars[c] + 0.5f);
                if (clamped)
                    scalars[c] = Clamp(scalars[c], std::trunc(input->minimum), std::trunc(input->maximum));
            }
            else if (clamped)
                scalars[c] = Clamp(scalars[c], input->minimum, input->maximum);
        }
    }
    bool changed;
    if (input->type == kSubstanceInputTextureKind)
    {
        // A texture counts as changed even when the same ID is set again.
        input->value.texture = PPtr<Texture2D>(textureID);
        changed = true;
        // The slot of an image input follows its texture, which the next pass reads.
        if (input->internalType == kSubstanceInputImage)
        {
            size_t k = 0;
            for (const SubstanceInput& other : m_Data.m_Inputs)
            {
                if (&other == input)
                    break;
                if (other.internalType == kSubstanceInputImage)
                    ++k;
            }
            // The slot can be absent if RebuildData has not created it yet; the ID is then taken
            // from the input on the next rebuild.
            if (SubstanceTextureInput* slot = m_Data.TextureInputSlot(k))
                slot->textureID = textureID;
        }
    }
    else
    {
        // Compares bytes, and only those of the components in use, so 0.0 and -0.0 count as
        // different while leftovers in unused components do not matter.
        changed = std::memcmp(input->value.scalar, scalars, sizeof(float) * size_t(components)) != 0;
        if (changed)
            std::memcpy(input->value.scalar, scalars, sizeof(float) * size_t(components));
    }
    if (changed)
    {
        input->flags |= InputChanged;
        // A changed value means the cached result no longer fits, so these two behaviours
        // regenerate everything. The others mark just this input as changed.
        if (m_Data.m_LoadingBehavior == AtLoadCached || m_Data.m_LoadingBehavior == OnDemandCached)
        {
            m_Data.m_Flags |= FlagCacheStale | FlagRegenerateAll;
            MarkInputsDirty(m_Data);
        }
    }
    if (HasFlag(FlagConstantsLinked) && IsLinkableConstantName(input->name))
    {
        // Linked as constants these inputs cannot change: the next generation links anew with
        // them left free.
        m_Data.m_Flags &= ~uint32_t(FlagConstantsLinked);
        // ReleaseLink also drops the package data, so it has to be set again afterwards or the
        // next link would have nothing to work from.
        ReleaseLink();
        if (SubstanceArchive* package = m_SubstancePackage)
            m_Data.SetPackageData(package->GetData());
    }
}

// A clone's first call swaps the shared textures for its own and requests a link instead of
// queueing directly. Later calls take the ordinary path, because CloneTextures clears the pending
// flag.
void ProceduralMaterial::Regenerate()
{
    if (HasFlag(FlagClonePending))
    {
        CloneTextures(true);
        return;
    }
    if (IsWorldPlaying() && m_Data.m_LoadingBehavior == BakeAndDiscard)
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueSubstance(*this, false);
}

void ProceduralMaterial::UpdateAnimation(float now)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    // The rate is in milliseconds and the times in seconds: at 500, after an update at 2.0, the
    // next one comes once now exceeds 2.5. A time earlier than the last one, as after a clock
    // restart, updates at once.
    if (!(now < m_LastAnimationTime || now > m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f))
        return;
    m_LastAnimationTime = now;
    const float value[4] = { now, 0.0f, 0.0f, 0.0f };
    SetInput("$time", value, 0);
    Regenerate();
}

// Makes a light copy that still shares the source's textures; they are duplicated only at the
// first Regenerate. Returns null if the object cannot be made.
ProceduralMaterial* ProceduralMaterial::Clone(ProceduralMaterial& source)
{
    ProceduralMaterial* clone = Object::Produce<ProceduralMaterial>(0, kMemBaseObject);
    if (clone == nullptr)
        return nullptr;
    clone->ResetToDefaults();
    // Awakening comes before the fields are copied. Without textures RebuildData marks the clone
    // as broken, and the later assignment to m_Flags replaces that mark.
    clone->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    clone->m_SubstancePackage = source.m_SubstancePackage;
    clone->m_Data.m_PrototypeName = source.m_Data.m_PrototypeName;
    clone->m_Width = source.m_Width;
    clone->m_Height = source.m_Height;
    clone->m_GenerateMipmaps = source.m_GenerateMipmaps;
    clone->m_Textures = source.m_Textures;
    clone->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    clone->m_Data.m_Inputs = source.m_Data.m_Inputs;
    clone->m_Data.m_LoadingBehavior = source.m_Data.m_LoadingBehavior;
    clone->m_Data.m_Hash = source.m_Data.m_Hash;
    // The clone is not yet linked itself, so it must not claim linked constants. FlagClonePending
    // is what makes Regenerate call CloneTextures.
    clone->m_Data.m_Flags = (source.m_Data.m_Flags & ~uint32_t(FlagConstantsLinked)) | FlagClonePending | FlagSharePackageLink;
    clone->m_Data.SetPackageData(source.m_Data.GetPackageData());
    // For a frozen source the package data taken over above stays as it is, instead of being
    // looked up again through m_SubstancePackage.
    if (!source.HasFlag(FlagFrozen))
        clone->RebuildData();
    return clone;
}

// Gives the material textures of its own in place of shared ones. An entry that is null or cannot
// be cloned keeps its old reference.
void ProceduralMaterial::CloneTextures(bool rename)
{
    // Cleared before the early return too, so a BakeAndDiscard clone in a playing world goes on
    // sharing its textures and does not try again.
    m_Data.m_Flags &= ~uint32_t(FlagClonePending);
    if (IsWorldPlaying() && m_Data.m_LoadingBehavior == BakeAndDiscard)
        return;
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* current = entry;
        if (current == nullptr)
            continue;
        ProceduralTexture* clone = ProceduralTexture::CloneProceduralTexture(*current, this);
        if (clone == nullptr)
            continue;
        entry = PPtr<ProceduralTexture>(clone);
        if (rename)
        {
            core::string name(current->GetName());
            name += " (Clone)";
            clone->SetName(name.c_str());
        }
    }
    MarkInputsDirty(m_Data);
    m_Data.m_Flags |= FlagRegenerateAll;
    // Comes after the entries are replaced, so that the outputs describe the new textures and not
    // the shared ones.
    RebuildData();
    // On-demand behaviours would otherwise wait for a request; the new textures need one to get
    // any content.
    if (m_Data.m_LoadingBehavior == OnDemand || m_Data.m_LoadingBehavior == OnDemandCached)
        m_Data.m_Flags |= FlagGenerateRequested;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->RequestLink(*this);
}

// Detaches the material from its linked kit handle and leaves it without package data. A caller
// that wants to go on using the material must set the package data again.
void ProceduralMaterial::ReleaseLink()
{
    // The material can outlive the system it was linked by, so that system is checked before use.
    // The handle counts its users by instance ID, and this one must be taken off before the link
    // is forgotten.
    if (LinkedSubstance* linked = m_Data.GetLinkedSubstance())
        if (SubstanceSystem::IsLive(linked->system) && linked->kitHandle != nullptr)
            linked->system->RemoveHandleUser(linked->kitHandle, GetInstanceID());
    m_Data.SetLinkedSubstance(nullptr);
    m_Data.SetPackageData(nullptr);
    MarkInputsDirty(m_Data);
    m_Data.m_Flags |= FlagRegenerateAll;
}

// The caller owns the result and frees it with ORVEX_DELETE under the same label, kMemSubstance.
ProceduralMaterialData* ProceduralMaterial::TakeSnapshot()
{
    ProceduralMaterialData* snapshot = ORVEX_NEW(ProceduralMaterialData, kMemSubstance)();
    TakeSnapshotInto(*snapshot);
    return snapshot;
}

void ProceduralMaterial::TakeSnapshotInto(ProceduralMaterialData& snapshot)
{
    snapshot = m_Data;
    // Marks every output whose texture still exists, in the copy alone. ApplySnapshot therefore
    // works out the mark anew instead of trusting this one.
    for (SubstanceTextureOutput& output : snapshot.outputs)
        if (PPtr<ProceduralTexture>(output.textureID).IsValid())
            output.contentMark = true;
}

void ProceduralMaterial::ApplySnapshot(const ProceduralMaterialData& snapshot)
{
    // Values set while the job ran stay: the snapshot brings its flags, the material its values.
    dynamic_array<SubstanceValue> kept(kMemTempAlloc);
    // Values are kept by position, so this relies on the inputs having the same order in the
    // material and the snapshot. The loop below stops at the shorter of the two.
    for (const SubstanceInput& input : m_Data.m_Inputs)
        kept.push_back(input.value);
    m_Data = snapshot;
    for (size_t i = 0; i < m_Data.m_Inputs.size() && i < kept.size(); ++i)
        m_Data.m_Inputs[i].value = kept[i];
    for (SubstanceTextureOutput& output : m_Data.outputs)
    {
        ProceduralTexture* texture = PPtr<ProceduralTexture>(output.textureID);
        if (texture == nullptr)
            continue;
        SubstanceTextureOutput& own = texture->GetDescriptor();
        // The upload state and the flags belong to the texture and may have moved on since the
        // snapshot, so they are saved across the copy of the descriptor.
        const int32_t uploadState = own.uploadState;
        const uint32_t flags = own.flags;
        own = output;
        own.uploadState = uploadState;
        own.flags = flags;
        const bool content = texture->HasContent() && texture->GetTextureParameters().width != 0;
        own.contentMark = content;
        output.contentMark = content;
    }
}

void ProceduralMaterial::CheckNotFrozen(const char* operation) const
{
    if (HasFlag(FlagFrozen))
        RaiseInvalidOperationException("ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be used anymore.", GetName(),
                                       operation);
}

// Frees generated and baked textures, makes them again, or does both, for all procedural
// materials. The flags act separately: unload alone leaves the textures empty, reload alone
// regenerates over what is there.
void ProceduralMaterial::ReloadAllProceduralMaterials(bool unload, bool reload)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(ProceduralMaterial::GetTypeStatic(), materials, true);
    if (materials.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    // Running jobs must finish first, or they could deliver into textures that are being released
    // below.
    if (system != nullptr)
        system->WaitForAll();
    for (Object* object : materials)
    {
        ProceduralMaterial& material = *static_cast<ProceduralMaterial*>(object);
        bool cancelled = false;
        if (unload)
            for (const PPtr<ProceduralTexture>& entry : material.m_Textures)
            {
                ProceduralTexture* texture = entry;
                if (texture == nullptr)
                    continue;
                const int32_t state = texture->GetUploadState();
                // Only a texture in one of these two finished states is released. One in any other
                // state cancels the reload of its material, though its other textures are still
                // unloaded.
                if (state == kUploadBaked || state == kUploadGenerated)
                {
                    texture->GetDescriptor().contentMark = false;
                    texture->SetHasContent(false);
                    texture->ReleaseGpuTexture();
                }
                else
                    cancelled = true;
            }
        if (!reload || cancelled)
            continue;
        // BakeAndDiscard cannot regenerate in a playing world, so its textures are uploaded again
        // from what they hold.
        if (material.m_Data.m_LoadingBehavior == BakeAndDiscard)
        {
            for (const PPtr<ProceduralTexture>& entry : material.m_Textures)
                if (ProceduralTexture* texture = entry)
                    texture->UploadGpuTexture();
            continue;
        }
        MarkInputsDirty(material.m_Data);
        material.m_Data.m_Flags |= FlagRegenerateAll;
        material.Regenerate();
    }
    // The second wait makes the queued work complete before the call returns.
    if (system != nullptr)
        system->WaitForAll();
}

// ---- Stored form

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    // One body serves every reader and writer, and the order of the calls is the streamed layout,
    // so moving a field changes stored data. Remapping visits only what can hold references: the
    // textures, the package and the inputs with their texture values.
    constexpr bool kSafeRead = std::is_same_v<TransferFunction, transfer::SafeRead>;
    constexpr bool kRemap = std::is_same_v<TransferFunction, transfer::RemapPPtr>;
    if constexpr (!kRemap)
    {
        bool maximumSize = false;
        if constexpr (kSafeRead)
            maximumSize = transfer.StoredVersionAtMost(2);
        // Version 2 and older stored one size for both sides, so 10 reads as 10 x 10. Only the
        // name-checked reader knows the stored version; the streamed ones expect the current
        // layout.
        if (maximumSize)
        {
            int32_t size = m_Width;
            transfer.Transfer(size, "m_MaximumSize");
            m_Width = m_Height = size;
        }
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
        }
        if constexpr (kSafeRead)
            m_GenerateMipmaps = true; // older data without the field generates mipmaps
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
        // The bool takes one byte, so the padding keeps the fields after it on a four-byte
        // boundary.
        transfer.Align();
    }
    transfer.Transfer(m_Textures, "m_Textures");
    if constexpr (!kRemap)
    {
        transfer.Transfer(m_Data.m_Flags, "m_Flags");
        if (transfer.IsReading())
        {
            // Older data held the behaviour as flag 0x1; a stale cache never survives a load.
            m_Data.m_LoadingBehavior = int32_t(m_Data.m_Flags & FlagLegacyGenerateAtLoad);
            m_Data.m_Flags &= ~uint32_t(FlagLegacyGenerateAtLoad | FlagCacheStale);
        }
        else
            m_Data.m_Flags &= ~uint32_t(FlagCacheStale);
        // Has to follow the flags: a stored value replaces the one derived from flag 0x1, and when
        // a name-checked read finds no such field the derived one stands.
        transfer.Transfer(m_Data.m_LoadingBehavior, "m_LoadingBehavior");
    }
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Data.m_Inputs, "m_Inputs");
    if constexpr (!kRemap)
    {
        transfer.Transfer(m_Data.m_PrototypeName, "m_PrototypeName");
        transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
        transfer.Transfer(m_Data.m_Hash, "m_Hash");
    }
    // GetName works here because the base class has transferred the name first. On a write the
    // field has already gone out, so the stream keeps the empty string while the object takes its
    // name; the next read fills it in again.
    if (m_Data.m_PrototypeName.empty())
        m_Data.m_PrototypeName = GetName();
}

// This and the overrides below transfer the base class first. Its fields lead the stored layout,
// so the order must be the same in all of them or writers and readers would disagree.
void ProceduralMaterial::TransferSafeRead(transfer::SafeRead& t)
{
    Material::TransferSafeRead(t);
    Transfer(t);
}
void ProceduralMaterial::TransferRemapPPtr(transfer::RemapPPtr& t)
{
    Material::TransferRemapPPtr(t);
    Transfer(t);
}
void ProceduralMaterial::TransferStreamedWrite(transfer::StreamedWrite& t)
{
    Material::TransferStreamedWrite(t);
    Transfer(t);
}
void ProceduralMaterial::TransferStreamedRead(transfer::StreamedRead& t)
{
    Material::TransferStreamedRead(t);
    Transfer(t);
}
void ProceduralMaterial::TransferTypeTree(transfer::TypeTree& t)
{
    Material::TransferTypeTree(t);
    Transfer(t);
}
void ProceduralMaterial::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t)
{
    Material::TransferStreamedReadSwapped(t);
    Transfer(t);
}
