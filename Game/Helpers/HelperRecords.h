// Two records of the newer client's request and reply families that the game's helpers define:
// SceneIdRequest, a request that carries the scene's identifier under its key, and TwoTextReply,
// a reply that reads two texts and a number. No screen sends or reads them yet. Main thread.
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
inline constexpr const char kReplyKeyA[] = "textA";
inline constexpr const char kReplyKeyB[] = "textB";
inline constexpr const char kReplyKeyC[] = "valueC";
} // namespace HelperRecordTexts

class SceneIdRequest : public ObjectIntRecord
{
public:
    // The identifier the scene's controller holds (its caller reads it there).
    explicit SceneIdRequest(int32_t sceneId);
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
} // namespace Game
