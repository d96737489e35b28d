// The serialized layout of AnimationClip (class version 6) in every back end: the clip flags,
// the rotation curves (compressed on request), the other curve lists, the clip settings, the
// muscle clip constant behind its size, the binding constant and the events; the safe read's
// repairs of versions 4 and 5. After every read the baked curves are validated.
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/AnimationTransferHelpers.h"
#include "Runtime/AnimationEvaluation/ClipMuscleConstant.h"
#include "Runtime/Meshes/MeshCompression.h"

namespace animationcliptransfer_detail
{
// The clip's compression settings carry this meta flag.
constexpr uint32_t kClipSettingMeta = 0x10;
} // namespace animationcliptransfer_detail

using namespace animation_transfer;
using namespace animationcliptransfer_detail;

template<class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    // A compressed clip stores its rotations in field 5 only; the flag leaves field 5 out.
    const bool skipCompressed = m_Compressed && (transfer.GetFlags() & kTransferSkipCompressedRotationCurves) != 0;
    if constexpr (kIsRemap<TransferFunction>)
        return; // no references in rotation curves
    else if constexpr (kIsTypeTree<TransferFunction>)
    {
        QuaternionCurves none(kMemTempAlloc);
        transfer.Transfer(m_Compressed ? none : m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        if (!skipCompressed)
        {
            dynamic_array<CompressedAnimationCurve> compressed(kMemTempAlloc);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
        }
    }
    else if constexpr (kIsStreamedWrite<TransferFunction>)
    {
        QuaternionCurves none(kMemTempAlloc);
        dynamic_array<CompressedAnimationCurve> compressed(kMemTempAlloc);
        if (m_Compressed)
        {
            transfer.Transfer(none, "m_RotationCurves", kHideInEditorMask);
            if (!skipCompressed)
            {
                CompressRotationCurves(compressed);
                transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
            }
        }
        else
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
        }
    }
    else
    {
        // Readers: the list the clip does not use is read into scratch storage and dropped.
        QuaternionCurves scratch(kMemTempAlloc);
        dynamic_array<CompressedAnimationCurve> compressed(kMemTempAlloc);
        if (m_Compressed)
        {
            transfer.Transfer(scratch, "m_RotationCurves", kHideInEditorMask);
            if (skipCompressed)
                m_RotationCurves.clear();
            else
            {
                bool present = true;
                transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
                if constexpr (kIsSafeRead<TransferFunction>)
                    present = transfer.DidReadLastProperty();
                if (present)
                    DecompressRotationCurves(compressed);
            }
        }
        else
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
        }
    }
}

template<class TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    TransferSizedBlob(transfer, m_MuscleClipSize, m_MuscleClip, "m_MuscleClipSize", "m_MuscleClip", m_BlobAllocator, GetName());
    if constexpr (kIsReading<TransferFunction>)
        DropUnsampleableCurves();
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    TransferNamedObjectName(transfer, *this);
    if constexpr (kIsRemap<TransferFunction>)
    {
        // The references, in the order remapping visits them.
        transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
        transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHideInEditorMask);
        transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
        transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
        return;
    }
    else
    {
        transfer.Transfer(m_Legacy, "m_Legacy");
        transfer.Transfer(m_Compressed, "m_Compressed", kClipSettingMeta);
        transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kClipSettingMeta);
        transfer.Align();
        TransferRotationCurves(transfer);
        transfer.Transfer(m_EulerCurves, "m_EulerCurves", kHideInEditorMask);
        transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditorMask);
        transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditorMask);
        transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
        transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHideInEditorMask);
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        transfer.Transfer(m_Bounds, "m_Bounds");
        if constexpr (kIsSafeRead<TransferFunction>)
        {
            if (transfer.StoredVersionAtMost(4))
                RenameMotionCurvesToRoot();
            // Before version 6 the clip kind was a number: 1 was the legacy kind.
            if (transfer.StoredVersionAtMost(5))
            {
                int32_t animationType = 1;
                transfer.Transfer(animationType, "m_AnimationType");
                m_Legacy = animationType == 1;
            }
        }
        TransferMuscleClip(transfer);
        transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
        transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
        // A curve read over an existing one keeps the old cache otherwise.
        if constexpr (kIsReading<TransferFunction>)
        {
            InvalidateRange();
            UpdateCurveHashes();
        }
    }
}

void AnimationClip::TransferSafeRead(transfer::SafeRead& t)
{
    Transfer(t);
}
void AnimationClip::TransferRemapPPtr(transfer::RemapPPtr& t)
{
    Transfer(t);
}
void AnimationClip::TransferStreamedWrite(transfer::StreamedWrite& t)
{
    Transfer(t);
}
void AnimationClip::TransferStreamedRead(transfer::StreamedRead& t)
{
    Transfer(t);
}
void AnimationClip::TransferTypeTree(transfer::TypeTree& t)
{
    Transfer(t);
}
void AnimationClip::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t)
{
    Transfer(t);
}
