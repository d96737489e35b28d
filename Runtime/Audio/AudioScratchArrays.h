// The two script float arrays through which the kit's threads hand sample blocks to script code
// without making an array per block: the PCM reader's (4096 elements) for script-made clips and
// the filters' (one DSP buffer of the widest channel layout) for script filters. Each is used
// under its own lock for the whole time a callback holds it; Recreate takes both, the first lock
// then the second, and no callback takes both, so the order cannot deadlock.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>

class AudioScratchArrays
{
public:
    AudioScratchArrays() = default;
    AudioScratchArrays(const AudioScratchArrays&) = delete;
    AudioScratchArrays& operator=(const AudioScratchArrays&) = delete;

    // Makes both arrays anew in the current script domain (nothing while audio is off).
    void Recreate();

    // Called with the matching lock held: the kept array when its length is n, else a new array
    // of n elements (the kept one stays).
    ScriptRef<ScriptArray> GetPCMReaderArray(int32_t n);
    ScriptRef<ScriptArray> GetFilterArray(int32_t n);
    Mutex& GetPCMReaderLock() { return m_SecondLock; }
    Mutex& GetFilterLock() { return m_FirstLock; }

    int32_t GetPCMReaderLength() const { return m_FirstLength; }
    int32_t GetFilterLength() const { return m_SecondLength; }
    bool HasArrays() const { return static_cast<bool>(m_First) && static_cast<bool>(m_Second); }

private:
    ScriptRef<ScriptArray> m_First;
    int32_t m_FirstLength = 4096;
    ScriptRef<ScriptArray> m_Second;
    int32_t m_SecondLength = 0;
    Mutex m_FirstLock;
    Mutex m_SecondLock;
};

// A new script float array of n elements (null when the script runtime cannot make one).
ScriptRef<ScriptArray> NewScriptFloatArray(int32_t n);

// A kit thread that calls script code is attached to the domain first
// (AttachCurrentThreadToScriptRuntime) and stays attached when the scope ends: the kit calls
// back on the same few threads for as long as it runs.
class AudioScriptThreadScope
{
public:
    explicit AudioScriptThreadScope(ScriptDomain* domain);
    AudioScriptThreadScope(const AudioScriptThreadScope&) = delete;
    AudioScriptThreadScope& operator=(const AudioScriptThreadScope&) = delete;
};
