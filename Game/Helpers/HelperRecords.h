// Two records of the newer client's request and reply families that the game's helpers define:
// SceneIdRequest, a request that carries the identifier the scene's room controller holds under
// its key; TwoTextReply, a reply that reads two texts and a number; and HelperRecord, the plain
// record with no fields of its own. No screen sends or reads them yet. Main thread.
#pragma once

#include "Game/Network/PendingCalls.h"
#include "ServerClient/Data/TypedObject.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Game
{
namespace HelperRecordTexts
{
inline constexpr const char kSceneIdRequestCommand[] = "SceneId";
inline constexpr int32_t kSceneIdRequestKind = 1;
inline constexpr const char kSceneIdKey[] = "sceneId";
inline constexpr int32_t kNoSceneId = -1;
inline constexpr const char kReplyKeyA[] = "textA";
inline constexpr const char kReplyKeyB[] = "textB";
inline constexpr const char kReplyKeyC[] = "valueC";
} // namespace HelperRecordTexts

class SceneIdRequest : public ObjectIntRecord
{
public:
    // SceneId is the identifier the registered room controller of the scene holds; with no
    // controller registered, the lookup's error line is written and SceneId is kNoSceneId.
    SceneIdRequest();
    void Write(TypedObject& data) { WriteParameters(data); }

    int32_t SceneId;

protected:
    void WriteParameters(TypedObject& data) override;
};

class TwoTextReply : public IntRecord
{
public:
    explicit TwoTextReply(int32_t value) : IntRecord(value) {}
    // Logs the reply's text form, then reads the two texts and the number (a missing key reads
    // as none or 0).
    void Read(const TypedObject& data);

    std::optional<std::string> TextA;
    std::optional<std::string> TextB;
    int32_t ValueC = 0;
};

// A plain record with no fields of its own.
class HelperRecord
{
};
} // namespace Game
