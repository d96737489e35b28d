// VRSplashScreen: what a loaded VR device shows while the first scene loads. It builds a small
// scene of its own (a camera and a textured quad in front of it), keeps it up for a set time,
// lets the quad lazily follow the head, fades it out, and then lets the first scene activate
// (or loads it). The device advances it once a frame and destroys it once Update says it is
// finished; its game objects go with the next scene load. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class AsyncOperation;
class GameObject;
class Texture;
class Transform;
struct Vector3f;

// The record a device implementation's splash factory fills (fixed offsets).
struct VRSplashParams
{
    int32_t followMode;      // 1: the quad follows the head
    bool asyncLoad;          // load the first scene while the splash shows
    uint8_t pad5[3];
    float displayTime;       // seconds, fade included
    float background[4];     // RGBA
    float distance;          // of the quad from the camera
    float cameraPosition[3];
    float fadeTime;          // seconds
    bool skipOnEscape;       // Escape requests quit and ends the splash
    uint8_t pad49[3];
};
static_assert(offsetof(VRSplashParams, asyncLoad) == 4);
static_assert(offsetof(VRSplashParams, displayTime) == 8);
static_assert(offsetof(VRSplashParams, background) == 12);
static_assert(offsetof(VRSplashParams, distance) == 28);
static_assert(offsetof(VRSplashParams, cameraPosition) == 32);
static_assert(offsetof(VRSplashParams, fadeTime) == 44);
static_assert(offsetof(VRSplashParams, skipOnEscape) == 48);
static_assert(sizeof(VRSplashParams) == 52);

// The parameters without a factory: head-following unless the definition asks for a splash quad
// that is not head-locked, asynchronous, 4.5 s, 77/255 grey, 1 m, no fade.
VRSplashParams DefaultVRSplashParams(bool noHeadLockedSplash);

class VRSplashScreen
{
public:
    explicit VRSplashScreen(const VRSplashParams& params);
    virtual ~VRSplashScreen();
    VRSplashScreen(const VRSplashScreen&) = delete;
    VRSplashScreen& operator=(const VRSplashScreen&) = delete;

    // True while the splash is alive (its camera exists).
    bool Update();
    void Show(int32_t textureID, float scale);
    void FadeOut(float t);
    void FollowHead();
    void BuildQuad(Transform& parent, Texture* texture, const Vector3f& localPosition, const Vector3f& localScale);

    GameObject* GetCamera() const { return m_Camera; }
    GameObject* GetRoot() const { return m_Root; }
    bool IsShowing() const { return m_Showing; }
    double GetFadeStart() const { return m_FadeStart; }
    double GetEnd() const { return m_End; }
    float GetFollowRate() const { return m_FollowRate; }
    float GetFollowProgress() const { return m_FollowProgress; }

    // The clock the splash reads (seconds since launch); tests drive it by hand. Null restores
    // the launch clock.
    static void SetClock(double (*clock)());

private:
    static double Now();

    GameObject* m_Camera = nullptr;
    GameObject* m_Root = nullptr;
    int32_t m_CameraID = 0;
    int32_t m_RootID = 0;
    AsyncOperation* m_LoadOperation = nullptr;
    bool m_Started = false;
    bool m_Showing = true;
    bool m_AsyncLoad = false;
    double m_StartTime = 0.0;
    double m_DisplayTime = 0.0;
    double m_FadeTime = 0.0;
    float m_Distance = 1.0f;
    bool m_FollowHead = false;
    bool m_FollowStarted = false;
    float m_FollowProgress = 0.0f;
    float m_FollowRate = 0.0f;
    double m_LastFollowTime = 0.0;
    double m_FadeStart = 0.0;
    double m_End = 0.0;
    float m_Background[4] = {};
    bool m_SkipOnEscape = false;
};
