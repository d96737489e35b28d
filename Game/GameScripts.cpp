#include "Game/GameScripts.h"

#include "Game/Carousel/GameCarousel.h"
#include "Game/Components/GameComponents.h"
#include "Game/Home/HomeScripts.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Lobby/RoomRows.h"
#include "Game/Lobby/LobbyScreenScene.h"
#include "Game/SignIn/SignInPanels.h"
#include "Game/Network/ConnectedBehaviour.h"
#include "Game/Network/ConnectionMonitors.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Network/RoomJoinFlow0.h"
#include "Game/Network/RoomJoinFlows.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Tables/OlderClient/CardNames.h"
#include "Game/Tables/OlderClient/TableControllerA.h"
#include "Game/Tables/OlderClient/TableControllerA2.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/OlderClient/TableControllerC.h"
#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Tables/FirstScreen/TableNetView.h"
#include "Game/Tables/ThreeCardScreen/AltTableNetView.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Tables/Shared/ChipPile.h"
#include "Game/Tables/OlderClient/TableBDealEffect.h"
#include "Game/Rooms/Room1/Room1CardDealer.h"
#include "Game/Rooms/Room3/Room3CardDealer.h"
#include "Game/Tables/Effects/PooledDealEffects.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/TablePasswordPanel.h"
#include "Game/Services/SessionManager.h"
#include "Game/SignIn/SignInConfiguration.h"
#include "Game/Components/MusicPlayer.h"
#include "Game/Components/PooledEffects.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/AmountConfirmDialog.h"
#include "Game/UIFramework/Components/BuyInPanel.h"
#include "Game/UIFramework/Components/AudioHelpers.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Game/Home/RoomCreationForm.h"
#include "Game/Home/RoomPasswordPrompt.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/SignIn/FixedAccountSignIn.h"
#include "Game/Helpers/HelperClasses.h"
#include "Game/Home/LiveRoomBootstrap.h"
#include "Game/Helpers/TextPic.h"
#include "Game/SignIn/HttpSignIn.h"
#include "Game/UIFramework/Components/ChildListLayout.h"
#include "Game/UIFramework/Components/FillColorRamp.h"
#include "Game/UIFramework/Components/FillToggle.h"
#include "Game/UIFramework/Components/LayoutPresets.h"
#include "Game/UIFramework/Components/MediaComponents.h"
#include "Game/UIFramework/Components/ScreenAdapter.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Components/BrowserPanel.h"
#include "Game/Home/RoomCreationForm.h"
#include "Game/Home/RoomPasswordPrompt.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/SignIn/FixedAccountSignIn.h"
#include "Game/UIFramework/Components/ChildListLayout.h"
#include "Game/UIFramework/Components/FillColorRamp.h"
#include "Game/UIFramework/Components/ImagePickerBridge.h"
#include "Game/UIFramework/Components/ScreenAdapter.h"
#include "Game/UIFramework/Components/ServerSwitcher.h"
#include "Game/UIFramework/Components/UtilityComponents.h"
#include "Game/UIFramework/Components/WebPagePanel.h"
#include "Game/UIFramework/Components/GameListScreen.h"
#include "Game/UIFramework/Components/OptionMenuDemo.h"
#include "Game/UIFramework/Components/HistoryLists.h"
#include "Game/UIFramework/Components/RecordBoard.h"
#include "Game/UIFramework/Components/ScreenshotGallery.h"
#include "Game/UIFramework/Components/GalleryView.h"
#include "Game/UIFramework/Components/TabBarView.h"
#include "Game/Shared/StaticInstancePanel.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Core/PopupPanel.h"
#include "Game/UIFramework/Core/TweenPreset.h"
#include "Game/UIFramework/Core/UIEventSources.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Game/UIFramework/CardsAndChips/AmountLabel.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Game/Shared/SharedScripts.h"
#include "Game/Tables/PokerScreen/TableNetController.h"
#include "Game/Tables/PokerScreen/TableBrowser.h"
// The table periphery's scene behaviours, settings, web page, list cells, chat line and stickers.
#include "Game/Tables/OlderClient/OrientationSetting.h"
#include "Game/Tables/OlderClient/SmallTableBehaviours.h"
#include "Game/Tables/OlderClient/TableSettingsPanel.h"
#include "Game/Tables/OlderClient/WebPageView.h"
#include "Game/Tables/Effects/CameraDragRotate.h"
#include "Game/Tables/Effects/PoolDemoSpawner.h"
#include "Game/Tables/FirstScreen/ChatInputElement.h"
#include "Game/Tables/ThreeCardScreen/StickerPanel2.h"

