#include "Runtime/Video/VideoPlayback.h"

namespace video
{
namespace avfoundationplayback_detail
{
class AVFoundationPlaybackFactory final : public VideoNativePlaybackFactory
{
public:
    VideoPlayback* CreatePlayback(const core::string&, uint64_t, uint64_t, int32_t, int32_t, bool, bool, PlaybackErrorCallback, PlaybackCallback,
                                  PlaybackCallback, void*) override
    {
        return nullptr;
    }
};
AVFoundationPlaybackFactory s_Factory;
} // namespace avfoundationplayback_detail

VideoNativePlaybackFactory& GetMediaKitPlaybackFactory() { return avfoundationplayback_detail::s_Factory; }
} // namespace video
