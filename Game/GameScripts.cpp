#include "Game/GameScripts.h"

#include "Game/Network/ConnectedBehaviour.h"
#include "Game/Network/ConnectionMonitors.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Network/RoomJoinFlow0.h"
#include "Game/Network/RoomJoinFlows.h"
#include "Game/Services/TablePasswordPanel.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
// --- tween and pool kits, tween presets ---
#include "Game/UIFramework/Core/TweenPreset.h"
#include "Game/UIFramework/Table/AmountLabel.h"
#include "Game/UIFramework/Table/ChipStack.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/TableTween.h"
// --- end tween and pool kits, tween presets ---

void RegisterGameScriptClasses()
{
    Game::RegisterConnectionManagerClass();
    Game::RegisterConnectedBehaviourClass();
    Game::RegisterConnectionMonitorClasses();
    Game::RegisterSessionManagerClass();
    Game::RegisterUIManagerClass();
    Game::RegisterSoundControllerClass();
    Game::RegisterRoomJoinFlowClasses();
    Game::RegisterRoomJoinFlow0Class();
    Game::RegisterTablePasswordPanelClass();
    Game::RegisterPayloadClasses();
    // --- tween and pool kits, tween presets ---
    GameKits::RegisterTweenKitClasses();
    GameKits::RegisterPoolClasses();
    Game::RegisterTweenPresetClasses();
    Game::RegisterChipClasses();
    Game::RegisterAmountLabelClass();
    // --- end tween and pool kits, tween presets ---
}
