/*
 * Gives the game one entry point that registers the script classes of its shared components, by
 * calling the register function of each in a fixed order. A new component needs both its include
 * and its call here.
 */
#include "Game/Components/GameComponents.h"

#include "Game/Components/ButtonClickSound.h"
#include "Game/Components/LanguageSelector.h"
#include "Game/Components/CountdownLabel.h"
#include "Game/Components/DownloadListPanel.h"
#include "Game/Components/DraggableItem.h"
#include "Game/Components/EmbeddedPagePanel.h"
#include "Game/Components/InfoTabPanel.h"
#include "Game/Components/OrientationSwitcher.h"
#include "Game/Components/SmallComponents.h"
#include "Game/Components/TextListAsset.h"
#include "Game/Components/TextRowList.h"
#include "Game/Components/WebPageOpener.h"

namespace Game
{
void RegisterGameComponentClasses()
{
    RegisterTextRowListClass();
    RegisterSmallComponentClasses();
    RegisterOrientationSwitcherClass();
    RegisterDraggableItemClass();
    RegisterButtonClickSoundClass();
    RegisterTextListAssetClasses();
    RegisterWebPageOpenerClass();
    RegisterCountdownLabelClass();
    RegisterEmbeddedPageClasses();
    RegisterDownloadListPanelClass();
    // Returns at once when its class already exists, so a repeated call adds nothing.
    RegisterInfoTabPanelClass();
    RegisterLanguageSelectorClass();
}
} // namespace Game
