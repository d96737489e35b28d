// The indexed press element: its scene number, and the press element's messages it keeps.
#include "Game/Tables/PokerScreen/IndexedPressElement.h"

#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/EventInterfaces.h"
#include "UI/EventSystem/UIClassRegistration.h"

#include <gtest/gtest.h>

namespace indexedpresselementtests
{
namespace es = OrvexEngine::EventSystems;

// Checks that the subclass has its own number and still answers pointer events as its parent does.
TEST(Table2IndexedPressElement, CarriesItsSceneNumberAndSendsThePressElementsMessages)
{
    tableviewstest::Table2 table(true, false);
    tablescreentest::NoticeRecorderClass();
    table.hub->get_gameObject()->AddComponent<tablescreentest::NoticeRecorder>();
    // The notice list is shared between tests, so old entries are dropped before the exact
    // comparison below.
    tablescreentest::Notices().clear();
    ScriptClass* klass = Game::TableViews::IndexedPressElementClass();
    ScriptField* field = ScriptClassGetField(klass, "index");
    ASSERT_NE(field, nullptr) << "a scene value";
    auto* element = table.scope.AddScript<Game::TableViews::IndexedPressElement>(klass);
    element->index = 4;
    // The prefix is put in front of the message's own name: "Seat" and "Press" give "SeatPress".
    element->messagePrefix = ScriptStringNew("Seat");
    EXPECT_EQ(element->GetIndex(), 4);
    ScriptRef<es::PointerEventData> data = es::PointerEventData::New(nullptr);
    // The handlers are looked up through the element's event interfaces, so this also proves that
    // the derived class inherited them.
    es::InterfaceOpsFor<es::IPointerDownHandler>(element)->OnPointerDown(element, data.Get());
    es::InterfaceOpsFor<es::IPointerClickHandler>(element)->OnPointerClick(element, data.Get());
    std::vector<std::string> names;
    for (const auto& notice : tablescreentest::Notices())
        names.push_back(notice.name);
    // Compares the order as well: the press was sent before the click.
    EXPECT_EQ(names, (std::vector<std::string>{ "SeatPress", "SeatClick" }));
}
} // namespace indexedpresselementtests
