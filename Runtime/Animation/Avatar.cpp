/*
 * Loads, saves and edits two assets, a skeleton constant with its table of hashed names and a body
 * mask with weighted transform paths, and tells their registered users once a load is done. The
 * constant lives in the avatar's own allocator, so pointers to it end when that allocator is
 * reset. The name table stays sorted by hash with one entry per hash. Lookups search it by
 * halving, so both Transfer when reading and SetNameOfHash must keep that order.
 */
#include "Runtime/Animation/Avatar.h"

#include "Runtime/Animation/AnimationTransferHelpers.h"
#include "Runtime/AnimationEvaluation/Skeleton.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(Avatar)
ORVEX_DEFINE_OBJECT_CLASS(AvatarMask)

using namespace animation_transfer;

namespace avatar_detail
{
// Compares hashes alone, so a key with an empty name still finds its entry; sorting and searching
// must share this order.
bool TOSEntryLess(const NameHashEntry& a, const NameHashEntry& b) { return a.first < b.first; }
constexpr size_t kAvatarBlockSize = 4096;
} // namespace avatar_detail

using namespace avatar_detail;

// ---- Avatar -----------------------------------------------------------------------------------

Avatar::Avatar(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Allocator(kAvatarBlockSize, label), m_TOS(label), m_Users(this, label)
{
}

Avatar::~Avatar()
{
    m_Users.Clear();
    m_TOS.clear_dealloc();
    // The constant lives in the allocator's memory, so the pointer is dropped before the reset.
    m_Avatar = nullptr;
    m_Allocator.Reset();
}

void Avatar::CleanupBeforeDestroy()
{
    // Must come before the clear, since an emptied list would leave nobody to tell.
    m_Users.SendMessageToUsers(Messages::kDidModifyAvatar);
    // The users' lists mirror this one: they are edited here, on the main thread.
    m_Users.Clear();
    NamedObject::CleanupBeforeDestroy();
}

void Avatar::AwakeAfterLoad(int32_t awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    m_Users.SendMessageToUsers(Messages::kDidModifyAvatar);
}

void Avatar::CheckConsistency()
{
    NamedObject::CheckConsistency();
    if (m_Avatar == nullptr || m_Avatar->m_Human.IsNull() || m_Avatar->m_Human->m_Skeleton.IsNull())
        return;
    const vudarav::Skeleton& human = *m_Avatar->m_Human->m_Skeleton;
    const uint32_t n = human.m_Count;
    if (n == 0 || m_Avatar->m_HumanSkeletonIndexCount == n)
        return;
    int32_t* index = m_Allocator.ConstructArray<int32_t>(n);
    // Entry i is the avatar skeleton's index for human bone i, matched by id; without an avatar
    // skeleton every entry is -1.
    for (uint32_t i = 0; i < n; ++i)
        index[i] = m_Avatar->m_AvatarSkeleton.IsNull() ? -1 : vudarav::SkeletonFindNode(*m_Avatar->m_AvatarSkeleton, human.m_ID[i]);
    m_Avatar->m_HumanSkeletonIndexCount = n;
    m_Avatar->m_HumanSkeletonIndexArray = index;
}

vudarav::AvatarConstant& Avatar::GetOrCreateAvatarConstant()
{
    if (m_Avatar == nullptr)
        m_Avatar = m_Allocator.Construct<vudarav::AvatarConstant>();
    return *m_Avatar;
}

core::string Avatar::StringFromHash(uint32_t hash) const
{
    const NameHashEntry key{ hash, core::string() };
    const NameHashEntry* at = std::lower_bound(m_TOS.begin(), m_TOS.end(), key, &avatar_detail::TOSEntryLess);
    // The search gives the first hash not below the key: with hashes 5 and 9, looking for 7 lands
    // on 9, fails the equality test and returns an empty string.
    return at != m_TOS.end() && at->first == hash ? at->second : core::string();
}

void Avatar::SetNameOfHash(uint32_t hash, const char* name)
{
    const NameHashEntry key{ hash, core::string() };
    NameHashEntry* at = std::lower_bound(m_TOS.begin(), m_TOS.end(), key, &avatar_detail::TOSEntryLess);
    // The first name given to a hash stays; a later one is ignored.
    if (at != m_TOS.end() && at->first == hash)
        return;
    m_TOS.insert(m_TOS.begin() + (at - m_TOS.begin()), NameHashEntry{ hash, core::string(name) });
}

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    if constexpr (kIsRemap<TransferFunction>)
        return; // the blob holds no object references
    else
    {
        TransferSizedBlob(transfer, m_AvatarSize, m_Avatar, "m_AvatarSize", "m_Avatar", m_Allocator, GetName());
        if constexpr (kIsReading<TransferFunction>)
        {
            dynamic_array<NameHashEntry> stored(kMemTempAlloc);
            transfer.TransferSTLStyleArray(stored, "m_TOS", "map");
            // A safe read that found no stored table leaves the current names untouched.
            if constexpr (kIsSafeRead<TransferFunction>)
                if (!transfer.DidReadLastProperty())
                    return;
            // The stable sort keeps equal hashes in stored order, so the loop below keeps the
            // first of them: (9, B), (5, A), (9, C) becomes (5, A), (9, B).
            std::stable_sort(stored.begin(), stored.end(), &avatar_detail::TOSEntryLess);
            m_TOS.clear();
            for (NameHashEntry& entry : stored)
                if (m_TOS.empty() || m_TOS.back().first != entry.first)
                    m_TOS.push_back(std::move(entry));
        }
        else
            transfer.TransferSTLStyleArray(m_TOS, "m_TOS", "map");
    }
}
ORVEX_DEFINE_BINARY_TRANSFERS(Avatar)

// ---- AvatarMask -------------------------------------------------------------------------------

AvatarMask::AvatarMask(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Mask(label), m_Elements(label), m_Users(this, label)
{
    m_Mask.resize_initialized(kBodyPartCount, 1u);
}

AvatarMask::~AvatarMask()
{
    m_Users.Clear();
}

void AvatarMask::InitializeClass()
{
    RegisterFieldRename("AvatarMask", "elements", "m_Elements");
    RegisterFieldRename("TransformMaskElement", "path", "m_Path");
    RegisterFieldRename("TransformMaskElement", "weight", "m_Weight");
}

void AvatarMask::CleanupBeforeDestroy()
{
    m_Users.Clear();
    NamedObject::CleanupBeforeDestroy();
}

void AvatarMask::AwakeAfterLoad(int32_t awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    m_Users.SendMessageToUsers(Messages::kDidModifyMotion);
}

void AvatarMask::ResetToDefaults()
{
    // Clearing first makes all 13 entries new ones, so each is filled with 1 even if a load left
    // zeros or another count.
    m_Mask.clear();
    m_Mask.resize_initialized(kBodyPartCount, 1u);
    m_Elements.clear();
}

template<class TransferFunction>
void AvatarMask::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    if constexpr (!kIsRemap<TransferFunction>)
    {
        transfer.Transfer(m_Mask, "m_Mask");
        transfer.Transfer(m_Elements, "m_Elements");
    }
}
ORVEX_DEFINE_BINARY_TRANSFERS(AvatarMask)
