/*
 * Generates the text of the video decode shader and turns each video object of a content
 * description into a playable clip. The shader half pastes colour expressions together as strings,
 * one per pass. The clip half encodes a WebM into a scratch file, appends its bytes to the shared
 * resource file and records their offset and size in a clip object. A player is then set up with
 * such a clip, so clips have to be built before players. The colour conversion used for encoding
 * is the inverse of the one the shader applies.
 */
#include "Tools/ContentBuilder/ContentVideo.h"

#include "Runtime/Assets/StreamedResource.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Video/Testing/WebMWriter.h"
#include "Runtime/Video/VideoClip.h"
#include "Runtime/Video/VideoDecode.h"
#include "Runtime/Video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace contentvideo_detail
{
// A decode pass: the whole target written, no culling, no depth test or write.
ContentShaderPass DecodePass(const char* name, const std::string& colour)
{
    ContentShaderPass pass;
    pass.name = name;
    pass.variants = { { "", colour } };
    pass.cull = 0;
    pass.zTest = 8;
    pass.zWrite = 0;
    return pass;
}

ContentShaderProperty TextureProperty(const char* name)
{
    ContentShaderProperty p;
    p.name = p.description = name;
    p.type = 4;
    p.defaultTexture = "white";
    return p;
}

// Opaque-or-not RGB from studio-range YCbCr (BT.601) samples in [0, 1]; one expression for GLSL
// and Metal (the Metal source defines the GLSL vector names).
std::string YCbCrToRGB(const std::string& y, const std::string& cb, const std::string& cr)
{
    // The offset is 16/255 and the factor 255/219, so luma byte 16 gives 0 and 235 gives 1. The
    // chroma offset is 128/255, which makes byte 128 mean no colour difference.
    const std::string l = "(1.164383 * (" + y + " - 0.0627451))";
    const std::string u = "(" + cb + " - 0.5019608)", v = "(" + cr + " - 0.5019608)";
    // Rounded levels can land just outside the range, hence the clamp: pure red stored as (81, 90,
    // 240) gives about 0.998, -0.002 and -0.004.
    return "clamp(vec3(" + l + " + 1.596027 * " + v + ", " + l + " - 0.391762 * " + u + " - 0.812968 * " + v + ", " + l + " + 2.017232 * " + u +
           "), vec3(0.0), vec3(1.0))";
}

// A studio-range alpha sample stretched to the full range.
std::string StudioAlpha(const std::string& a) { return "clamp((" + a + " - 0.0627451) * 1.164383, 0.0, 1.0)"; }

// The offset is the file's length before the write: appending to 1000 bytes gives 1000. It means
// nothing when ok comes back false, so callers check ok first.
void AppendBytes(const std::string& path, const std::vector<char>& bytes, uint64_t* offset, std::string* error, bool* ok)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    // Append mode moves to the end at each write, but the position before the first write need not
    // be there. The seek makes tellp report the length.
    out.seekp(0, std::ios::end);
    *offset = static_cast<uint64_t>(out.tellp());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    *ok = static_cast<bool>(out);
    if (!*ok && error != nullptr)
        *error = "cannot append the video clips to " + path;
}
} // namespace contentvideo_detail

using namespace contentvideo_detail;

