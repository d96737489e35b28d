/*
 * Implements a render texture whose content is drawn by materials and which may itself be sampled
 * by other textures of its kind. Loading registers it with a manager, the consistency check
 * schedules it there, and destruction unregisters it. Links between textures are kept on both
 * sides, in m_DependsOn and m_Dependents, and each change has to update both. Update zones are
 * held in one unit at a time, and a hidden second buffer is kept matching the texture while double
 * buffering is on.
 */
#include "Runtime/Renderers/CustomRenderTexture.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/CustomRenderTextureManager.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Material.h"

ORVEX_DEFINE_OBJECT_CLASS(CustomRenderTexture)

CustomRenderTexture::CustomRenderTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : RenderTexture(label, mode), m_ZoneBatches(label), m_UpdateZones(label), m_ZoneCenters(label), m_ZoneSizesAndRotations(label),
      m_ZonePrimitiveIDs(label)
{
}

CustomRenderTexture::~CustomRenderTexture() = default;

Material* CustomRenderTexture::GetMaterial() const { return m_Material; }
// Replaces the reference and nothing else. The stored checksum and the dependency links still
// describe the old material until RefreshDependencies runs.
void CustomRenderTexture::SetMaterial(Material* material) { m_Material = PPtr<Material>(material); }
void CustomRenderTexture::SetInitializationMaterial(Material* material) { m_InitMaterial = PPtr<Material>(material); }
Material* CustomRenderTexture::GetInitializationMaterial() const { return m_InitMaterial; }
Texture* CustomRenderTexture::GetInitializationTexture() const { return m_InitTexture; }

// The number of separate slices or faces the texture has: a 3D texture of depth 16 gives 16, a
// cube 6 and a plain 2D texture 1. For a cube array the stored depth is returned as it is, not
// multiplied by six.
int32_t CustomRenderTexture::GetElementCount() const
{
    switch (GetDimension())
    {
    case kTexDim3D:
    case kTexDim2DArray:
    case kTexDimCubeArray: return GetImageDepth();
    case kTexDimCube: return 6;
    default: return 1;
    }
}

void CustomRenderTexture::CleanupBeforeDestroy()
{
    // Whoever samples this texture refreshes on the next frame, without it.
    for (int32_t id : m_Dependents)
        if (CustomRenderTexture* dependent = PPtr<CustomRenderTexture>::Dereference(id))
        {
            dependent->m_MaterialCRC = 0;
            dependent->m_InitMaterialCRC = 0;
            // This changes the other texture's set, not the one being walked. The two cannot be
            // the same object, because RefreshDependencies never links a texture to itself.
            dependent->m_DependsOn.erase(GetInstanceID());
        }
    for (int32_t id : m_DependsOn)
        if (CustomRenderTexture* source = PPtr<CustomRenderTexture>::Dereference(id))
            source->m_Dependents.erase(GetInstanceID());
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManagerPtr())
        manager->Unregister(*this); // clears both sets
    // The manager may already be gone, in which case Unregister did not run, so the sets are
    // emptied here as well.
    m_DependsOn.clear();
    m_Dependents.clear();
    RenderTexture::CleanupBeforeDestroy();
    DropSecondBuffer();
}

void CustomRenderTexture::AwakeAfterLoad(int32_t awakeMode)
{
    // The content is drawn, never depth-tested: no depth buffer.
    SetDepthFormat(kDepthFormatNone);
    // The depth format is set before this call so that the base class wakes up with it already in
    // place.
    RenderTexture::AwakeAfterLoad(awakeMode);
    RegisterTextureID(GetTextureID());
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManagerPtr())
        manager->Register(*this);
}

void CustomRenderTexture::CheckConsistency()
{
    RenderTexture::CheckConsistency();
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManagerPtr())
        manager->Schedule(*this);
    m_ZonesDirty = true;
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0
    // together with negative periods.
    if (!(m_UpdatePeriod > 0.0f))
        m_UpdatePeriod = 0.0f;
    ConvertUpdateZones();
}

