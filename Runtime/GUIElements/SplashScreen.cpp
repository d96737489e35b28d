/*
 * Steps the start-up splash through its states by the launch clock and draws it as textured quads,
 * with the debug watermark drawn beforehand. The per-frame entry asks IsFinished, which starts or
 * steps the sequence through Advance, then calls Draw, which steps it again and paints whatever
 * the state now calls for. m_StateStart and m_Duration time the logo or fade in progress, while
 * m_SequenceStart and m_TotalTime time what spans all the logos: the background zoom and the
 * engine's logo beneath. Begin takes the logo count, total time and zoom strengths once, but
 * SelectLogo and the drawing read the settings afresh and cope with their being gone.
 */
#include "Runtime/GUIElements/SplashScreen.h"

#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace splashscreen_detail
{
const char* const kEngineLogoName = "OrvexSplash-cube.png";
const char* const kWatermarkName = "OrvexWaterMark-dev.png";
const ColorRGBA kWhite(1, 1, 1, 1);
const ColorRGBA kDarkLogo(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
// Fade-in and fade-out together take 1.6 s, less than kMinimumLogoSeconds, so even the shortest
// logo reaches full opacity. Above 1 s the two would overlap in a 2 s logo and it would peak below
// full.
constexpr float kLogoFadeSeconds = 0.8f;

double Now() { return GetPlatformElapsedSeconds(); }

// The manager table's slots hold their own classes (the manager loader puts nothing else there).
const SplashScreenSettings* Settings() { return GameManagerExists(kPlayerSettingsSlot) ? &GetPlayerSettings().GetSplashScreenSettings() : nullptr; }
const BuildSettings* Build() { return GameManagerExists(kBuildSettingsSlot) ? &GetBuildSettings() : nullptr; }

// Null when the resource is missing or is not a sprite; Begin then shows no logos at all.
Sprite* FindEngineLogo()
{
    return dynamic_pptr_cast<Sprite>(FindBuiltinResource(GetBuiltinResources(), Sprite::GetTypeStatic(), core::string(kEngineLogoName)));
}

float Smoothstep(float t) { return t * t * (3.0f - 2.0f * t); }

// The sprite's texture, its texture rectangle over the texture's size and the sprite's aspect.
bool TakeSprite(Sprite* sprite, Texture*& texture, Rectf& uv, float& aspect)
{
    Texture2D* t = sprite != nullptr ? static_cast<Texture2D*>(sprite->GetRenderData().texture) : nullptr;
    // (A sprite whose texture is gone shows nothing.)
    if (t == nullptr)
        return false;
    const Rectf& r = sprite->GetRenderData().textureRect;
    const float w = static_cast<float>(t->GetDataWidth()), h = static_cast<float>(t->GetDataHeight());
    // Pixels to 0..1: a rectangle (16, 0, 32, 32) in a 64 x 32 texture gives (0.25, 0, 0.5, 1). A
    // texture without a size falls back to the whole UV range instead of dividing by zero.
    uv = w > 0 && h > 0 ? Rectf(r.x / w, r.y / h, r.width / w, r.height / h) : Rectf(0, 0, 1, 1);
    const Rectf& rect = sprite->GetRect();
    // The aspect comes from the sprite's own rectangle, not from the texture rectangle used for
    // the UVs above.
    aspect = rect.height > 0 ? rect.width / rect.height : 1.0f;
    texture = t;
    return true;
}

// The largest rectangle of the aspect inside the area, centred.
Rectf FitAspect(const Rectf& area, float aspect)
{
    // An area of 560 x 360 with aspect 2 is narrower than the picture (1.56 < 2), so the width
    // stays and the height becomes 280, moved in by 40 at both ends. An aspect of 0 or less leaves
    // the area as it is.
    float w = area.width, h = area.height;
    if (aspect > 0 && w / std::max(h, 1e-6f) > aspect)
        w = h * aspect;
    else if (aspect > 0)
        h = w / aspect;
    return Rectf(area.x + (area.width - w) * 0.5f, area.y + (area.height - h) * 0.5f, w, h);
}

Rectf ScaleAboutCentre(const Rectf& r, float sx, float sy)
{
    const float w = r.width * sx, h = r.height * sy;
    return Rectf(r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h);
}

int32_t s_WatermarkID = 0; // looked up once; the texture may be unloaded later
// Kept apart from the ID because 0 also means "looked for and not found"; without it a missing
// watermark would be searched for again in each frame.
bool s_WatermarkLooked = false;
} // namespace splashscreen_detail

using namespace splashscreen_detail;

void DrawGUITextureQuad(const Rectf& screenRect, Texture* texture, const ColorRGBA& colour, const Rectf& uvRect)
{
    InitGUITextureMaterial();
    Material* material = GetGUITextureMaterial();
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    if (material == nullptr || device == nullptr || texture == nullptr)
        return;
    static const FastPropertyName mainTex = FastPropertyName::IndexOf("_MainTex");
    // The texture has to be on the material before SetPass applies the pass, or the quad would be
    // drawn with the previous one.
    material->GetWritableProperties().SetTexture(mainTex, texture);
    // The result is the set of vertex channels that ImmBegin needs; a negative one means there is
    // no pass to draw with.
    const int32_t channels = material->SetPass(0, GetGlobalShaderContext(), 0);
    if (channels < 0)
        return;
    const float x = screenRect.x, y = screenRect.y, w = screenRect.width, h = screenRect.height;
    const float u = uvRect.x, v = uvRect.y, uw = uvRect.width, vh = uvRect.height;
    device->ImmBegin(kPrimitiveQuads, static_cast<uint32_t>(channels));
    // Half: the material doubles the vertex colour, so mid-grey draws the texture as it is.
    device->ImmColor(colour.r * 0.5f, colour.g * 0.5f, colour.b * 0.5f, colour.a * 0.5f);
    // The corners go round the rectangle's edge, (x, y), (x, y + h), (x + w, y + h), (x + w, y),
    // with the UV corners in step; swapping two of them would cross the quad or mirror the
    // picture.
    device->ImmTexCoordAll(u, v, 0);
    device->ImmVertex(x, y, 0);
    device->ImmTexCoordAll(u, v + vh, 0);
    device->ImmVertex(x, y + h, 0);
    device->ImmTexCoordAll(u + uw, v + vh, 0);
    device->ImmVertex(x + w, y + h, 0);
    device->ImmTexCoordAll(u + uw, v, 0);
    device->ImmVertex(x + w, y, 0);
    device->ImmEnd();
}

// ---- The sequence --------------------------------------------------------------------------------
bool SplashSequence::IsEnabled()
{
    const SplashScreenSettings* settings = Settings();
    return settings != nullptr && settings->GetShowSplashScreen();
}

// Assigning a fresh object brings back the member initialisers, including the pause fields, which
// Begin leaves alone.
void SplashSequence::Reset() { *this = SplashSequence(); }

void SplashSequence::Enter(State state, double duration)
{
    m_State = state;
    m_Duration = duration;
    m_StateStart = Now();
}

void SplashSequence::Begin()
{
    const double now = Now();
    m_State = kShowingLogos;
    m_StateStart = m_SequenceStart = now;
    // Zero lets the next Advance move straight on to the fade-out when nothing gets selected
    // below.
    m_Duration = 0.0;
    m_TotalTime = 0.0;
    m_LogoCount = 0;
    m_Shown = m_ListIndex = kNoLogo;
    m_Current = Logo();
    m_EngineLogoUnderneath = false;
    const SplashScreenSettings* settings = Settings();
    const int32_t animation = settings != nullptr ? settings->m_SplashScreenAnimation : 0;
    // Animation 1 uses fixed strengths, 2 takes them from the settings and other values switch the
    // zoom off. Null settings give animation 0, so the pointer is not followed then.
    m_BackgroundZoom = animation == 1 ? 0.2f : animation == 2 ? settings->m_SplashScreenBackgroundAnimationZoom : 0.0f;
    m_LogoZoom = animation == 1 ? 0.6f : animation == 2 ? settings->m_SplashScreenLogoAnimationZoom : 0.0f;

    Sprite* engineLogo = FindEngineLogo();
    if (engineLogo == nullptr || settings == nullptr)
        return;
    m_EngineLogo = Logo();
    m_EngineLogo.present = TakeSprite(engineLogo, m_EngineLogo.texture, m_EngineLogo.uv, m_EngineLogo.aspect);
    // Style 0 tints the engine's logo dark; DrawBackground reads the same setting to keep the
    // plain colour contrasting with it.
    m_EngineLogo.tint = settings->m_SplashScreenLogoStyle == 0 ? kDarkLogo : kWhite;

    bool engineLogoListed = false;
    for (const SplashScreenLogo& logo : settings->m_SplashScreenLogos)
    {
        // Must apply the same minimum as SelectLogo, or the total would disagree with the time the
        // logos take: 1 s and 3 s count as 2 + 3 = 5 s. Logos whose sprite is missing count too.
        m_TotalTime += std::max(logo.duration, kMinimumLogoSeconds);
        engineLogoListed = engineLogoListed || logo.logo.GetInstanceID() == engineLogo->GetInstanceID();
    }
    m_TotalTime = std::max(m_TotalTime, static_cast<double>(kMinimumLogoSeconds));
    m_LogoCount = static_cast<int32_t>(settings->m_SplashScreenLogos.size());
    // An engine logo that is already in the list gets its own turn and is not drawn beneath the
    // others as well.
    m_EngineLogoUnderneath = settings->m_ShowOrvexSplashLogo && !engineLogoListed;
    if (m_LogoCount == 0 && settings->m_ShowOrvexSplashLogo)
    {
        // Shown alone, as the only logo, rather than beneath nothing.
        m_EngineLogoUnderneath = false;
        SelectEngineLogo(0.0f);
        return;
    }
    SelectLogo(0);
}

void SplashSequence::SelectEngineLogo(float listedDuration)
{
    m_Shown = kEngineLogoAlone;
    // With no list index, Advance goes to the fade-out once this logo's time is up.
    m_ListIndex = kNoLogo;
    m_Duration = std::max(listedDuration, kMinimumLogoSeconds);
    m_Current = m_EngineLogo;
}

// Sets what is shown and for how long, but leaves m_StateStart to the caller: Begin has just set
// it and Advance sets it afterwards.
void SplashSequence::SelectLogo(int32_t index)
{
    m_Current = Logo();
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr || index >= m_LogoCount || index >= static_cast<int32_t>(settings->m_SplashScreenLogos.size()))
    {
        // m_Duration is left as it was, which is 0 when Begin gets here with an empty list.
        m_Shown = m_ListIndex = kNoLogo;
        return;
    }
    const SplashScreenLogo& listed = settings->m_SplashScreenLogos[index];
    Sprite* sprite = dynamic_pptr_cast<Sprite>(listed.logo);
    Sprite* engineLogo = FindEngineLogo();
    if (sprite != nullptr && sprite == engineLogo)
    {
        SelectEngineLogo(listed.duration);
        // Replaces the kEngineLogoAlone and kNoLogo just set, so that Advance carries on with the
        // logo after this one.
        m_Shown = m_ListIndex = index;
        return;
    }
    m_Shown = m_ListIndex = index;
    m_Duration = std::max(listed.duration, kMinimumLogoSeconds);
    m_Current.present = TakeSprite(sprite, m_Current.texture, m_Current.uv, m_Current.aspect);
    m_Current.tint = kWhite;
}

