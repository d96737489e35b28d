#include "Game/Helpers/HelperRecords.h"

#include "Game/Rooms/Shared/RoomControllers.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Object.h"

namespace Game
{
SceneIdRequest::SceneIdRequest()
    : ObjectIntRecord(std::string(HelperRecordTexts::kSceneIdRequestCommand), HelperRecordTexts::kSceneIdRequestKind),
      SceneId(HelperRecordTexts::kNoSceneId)
{
    // A request made outside a room scene goes out marked as having no scene rather than
    // failing on the missing controller; the lookup has already written its error line.
    RoomController1* room = RoomController1::GetInstance();
    if (OrvexEngine::Object::op_Implicit(room))
        SceneId = room->sceneId;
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
