// The table texts of the newer client: a request without parameters that asks the server for
// them, and the reply that reads its five texts. The generic reply machinery makes the reply from
// its type; no screen sends the request or shows the texts yet. Main thread.
#pragma once

#include "Game/Network/PendingCalls.h"
#include "ServerClient/Data/TypedObject.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Game
{
namespace TableTexts
{
inline constexpr const char kCommand[] = "TableTexts";
inline constexpr int32_t kKind = 0;
// The reply's keys, in the order read: they fill t1, t2, t4, t5 and t3.
inline constexpr const char* kKeys[5] = { "text1", "text2", "text3", "text4", "text5" };
} // namespace TableTexts

class TableTextsRequest : public ObjectIntRecord
{
public:
    TableTextsRequest() : ObjectIntRecord(std::string(TableTexts::kCommand), TableTexts::kKind) {}
    void Write(TypedObject& data) { WriteParameters(data); }

protected:
    // The request carries no parameters.
    void WriteParameters(TypedObject&) override {}
};

class TableTextsReply : public IntRecord
{
public:
    explicit TableTextsReply(int32_t code) : IntRecord(code) {}
    // The five texts (a missing key gives none; a value that is no text raises the cast
    // failure); a missing object raises the null-reference error.
    void Parse(const TypedObject* data);

    std::optional<std::string> t1;
    std::optional<std::string> t2;
    std::optional<std::string> t3;
    std::optional<std::string> t4;
    std::optional<std::string> t5;
};
} // namespace Game
