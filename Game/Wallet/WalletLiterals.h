// The wallet's texts: its web service paths and reply markers (the game's web service answers
// the same), its pages, buttons and message keys. Main thread.
#pragma once

namespace Game::WalletLiterals
{
// Paths under the service's request path.
inline constexpr const char kHistoryPath[] = "/wallet/history";
inline constexpr const char kOptionsPath[] = "/wallet/options";
inline constexpr const char kSummaryPath[] = "/wallet/summary";
inline constexpr const char kBalancePath[] = "/wallet/balance/";
inline constexpr const char kTransferPath[] = "/wallet/transfer?amount=";
inline constexpr const char kTransferAmountKey[] = "&to=";
inline constexpr const char kRequestPathA[] = "/wallet/request?amount=";
inline constexpr const char kRequestPathB[] = "&option=";
inline constexpr const char kRequestFieldSep[] = "&field=";
inline constexpr const char kRequestFieldName[] = "field";
inline constexpr const char kAccountPrefKey[] = "wallet_account";
inline constexpr const char kOptionSkipMarker[] = "-";

// Reply markers.
inline constexpr const char kReplyOkTransfer[] = "transfer_ok";
inline constexpr const char kReplyOkRequest[] = "request_ok";
inline constexpr const char kReplyFailA[] = "no_such_player";
inline constexpr const char kReplyFailB[] = "transfer_refused";
inline constexpr const char kReplyFailRequest[] = "request_refused";
inline constexpr const char kReplyDetailA[] = "limit_reached";
inline constexpr const char kReplyDetailB[] = "pending";

// Message keys.
inline constexpr const char kMsgTransferFailA[] = "wallet_transfer_no_player";
inline constexpr const char kMsgTransferOk[] = "wallet_transfer_ok";
inline constexpr const char kMsgTransferFailB[] = "wallet_transfer_refused";
inline constexpr const char kMsgTransferDetailA[] = "wallet_transfer_limit";
inline constexpr const char kMsgTransferDetailB[] = "wallet_transfer_pending";
inline constexpr const char kMsgRequestOk[] = "wallet_request_ok";
inline constexpr const char kMsgRequestFail[] = "wallet_request_refused";
inline constexpr const char kMsgRequestDetailA[] = "wallet_request_limit";
inline constexpr const char kMsgRequestDetailB[] = "wallet_request_pending";
inline constexpr const char kMsgRequestError[] = "wallet_request_error";
inline constexpr const char kMsgNoRecipient[] = "wallet_no_recipient";
inline constexpr const char kMsgNoAmount[] = "wallet_no_amount";
inline constexpr const char kMsgNotEnough[] = "wallet_not_enough";

// Log prefixes.
inline constexpr const char kBalanceErrorLog[] = "Wallet: balance load failed: ";
inline constexpr const char kTransferLog[] = "Wallet: transfer to ";
inline constexpr const char kTransferErrorLog[] = "Wallet: transfer failed: ";
inline constexpr const char kTransferReplyLog[] = "Wallet: transfer answered ";
inline constexpr const char kRequestLog[] = "Wallet: option request to ";
inline constexpr const char kRequestOkLog[] = "Wallet: option request accepted";
inline constexpr const char kRequestErrorLog[] = "Wallet: option request failed";
inline constexpr const char kHistoryErrorLog[] = "Wallet: history load failed: ";
inline constexpr const char kOptionsErrorLog[] = "Wallet: options load failed: ";

// The panel.
inline constexpr const char kButtonOpen[] = "WalletOpen";
inline constexpr const char kButtonClose[] = "WalletClose";
inline constexpr const char kButtonDialogOk[] = "WalletDialogOk";
inline constexpr const char kSuccessChildA[] = "TransferDone";
inline constexpr const char kSuccessChildB[] = "RequestDone";
inline constexpr const char kInfoLineBreak[] = "\n";
inline constexpr const char kLineJoin[] = " ";
inline constexpr const char kNameStrip[] = "-";
inline constexpr int kSuccessDialogLanguage = 1;

// The pages: the tab buttons are named after them.
inline constexpr const char kTabTransfer[] = "Transfer";
inline constexpr const char kTabHistory[] = "History";
inline constexpr const char kTabRequest[] = "Request";
inline constexpr const char kTabNone[] = "None";
// The player registry's marker text that shows the profile badge.
inline constexpr const char kProfileMarker[] = "verified";
// The four options with an external page.
inline constexpr const char kOptionNameA[] = "Bank";
inline constexpr const char kOptionNameB[] = "Card";
inline constexpr const char kOptionNameC[] = "Voucher";
inline constexpr const char kOptionNameD[] = "Mobile";
inline constexpr const char kOptionUrlA[] = "https://pay.example.com/bank";
inline constexpr const char kOptionUrlB[] = "https://pay.example.com/card";
inline constexpr const char kOptionUrlC[] = "https://pay.example.com/voucher";
inline constexpr const char kOptionUrlD[] = "https://pay.example.com/mobile";
// Game kind 8's layout: the height the moved object takes.
inline constexpr int kKindEightGame = 8;
inline constexpr float kKindEightY = -75.6f;
// The drop-down's change calls the one-argument form of the option handler.
inline constexpr const char kOptionChosenMethod[] = "OnOptionChanged";

// The panel as the art kit lays it out (canvas pixels, y up from the centre).
inline constexpr const char kSceneCanvas[] = "Wallet Canvas";
inline constexpr const char kSceneWallet[] = "Wallet";
inline constexpr const char kScenePanel[] = "WalletPanel";
inline constexpr const char kSceneTabBar[] = "Tabs";
inline constexpr const char kSceneTabLine[] = "Line";
inline constexpr const char kSceneHistoryPage[] = "History";
inline constexpr const char kSceneHistoryRows[] = "Rows";
inline constexpr const char kSceneHistoryRow[] = "Row";
inline constexpr const char kSceneOptionList[] = "Options";
inline constexpr const char kSceneNoData[] = "NoData";
inline constexpr const char kSceneExtraPage[] = "Extra";
inline constexpr const char kSceneSuccess[] = "Success";
inline constexpr const char kSceneAlternative[] = "WalletElsewhere";
inline constexpr float kPanelSize[2] = { 500.0f, 420.0f };
inline constexpr float kBalanceY = 134.0f;
inline constexpr float kTabBarY = 88.0f;
inline constexpr float kTabWidth = 140.0f;
inline constexpr float kTabHeight = 36.0f;
inline constexpr float kPageY = -38.0f;
inline constexpr float kPageSize[2] = { 480.0f, 220.0f };
inline constexpr float kFieldWidth = 320.0f;
inline constexpr float kFieldHeight = 40.0f;
inline constexpr float kRowHeight = 30.0f;
// The panel's localisation keys.
inline constexpr const char kPanelKeyTitle[] = "wallet_title";
inline constexpr const char kPanelKeyTabTransfer[] = "wallet_tab_transfer";
inline constexpr const char kPanelKeyTabHistory[] = "wallet_tab_history";
inline constexpr const char kPanelKeyTabRequest[] = "wallet_tab_request";
inline constexpr const char kPanelKeyRecipient[] = "wallet_recipient";
inline constexpr const char kPanelKeyAmount[] = "wallet_amount";
inline constexpr const char kPanelKeySend[] = "wallet_send";
inline constexpr const char kPanelKeyRequestSend[] = "wallet_request_send";
inline constexpr const char kPanelKeyOptionPage[] = "wallet_option_page";
inline constexpr const char kPanelKeyCopy[] = "wallet_copy";
inline constexpr const char kPanelKeyNoData[] = "wallet_no_data";
inline constexpr const char kPanelKeyTransferDone[] = "wallet_transfer_done";
inline constexpr const char kPanelKeyRequestDone[] = "wallet_request_done";
inline constexpr const char kPanelKeyOk[] = "wallet_ok";
inline constexpr const char kPanelKeyAlternative[] = "wallet_elsewhere";
inline constexpr int kClickSound = 1;
} // namespace Game::WalletLiterals
