// The audio tests' scene: the object model with the audio classes, an audio manager whose kit
// runs headless and stepped (no mixer thread: each Frame mixes one block inline, so every run
// hears the same samples) or, for the thread tests, with its threads mixing in real time, game
// objects made with components and destroyed with the scene, and a clip filled from code.
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTransfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace audiotestscene
{
// The root mean square of samples [from, to) of a mixed run.
inline double RMS(const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

class AudioTestScene
{
public:
    explicit AudioTestScene(const std::function<void(AudioManager&)>& configure = {}, bool start = true, bool stepped = true)
    {
        AudioKit::SetHeadless(true);
        AudioKit::SetStepped(stepped);
        {
            LogCapture quiet;
            EnsureObjectModel();
        }
        InstallTransformTransfers();
        InstallGameObjectTransfers();
        manager = Object::Produce<AudioManager>();
        manager->ResetToDefaults();
        if (configure)
            configure(*manager);
        if (start)
            manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    }
    ~AudioTestScene()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
            {
                if (GameObject* go = dynamic_pptr_cast<GameObject>(object))
                    DestroyObjectHighLevel(go, true);
                else
                    Object::DestroyAndFree(object);
            }
        Object::DestroyAndFree(manager);
        AudioKit::SetStepped(false);
    }
    AudioTestScene(const AudioTestScene&) = delete;
    AudioTestScene& operator=(const AudioTestScene&) = delete;

    GameObject* Make(const char* name, const Vector3f& position = Vector3f(0, 0, 0), bool active = true)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        go->GetTransform().SetPosition(position);
        if (!active)
            go->Deactivate(kNormalDeactivate);
        return go;
    }
    template<class T>
    T* Add(GameObject* go)
    {
        return static_cast<T*>(AddComponent(*go, T::GetTypeStatic()));
    }
    // A clip of `frames` frames filled from code (a constant value), not streamed.
    AudioClip* MakeClip(const char* name, int32_t frames, int32_t channels = 1, int32_t rate = 44100, float value = 0.25f)
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        m_Made.push_back(clip->GetInstanceID());
        clip->ResetToDefaults();
        EXPECT_TRUE(clip->InitFromScript(name, frames, channels, rate, false));
        std::vector<float> samples(static_cast<size_t>(frames) * channels, value);
        clip->SetData(samples.data(), static_cast<uint32_t>(frames), 0);
        return clip;
    }
    // One audio update and, while stepped, one mixed block; the block's samples when asked.
    void Frame(int frames = 1, std::vector<float>* mixed = nullptr)
    {
        for (int i = 0; i < frames; ++i)
        {
            manager->Update();
            if (SoundManager* sounds = FindSoundManager())
                sounds->Update();
            if (FMOD::System* system = manager->GetFMODSystem(); system != nullptr && AudioKit::IsStepped())
            {
                unsigned int length = 0;
                int buffers = 0;
                system->getDSPBufferSize(&length, &buffers);
                std::vector<float> block(static_cast<size_t>(length) * 2);
                AudioKit::MixBlocks(system, 1, block.data());
                if (mixed != nullptr)
                    mixed->insert(mixed->end(), block.begin(), block.end());
            }
        }
    }

    AudioManager* manager = nullptr;

private:
    std::vector<int32_t> m_Made;
};
} // namespace audiotestscene