// Brings the zones into the unit asked for by m_UpdateZoneSpace, while m_CurrentUpdateZoneSpace
// tells which unit they are in now. On a texture 256 wide, a centre of 0.5 becomes pixel 128, and
// converting back divides by 256 again. The early return matters: a second pass in the same space
// would scale the values twice.
void CustomRenderTexture::ConvertUpdateZones()
{
    if (m_UpdateZoneSpace == m_CurrentUpdateZoneSpace)
        return;
    const float w = static_cast<float>(GetDataWidth()), h = static_cast<float>(GetDataHeight()), d = static_cast<float>(GetImageDepth());
    const bool toPixels = m_UpdateZoneSpace == kZoneSpacePixel;
    const auto convert = [toPixels](float& value, float extent) { value = toPixels ? value * extent : value / extent; };
    for (UpdateZoneInfo& zone : m_UpdateZones)
    {
        convert(zone.updateZoneCenter.x, w);
        convert(zone.updateZoneCenter.y, h);
        convert(zone.updateZoneCenter.z, d);
        convert(zone.updateZoneSize.x, w);
        convert(zone.updateZoneSize.y, h);
        convert(zone.updateZoneSize.z, d);
    }
    // Recorded once every zone is converted. The field is stored with the zones, so a reloaded
    // texture still knows their unit.
    m_CurrentUpdateZoneSpace = m_UpdateZoneSpace;
}

void CustomRenderTexture::DropSecondBuffer()
{
    if (m_SecondBuffer == nullptr)
        return;
    RenderTexture* buffer = m_SecondBuffer;
    // The link is cleared before the buffer is released and destroyed, so it never points at a
    // buffer on its way out.
    m_SecondBuffer = nullptr;
    if (buffer->IsCreated())
        buffer->Release();
    // Nothing else holds the hidden buffer: it goes with its owner's link to it.
    DestroyObjectHighLevel(buffer, true);
}

// Creates, keeps or removes the hidden buffer to suit the current settings. An existing buffer
// that differs in size, depth, formats, dimension or the flags below is dropped and built anew
// instead of being altered.
void CustomRenderTexture::UpdateDoubleBuffer()
{
    // Just these flags take part in the comparison; a difference in any other flag does not cause
    // a rebuild.
    const uint32_t kDescriptionFlags = kFlagMipMap | kFlagGenerateMips | kFlagSRGB;
    if (!m_DoubleBuffered)
    {
        DropSecondBuffer();
        return;
    }
    if (RenderTexture* buffer = m_SecondBuffer)
    {
        const bool same = buffer->GetDataWidth() == GetDataWidth() && buffer->GetDataHeight() == GetDataHeight() &&
                          buffer->GetImageDepth() == GetImageDepth() && buffer->GetColorFormat() == GetColorFormat() &&
                          buffer->GetDimension() == GetDimension() && (buffer->GetFlags() & kDescriptionFlags) == (GetFlags() & kDescriptionFlags) &&
                          buffer->GetDepthFormat() == GetDepthFormat();
        if (same)
            return;
        DropSecondBuffer();
    }
    RenderTexture* buffer = Object::Produce<RenderTexture>(0, kMemBaseObject);
    buffer->ResetToDefaults();
    buffer->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    buffer->SetHideFlags(kHideAndDontSave);
    buffer->SetName(FormatString("%s_2", GetName()).c_str());
    buffer->SetColorFormat(GetColorFormat());
    buffer->SetWidth(GetDataWidth());
    buffer->SetHeight(GetDataHeight());
    buffer->SetVolumeDepth(GetImageDepth());
    buffer->SetSRGB(GetSRGBReadWrite());
    buffer->SetUseMipMap(GetUseMipMap());
    buffer->SetGenerateMips((GetFlags() & kFlagGenerateMips) != 0);
    buffer->SetDepthFormat(GetDepthFormat());
    buffer->SetDimension(GetDimension());
    // Create comes after the whole description is set, since it builds the texture from those
    // values.
    buffer->Create();
    m_SecondBuffer = buffer;
}

