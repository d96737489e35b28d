/*
 * Fills the sticker text formats from a record's own strings and builds the picker's preset.
 */
#include "Game/Tables/Shared/StickerSetRecord.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"

namespace Game
{
std::string StickerSetRecord::ToText() const
{
    return FormatComposite(GameLiterals::TableScreen::kFmtStickerSet, { namePrefix, pathText });
}

std::string StickerSetRecord::StickerText(const std::string& stickerName) const
{
    return FormatComposite(GameLiterals::TableScreen::kFmtStickerName, { namePrefix, stickerName });
}

StickerSetRecord StickerSetRecord::Default()
{
    StickerSetRecord record;
    // Each setter returns the same record by reference, so the chain fills this one local object.
    record.SetNamePrefix(GameLiterals::TableScreen::kStickerSetPrefix).SetPathText(GameLiterals::TableScreen::kStickerSetPath).SetDelay(0.4f);
    return record;
}
} // namespace Game