// Takes at most one step per call, and the new step is timed from now, not from when the old one
// was due to end. After a long frame a logo is therefore shown late but still for its full time.
void SplashSequence::Advance()
{
    if (m_State == kNotStarted)
    {
        Begin();
        return;
    }
    if (m_Paused || m_State == kFinished)
        return;
    if (Now() - m_StateStart < m_Duration)
        return;
    if (m_State == kShowingLogos)
    {
        // Without an index there is nothing to follow, so the count is used to end the logos;
        // kNoLogo + 1 would be 0 and start the list again.
        const int32_t next = m_ListIndex >= 0 ? m_ListIndex + 1 : m_LogoCount;
        if (next < m_LogoCount)
        {
            SelectLogo(next);
            m_StateStart = Now();
            return;
        }
        m_Shown = m_ListIndex = kNoLogo;
        m_Current = Logo();
        Enter(kFadingOut, kFadeOutSeconds);
        return;
    }
    if (m_State == kFadingOut)
        Enter(kFinished, 0.0);
}

bool SplashSequence::IsFinished()
{
    // Has to come before Advance, which would begin the sequence without asking whether it is
    // enabled. A splash already under way runs to its end even if the setting is turned off.
    if (m_State == kNotStarted && !IsEnabled())
        return true;
    Advance();
    return m_State == kFinished;
}

