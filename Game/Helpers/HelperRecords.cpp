#include "Game/Helpers/HelperRecords.h"

#include "ScriptApi/Core/Logging.h"

namespace Game
{
SceneIdRequest::SceneIdRequest(int32_t sceneId)
    : ObjectIntRecord(std::string(HelperRecordTexts::kSceneIdRequestCommand), HelperRecordTexts::kSceneIdRequestKind), SceneId(sceneId)
{
}

void SceneIdRequest::WriteParameters(TypedObject& data)
{
    data.PutInt(HelperRecordTexts::kSceneIdKey, SceneId);
}

void TwoTextReply::Read(const TypedObject& data)
{
    namespace T = HelperRecordTexts;
    OrvexEngine::Debug::Log(ScriptStringNew(data.GetDump(false).c_str()).Get());
    TextA = data.GetText(T::kReplyKeyA);
    TextB = data.GetText(T::kReplyKeyB);
    ValueC = data.ContainsKey(T::kReplyKeyC) ? data.GetInt(T::kReplyKeyC) : 0;
}
} // namespace Game
