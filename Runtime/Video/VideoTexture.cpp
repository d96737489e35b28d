#include "Runtime/Video/VideoTexture.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(BaseVideoTexture)
ORVEX_DEFINE_OBJECT_CLASS(WebCamTexture)

namespace videotexture_detail
{
std::vector<BaseVideoTexture*>& List()
{
    static std::vector<BaseVideoTexture*> list;
    return list;
}
} // namespace videotexture_detail

BaseVideoTexture::BaseVideoTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
    videotexture_detail::List().push_back(this);
}

BaseVideoTexture::~BaseVideoTexture()
{
    std::vector<BaseVideoTexture*>& list = videotexture_detail::List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::vector<BaseVideoTexture*> GetVideoTextures()
{
    return videotexture_detail::List();
}
