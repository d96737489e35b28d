#include "Game/Rooms/ResourceUtil.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Network/GameErrors.h"
#include "ScriptApi/Core/Logging.h"

namespace Game
{
ScriptRef<OrvexEngine::TextAsset> ResourceUtil::LoadTextAsset(const std::string& path)
{
    using OrvexEngine::TextAsset;
    try
    {
        ScriptRef<OrvexEngine::Object> found = OrvexEngine::Resources::Load(ScriptStringNew(path.c_str()).Get(),
                                                                            ScriptClassGetTypeObject(OrvexEngine::ScriptClassOf<TextAsset>()));
        if (!found || !ScriptClassIsSubclassOf(found->m_Class, OrvexEngine::ScriptClassOf<TextAsset>(), true))
            return nullptr;
        return ScriptRef<TextAsset>(static_cast<TextAsset*>(found.Get()));
    }
    catch (...)
    {
        const std::string line = std::string(GameLiterals::Rooms::kTextAssetLoadFailedFirst) + path + GameLiterals::Rooms::kTextAssetLoadFailedSecond +
                                 CurrentFailureMessage();
        OrvexEngine::Debug::LogError(ScriptStringNew(line.c_str()).Get());
        return nullptr;
    }
}
} // namespace Game
