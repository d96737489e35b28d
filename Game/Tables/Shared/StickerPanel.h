// StickerPanel: the table screen's pop-up grid of stickers. Opening it builds the grid once (a
// button per sticker whose picture exists, named for the sticker) and shakes it in; tapping a
// sticker raises the send-sticker event with the sticker's id through the screen's hub and
// closes the panel before any reply. FindPicture gives the picture a received sticker shows.
// StickerButton is the grid button's own behaviour. Main thread.
#pragma once

#include "Game/Tables/Shared/StickerSetRecord.h"
#include "Game/UIFramework/Core/Messaging.h"

#include <optional>
#include <string>
#include <vector>

namespace OrvexEngine
{
struct Texture2D;
}

namespace Game
{
struct StickerEntry
{
    std::string name; // the lookup key and the button's object name
    ScriptRef<OrvexEngine::Texture2D> texture;
    ScriptRef<OrvexEngine::Object> picture;
};

struct StickerPanel : MessagingBehaviour
{
    // ---- Fields, in declaration order ----
    ScriptRef<OrvexEngine::Component> gridParent;
    ScriptRef<OrvexEngine::Component> itemTemplate;
    std::optional<StickerSetRecord> stickerSet; // made on the first opening
    std::vector<StickerEntry> stickers;

    void Show();
    void Hide();
    // The first entry's picture under that name (ordinal); null when none matches.
    OrvexEngine::Object* FindPicture(const std::string& name) const;
    // The id sent for a sticker: the set's id, '_', the sticker's name.
    std::string StickerId(const std::string& name) const;
    // A grid button was tapped: its sticker goes out and the panel closes.
    void SendSticker(MessagingBehaviour& button, const std::string& name);

private:
    void BuildGrid();
};

struct StickerButton : MessagingBehaviour
{
    void OnClicked();
};

ScriptClass* StickerPanelClass();
ScriptClass* StickerButtonClass();
} // namespace Game
