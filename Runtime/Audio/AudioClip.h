// Audio clips: the asset that holds one sound. SampleClip (271) describes where its encoded data
// lies in a resource file and how the kit opens it, and owns a sound handle through which the
// sound manager creates, shares and releases the kit's sound; AudioClip (83) is the concrete
// clip, which may also be made at run time from script callbacks or from a download stream.
// Main thread, except AwakeOnLoadingThread (loading thread) and the kit callbacks (kit threads).
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Assets/StreamedResource.h"
#include "Runtime/Audio/AudioCommon.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/WeakPtr.h"

#include <cstdint>

class SoundChannel;

// Kit sound types the clips name (also the types of URL extensions).
enum AudioType : int32_t
{
    kAudioTypeUnknown = 0,
    kAudioTypeIT = 10,
    kAudioTypeMOD = 12,
    kAudioTypeMPEG = 13,
    kAudioTypeOggVorbis = 14,
    kAudioTypeRaw = 16,
    kAudioTypeS3M = 17,
    kAudioTypeWAV = 20,
    kAudioTypeXM = 21,
};
bool IsTrackerAudioType(int32_t type);
// The type of an extension, compared whole after lower-casing A-Z ("ogg" 14, "mp2"/"mp3" 13,
// "wav" 20, "it" 10, "xm" 21, "s3m" 17, "mod" 12); anything else 0.
int32_t GetAudioTypeFromExtension(const char* extension);
// The extension of a URL: after the last '.' of its last path component ('/' ends the search).
core::string GetExtensionOfURL(const char* url);
bool IsStreamableExtension(const char* extension);

// The source of a clip made from a download: bytes that arrive while it plays. Locked while read.
class AudioDownloadStream
{
public:
    virtual ~AudioDownloadStream() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual uint32_t GetTotalSize() const = 0;
    virtual const uint8_t* GetData() const = 0; // null until the first bytes arrived
    virtual uint32_t GetAvailableBytes() const = 0;
    virtual bool IsFinished() const = 0;
};
// Streams are made under the audio label; whoever owns one (the clip, or the module when a clip
// refuses it) destroys it with this.
void DestroyAudioDownloadStream(AudioDownloadStream* stream);

// What a clip made at run time (from script or a download) keeps.
struct LegacyClipData
{
    int32_t audioType = kAudioTypeUnknown;
    int32_t sampleFormat = FMOD_SOUND_FORMAT_PCMFLOAT;
    bool createdFromScript = false;
    int32_t lengthSamples = 0;
    bool stream = true;
    AudioDownloadStream* downloadStream = nullptr; // owned
    bool needsStreamSound = false;
    ScriptDomain* scriptDomain = nullptr;
    ScriptMethod* pcmReader = nullptr;
    ScriptMethod* positionReader = nullptr;
    bool realtime = false;
    bool compressed = false;
    // Across a kit restart: whether the clip had a sound, and the samples code wrote into it.
    bool soundBeforeRestart = false;
    dynamic_array<float> samplesBeforeRestart{ kMemAudio };
};

class SampleClip : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(SampleClip, NamedObject)
public:
    static constexpr int32_t kClassID = 271;
    static constexpr int32_t kLoadTypeDecompressOnLoad = 0;
    static constexpr int32_t kLoadTypeCompressedInMemory = 1;
    static constexpr int32_t kLoadTypeStreaming = 2;

    explicit SampleClip(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SampleClip() override;

    void CleanupBeforeDestroy() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    virtual SoundHandle::LoadState GetLoadState();

    // The open mode of the clip's resource (may log the tracker message).
    FMOD_MODE CalculateMode();
    uint32_t GetHandleFlags();
    int32_t GetCompressionFormat() const { return m_CompressionFormat; }
    const StreamedResource& GetResource() const { return m_Resource; }
    void LoadFromResource();
    bool LoadAudioData();
    bool UnloadAudioData();
    // A channel of the clip's sound (paused when asked), its start delayed to the DSP clock
    // when startTime is not 0.
    SoundChannel CreateChannel(int32_t paused, uint64_t startTime);
    void ReloadFromDisk();
    void ReleaseSoundIfSame(const SoundHandle& sound);

    const SoundHandle& GetSound() const { return m_Sound; }
    WeakPtr<SampleClip>::SharedData* GetWeakHolder() const { return m_WeakHolder; }
    AudioListNode<SampleClip>& GetModifiedClipNode() { return m_ModifiedClipNode; }

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = 0;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;

protected:
    SoundHandle m_Sound;
    WeakPtr<SampleClip>::SharedData* m_WeakHolder = nullptr;
    AudioListNode<SampleClip> m_ModifiedClipNode;
};

class AudioClip : public SampleClip
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
public:
    static constexpr int32_t kClassID = 83;
    static constexpr const char* kSourcePath = "Runtime/Audio/AudioClip";

    explicit AudioClip(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioClip() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void AwakeOnLoadingThread() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    void ReleaseSound();
    bool ReloadSound();
    SoundHandle CreateSound();
    void CreateLegacyData();
    LegacyClipData* GetLegacyData() const { return m_LegacyData; }
    bool InitStream(AudioDownloadStream* stream, const char* url, bool realtime, bool compressed, int32_t audioType);
    bool InitFromScript(const char* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream);
    bool SetData(const float* samples, uint32_t frames, uint32_t offset);
    // A kit restart releases every kit sound. Clips read from files come back from their files;
    // a clip made at run time has none, so it keeps what it holds before the kit closes (the
    // samples of a sound filled from code) and makes its sound again once the kit runs.
    void KeepSoundForRestart();
    void RestoreSoundAfterRestart();
    uint32_t GetSampleCount() const;
    int32_t GetChannelCount() const;
    float GetLengthSeconds() const;

    // Kit callbacks of user sounds made from script (they may run on a kit thread).
    static FMOD_RESULT ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int length);
    static FMOD_RESULT ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int subsound, unsigned int position, FMOD_TIMEUNIT unit);
    // File callbacks over a download stream.
    static FMOD_RESULT StreamFileOpen(const char* name, unsigned int* fileSize, void** handle, void** userData);
    static FMOD_RESULT StreamFileClose(void* handle, void* userData);
    static FMOD_RESULT StreamFileRead(void* handle, void* buffer, unsigned int bytes, unsigned int* bytesRead, void* userData);
    static FMOD_RESULT StreamFileSeek(void* handle, unsigned int position, void* userData);

private:
    void ReleaseSoundsOverDownload();
    SoundHandle::Instance* CreateStreamSound(AudioDownloadStream* stream, int32_t audioType, int32_t sampleFormat, int32_t frequency, int32_t channels,
                                             bool realtime, bool compressed);

    LegacyClipData* m_LegacyData = nullptr;
    SoundHandle::Instance* m_PreCreatedSound = nullptr;
};

template<class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    core::string name(GetName());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        NamedObject::SetName(name.c_str());
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    SampleClip::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}
