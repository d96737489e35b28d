// StickerSetRecord: one set of the first table's stickers, as the sticker picker makes it: the
// prefix put before every sent sticker name (prefix, "_", name: the prefix holds no "_"), a
// second text of the set and a timing value. Plain record; the setters chain. Main thread.
#pragma once

#include <string>

namespace Game
{
class StickerSetRecord
{
public:
    const std::string& GetNamePrefix() const { return namePrefix; }
    StickerSetRecord& SetNamePrefix(std::string value)
    {
        namePrefix = std::move(value);
        return *this;
    }
    const std::string& GetPathText() const { return pathText; }
    StickerSetRecord& SetPathText(std::string value)
    {
        pathText = std::move(value);
        return *this;
    }
    float GetDelay() const { return delay; }
    StickerSetRecord& SetDelay(float value)
    {
        delay = value;
        return *this;
    }
    // The set's format applied to the prefix and the second text.
    std::string ToText() const;
    // The text sent for a picked sticker: prefix, "_", name.
    std::string StickerText(const std::string& stickerName) const;
    // The picker's record: the set's two texts and a delay of 0.4 s.
    static StickerSetRecord Default();

private:
    std::string namePrefix;
    std::string pathText;
    float delay = 0.0f;
};
} // namespace Game
