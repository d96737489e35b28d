/*
 * Implements the value conversions, stored forms and ownership rules that procedural materials and
 * their generation jobs rely on. The numeric helpers guard the kit's unsigned types and the
 * integer range, while the Transfer templates read and write inputs and put what was read in
 * order. Copying a ProceduralMaterialData makes a job's snapshot: the linked graph and the package
 * are shared by reference count, and image slots come without their pixel buffers. Those
 * references change through the two setters, which pair each Retain with a later Release.
 */
#include "Runtime/ProceduralMaterials/SubstanceTypes.h"

#include "Platform/SubstanceKit/SubstanceKitFormat.h"
#include "Runtime/Images/Image.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>

// The kit's own table of value types: the engine's internal types are the kit's input types.
int32_t SubstanceValueComponents(int32_t internalType)
{
    // The negative test must come before the cast, which would turn -1 into 4294967295.
    return internalType < 0 ? 0 : int32_t(substancekit::InputComponents(uint32_t(internalType)));
}

bool IsSubstanceIntegerType(int32_t internalType)
{
    return internalType >= 0 && substancekit::IsIntegerInputType(uint32_t(internalType));
}

bool IsLinkableConstantName(const core::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

int32_t TruncateSubstanceScalar(float value)
{
    // NaN and both infinities give 0, so an infinite value does not saturate as a large finite one
    // does.
    if (!std::isfinite(value))
        return 0;
    // 2147483520 is 2^31 - 128, the largest float below 2^31. The range tests come before the cast
    // because converting an out-of-range float to int32_t is undefined; in range, -2.9 becomes -2.
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

int32_t TargetFormatOfOutputFormat(int32_t format)
{
    switch (format)
    {
    case 0: return 33; // PVRTC RGBA 4 bpp
    case 2: return 32; // PVRTC RGB 4 bpp
    default: return 4; // RGBA32 ("RAW")
    }
}

// ---- Stored forms of the value types

template<class TransferFunction>
void SubstanceValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
}

template<class TransferFunction>
void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
}

template<class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(label, "label");
    transfer.Transfer(group, "group");
    transfer.Transfer(visibleIf, "visibleIf");
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    // The ids are plain integers and not object references, so the remapping pass leaves the array
    // out at compile time.
    if constexpr (!std::is_same_v<TransferFunction, transfer::RemapPPtr>)
    {
        transfer.TransferSTLStyleArray(alteredTexturesUID, "alteredTexturesUID", "set");
        if (transfer.IsReading())
        {
            // A set: stored data out of order or with repeats reads as the set it means.
            std::sort(alteredTexturesUID.begin(), alteredTexturesUID.end());
            // std::unique drops only neighbouring repeats, hence the sort before it: 30, 10, 10
            // becomes 10, 10, 30 and then 10, 30. AltersTexture and AddAlteredTexture use binary
            // searches that need this order.
            alteredTexturesUID.erase(std::unique(alteredTexturesUID.begin(), alteredTexturesUID.end()), alteredTexturesUID.end());
        }
    }
    transfer.Transfer(enumValues, "enumValues");
    if (transfer.IsReading())
    {
        // Every input is pushed on the first generation; hints are decided anew.
        flags = (flags & ~uint32_t(InputHinted)) | InputDirty;
        linkedIdentifier = internalIdentifier;
    }
}

// The template bodies live in this source file, so a transfer type missing from this list would
// fail at link time for callers elsewhere.
#define ORVEX_SUBSTANCE_VALUE_TRANSFERS(Type)                              \
    template void Type::Transfer(transfer::SafeRead&);                     \
    template void Type::Transfer(transfer::StreamedRead&);                 \
    template void Type::Transfer(transfer::StreamedReadSwapped&);          \
    template void Type::Transfer(transfer::StreamedWrite&);                \
    template void Type::Transfer(transfer::TypeTree&);                     \
    template void Type::Transfer(transfer::RemapPPtr&);
ORVEX_SUBSTANCE_VALUE_TRANSFERS(SubstanceValue)
ORVEX_SUBSTANCE_VALUE_TRANSFERS(SubstanceEnumItem)
ORVEX_SUBSTANCE_VALUE_TRANSFERS(SubstanceInput)
#undef ORVEX_SUBSTANCE_VALUE_TRANSFERS

bool SubstanceInput::AltersTexture(uint32_t uid) const
{
    return std::binary_search(alteredTexturesUID.begin(), alteredTexturesUID.end(), uid);
}

void SubstanceInput::AddAlteredTexture(uint32_t uid)
{
    // Finds the first id not below uid, which is both where a repeat would sit and where a new id
    // belongs: adding 20 to 10, 30 inserts it before 30, and adding 10 changes nothing.
    auto at = std::lower_bound(alteredTexturesUID.begin(), alteredTexturesUID.end(), uid);
    if (at == alteredTexturesUID.end() || *at != uid)
        alteredTexturesUID.insert(at, uid);
}

// ---- Texture-input slots

void SubstanceTextureInput::FreeBuffers()
{
    if (converted != nullptr)
        ORVEX_DELETE(converted, kMemSubstance);
    converted = nullptr;
    if (extra != nullptr)
        FreeMemory(extra, kMemSubstance);
    extra = nullptr;
}

void SubstanceTextureInput::CopyFrom(const SubstanceTextureInput& other)
{
    // The assignment operator filters out self-copies, which would lose the slot's own buffers
    // here. In the copy constructor both pointers are still null, so nothing is freed.
    FreeBuffers();
    textureID = other.textureID;
    kitImage = other.kitImage;
    // The pixels the record names belong to the other slot: this one has none until the kit's
    // next request makes them.
    kitImage.pixels = nullptr;
    lastWidth = other.lastWidth;
    lastHeight = other.lastHeight;
    lastFormat = other.lastFormat;
}

// ---- Generation snapshots

ProceduralMaterialData& ProceduralMaterialData::operator=(const ProceduralMaterialData& other)
{
    if (this == &other)
        return *this;
    SetLinkedSubstance(other.m_LinkedSubstance);
    SetPackageData(other.m_PackageData);
    materialID = other.materialID;
    m_PrototypeName = other.m_PrototypeName;
    m_Flags = other.m_Flags;
    m_Inputs = other.m_Inputs;
    textureInputs = other.textureInputs;
    outputs = other.outputs;
    m_Hash = other.m_Hash;
    m_LoadingBehavior = other.m_LoadingBehavior;
    return *this;
}

ProceduralMaterialData::~ProceduralMaterialData()
{
    SetLinkedSubstance(nullptr);
    SetPackageData(nullptr);
}

void ProceduralMaterialData::SetLinkedSubstance(LinkedSubstance* linked)
{
    if (linked == m_LinkedSubstance)
        return;
    // Retaining the new object before releasing the old one keeps it alive even if the old one
    // held its last other reference.
    if (linked != nullptr)
        linked->Retain();
    if (m_LinkedSubstance != nullptr)
        m_LinkedSubstance->Release();
    m_LinkedSubstance = linked;
}

void ProceduralMaterialData::SetPackageData(SubstanceArchiveData* data)
{
    if (data == m_PackageData)
        return;
    if (data != nullptr)
        data->Retain();
    if (m_PackageData != nullptr)
        m_PackageData->Release();
    m_PackageData = data;
}

SubstanceHandle* ProceduralMaterialData::GetKitHandle() const
{
    // No reference is taken for the caller. Null means that nothing is linked or that the linked
    // record has no handle.
    return m_LinkedSubstance != nullptr ? m_LinkedSubstance->kitHandle : nullptr;
}