// Works from whatever state the sequence is in, and a further call starts the fade over.
void SplashSequence::BeginFadeOut()
{
    m_Shown = m_ListIndex = kNoLogo;
    m_Current = Logo();
    Enter(kFadingOut, kFadeOutSeconds);
}

void SplashSequence::SetPaused(bool paused)
{
    // A repeated pause must not overwrite m_PauseTime, nor a repeated resume shift the start
    // twice.
    if (paused == m_Paused)
        return;
    // Resuming moves the start forward by the length of the pause. A logo started at 100, paused
    // at 101 and resumed at 111 gets the start 110, so it has still used 1 s.
    m_Paused = paused;
    if (paused)
        m_PauseTime = Now();
    else
        m_StateStart += Now() - m_PauseTime;
}

// ---- Drawing ---------------------------------------------------------------------------------------
void SplashSequence::DrawBackground(float width, float height, double now)
{
    const SplashScreenSettings* settings = Settings();
    if (settings == nullptr)
        return;
    Texture2D* picture = nullptr;
    Rectf uv = settings->GetBackgroundLandscapeUvs();
    float aspect = settings->GetBackgroundLandscapeAspect();
    // The portrait picture is used when the screen is taller than wide and the picture exists;
    // otherwise the landscape one serves, with the UVs and aspect set above.
    if (height > width)
        if (Texture2D* portrait = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(settings->GetBackgroundPortrait())))
        {
            picture = portrait;
            uv = settings->GetBackgroundPortraitUvs();
            aspect = settings->GetBackgroundPortraitAspect();
        }
    if (picture == nullptr)
        picture = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(settings->GetBackgroundLandscape()));

    ColorRGBA tint = kWhite;
    if (picture == nullptr)
    {
        // The overlay darkens a light colour under light logos and lightens a dark one under
        // dark logos, so the logos stand out whatever colour was picked.
        tint = settings->m_SplashScreenBackgroundColor;
        const float o = settings->GetOverlayOpacity();
        if (settings->m_SplashScreenLogoStyle == 1)
        {
            const float m = std::max({ tint.r, tint.g, tint.b });
            if (m > 0.5f)
            {
                // At full opacity the brightest channel comes down to 0.5: for m = 0.8, k = 0.375
                // and 0.8 * 0.625 = 0.5. At opacity 0.5 it reaches 0.65. Scaling the three
                // channels alike keeps the hue.
                const float k = (1.0f - 0.5f / m) * o;
                tint.r *= 1.0f - k;
                tint.g *= 1.0f - k;
                tint.b *= 1.0f - k;
            }
        }
        else
        {
            const float m = std::min({ tint.r, tint.g, tint.b });
            if (m < 0.5f)
            {
                // The mirror case, mixing towards white: for m = 0.2 at full opacity, k = 1 - 0.5
                // / 0.8 = 0.375 and 0.375 + 0.2 * 0.625 = 0.5.
                const float k = (1.0f - 0.5f / (1.0f - m)) * o;
                tint.r = k + tint.r * (1.0f - k);
                tint.g = k + tint.g * (1.0f - k);
                tint.b = k + tint.b * (1.0f - k);
            }
        }
    }
    // The factor 2 is 1 / kFadeOutSeconds, so the two must change together. The result replaces
    // the colour's own alpha: 0.25 s into the fade it is 0.5.
    if (m_State == kFadingOut && !m_Paused)
        tint.a = 1.0f - Smoothstep(std::clamp(2.0f * static_cast<float>(now - m_StateStart), 0.0f, 1.0f));

    const Rectf screen(0, 0, width, height);
    if (picture == nullptr)
    {
        DrawGUITextureQuad(screen, GetWhiteTexture(), tint, Rectf(0, 0, 1, 1));
        return;
    }
    // Cropped about its centre to cover the screen at its own aspect, then zoomed out over the
    // sequence.
    if (width > aspect * height)
    {
        // The screen is wider than the picture, so rows are cut: aspect 1.5 on 800 x 400 keeps 1.5
        // * 400 / 800 = 0.75 of the height, starting 0.125 in.
        const float h = uv.height * aspect * height / width;
        uv = Rectf(uv.x, uv.y + (uv.height - h) * 0.5f, uv.width, h);
    }
    else
    {
        const float w = uv.width * width / (aspect * height);
        uv = Rectf(uv.x + (uv.width - w) * 0.5f, uv.y, w, uv.height);
    }
    const float b = m_BackgroundZoom * 0.05f;
    const float total = static_cast<float>(m_TotalTime), elapsed = static_cast<float>(now - m_SequenceStart);
    // The factor is 1 at the start and 1 / (b * total + 1) at the end of the total time: with zoom
    // 0.2 and 5 s, b is 0.01 and it falls to about 0.952. For a zoom of 0 or more it does not
    // exceed 1, so the UVs stay within the cropped part. It runs on sequence time, so it does not
    // jump when the logo changes.
    const float z = (b * (total - elapsed) + 1.0f) / (b * total + 1.0f);
    DrawGUITextureQuad(screen, picture, tint, ScaleAboutCentre(uv, z, z));
}

