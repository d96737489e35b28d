// The records procedural materials share: the material's flags and loading behaviours, an input
// of the graph with its value and stored form, the per-texture output descriptor, the image-input
// slot, the kit's texture result and the generation snapshot (ProceduralMaterialData) a material
// hands to the generation thread. Plain data; a snapshot belongs to one thread at a time.
#pragma once

#include "Platform/SubstanceKit/SubstanceKit.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/Hash128.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

class Image;
class Texture2D;
class SubstanceArchiveData;
struct LinkedSubstance;

// ---- Material flags (m_Flags)
enum ProceduralMaterialFlag : uint32_t
{
    FlagLegacyGenerateAtLoad = 0x1,
    FlagAnimated = 0x4,
    FlagClonePending = 0x8,
    FlagConstantsLinked = 0x20,
    FlagGenerateRequested = 0x40,
    FlagSharePackageLink = 0x80,
    FlagBroken = 0x800,
    FlagReadable = 0x1000,
    FlagCacheWritten = 0x10000,
    FlagCacheStale = 0x20000,
    FlagFrozen = 0x40000,
    FlagRegenerateAll = 0x80000,
};

// ---- Loading behaviours (m_LoadingBehavior)
enum ProceduralLoadingBehavior : int32_t
{
    OnDemand = 0,
    AtLoad = 1,
    BakeAndRetain = 2,
    BakeAndDiscard = 3,
    AtLoadCached = 4,
    OnDemandCached = 5,
};

// ---- Input flags (SubstanceInput::flags)
enum SubstanceInputFlag : uint32_t
{
    InputNoHint = 0x1,
    InputChanged = 0x2,
    InputHinted = 0x4,
    InputDirty = 0x8,
    InputClamped = 0x10,
};

// Editing kinds of SubstanceInput::type the material treats apart.
constexpr int32_t kSubstanceInputEnumeration = 7;
constexpr int32_t kSubstanceInputTextureKind = 8;
// internalIndex of an input the current kit handle does not have.
constexpr uint32_t kNoInternalIndex = 0xFFFFFFFFu;

// "$outputsize" and "$randomseed", the inputs a material may link as constants.
bool IsLinkableConstantName(const core::string& name);
// A scalar as the kit takes an integer component: truncated toward zero, within int32.
int32_t TruncateSubstanceScalar(float value);

// Components of an internal type's value (0 for images and the unsupported types 6 and 7).
int32_t SubstanceValueComponents(int32_t internalType);
bool IsSubstanceIntegerType(int32_t internalType);

struct SubstanceValue
{
    float scalar[4] = { 0, 0, 0, 0 };
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    core::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SubstanceInput
{
    core::string name, label, group, visibleIf;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    dynamic_array<core::string> componentLabels = dynamic_array<core::string>(kMemSubstance);
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    float step = 0.0f;
    uint32_t flags = InputDirty;
    dynamic_array<uint32_t> alteredTexturesUID = dynamic_array<uint32_t>(kMemSubstance); // a set: ascending, no repeats
    dynamic_array<SubstanceEnumItem> enumValues = dynamic_array<SubstanceEnumItem>(kMemSubstance);
    // Run time: the identifier the input carries in the linked graph.
    uint32_t linkedIdentifier = 0;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool AltersTexture(uint32_t uid) const;
    void AddAlteredTexture(uint32_t uid);
};

// The size, mip count and format of texture pixels; serialized as "TextureParameters".
struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 64; // no format