// Records the materials' current checksums, 0 standing for none, and rebuilds the links to the
// textures this one samples.
void CustomRenderTexture::RefreshDependencies()
{
    Material* material = GetMaterial();
    Material* initMaterial = m_InitSource == kInitSourceMaterial ? GetInitializationMaterial() : nullptr;
    m_MaterialCRC = material != nullptr ? material->ComputeCRC() : 0;
    m_InitMaterialCRC = initMaterial != nullptr ? initMaterial->ComputeCRC() : 0;

    const int32_t self = GetInstanceID();
    // The old sources must forget this texture before the list is cleared, as the list is the one
    // place here that names them.
    for (int32_t id : m_DependsOn)
        if (CustomRenderTexture* source = PPtr<CustomRenderTexture>::Dereference(id))
            source->m_Dependents.erase(self);
    m_DependsOn.clear();

    // Links both sides at once. IDs that do not resolve to a custom render texture are ignored,
    // and so is this texture itself, which would otherwise depend on its own update.
    const auto add = [this, self](int32_t id) {
        CustomRenderTexture* source = PPtr<CustomRenderTexture>::Dereference(id);
        if (source == nullptr || source == this)
            return;
        m_DependsOn.insert(id);
        source->m_Dependents.insert(self);
    };
    add(m_InitTexture.GetInstanceID());
    // The init material is read only when it is the init source, but what it samples is a
    // dependency whenever it is assigned.
    for (Material* sampler : { material, GetInitializationMaterial() })
        if (sampler != nullptr)
            for (const auto& entry : sampler->GetSavedProperties().m_TexEnvs)
                add(entry.second.m_Texture.GetInstanceID());
}

// ---- Stored form ----------------------------------------------------------------------------------------------

template<class TransferFunction>
void CustomRenderTexture::TransferOwnFields(TransferFunction& transfer)
{
    // Every stored form uses this one list, so its names and order define the layout. A streamed
    // read follows the order without looking at names, so moving a field here changes what
    // existing data means.
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_InitSource, "m_InitSource");
    transfer.Transfer(m_InitMaterial, "m_InitMaterial");
    transfer.Transfer(m_InitColor, "m_InitColor");
    transfer.Transfer(m_InitTexture, "m_InitTexture");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_InitializationMode, "m_InitializationMode");
    transfer.Transfer(m_UpdateZoneSpace, "m_UpdateZoneSpace");
    transfer.Transfer(m_CurrentUpdateZoneSpace, "m_CurrentUpdateZoneSpace");
    transfer.Transfer(m_UpdateZones, "m_UpdateZones");
    transfer.Transfer(m_UpdatePeriod, "m_UpdatePeriod");
    transfer.Align();
    transfer.Transfer(m_ShaderPass, "m_ShaderPass");
    transfer.Transfer(m_CubemapFaceMask, "m_CubemapFaceMask");
    transfer.Transfer(m_DoubleBuffered, "m_DoubleBuffered");
    // The flag before this takes less than a full word, so the stream is padded before the next
    // field.
    transfer.Align();
    transfer.Transfer(m_WrapUpdateZones, "m_WrapUpdateZones");
    transfer.Align();
    // Anything derived from the zones is out of date once new ones have been read.
    if (transfer.IsReading())
        m_ZonesDirty = true;
}

void CustomRenderTexture::TransferSafeRead(transfer::SafeRead& t)
{
    RenderTexture::TransferSafeRead(t);
    TransferOwnFields(t);
}
// Remapping concerns object references, so the plain values are left out. A new reference field
// has to be added here as well as in TransferOwnFields.
void CustomRenderTexture::TransferRemapPPtr(transfer::RemapPPtr& t)
{
    t.Transfer(m_Material, "m_Material");
    t.Transfer(m_InitMaterial, "m_InitMaterial");
    t.Transfer(m_InitTexture, "m_InitTexture");
}
void CustomRenderTexture::TransferStreamedWrite(transfer::StreamedWrite& t)
{
    RenderTexture::TransferStreamedWrite(t);
    TransferOwnFields(t);
}
void CustomRenderTexture::TransferStreamedRead(transfer::StreamedRead& t)
{
    RenderTexture::TransferStreamedRead(t);
    TransferOwnFields(t);
}
void CustomRenderTexture::TransferTypeTree(transfer::TypeTree& t)
{
    RenderTexture::TransferTypeTree(t);
    TransferOwnFields(t);
}
void CustomRenderTexture::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t)
{
    RenderTexture::TransferStreamedReadSwapped(t);
    TransferOwnFields(t);
}

void RegisterCustomRenderTextureClass()
{
    ObjectClassOptions options;
    // The manager's lifetime is tied to the class: it is created when the class is initialized and
    // destroyed at its cleanup. Textures can meet a null manager outside that span, which is why
    // the methods above test the pointer.
    options.initializeClass = &CreateCustomRenderTextureManager;
    options.cleanupClass = &DestroyCustomRenderTextureManager;
    RegisterObjectClass<CustomRenderTexture>("CustomRenderTexture", CustomRenderTexture::kClassID, options);
}