ContentShaderSource MakeContentVideoDecodeShaderSource()
{
    ContentShaderSource source;
    source.name = video::kVideoDecodeShaderName;
    ContentShaderProperty alpha;
    alpha.name = alpha.description = "_AlphaParam";
    alpha.type = 2;
    // At 1 the composite keeps the frame's own alpha, so a material that never sets the property
    // shows the frame unfaded.
    alpha.value[0] = 1.0f;
    // The semi-planar passes find a pixel's Cb, Cr pair from the second plane's texel size, which
    // the material's sheet sets with the texture.
    ContentShaderProperty texel;
    texel.name = texel.description = "_SecondTex_TexelSize";
    texel.type = 1;
    source.properties = { TextureProperty("_MainTex"), TextureProperty("_SecondTex"), TextureProperty("_ThirdTex"), alpha, texel };
    source.tags = { { "RenderType", "Opaque" } };

    // Planar: the luma and both chroma planes, one byte each (Alpha8: the value is the alpha).
    // With split alpha the alpha lies right of the colour in the luma rows, and the planes are
    // twice as wide: the colour is their left half.
    const std::string left = "vec2(uv.x * 0.5, uv.y)", right = "vec2(0.5 + uv.x * 0.5, uv.y)";
    const std::string planar = YCbCrToRGB("TEX2D(_MainTex, uv).a", "TEX2D(_SecondTex, uv).a", "TEX2D(_ThirdTex, uv).a");
    // All three planes are read at half the horizontal coordinate: uv.x 0.5 reads colour at 0.25,
    // while the matching alpha sits at 0.75.
    const std::string planarSplit = YCbCrToRGB("TEX2D(_MainTex, " + left + ").a", "TEX2D(_SecondTex, " + left + ").a", "TEX2D(_ThirdTex, " + left + ").a");
    // Flipped: the source's rows run the other way.
    const std::string flipped = "vec2(uv.x, 1.0 - uv.y)";
    const std::string flippedLeft = "vec2(uv.x * 0.5, 1.0 - uv.y)", flippedRight = "vec2(0.5 + uv.x * 0.5, 1.0 - uv.y)";
    // Semi-planar: Cb and Cr interleaved in the second plane, the pair starting at an even texel.
    auto semiPlanar = [](const std::string& at) {
        // Rounds down to the even texel that starts the pair. With 8 texels, x 0.4 is texel 3.2,
        // halved and floored to 1, so the pair starts at 2. The max keeps an unset texel size from
        // dividing by zero.
        const std::string pair = "(floor(" + at + ".x / max(_SecondTex_TexelSize.x, 0.000001) * 0.5) * 2.0)";
        const std::string cb = "TEX2D(_SecondTex, vec2((" + pair + " + 0.5) * _SecondTex_TexelSize.x, " + at + ".y)).a";
        // The halves aim at texel centres, so filtering does not mix Cb with Cr: for a pair
        // starting at 2 of 8 texels, Cb is read at 0.3125 and Cr at 0.4375.
        const std::string cr = "TEX2D(_SecondTex, vec2((" + pair + " + 1.5) * _SecondTex_TexelSize.x, " + at + ".y)).a";
        return YCbCrToRGB("TEX2D(_MainTex, " + at + ").a", cb, cr);
    };
    // Passes without source alpha write 1. Of the split ones, only YCbCrA_TO_RGBA stretches its
    // alpha from studio range; the others use the sample as it is, and the RGBA split takes it
    // from the right half's green channel.
    source.passes = {
        DecodePass("YCbCr_TO_RGB1", "vec4(" + planar + ", 1.0)"),
        DecodePass("YCbCrA_TO_RGBAFull", "vec4(" + planarSplit + ", TEX2D(_MainTex, " + right + ").a)"),
        DecodePass("YCbCrA_TO_RGBA", "vec4(" + planarSplit + ", " + StudioAlpha("TEX2D(_MainTex, " + right + ").a") + ")"),
        DecodePass("Flip_RGBA_To_RGBA", "TEX2D(_MainTex, " + flipped + ")"),
        DecodePass("Flip_RGBASplit_To_RGBA", "vec4(TEX2D(_MainTex, " + flippedLeft + ").rgb, TEX2D(_MainTex, " + flippedRight + ").g)"),
        DecodePass("Flip_SemiPlanarYCbCr_To_RGB1", "vec4(" + semiPlanar(flipped) + ", 1.0)"),
        DecodePass("Flip_SemiPlanarYCbCrA_To_RGBA", "vec4(" + semiPlanar(flippedLeft) + ", TEX2D(_MainTex, " + flippedRight + ").a)"),
    };
    // The composite: the frame over the camera's image, faded by "_AlphaParam".
    ContentShaderPass composite = DecodePass(video::kVideoCompositePassName, "TEX2D(_MainTex, uv) * vec4(1.0, 1.0, 1.0, _AlphaParam)");
    // The list receives a copy of this pass, so the blend factors must be set before it is added.
    composite.srcBlend = 5;
    composite.destBlend = 10;
    source.passes.push_back(composite);
    return source;
}

