/*
 * Brings the script class registrations of the game's helpers together in one function, which runs
 * them one after another in a fixed order. The calls take no arguments, and nothing here uses a
 * result or checks for failure. A helper class that is not registered elsewhere takes part only
 * when its own call stands in this list, next to the include of the header that declares it.
 */
#include "Game/Helpers/HelperClasses.h"

#include "Game/Helpers/AccountNoticeView.h"
#include "Game/Helpers/ChipStackFlight.h"
#include "Game/Helpers/CodeSubmitForm.h"
#include "Game/Helpers/EffectBrowsers.h"
#include "Game/Helpers/MarkerBehaviours.h"
#include "Game/Helpers/ControlsScene.h"
#include "Game/Helpers/MotionBehaviours.h"
#include "Game/Helpers/PingIndicatorScene.h"
#include "Game/Helpers/PrefabInstancePool.h"
#include "Game/Helpers/SmallHelpers.h"
#include "Game/Tables/Shared/HandRankView.h"
#include "Game/Tables/Shared/StickerPanel.h"
#include "Game/Tables/Shared/TablePresenter.h"
#include "Game/Helpers/WebLoginPanel.h"
#include "Game/Rooms/Shared/RoomSceneComponents.h"
#include "Game/Wallet/WalletScreenScene.h"

namespace Game
{
void RegisterHelperClasses()
{
    RegisterWebLoginPanelClass();
    HandRankViewClass();
    PlainViewClass();
    StickerPanelClass();
    TablePresenterClass();
    RegisterCodeSubmitFormClass();
    RegisterSmallHelperClasses();
    RegisterPingIndicatorSceneClass();
    RegisterPrefabInstancePoolClass();
    ChipStackFlightClass();
    RegisterMarkerBehaviourClasses();
    RegisterMotionBehaviourClasses();
    RegisterAccountNoticeViewClass();
    ControlsSceneClass();
    RegisterRoomSceneComponentClasses();
    RegisterEffectBrowserClasses();
    RegisterWalletScreenSceneClass();
}
} // namespace Game
