/*
 * Looks up a kind's text by table index and derives its tag by hashing that same text, so editing
 * a text also changes its tag.
 */
#include "Runtime/Audio/sound/SoundUserData.h"

#include "Runtime/Core/StringUtilities.h"

#include <cstring>

namespace sounduserdata_detail
{
// Indexed by SoundUserDataKind, so the order must follow the enum's values.
const char* const kTexts[] = {
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]",
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]",
};

uint32_t Tag(const char* text)
{
    return CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text)));
}
} // namespace sounduserdata_detail

const char* GetSoundUserDataString(SoundUserDataKind kind)
{
    return sounduserdata_detail::kTexts[kind];
}

uint32_t GetSoundUserDataTag(SoundUserDataKind kind)
{
    // The language initialises this static once, even when threads race here.
    static const uint32_t tags[] = { sounduserdata_detail::Tag(sounduserdata_detail::kTexts[0]), sounduserdata_detail::Tag(sounduserdata_detail::kTexts[1]) };
    return tags[kind];
}