    static const char* GetTypeString() { return "TextureParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// Descriptor flags.
enum SubstanceOutputFlag : uint32_t
{
    kOutputHasDeviceTexture = 0x2,
    kOutputRebindMaterial = 0x4,
    kOutputReserved = 0x8,
};

// Upload states of an output's device texture.
enum SubstanceUploadState : int32_t
{
    kUploadNothing = 0,
    kUploadPlaceholder = 1,
    kUploadBaked = 3,
    kUploadGenerated = 4,
};

// What the generation side needs to know of one procedural texture.
struct SubstanceTextureOutput
{
    int32_t textureID = 0;
    int32_t type = 0; // "Type": the usage type in the graph
    uint32_t flags = 0;
    int32_t alphaSource = 0;
    uint32_t preLinkUID = 0;
    int32_t targetFormat = 0;
    int32_t format = 0; // "Format" 0-3
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;
    uint64_t substanceTextureUID = 0; // graph UID above, linked UID below
    uint64_t alphaSourceUID = 0;
    int32_t uploadState = kUploadNothing;
    bool contentMark = false;
    int32_t usageMode = 0;

    uint32_t GraphUID() const { return uint32_t(substanceTextureUID >> 32); }
    uint32_t LinkedUID() const { return uint32_t(substanceTextureUID); }
    void SetLinkedUID(uint32_t uid) { substanceTextureUID = (substanceTextureUID & 0xFFFFFFFF00000000ull) | uid; }
    uint32_t AlphaGraphUID() const { return uint32_t(alphaSourceUID >> 32); }
    uint32_t AlphaLinkedUID() const { return uint32_t(alphaSourceUID); }
    void SetAlphaLinkedUID(uint32_t uid) { alphaSourceUID = (alphaSourceUID & 0xFFFFFFFF00000000ull) | uid; }
};

// The target texture format of a "Format": 0 and 2 the 4 bpp PVRTC formats, 1 and 3 RGBA32.
int32_t TargetFormatOfOutputFormat(int32_t format);

// One image input of a material. The kit reads `kitImage`; its pixels live in `converted` or
// `extra`, which a copy never takes.
struct SubstanceTextureInput
{
    int32_t textureID = 0;
    SubstanceImageRecord kitImage = {};
    int32_t lastWidth = 0, lastHeight = 0;
    uint8_t lastFormat = 0;
    Image* converted = nullptr;
    uint8_t* extra = nullptr;

    SubstanceTextureInput() = default;
    SubstanceTextureInput(const SubstanceTextureInput& other) { CopyFrom(other); }
    SubstanceTextureInput& operator=(const SubstanceTextureInput& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }
    ~SubstanceTextureInput() { FreeBuffers(); }
    void FreeBuffers();

private:
    void CopyFrom(const SubstanceTextureInput& other);
};

// The generation state of a material: what every job gets a copy of.
class ProceduralMaterialData
{
public:
    ProceduralMaterialData() = default;
    ProceduralMaterialData(const ProceduralMaterialData& other) { *this = other; }
    ProceduralMaterialData& operator=(const ProceduralMaterialData& other);
    ~ProceduralMaterialData();

    void SetLinkedSubstance(LinkedSubstance* linked); // takes a reference, drops the old one
    void SetPackageData(SubstanceArchiveData* data);  // the same
    LinkedSubstance* GetLinkedSubstance() const { return m_LinkedSubstance; }
    SubstanceArchiveData* GetPackageData() const { return m_PackageData; }
    SubstanceHandle* GetKitHandle() const;

    int32_t materialID = 0;
    core::string m_PrototypeName;
    uint32_t m_Flags = 0;
    dynamic_array<SubstanceInput> m_Inputs = dynamic_array<SubstanceInput>(kMemSubstance);
    dynamic_array<SubstanceTextureInput> textureInputs = dynamic_array<SubstanceTextureInput>(kMemSubstance);
    dynamic_array<SubstanceTextureOutput> outputs = dynamic_array<SubstanceTextureOutput>(kMemSubstance);
    Hash128 m_Hash;
    int32_t m_LoadingBehavior = AtLoad;

    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    // The texture-input slot of the k-th image input, or null.
    SubstanceTextureInput* TextureInputSlot(size_t k) { return k < textureInputs.size() ? &textureInputs[k] : nullptr; }

private:
    LinkedSubstance* m_LinkedSubstance = nullptr;
    SubstanceArchiveData* m_PackageData = nullptr;
};