void SplashSequence::DrawLogo(const Logo& logo, const Rectf& area, double start, double end, float sizeFactor, bool zoom, double now)
{
    if (!logo.present)
        return;
    // The nearer of the two ends decides: a 2 s logo is at half alpha after 0.4 s, full from 0.8 s
    // to 1.2 s and gone at 2 s. Outside start and end the alpha is 0 and nothing is drawn.
    const float alpha = std::clamp(static_cast<float>(std::min(now - start, end - now) / kLogoFadeSeconds), 0.0f, 1.0f);
    if (alpha <= 0.0f)
        return;
    // The zoom grows the logo up to sizeFactor, reached at its end: with m_LogoZoom 0.6 and 2 s
    // left the factor is divided by 1.06. The return above guarantees that end - now is positive
    // here.
    float factor = sizeFactor;
    if (zoom)
        factor *= 1.0f / (static_cast<float>(end - now) * m_LogoZoom * 0.05f + 1.0f);
    const Rectf placed = FitAspect(ScaleAboutCentre(area, factor, factor), logo.aspect);
    ColorRGBA tint = logo.tint;
    tint.a *= alpha;
    DrawGUITextureQuad(placed, logo.texture, tint, logo.uv);
}

void SplashSequence::Draw(bool clear)
{
    // With an active VR device the splash ends at once, undrawn.
    if (const IVRDevice* vr = GetVRDevice(); vr != nullptr && vr->GetActive())
    {
        m_State = kFinished;
        return;
    }
    // Comes before the device checks, so the timing goes on even in frames that cannot be drawn.
    Advance();
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    const ScreenManager* screen = GetScreenManagerPtr();
    if (device == nullptr || screen == nullptr)
        return;
    if (!device->IsValidState())
    {
        device->TryRecoverDevice();
        return;
    }
    // The caller may already have a frame open; only a frame opened here is ended below.
    const bool openedFrame = !device->IsInsideFrame();
    if (openedFrame)
        device->BeginFrame();
    const SplashScreenSettings* settings = Settings();
    // The state is tested again because the caller chose clear before the Advance above, which may
    // have begun the fade-out. Clearing then would hide the scene that should show through.
    if (clear && m_State < kFadingOut && settings != nullptr)
        ClearRenderTarget(*device, 7, settings->m_SplashScreenBackgroundColor, 1.0f, 0);
    {
        const float width = static_cast<float>(screen->GetWidth()), height = static_cast<float>(screen->GetHeight());
        // The inner block ends this scope before EndFrame is reached.
        GfxDeviceMatrixScope matrices(*device);
        LoadPixelMatrix(*device, Rectf(0, 0, width, height), true);
        // One reading for the whole frame, so the background and both logos are placed at the same
        // moment.
        const double now = Now();
        if (m_State != kFinished)
            DrawBackground(width, height, now);
        if (m_State == kShowingLogos)
        {
            const float m = std::min(width, height);
            // Halfway between the centred square and the full screen: 800 x 600 gives (50, 0, 700,
            // 600), and 600 x 800 gives (0, 50, 600, 700).
            const Rectf area((width - m) / 4.0f, (height - m) / 4.0f, (width + m) / 2.0f, (height + m) / 2.0f);
            const double end = m_StateStart + m_Duration;
            if (m_EngineLogoUnderneath)
            {
                DrawLogo(m_Current, Rectf(area.x, area.y + area.height * 0.25f, area.width, area.height * 0.75f), m_StateStart, end, 0.8f, true, now);
                // Timed over the whole sequence, so it fades in with the first logo and out near
                // the end of the total time instead of blinking at each change. Its band, from
                // 0.15 to 0.25 of the area's height, ends where the listed logo's part begins.
                DrawLogo(m_EngineLogo, Rectf(area.x, area.y + area.height * 0.15f, area.width, area.height * 0.1f), m_SequenceStart,
                         m_SequenceStart + m_TotalTime, 1.0f, false, now);
            }
            else
                DrawLogo(m_Current, area, m_StateStart, end, 0.8f, true, now);
        }
    }
    if (openedFrame)
        device->EndFrame();
}