void RegisterGameScriptClasses()
{
    Game::RegisterConnectionManagerClass();
    Game::RegisterConnectedBehaviourClass();
    Game::RegisterConnectionMonitorClasses();
    Game::RegisterSessionManagerClass();
    // The session the game makes takes the program's start values (its configuration record,
    // the local game server's zone and host), as a scene would give them.
    Game::SessionManager::SetStartValues(&Game::SignInRunConfiguration::GiveStartValues);
    Game::RegisterUIManagerClass();
    Game::RegisterSoundControllerClass();
    Game::RegisterSceneLoaderClass();
    Game::RegisterRoomJoinFlowClasses();
    Game::RegisterRoomJoinFlow0Class();
    Game::RegisterTablePasswordPanelClass();
    Game::RegisterRoomCreationFormClass();
    Game::RegisterRoomPasswordPromptClass();
    Game::RegisterTableExitClasses();
    Game::RegisterFixedAccountSignInClass();
    Game::RegisterLiveRoomBootstrapClasses();
    Game::RegisterHttpSignInClasses();
    Game::RegisterLobbyControllerClass();
    Game::RegisterRoomRowClasses();
    Game::RegisterLobbyScreenClasses();
    Game::RegisterLoginFlowClass();
    Game::RegisterBetPanelClass();
    Game::RegisterRoomController5Classes();
    Game::RegisterChipPileClass();
    Game::RegisterCardNamesClass();
    Game::RegisterTableControllerBClass();
    Game::RegisterTableControllerCClass();
    Game::RegisterPotViewClass();
    Game::RegisterTableControllerA2Class();
    Game::RegisterTableControllerAClasses();
    Game::RegisterGameCarouselClasses();
    Game::RegisterTableBDealEffectClass();
    Game::RegisterRoomControllerClasses();
    Game::RegisterRoom1CardDealerClass();
    Game::RegisterRoom3CardDealerClass();
    Game::RegisterPooledDealEffectClasses();
    Game::RegisterPayloadClasses();
    GameKits::RegisterTweenKitClasses();
    GameKits::RegisterPoolClasses();
    Game::RegisterMessagingClasses();
    Game::RegisterUIEventSourceClasses();
    Game::RegisterGlobalSettingsClasses();
    Game::RegisterTweenPresetClasses();
    Game::RegisterPanelClasses();
    Game::RegisterPopupPanelClass();
    Game::RegisterCardClasses();
    Game::RegisterChipClasses();
    Game::RegisterAmountLabelClass();
    Game::RegisterChildListLayoutClass();
    Game::RegisterFillColorRampClass();
    Game::RegisterScreenAdapterClasses();
    Game::RegisterUtilityComponentClasses();
    Game::RegisterFillToggleClass();
    Game::RegisterAmountConfirmDialogClass();
    Game::RegisterBuyInPanelClasses();
    Game::RegisterAudioHelpersClass();
    Game::RegisterMusicPlayerClass();
    Game::RegisterPooledEffectClasses();
    Game::RegisterBubbleViewClasses();
    Game::RegisterLayoutPresetClasses();
    Game::RegisterSmallUIComponentClasses();
    Game::RegisterServerSwitcherClasses();
    Game::RegisterImagePickerClasses();
    Game::RegisterWebPagePanelClass();
    Game::RegisterBrowserClasses();
    Game::RegisterMediaComponentClasses();
    Game::RegisterGameComponentClasses();
    Game::RegisterStaticInstancePanelClass();
    Game::RegisterGameListClasses();
    Game::RegisterGalleryViewClasses();
    Game::RegisterTabBarViewClass();
    Game::RegisterScreenshotGalleryClasses();
    Game::RegisterRecordBoardClasses();
    Game::RegisterHistoryListClasses();
    Game::RegisterPickerBoxClass();
    Game::RegisterOptionMenuDemoClass();
    Game::RegisterHomeClasses();
    Game::RegisterSignInPanelClasses();
    Game::TextPicClass();
    Game::RegisterTableScreenClasses();
    Game::RegisterHelperClasses();
    Game::RegisterSharedClasses();
    Game::TableViews::RegisterTableViewsClasses();
    Game::TableViews::RegisterTableBrowserClasses();
    // The table periphery (after the classes its fields name).
    Game::RegisterCameraDragRotateClass();
    Game::RegisterPoolDemoSpawnerClass();
    Game::RegisterOrientationSettingClass();
    Game::RegisterTableSettingsPanelClasses();
    Game::RegisterWebPageViewClass();
    Game::RegisterSmallTableBehaviourClasses();
    Game::RegisterChatInputElementClass();
    Game::ThreeCard::StickerPanelClass();
    Game::RegisterThreeCardScreenClasses();
}
