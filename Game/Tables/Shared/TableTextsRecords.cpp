/*
 * Fills the reply's texts from the data object's keys.
 */
#include "Game/Tables/Shared/TableTextsRecords.h"

#include "Game/Network/GameErrors.h"

namespace Game
{
void TableTextsReply::Parse(const TypedObject* data)
{
    // Tested before the first read, so a null object leaves the texts unchanged.
    if (data == nullptr)
        RaiseNullReferenceError();
    const char* const* keys = TableTexts::kKeys;
    t1 = data->GetText(keys[0]);
    t2 = data->GetText(keys[1]);
    t4 = data->GetText(keys[2]);
    t5 = data->GetText(keys[3]);
    t3 = data->GetText(keys[4]);
}
} // namespace Game
