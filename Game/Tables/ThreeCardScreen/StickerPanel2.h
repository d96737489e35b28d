// The three-card table screen's sticker picker: on its first opening it makes one button per
// sticker whose picture exists (named for the sticker, showing the picture), and every opening
// pops it in with a scale shake; a tapped sticker notifies the screen with the sticker's text
// (the set's prefix, "_", the sticker's name) through the button's own element and closes the
// panel. FindSeatVisual gives the visual a seat shows for a received sticker. Main thread.
#pragma once

#include "Game/Tables/Shared/StickerSetRecord.h"
#include "Game/UIFramework/Core/Messaging.h"

#include <optional>
#include <string>
#include <vector>

namespace Game::ThreeCard
{
// The second screen's sticker set: the one record of the first screen's.
using AltStickerSetRecord = StickerSetRecord;

struct StickerDefinition
{
    std::optional<std::string> name;
    ScriptRef<OrvexEngine::Object> picture;    // a 2D texture; another type is the invalid-cast error
    ScriptRef<OrvexEngine::Object> seatVisual; // what a seat shows for this sticker
};

struct StickerPanel : MessagingBehaviour
{
    // ---- Fields, in declaration order ----
    ScriptRef<OrvexEngine::Component> buttonParent; // stored: the buttons go under its transform
    ScriptRef<OrvexEngine::Component> buttonPrefab; // stored: its object is the button template
    std::optional<AltStickerSetRecord> stickerSet;  // made on the first Show
    std::vector<StickerDefinition> stickers;        // the scene's pictures, in order

    void Show();
    void Hide();
    // The first entry of that name (ordinal); null when none. An entry without a name before
    // the match is the null-reference error.
    OrvexEngine::Object* FindSeatVisual(const std::string& name) const;

    void FillButtons(const AltStickerSetRecord& set);
    // A button's tap: the button's element notifies the sticker's text, then the panel hides.
    void OnStickerTapped(OrvexEngine::GameObject* button);
};

ScriptClass* StickerPanelClass();
} // namespace Game::ThreeCard
