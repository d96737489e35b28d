// The user data the engine attaches to kit sounds and channels: a type tag, the owner and the
// type's text, so that a kit callback can tell a sound's record from a channel's. The tags are
// the CRC-32 of the type texts, computed once on first use. Any thread.
#pragma once

#include <cstdint>

struct SoundUserDataGeneric
{
    uint32_t tag = 0;
    void* owner = nullptr;
    const char* typeText = nullptr;
};

enum SoundUserDataKind : int32_t
{
    kSoundUserDataHandleInstance = 0, // SoundHandle::Instance
    kSoundUserDataChannelInstance = 1, // SoundChannelInstance
};

const char* GetSoundUserDataString(SoundUserDataKind kind);
uint32_t GetSoundUserDataTag(SoundUserDataKind kind);

inline SoundUserDataGeneric MakeSoundUserData(SoundUserDataKind kind, void* owner)
{
    return SoundUserDataGeneric{ GetSoundUserDataTag(kind), owner, GetSoundUserDataString(kind) };
}

// The owner when the record is of that kind, else null (null records too).
inline void* GetSoundUserDataOwner(const void* userData, SoundUserDataKind kind)
{
    const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
    return record != nullptr && record->tag == GetSoundUserDataTag(kind) ? record->owner : nullptr;
}