SplashSequence& GetSplashSequence()
{
    // Built on the first call and shared by all callers, so the timing and state are common to
    // them.
    static SplashSequence s_Sequence;
    return s_Sequence;
}

void DrawSplashAndWatermarks()
{
    const BuildSettings* build = Build();
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    const ScreenManager* screen = GetScreenManagerPtr();
    if (build != nullptr && build->isDebugBuild && device != nullptr && screen != nullptr)
    {
        if (!s_WatermarkLooked)
        {
            s_WatermarkLooked = true;
            Object* found = FindBuiltinResource(GetBuiltinResources(), Texture2D::GetTypeStatic(), core::string(kWatermarkName));
            s_WatermarkID = found != nullptr ? found->GetInstanceID() : 0;
        }
        // Resolved from the ID in each frame instead of keeping a pointer, which would dangle once
        // the texture is unloaded.
        if (Texture2D* watermark = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(s_WatermarkID)))
        {
            const float width = static_cast<float>(screen->GetWidth()), height = static_cast<float>(screen->GetHeight());
            const float w = static_cast<float>(watermark->GetDataWidth()), h = static_cast<float>(watermark->GetDataHeight());
            GfxDeviceMatrixScope matrices(*device);
            // Pixel rows counted downwards, as the screen-texture draw places its rectangle.
            LoadPixelMatrix(*device, Rectf(0, height, width, -height), true);
            // A 40 x 20 watermark on 800 x 600 lands at (759, 577), leaving one column free on the
            // right and three rows below.
            DrawGUITexture(Rectf(width - 1.0f - w, height - 3.0f - h, w, h), watermark, Color32(128, 128, 128, 128));
        }
    }
    SplashSequence& splash = GetSplashSequence();
    // This check is what keeps a disabled splash from starting, since Draw would begin it through
    // Advance.
    if (!splash.IsFinished())
        splash.Draw(splash.GetState() < SplashSequence::kFadingOut);
}
