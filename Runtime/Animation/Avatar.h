// Avatar: the asset that describes a character's skeleton (and for humanoids its human
// description) as an AvatarConstant blob in its own chained allocator, with the texts behind
// the blob's hashed identifiers ("m_TOS") and the list of users (animators) told
// "OnDidModifyAvatar" after every load and before it goes. Serialized as "m_Name",
// "m_AvatarSize", "m_Avatar", "m_TOS". Main thread.
#pragma once

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"

class Avatar : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Avatar, NamedObject)
public:
    static constexpr int32_t kClassID = 90;
    explicit Avatar(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Avatar() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    // Rebuilds a human skeleton index map whose length does not match the human skeleton.
    void CheckConsistency() override;

    const vudarav::AvatarConstant* GetAvatarConstant() const { return m_Avatar; }
    // The constant as held (created empty in the blob allocator when none exists yet), for the
    // content tools and tests.
    vudarav::AvatarConstant& GetOrCreateAvatarConstant();
    vudarav::memory::ChainedAllocator& GetBlobAllocator() { return m_Allocator; }
    void SetAvatarSize(uint32_t size) { m_AvatarSize = size; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    bool IsHuman() const { return m_Avatar != nullptr && m_Avatar->IsHuman(); }
    core::string StringFromHash(uint32_t hash) const;
    void SetNameOfHash(uint32_t hash, const char* name);
    ObjectUserList& GetUserList() { return m_Users; }

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    vudarav::memory::ChainedAllocator m_Allocator;
    vudarav::AvatarConstant* m_Avatar = nullptr;
    dynamic_array<NameHashEntry> m_TOS;
    uint32_t m_AvatarSize = 0;
    ObjectUserList m_Users;
};

// AvatarMask: which parts of a character an animation layer may drive: 13 humanoid body parts
// on or off, and transform paths with weights. Older files' "elements", "path" and "weight"
// read into "m_Elements", "m_Path" and "m_Weight". Its users hear "OnDidModifyMotion" after
// every load. Main thread.
struct TransformMaskElement
{
    core::string m_Path;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "TransformMaskElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Align();
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

class AvatarMask : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AvatarMask, NamedObject)
public:
    static constexpr int32_t kClassID = 319;
    static constexpr int kBodyPartCount = 13;
    explicit AvatarMask(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AvatarMask() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;

    dynamic_array<uint32_t>& GetMask() { return m_Mask; }
    dynamic_array<TransformMaskElement>& GetElements() { return m_Elements; }
    ObjectUserList& GetUserList() { return m_Users; }

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The field renames of older files.
    static void InitializeClass();

private:
    dynamic_array<uint32_t> m_Mask;
    dynamic_array<TransformMaskElement> m_Elements;
    ObjectUserList m_Users;
};
