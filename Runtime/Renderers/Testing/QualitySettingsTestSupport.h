// Older stored forms of QualitySettings for the tests and the fuzz target: levels of version 1
// (the sync switch where the sync count is now) inside settings of version 2 to 4 (version 4
// keeps the level list, 3 and below six named fields), and their stored trees. The standalone,
// web-player and editor levels are stored only when asked for (the fuzz seeds have the mobile
// default alone).
#pragma once

#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

namespace qualitysettingstest
{
struct StoredLevelV1
{
    core::string name{ "Stored" };
    int32_t pixelLightCount = 7;
    bool syncToVBL = false;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(name, "name");
        t.Align();
        t.Transfer(pixelLightCount, "pixelLightCount");
        t.Transfer(syncToVBL, "syncToVBL");
        t.Align();
    }
};

struct StoredSettings
{
    int16_t version = 4;
    int32_t mobileDefault = 2;
    bool otherDefaults = false;
    int32_t standaloneDefault = 3, webPlayerDefault = 3, editorLevel = 0;
    dynamic_array<StoredLevelV1> levels{ kMemTempAlloc };
    int32_t stripped = 0;

    template<class TF>
    void Transfer(TF& t)
    {
        static const char* const kNames[6] = { "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic" };
        t.SetVersion(version);
        if (otherDefaults)
        {
            t.Transfer(standaloneDefault, "m_DefaultStandaloneQuality");
            t.Transfer(webPlayerDefault, "m_DefaultWebPlayerQuality");
        }
        t.Transfer(mobileDefault, "m_DefaultMobileQuality");
        if (otherDefaults)
            t.Transfer(editorLevel, "m_EditorQuality");
        if (version >= 4)
            t.Transfer(levels, "m_QualitySettings");
        else
            for (size_t i = 0; i < levels.size() && i < 6; ++i)
                t.Transfer(levels[i], kNames[i]);
        t.Transfer(stripped, "m_StrippedMaximumLODLevel");
    }
};

// The stored tree of the form, as an old file holds it.
inline void MakeStoredTree(StoredSettings& stored, TypeTree& tree)
{
    TypeTreeTransfer generator(tree, 0, nullptr, 0);
    generator.BeginTransfer("Base", "QualitySettings", nullptr, 0);
    stored.Transfer(generator);
    generator.EndTransfer();
}
} // namespace qualitysettingstest
