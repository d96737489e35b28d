// The downloaded list against the game's web service on 127.0.0.1: the rows shown, the previous
// rows kept after a short row (a format error that stops the routine) or a failure, the overlay
// hidden in every case.
#include "Game/Components/DownloadListPanel.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Runtime/Testing/TimeZoneScope.h"
#include "ScriptApi/Testing/NowScope.h"

#include <gtest/gtest.h>

namespace downloadlisttests
{
using namespace Game;
using namespace webpaneltest;
namespace api = OrvexEngine;
namespace lit = GameLiterals::Components;

TEST(DownloadListPanel, ShowsTheRowsKeepsThemPastAShortRowOrAFailureAndHidesTheOverlay)
{
    WebPanelFixture f;
    const std::string path = f.Path(lit::kDownloadListPath);
    DownloadListPanel* panel = f.scope.AddScript<DownloadListPanel>(gametest::GameClass("DownloadListPanel"));
    ::GameObject* listObject = nullptr;
    TextRowList* list = f.scope.AddScript<TextRowList>(gametest::GameClass("TextRowList"), false, &listObject);
    panel->rowList = ScriptRef<TextRowList>(list);

    const std::vector<std::string> shown = { "-", "2026-12-18 20:00 ~ 2026-12-19 20:00 (UTC+10)" };
    const struct
    {
        const char* name;
        gamewebservice::WebAnswer answer;
        std::vector<std::string> firstTexts; // of the rows shown afterwards
        bool shortRow;
    } cases[] = {
        { "two rows", gamewebservice::WebAnswer::Text("-,A,B,C#2026-12-18 10:00,D,E,F,extra# "), shown, false },
        // A short row is a format error: the routine stops there, before the list changes and
        // before the request is released.
        { "a short row shows none of the rows", gamewebservice::WebAnswer::Text("-,X,Y,Z#only,three#-,P,Q,R"), shown, true },
        { "a failed download keeps the rows", gamewebservice::WebAnswer::Drop(), shown, false },
        { "the built-in list", gamewebservice::WebAnswer::Text(gamewebservice::GameWebServiceOptions().schedule), { "-" }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        f.log.Clear();
        f.service->ClearRequests();
        f.service->ScriptNext(path, c.answer);
        listObject->Deactivate();
        // A local answer can be done before the routine first looks, so the overlay may already
        // be gone again: count its showings instead.
        const int32_t shows = UIManager::GetInstance()->loadingShows;
        panel->StartLoadList();
        EXPECT_EQ(UIManager::GetInstance()->loadingShows, shows + 1);
        // The answer comes from the service's thread in real time, the routine sees it only at
        // a frame: wait for the answer first without running frames, so a slow answer under
        // load cannot use up the frames the routine is given.
        ASSERT_TRUE(panel->request);
        ScriptRef<api::WWW> request = panel->request;
        ASSERT_TRUE(webrequesttest::PumpUntil([&] { return request->m_Ptr == nullptr || request->get_isDone(); })) << "answered";
        if (c.shortRow)
        {
            ASSERT_TRUE(f.RunUntil([&] { return f.log.Contains("IndexOutOfRange"); })) << "the routine stops with the error";
            f.Settle();
            EXPECT_NE(request->m_Ptr, nullptr) << "the request is not released";
            EXPECT_FALSE(listObject->IsActive()) << "the list is not shown";
        }
        else
            ASSERT_TRUE(f.RunUntil([&] { return request->m_Ptr == nullptr; })) << "the request is released";
        EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
        std::vector<std::string> firsts;
        for (const TextRow& row : list->GetRows())
            firsts.push_back(row.first);
        EXPECT_EQ(firsts, c.firstTexts);
        const auto requests = f.service->RequestsFor(path);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].Header(GameLiterals::Services::kSessionHeaderName), "session=s1; Path=/");
    }
    EXPECT_EQ(list->GetRows()[0].second, "Daily freeroll");
}

// The rows' moments as the player's clock reads them: the instant of a zone mark on the local
// clock, a time alone today, a date without its year this year, a two-digit year in its window.
TEST(DownloadListPanel, ShowsEachMomentOnThePlayersClock)
{
    scriptapitest::NowScope now(api::DateTime::FromCalendar(2027, 3, 14, 15, 0, 0, api::DateTimeKind::Local));
    testsupport::TimeZoneScope zone("UTC-10"); // ten hours ahead of UTC
    WebPanelFixture f;
    const std::string path = f.Path(lit::kDownloadListPath);
    DownloadListPanel* panel = f.scope.AddScript<DownloadListPanel>(gametest::GameClass("DownloadListPanel"));
    ::GameObject* listObject = nullptr;
    TextRowList* list = f.scope.AddScript<TextRowList>(gametest::GameClass("TextRowList"), false, &listObject);
    panel->rowList = ScriptRef<TextRowList>(list);
    f.service->ScriptNext(path, gamewebservice::WebAnswer::Text("2026-12-18T09:30:00Z,A,B,C#9:30,D,E,F#Dec 18,G,H,I#12/18/26,J,K,L#"));
    panel->StartLoadList();
    ASSERT_TRUE(f.RunUntil([&] { return listObject->IsActive(); })) << "the rows are shown";
    std::vector<std::string> firsts;
    for (const TextRow& row : list->GetRows())
        firsts.push_back(row.first);
    const auto range = [](const char* from, const char* to) { return std::string(from) + lit::kRangeSeparator + to + lit::kRangeSuffix; };
    EXPECT_EQ(firsts, (std::vector<std::string>{ range("2026-12-19 05:30", "2026-12-20 05:30"), range("2027-03-14 19:30", "2027-03-15 19:30"),
                                                 range("2027-12-18 10:00", "2027-12-19 10:00"), range("2026-12-18 10:00", "2026-12-19 10:00") }));
}
} // namespace downloadlisttests
