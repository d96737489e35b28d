/*
 * Moves message fields between C++ members and a keyed data object, one record writing and the
 * other reading. Both test the object for null before touching it, and the reader narrows its
 * 64-bit numbers through one helper.
 */
#include "Game/Tables/Effects/TableMessageRecords.h"

#include "Game/Literals/SharedLiterals.h"
#include "Game/Network/GameErrors.h"
#include "ScriptApi/Core/Logging.h"

namespace Game
{
namespace tablemessagerecords
{
// Conversion through unsigned types drops the upper half, so 4294967301 (2^32 + 5) gives 5; a
// value outside the int32 range wraps and is not clamped.
int32_t Low32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}
} // namespace tablemessagerecords

Kind2Request::Kind2Request(std::optional<std::string> text, int32_t seatNumber, int32_t value)
    : ObjectIntRecord(std::string(GameLiterals::TableMessages::kCmdKind2Request), GameLiterals::TableMessages::kKind2RequestKind),
      text(std::move(text)), seatNumber(seatNumber), value(value)
{
}

void Kind2Request::WriteTo(TypedObject* data) const
{
    namespace lit = GameLiterals::TableMessages;
    if (data == nullptr)
        RaiseNullReferenceError();
    data->PutText(lit::kKeyMessageText, text);
    data->PutInt(lit::kKeySeatNumber, seatNumber);
    data->PutInt(lit::kKeyMessageValue, value);
}

void PlayerNumberReply::ReadFrom(const TypedObject* data)
{
    namespace lit = GameLiterals::TableMessages;
    if (data == nullptr)
        RaiseNullReferenceError();
    OrvexEngine::Debug::Log(ScriptStringNew(data->GetDump().c_str()).Get());
    playerName = data->GetText(lit::kKeyPlayerName);
    value = tablemessagerecords::Low32(data->GetLong(lit::kKeyReplyValue));
    items = data->GetArray(lit::kKeyReplyList);
    // Keys are tried in rising order and the first hit returns, so keys "0" and "10" are not
    // looked at.
    for (int n = 1; n <= 9; ++n)
    {
        const std::string key = std::to_string(n);
        if (data->ContainsKey(key))
        {
            numberedValue = tablemessagerecords::Low32(data->GetLong(key));
            return;
        }
    }
}
} // namespace Game
