// The extension replies as the viewer and the fixed-account sign-in read them: one case table for
// both readers (what each reply sets, shows and loads), the JSON envelope's command, and the
// table-join answer's settings.
#include "Game/Home/ExtensionReplies.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Home/LiveRoomBootstrap.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Literals/ViewerLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NextFrameScenes.h"
#include "Runtime/Testing/ScopeExit.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"

#include <gtest/gtest.h>

namespace extensionrepliestests
{
using namespace Game;
using namespace gametest;
namespace F = GameLiterals::FixedAccount;
namespace H = GameLiterals::Home;
namespace S = GameLiterals::Server;

// Builds a data-object payload. The pointer is converted to LegacyDataObjectPtr before it goes
// into the any, because the handler's any_cast matches the held type exactly.
std::any ObjectReply(std::initializer_list<std::pair<const char*, LegacyValue>> entries)
{
    auto data = std::make_shared<LegacyDataObject>();
    for (const auto& [key, value] : entries)
        data->Put(LegacyKey(std::string(key)), value);
    return std::any(LegacyDataObjectPtr(data));
}

// Builds a JSON payload as the shared LegacyJsonObject pointer that HandleJson casts to. Pass
// valid JSON: the parse result is not looked at here.
std::any JsonReply(const std::string& text)
{
    auto json = std::make_shared<LegacyJsonObject>();
    json->document.Parse(text.c_str());
    return std::any(json);
}

// What a reply left behind.
struct Outcome
{
    // Taken from the session's commandFlag, not from LoggedIn, which HandleOne checks on its own.
    bool signedIn = false;
    bool replyFlag = false;
    size_t messages = 0;
    // HandleOne starts the player at 1.0, so 1.0 here means that the reply left the amount alone.
    double amount = 0.0;
    std::string amountText;
    // The overlay is shown before the reply, so false means that the reply hid it.
    bool loadingShown = false;
    std::vector<std::string> scenes;
    std::string raised; // the class of the script runtime's error the reply raised, if any
};

// Puts the shared services into a known state, handles one reply and takes a snapshot of what
// changed. pendingTable becomes SelectedId, where -1 stands for no pending table. The snapshot is
// taken after a raised script error too, so the work done before the error shows in it.
Outcome HandleOne(ReplyReader reader, const std::any& data, const std::string& format, int32_t pendingTable = -1)
{
    GameScope scope;
    SessionManager* session = SessionManager::GetInstance();
    UIManager* ui = UIManager::GetInstance();
    NetworkEvents* events = NetworkEvents::GetInstance();
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(1.0);
    // The flags are cleared first, so a true in the outcome comes from this reply and not from an
    // earlier one.
    session->LoggedIn = false;
    session->commandFlag = false;
    events->ReplyFlag = false;
    events->SelectedId = pendingTable;
    ui->messages.clear();
    // With the overlay up from the start, the fixed account's return command has something to
    // hide, and the other replies can be seen to leave it alone.
    ui->ShowLoading(false, true);
    std::string raised;
    {
        // Lives just as long as the handling of the reply; the requested scenes are read after it
        // has ended.
        const SceneLoadsRecorded sceneLoads;
        try
        {
            HandleExtensionReply(ReplyReaderSettings{ reader, "ViewerReturn" }, data, format);
        }
        catch (const ScriptExceptionError& error)
        {
            // Keeps the class name for the comparison, for example "System.FormatException" for
            // the balance amount "lots". It stays empty when nothing is raised, and an exception
            // of another type passes through and fails the test.
            raised = ScriptExceptionTypeName(error.GetException().Get());
        }
    }
    EXPECT_FALSE(session->LoggedIn) << "the session's own sign-in state is the session's to set";
    // Filled by position, so the order must follow the fields of Outcome. Swapping the two leading
    // flags would still compile and would mix up the sign-in and the table-ready results.
    Outcome outcome{ session->commandFlag,
                     events->ReplyFlag,
                     ui->messages.size(),
                     PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(),
                     PlayerRegistry::GetInstance()->GetLocalPlayer()->amountUpdateText,
                     ui->IsLoadingShown(),
                     RequestedScenes(),
                     raised };
    // Must come after the snapshot, or loadingShown would read false in every case. The overlay,
    // the pending table and the reply flag are shared, so they are put back for whatever runs
    // next.
    ui->HideLoading(true);
    events->SelectedId = -1;
    events->ReplyFlag = false;
    return outcome;
}

// The expected outcomes are given by position: sign-in flag, reply flag, message count, amount,
// balance text, overlay, scenes, error class. A row of { false, false, 0, 1.0, "", true, {}, "" }
// is the starting state, so it says that the reply changed nothing.
TEST(ExtensionReplies, EachReaderSetsShowsAndLoadsWhatItsRepliesAsk)
{
    // The handler compares the format with the JSON name alone; the XML name, like "str" in one
    // row, leads to the data-object path.
    const std::string xml = LegacyLiterals::kXmlFormat, json = LegacyLiterals::kJsonFormat;
    const std::any signIn = ObjectReply({ { S::kReplyCommandKey, S::kSignInSuccessCommand } });
    // "slow" holds neither error fragment, so HandleObject gets past its error block and still
    // reaches the sign-in branch. That is why these rows expect the flag set despite the error
    // status.
    const std::any slowSignIn = ObjectReply({ { S::kReplyCommandKey, S::kSignInSuccessCommand }, { F::kStatusKey, F::kStatusError }, { F::kMessageKey, "slow" } });
    // The fragment is searched for anywhere in the message. A match returns before the command is
    // looked at, so the sign-in flag stays false.
    const std::any alreadySignedIn =
        ObjectReply({ { S::kReplyCommandKey, S::kSignInSuccessCommand }, { F::kStatusKey, F::kStatusError }, { F::kMessageKey, "user already in" } });
    const std::any closed = ObjectReply({ { S::kReplyCommandKey, S::kSignInSuccessCommand }, { F::kStatusKey, F::kStatusError }, { F::kMessageKey, "room closed" } });
    // The amount and its text are separate entries. The extra zero in "250.50" shows that the text
    // is kept as it came and is not formatted from the amount.
    const std::any balance = ObjectReply({ { S::kReplyCommandKey, H::kBalanceReplyCommand }, { H::kBalanceReplyAmountKey, "250.5" }, { GameLiterals::Viewer::kBalanceTextKey, "250.50" } });
    // The number is read before SetAmount is called and before the balance text is stored, so the
    // failure leaves both the 1.0 and the empty text in place.
    const std::any badBalance = ObjectReply({ { S::kReplyCommandKey, H::kBalanceReplyCommand }, { H::kBalanceReplyAmountKey, "lots" } });
    const std::any tableReady = ObjectReply({ { S::kReplyCommandKey, H::kTableReadyReplyCommand } });
    const std::any back = ObjectReply({ { S::kReplyCommandKey, F::kReturnCommand } });
    const std::any jsonReady = JsonReply(std::string("{\"_cmd\":\"") + H::kTableReadyReplyCommand + "\"}");
    const std::any jsonNotice = JsonReply("{\"_cmd\":\"notice\",\"text\":\"hi\"}");
    // A plain text matches neither payload type: the any_cast gives null while the any holds a
    // value, which the handler answers with the type error. An empty any would be ignored instead.
    const std::any text = std::any(std::string("logOK"));
    // One number for the four payloads below, which put it in turn where the command, the status,
    // the message and the balance text are read as text.
    const LegacyValue number(5.0);
    const std::any numberCommand = ObjectReply({ { S::kReplyCommandKey, number } });
    // The status is read before the command is acted on, so the type error comes first and the
    // sign-in flag is not set.
    const std::any numberStatus = ObjectReply({ { S::kReplyCommandKey, S::kSignInSuccessCommand }, { F::kStatusKey, number } });
    const std::any numberMessage = ObjectReply({ { S::kReplyCommandKey, S::kSignInSuccessCommand }, { F::kStatusKey, F::kStatusError }, { F::kMessageKey, number } });
    // The amount is set before the text is read, so the expected outcome is half done: 250.5 with
    // an empty text.
    const std::any numberBalanceText =
        ObjectReply({ { S::kReplyCommandKey, H::kBalanceReplyCommand }, { H::kBalanceReplyAmountKey, "250.5" }, { GameLiterals::Viewer::kBalanceTextKey, number } });
    // HandleJson acts on the table-ready command alone, so a sign-in command in a JSON envelope is
    // logged and sets no flag.
    const std::any jsonSignIn = JsonReply(std::string("{\"_cmd\":\"") + S::kSignInSuccessCommand + "\"}");
    struct Case
    {
        const char* name;
        ReplyReader reader;
        // Points at a payload declared above, so one payload can serve several rows; the handler
        // takes it as const and the locals outlive the table.
        const std::any* data;
        std::string format;
        int32_t pendingTable;
        Outcome expected;
    } cases[] = {
        { "viewer: the sign-in", ReplyReader::Viewer, &signIn, xml, -1, { true, false, 0, 1.0, "", true, {}, "" } },
        { "fixed: the sign-in", ReplyReader::FixedAccount, &signIn, xml, -1, { true, false, 0, 1.0, "", true, {}, "" } },
        { "an unknown format reads as data objects", ReplyReader::Viewer, &signIn, "str", -1, { true, false, 0, 1.0, "", true, {}, "" } },
        { "viewer: an error without a fragment still signs in, silently", ReplyReader::Viewer, &slowSignIn, xml, -1, { true, false, 0, 1.0, "", true, {}, "" } },
        { "fixed: an error without a fragment is shown, then signs in", ReplyReader::FixedAccount, &slowSignIn, xml, -1, { true, false, 1, 1.0, "", true, {}, "" } },
        { "viewer: the first fragment stops", ReplyReader::Viewer, &alreadySignedIn, xml, -1, { false, false, 0, 1.0, "", true, {}, "" } },
        { "fixed: the first fragment is shown and stops", ReplyReader::FixedAccount, &alreadySignedIn, xml, -1, { false, false, 1, 1.0, "", true, {}, "" } },
        { "fixed: the second fragment is shown and stops", ReplyReader::FixedAccount, &closed, xml, -1, { false, false, 1, 1.0, "", true, {}, "" } },
        { "viewer: the balance update", ReplyReader::Viewer, &balance, xml, -1, { false, false, 0, 250.5, "250.50", true, {}, "" } },
        { "viewer: a balance that is no number raises the format error and changes nothing", ReplyReader::Viewer, &badBalance, xml, -1,
          { false, false, 0, 1.0, "", true, {}, "System.FormatException" } },
        { "fixed: no balance update", ReplyReader::FixedAccount, &balance, xml, -1, { false, false, 0, 1.0, "", true, {}, "" } },
        { "viewer: table-ready", ReplyReader::Viewer, &tableReady, xml, -1, { false, true, 0, 1.0, "", true, {}, "" } },
        { "viewer: the return with a pending table", ReplyReader::Viewer, &back, xml, 7, { false, false, 0, 1.0, "", true, { "ViewerReturn" }, "" } },
        { "viewer: the return without one", ReplyReader::Viewer, &back, xml, -1, { false, false, 0, 1.0, "", true, {}, "" } },
        { "fixed: the return hides the overlay", ReplyReader::FixedAccount, &back, xml, 7, { false, false, 0, 1.0, "", false, {}, "" } },
        { "viewer: JSON table-ready", ReplyReader::Viewer, &jsonReady, json, -1, { false, true, 0, 1.0, "", true, {}, "" } },
        { "fixed: JSON table-ready", ReplyReader::FixedAccount, &jsonReady, json, -1, { false, true, 0, 1.0, "", true, {}, "" } },
        { "JSON notice: logged only", ReplyReader::Viewer, &jsonNotice, json, -1, { false, false, 0, 1.0, "", true, {}, "" } },
        { "JSON sign-in: not read there", ReplyReader::Viewer, &jsonSignIn, json, -1, { false, false, 0, 1.0, "", true, {}, "" } },
        { "JSON format with a data object: a type error", ReplyReader::Viewer, &tableReady, json, -1,
          { false, false, 0, 1.0, "", true, {}, "System.InvalidCastException" } },
        { "fixed: data-object format with a JSON value: a type error", ReplyReader::FixedAccount, &jsonReady, xml, -1,
          { false, false, 0, 1.0, "", true, {}, "System.InvalidCastException" } },
        { "viewer: data-object format with a text: a type error", ReplyReader::Viewer, &text, xml, -1,
          { false, false, 0, 1.0, "", true, {}, "System.InvalidCastException" } },
        // An entry present but no text stops the handler with the type error; what came before stays.
        { "a command that is no text: a type error", ReplyReader::Viewer, &numberCommand, xml, -1,
          { false, false, 0, 1.0, "", true, {}, "System.InvalidCastException" } },
        { "fixed: a status that is no text: a type error, no sign-in", ReplyReader::FixedAccount, &numberStatus, xml, -1,
          { false, false, 0, 1.0, "", true, {}, "System.InvalidCastException" } },
        { "fixed: a message that is no text: a type error, nothing shown", ReplyReader::FixedAccount, &numberMessage, xml, -1,
          { false, false, 0, 1.0, "", true, {}, "System.InvalidCastException" } },
        { "viewer: a balance text that is no text: the amount stays set, a type error", ReplyReader::Viewer, &numberBalanceText, xml, -1,
          { false, false, 0, 250.5, "", true, {}, "System.InvalidCastException" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Outcome got = HandleOne(c.reader, *c.data, c.format, c.pendingTable);
        EXPECT_EQ(got.signedIn, c.expected.signedIn);
        EXPECT_EQ(got.replyFlag, c.expected.replyFlag);
        EXPECT_EQ(got.messages, c.expected.messages);
        // An exact comparison is enough, since 1.0 and 250.5 have exact binary forms.
        EXPECT_EQ(got.amount, c.expected.amount);
        EXPECT_EQ(got.amountText, c.expected.amountText);
        EXPECT_EQ(got.loadingShown, c.expected.loadingShown);
        EXPECT_EQ(got.scenes, c.expected.scenes);
        EXPECT_EQ(got.raised, c.expected.raised);
    }
}

// The viewer's return scene replaces the loaded scenes and is the active scene once the next
// frame has run.
TEST(ExtensionReplies, TheViewersReturnSceneIsActiveOnTheNextFrame)
{
    GameScope scope;
    NetworkEvents* events = NetworkEvents::GetInstance();
    // The viewer loads its return scene only while SelectedId is not -1; with -1 the command would
    // do nothing and the scene would not change.
    events->SelectedId = 7;
    NextFrameScenes scenes({ "ViewerReturn" });
    const std::any back = ObjectReply({ { S::kReplyCommandKey, F::kReturnCommand } });
    // The reply is handled inside the callback and the active scene is taken a frame later. The
    // scene name passed here must be the one given to NextFrameScenes above.
    const std::string active = scenes.AfterNextFrame(
        [&] { HandleExtensionReply(ReplyReaderSettings{ ReplyReader::Viewer, "ViewerReturn" }, back, LegacyLiterals::kXmlFormat); });
    events->SelectedId = -1;
    EXPECT_EQ(active, "ViewerReturn");
}

// The reply has a success status but neither players nor a room entry. HandleTableJoin skips both
// parts and still makes the settings, so these do not depend on the optional entries.
TEST(ExtensionReplies, ATableJoinGivesEachReaderItsOwnTableSettings)
{
    // Both readers' table is the viewer's server: its configured host, else its default; never
    // the host the session signed in to (the fixed account's server is another).
    ViewerSettings viewer;
    viewer.user = "viewer";
    viewer.host = "10.0.0.9";
    struct Case
    {
        ReplyReader reader;
        // Empty stands for no viewer settings, where the default host is expected.
        std::optional<ViewerSettings> viewer;
        const char* host;
    } cases[] = {
        { ReplyReader::Viewer, viewer, "10.0.0.9" },
        { ReplyReader::FixedAccount, viewer, "10.0.0.9" },
        { ReplyReader::FixedAccount, std::nullopt, GameLiterals::Viewer::kDefaultHost },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.reader == ReplyReader::Viewer ? "viewer " : "fixed ") + c.host);
        const ReplyReader reader = c.reader;
        GameScope scope;
        ViewerSettings::Override() = c.viewer;
        // A scope guard rather than a last statement, because a failed ASSERT_TRUE leaves the test
        // early and the override would otherwise reach later tests.
        const testsupport::ScopeExit resetViewer([] { ViewerSettings::Override().reset(); });
        // Differs from the viewer's configured host, so settings wrongly built from the session's
        // host would fail the Host check below.
        SessionManager::GetInstance()->SetHost("10.0.0.5");
        NetworkEvents* events = NetworkEvents::GetInstance();
        // Starts as true so that the check for false below proves that the handler cleared it.
        events->SettingsFromLobby = true;
        HandleExtensionReply(ReplyReaderSettings{ reader, {} },
                             ObjectReply({ { S::kReplyCommandKey, H::kTableJoinedReplyCommand }, { F::kStatusKey, F::kStatusSuccess } }),
                             LegacyLiterals::kXmlFormat);
        // An assertion and not an expectation, since the pointer is dereferenced just below.
        ASSERT_TRUE(events->Settings);
        const bool fixed = reader == ReplyReader::FixedAccount;
        const RoomSettings& s = *events->Settings;
        EXPECT_EQ(s.Name, fixed ? F::kSettingsName : GameLiterals::Viewer::kSettingsName);
        EXPECT_EQ(s.Number, 92);
        // The four limits are compared as one list, in the order first low, first high, second
        // low, second high, so a failure prints them together.
        EXPECT_EQ(std::vector<double>({ s.FirstLow, s.FirstHigh, s.SecondLow, s.SecondHigh }),
                  fixed ? std::vector<double>({ 500.0, 5000.0, 1000.0, 100000.0 }) : std::vector<double>({ 2000.0, 20000.0, 4000.0, 20000.0 }));
        EXPECT_EQ(s.Count, 6);
        EXPECT_EQ(s.Host, c.host);
        EXPECT_EQ(s.Port, 9339);
        EXPECT_FALSE(events->SettingsFromLobby);
        // Dropped so that the next pass cannot satisfy its check with the settings this one left.
        events->Settings.reset();
    }
}

// The session starts with "old1" and "old2", so a row expecting one of these says that the handler
// did not write that value. A missing second text reads as empty and keeps the old value just as
// an empty one does.
TEST(ExtensionReplies, TheTableJoinsRoomEntryGivesTheSessionItsProfileValues)
{
    // The texts go in as std::string, the kind that TextEntry accepts; a value of another kind
    // would raise the type error.
    const auto room = [](std::initializer_list<const char*> texts) {
        LegacyList list;
        for (const char* text : texts)
            list.emplace_back(std::string(text));
        return list;
    };
    struct Case
    {
        const char* name;
        const char* status;
        // Empty leaves the room entry out of the reply altogether, which is not the same as
        // sending an empty list.
        std::optional<LegacyList> entry;
        const char* value1;
        const char* value2;
        std::string raised; // the class of the script runtime's error, if any
    } cases[] = {
        { "both texts", F::kStatusSuccess, room({ "gold", "vip" }), "gold", "vip", "" },
        { "an empty first text keeps the first value", F::kStatusSuccess, room({ "", "vip" }), "old1", "vip", "" },
        { "an empty second text keeps the second value", F::kStatusSuccess, room({ "gold", "" }), "gold", "old2", "" },
        { "one text only", F::kStatusSuccess, room({ "gold" }), "gold", "old2", "" },
        { "no room entry", F::kStatusSuccess, std::nullopt, "old1", "old2", "" },
        { "a failed join reads no room entry", F::kStatusError, room({ "gold", "vip" }), "old1", "old2", "" },
        { "a first entry that is no text: the type error", F::kStatusSuccess, LegacyList{ LegacyValue(5.0), LegacyValue(std::string("vip")) }, "old1",
          "old2", "System.InvalidCastException" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameScope scope;
        SessionManager* session = SessionManager::GetInstance();
        session->profileValue1 = "old1";
        session->profileValue2 = "old2";
        // Built by hand and not with ObjectReply, because the room entry is a list and goes in
        // through PutList, which gives its items the keys "0", "1" and so on that the handler
        // reads.
        auto data = std::make_shared<LegacyDataObject>();
        data->Put(LegacyKey(std::string(S::kReplyCommandKey)), std::string(H::kTableJoinedReplyCommand));
        // With the error status HandleObject first goes through its error block, where the viewer
        // only logs. It then reaches HandleTableJoin, which joins the lobby room and returns
        // before the room entry.
        data->Put(LegacyKey(std::string(F::kStatusKey)), std::string(c.status));
        if (c.entry)
            data->PutList(LegacyKey(std::string(F::kRoomEntryKey)), *c.entry);
        std::string raised;
        try
        {
            HandleExtensionReply(ReplyReaderSettings{ ReplyReader::Viewer, {} }, std::any(LegacyDataObjectPtr(data)), LegacyLiterals::kXmlFormat);
        }
        catch (const ScriptExceptionError& error)
        {
            raised = ScriptExceptionTypeName(error.GetException().Get());
        }
        EXPECT_EQ(raised, c.raised);
        // Checked after an error as well. In the last row the number under "0" raises before "1"
        // is read, so "vip" is not stored and both old values stay.
        EXPECT_EQ(session->GetProfileValue1(), c.value1);
        EXPECT_EQ(session->GetProfileValue2(), c.value2);
        session->profileValue1.clear();
        session->profileValue2.clear();
        // A successful join also leaves table settings in the shared NetworkEvents; they are
        // dropped here with the profile values.
        NetworkEvents::GetInstance()->Settings.reset();
    }
}

// Text that is not JSON raises the reader's failure, for the caller to decide on.
TEST(ExtensionReplies, ReadJsonCommandTakesTheEnvelopesCommandTextAndRaisesForTextThatIsNotJson)
{
    // Well-formed JSON without a command text, such as a number under "_cmd" or an array at the
    // top, gives an empty command and no error. Cut-off text, empty text and text after the
    // closing brace raise.
    struct Case
    {
        const char* text;
        const char* command;
        const char* raised; // the failure's class, "" when none
    } cases[] = {
        { "{\"_cmd\":\"tableReadyOK\",\"x\":1}", "tableReadyOK", "" },
        { "{\"x\":1,\"_cmd\":\"notice\"}", "notice", "" },
        { "{\"_cmd\":5}", "", "" },
        { "[\"_cmd\"]", "", "" },
        { "{\"_cmd\":\"a", "", "Game.JsonReaderException" },
        { "", "", "Game.JsonReaderException" },
        { "{\"_cmd\":\"a\"} tail", "", "Game.JsonReaderException" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string command;
        // When the reader raises, the assignment does not happen and command stays empty, which is
        // why the raising rows expect "".
        const auto raised = scriptapitest::Catch([&] { command = GameUtility::ReadJsonCommand(c.text); });
        EXPECT_EQ(raised.className, c.raised);
        EXPECT_EQ(command, c.command);
        // The message is checked only when something was raised; the prefix may stand anywhere in
        // it.
        if (raised.raised)
        {
            EXPECT_NE(raised.message.find("Viewer command: "), std::string::npos) << raised.message;
        }
    }
}
} // namespace extensionrepliestests