// Expects components in 0 to 1 and ignores alpha. White gives (235, 128, 128); red gives 16 +
// 65.5, 128 - 37.8 and 128 + 112, rounded to (81, 90, 240).
void ContentVideoYCbCr(const ColorRGBA& colour, int* y, int* cb, int* cr)
{
    const double r = colour.r, g = colour.g, b = colour.b;
    auto level = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
    *y = level(16.0 + 219.0 * (0.299 * r + 0.587 * g + 0.114 * b));
    *cb = level(128.0 + 224.0 * (-0.168736 * r - 0.331264 * g + 0.5 * b));
    *cr = level(128.0 + 224.0 * (0.5 * r - 0.418688 * g - 0.081312 * b));
}

// New clips go after whatever the vector already holds. When a line fails, the clips of earlier
// lines are already in the vector and their bytes in the resource file, so the caller still has
// them to destroy.
bool BuildContentVideoClips(const ContentDescription& description, const std::string& resourcePath, const char* resourceName,
                            std::vector<video::VideoClip*>& clips, std::string* error)
{
    for (const SceneObjectDescription& object : description.objects)
    {
        if (object.kind != SceneObjectDescription::kVideo)
            continue;
        webmwriter::Clip clipSource;
        clipSource.width = clipSource.height = kContentVideoSize;
        clipSource.frames = kContentVideoFrames;
        clipSource.fps = kContentVideoFramesPerSecond;
        ContentVideoYCbCr(object.colour, &clipSource.yLevel, &clipSource.uLevel, &clipSource.vLevel);
        webmwriter::AudioTrack tone;
        tone.toneHz = kContentVideoToneHz;
        clipSource.audio.push_back(tone);
        // Each video object reuses this one scratch name, so the file is read and removed before
        // the next clip is written.
        const std::string scratch = resourcePath + ".video.webm";
        const bool written = webmwriter::WriteClip(scratch, clipSource);
        std::ifstream in(scratch, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        // Removed before the result is checked, so a failed clip leaves no scratch file behind
        // either.
        std::remove(scratch.c_str());
        if (!written || bytes.empty())
        {
            if (error != nullptr)
                *error = "cannot write the video clip of " + object.name;
            return false;
        }
        uint64_t offset = 0;
        bool ok = false;
        AppendBytes(resourcePath, bytes, &offset, error, &ok);
        if (!ok)
            return false;
        // The object is created only after the append has reported success, so the early returns
        // above have nothing to destroy for this line.
        video::VideoClip* clip = Object::Produce<video::VideoClip>();
        clip->ResetToDefaults();
        clip->SetName((object.name + " Clip").c_str());
        clip->SetOriginalPath(core::string((object.name + ".webm").c_str()));
        clip->SetSize(kContentVideoSize, kContentVideoSize);
        clip->SetFrameRate(kContentVideoFramesPerSecond);
        clip->SetFrameCount(kContentVideoFrames);
        clip->SetFormat(4);
        // Channels and sample rate come from the same track description the writer was given, so
        // the clip's metadata agrees with its encoded sound.
        clip->AddAudioTrack(static_cast<uint16_t>(tone.channels), static_cast<uint32_t>(tone.sampleRate), core::string());
        StreamedResource resource;
        // The clip stores the name within the data folder, not the path used while building. If
        // the first clip fills bytes 0 to 4999 of an empty file, the second gets offset 5000.
        resource.m_Source = resourceName;
        resource.m_Offset = offset;
        resource.m_Size = bytes.size();
        clip->SetExternalResources(resource);
        clips.push_back(clip);
    }
    return true;
}

video::VideoPlayer* AddContentVideoPlayer(GameObject& go, video::VideoClip* clip, Renderer* renderer)
{
    video::VideoPlayer* player = static_cast<video::VideoPlayer*>(AddComponent(go, video::VideoPlayer::GetTypeStatic()));
    if (player == nullptr)
        return nullptr;
    player->SetClip(clip);
    player->SetDataSource(video::kClipSource);
    player->SetRenderMode(video::kIntoMaterialProperty);
    player->SetTargetMaterialRenderer(renderer);
    // Must match the texture property that the renderer's material samples, or the frames would
    // not show on the quad.
    player->SetTargetMaterialProperty(core::string("_MainTex"));
    player->SetAudioOutputMode(video::kNoAudio);
    player->SetLooping(true);
    player->SetPlayOnAwake(true);
    return player;
}
